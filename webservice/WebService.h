#pragma once
// The web service for remote solving and publishing: the eight methods under
// /api/<method>, answered in the reply form of ServiceReply. Runs go to a RunBackend;
// published projects are files of the store folder.
#include "RunBackend.h"

#include <HttpDaemon.h>

#include <QElapsedTimer>
#include <QVariantMap>

#include <functional>

struct WebServiceOptions
{
    QString runRoot; // run folders are made below it
    QString store;   // published projects
    QByteArray key;  // the publish key; empty: every key is refused
};

class WebService : public QObject, public ZefAppServer::HttpHandler
{
    Q_OBJECT

public:
    using Request = ZefAppServer::HttpRequest;
    using Reply = ZefAppServer::HttpResponse;

    // A result of this size or more is streamed, its Base64 made as it goes out.
    static constexpr int StreamedResultSize = 1 << 20;

    // Takes the backend over.
    WebService(const WebServiceOptions& options, RunBackend* backend, QObject* parent = nullptr);

    bool handleRequest(quint64 ticket, const Request& request, Reply* reply) override;
    // The daemon that answers the requests kept for later (runs whose backend answers later).
    void setHttp(ZefAppServer::HttpDaemon* http) { m_http = http; }

    // The method's reply for these parameters (GET: from the query, POST: the body). A
    // "runSolver" whose backend answers later is refused here: only a request waits for it.
    QVariantMap call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod);
    // The parameters of a request to a method.
    static QVariantMap parameters(const Request& request);
    // The bytes a "solverResult" gives, or null bytes and the failure.
    QByteArray resultBytes(const QVariantMap& params, QVariantMap* failed);
    // The reply of "solverResult": the bytes, or the failure when there is one.
    static QVariantMap resultReply(const QByteArray& bytes, const QVariantMap& failed);
    // The output files of a run that exist in its folder.
    QVariantList outputFiles(const QString& folder) const;
    // "match", "not matched", or empty when no key was sent.
    QString keyState(const QVariantMap& params) const;
    RunBackend* backend() const { return m_backend; }
    // Milliseconds since the last request.
    qint64 idleMs() const { return m_idle.elapsed(); }

signals:
    void runFinished(const QString& procid);

private:
    using Answer = std::function<void(const QVariantMap& reply)>;
    // "runSolver": true with *now set when the backend answered at once, else `later`
    // gets the reply.
    bool runSolver(const QVariantMap& params, QVariantMap* now, const Answer& later);
    void startRun(const QVariantMap& params, const Answer& done);
    // A run taken for a caller who is gone: ended and removed.
    void dropRun(const QVariantMap& reply);
    QVariantMap status(const QVariantMap& params);
    QVariantMap cleanup(const QVariantMap& params);
    QVariantMap upload(const QVariantMap& params);
    QVariantMap projects();
    QVariantMap removeProject(const QVariantMap& params);

    WebServiceOptions m_options;
    RunBackend* m_backend;
    QElapsedTimer m_idle;
    ZefAppServer::HttpDaemon* m_http = nullptr;
};
