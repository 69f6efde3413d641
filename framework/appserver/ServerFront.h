#pragma once

// The HTTP front of the application server: clients, the call queue, the protocol's
// answers. Calls run one at a time from the top-level event loop; requests that come
// meanwhile (also while a call waits in a nested loop) are parked in one queue.

#include "HttpDaemon.h"
#include "Protocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

namespace Zef {
class ApplicationServer;
}

namespace ZefAppServer {

class ServerFront : public QObject, public HttpHandler {
    Q_OBJECT
public:
    struct Options {
        int maxClients = 1000;
        qint64 clientIdleMs = 30 * 60 * 1000;
        int queueLimit = 256;
        qint64 queueWaitMs = 60 * 1000;
    };

    ServerFront(Zef::ApplicationServer* server, const Options& options, QObject* parent = nullptr);
    void setDaemon(HttpDaemon* daemon) { m_daemon = daemon; }

    bool handleRequest(quint64 ticket, const HttpRequest& request, HttpResponse* response) override;
    HttpResponse tooLargeResponse(qint64 limit) const override;
    HttpResponse refusedResponse(int status, const QByteArray& code, const QString& message) const override;
    HttpResponse timeoutResponse(qint64 limitMs) const override;

    // Stops taking requests, answers the queue 503, tells the components to stop a
    // running call (answered 503) and emits stopped() once no call runs.
    void shutDown();
    int clientCount() const { return m_clients.size(); }
    int queued() const { return m_queue.size(); }

signals:
    void stopped();

private:
    struct Job {
        quint64 ticket = 0;  // 0: the server's own (a client's idle end)
        ApiRequest request;
        QElapsedTimer waiting;
    };

    HttpResponse unknownMethod(const QString& component, const QString& method) const;
    HttpResponse answerNow(const ApiRequest& request);
    HttpResponse run(const ApiRequest& request);
    void enqueue(quint64 ticket, const ApiRequest& request);
    void serveNext();
    void sweep();
    void finishStopping();

    Zef::ApplicationServer* m_server;
    Options m_options;
    HttpDaemon* m_daemon = nullptr;
    QHash<QString, QElapsedTimer> m_clients;  // last seen
    QList<Job> m_queue;
    QString m_running;  // the client whose call runs
    QTimer m_serveTimer;
    QTimer m_sweepTimer;
    bool m_serving = false;
    bool m_stopping = false;
    bool m_callStopped = false;  // the running call was broken off by the stop
    bool m_stopped = false;
};

}  // namespace ZefAppServer
