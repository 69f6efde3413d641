#pragma once
// The web service for remote solving and publishing: the eight methods under
// /api/<method>, answered in the reply form of ServiceReply. Runs go to a RunBackend,
// their folders lie in the run store (RunStore); published projects are files of the
// store folder. The front (WebServiceFront.cpp) takes the requests, the methods are in
// WebService.cpp.
#include "RunBackend.h"

#include <HttpDaemon.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QVariantMap>

#include <functional>

struct WebServiceOptions
{
    QString runRoot; // run folders are made below it
    QString store;   // published projects
    QByteArray key;  // the publish key; empty: every key is refused
    // Finished runs and folders of no run are removed once unchanged for so long.
    qint64 keepFinishedMs = qint64(24) * 3600 * 1000;
    qint64 maxRunDisk = qint64(20) << 30; // the run folders together; past it "E_FULL"
};

class WebService : public QObject, public ZefAppServer::HttpHandler
{
    Q_OBJECT

public:
    using Request = ZefAppServer::HttpRequest;
    using Reply = ZefAppServer::HttpResponse;

    // A result of this size or more is streamed, its Base64 made as it goes out.
    static constexpr int StreamedResultSize = 1 << 20;
    // The largest result file: its Base64 is what a reply may carry (2 GiB).
    static constexpr qint64 MaxResultSize = (qint64(2) << 30) / 4 * 3;
    // The largest solver input read back (the request body's cap is below it).
    static constexpr qint64 MaxInputSize = qint64(1) << 30;
    // How often finished runs are looked at, at most.
    static constexpr int SweepMs = 60 * 1000;

    // What a "solverResult" gives: the failure, or the bytes, or a file to stream.
    struct Result
    {
        QVariantMap failed;
        QByteArray bytes;
        QString path; // set when the result is a file of the run
        qint64 size = 0;
    };

    // Takes the backend over.
    WebService(const WebServiceOptions& options, RunBackend* backend, QObject* parent = nullptr);

    bool handleRequest(quint64 ticket, const Request& request, Reply* reply) override;
    Reply tooLargeResponse(qint64 limit) const override;
    Reply refusedResponse(int status, const QByteArray& code, const QString& message) const override;
    Reply timeoutResponse(qint64 limitMs) const override;
    // A run's body that would not fit the run folders is refused before it comes.
    bool refuseBody(const Request& head, qint64 length, Reply* reply) const override;
    // The daemon that answers the requests kept for later (runs whose backend answers later).
    void setHttp(ZefAppServer::HttpDaemon* http) { m_http = http; }

    // The method's reply for these parameters (GET: from the query, POST: the body). A
    // "runSolver" whose backend answers later is refused here: only a request waits for it.
    QVariantMap call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod);
    // The parameters of a request to a method.
    static QVariantMap parameters(const Request& request);
    // The same, or empty with *failed set: a body that is no JSON object, a value that
    // holds a NUL or a line break.
    static QVariantMap parameters(const Request& request, QVariantMap* failed);
    Result result(const QVariantMap& params);
    // The bytes a "solverResult" gives (a file read whole), or null bytes and the failure.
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
    // Removes the finished runs and the folders of no run left unchanged for longer than
    // the time to keep them.
    void sweep();

signals:
    void runFinished(const QString& procid);

private:
    using Answer = std::function<void(const QVariantMap& reply)>;
    // "runSolver": true with *now set when the backend answered at once, else `later`
    // gets the reply.
    bool runSolver(const QVariantMap& params, QVariantMap* now, const Answer& later);
    void startRun(const QVariantMap& params, const Answer& done);
    // True when the run folders have room for an input of that size, else *full is the reply.
    bool roomFor(qint64 input, QVariantMap* full) const;
    // A run taken for a caller who is gone: ended and removed.
    void dropRun(const QVariantMap& reply);
    // The state of the run the parameters name; false with *failed when there is none.
    bool findRun(const QVariantMap& params, RunBackend::State* state, QVariantMap* failed);
    QVariantMap status(const QVariantMap& params);
    QVariantMap cleanup(const QVariantMap& params);
    QVariantMap upload(const QVariantMap& params);
    QVariantMap projects();
    QVariantMap removeProject(const QVariantMap& params);

    WebServiceOptions m_options;
    RunBackend* m_backend;
    QElapsedTimer m_idle;
    QTimer* m_sweepTimer = nullptr;
    ZefAppServer::HttpDaemon* m_http = nullptr;
};
