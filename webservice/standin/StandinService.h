#pragma once
// The web service of the stand-in: the service's eight methods under /api/<method>,
// and the hook /_control that scripts statuses, file names, exit codes and faults and
// lists the requests seen.
//
// POST /_control takes a JSON object: "reset" (true: scripts and log emptied),
// "statuses" (answered by "solverStatus" before the real ones; a scripted "FINISHED"
// waits for the engine), "outputFiles" (the list a finished status names), "exitCode"
// (the text "exitcode" gives), "stdout" ({"line", "times"}: the standard output every
// run gives), "faults" (a list of {"method", "kind", "delayMs", "count", "result"};
// kinds: "503" (with a SUCCESS body), "close" (mid-reply), "delay" (at most
// MaximumDelayMs), "huge" (1 GiB declared), "empty", "noresult", "nocode", "error",
// "redirect" (to the same port on redirectHost), "result" (SUCCESS with that result)). GET /_control/log lists each
// request with its parameters (no key: only whether it matched; Base64 values by length) and,
// for an upload, the names the package holds. An upload that is no readable project
// file is refused with "E_BAD_PACKAGE".
#include <WebService.h>

#include <QElapsedTimer>
#include <QHash>
#include <QMultiHash>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class StandinService : public QObject, public ZefAppServer::HttpHandler
{
    Q_OBJECT

public:
    using Request = ZefAppServer::HttpRequest;
    using Reply = ZefAppServer::HttpResponse;

    StandinService(const WebServiceOptions& options, RunBackend* backend, QObject* parent = nullptr);

    bool handleRequest(quint64 ticket, const Request& request, Reply* reply) override;
    void setHttp(ZefAppServer::HttpDaemon* http) { m_http = http; }
    // Milliseconds since the last request.
    qint64 idleMs() const { return m_idle.elapsed(); }

    // The longest scripted delay.
    static constexpr int MaximumDelayMs = 10000;
    QString redirectHost = QStringLiteral("127.0.0.2");

private:
    struct Fault
    {
        QString kind;
        int delayMs = 0;
        int count = 1; // requests it applies to; < 0 every one
        QVariantMap result;
    };
    struct Waiting
    {
        quint64 ticket;
        QVariantMap params;
    };

    // The service's reply with the scripts applied.
    QVariantMap call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod);
    QVariantMap control(const QVariantMap& script);
    void record(const Request& request, const QString& method, const QVariantMap& params);
    bool applyFault(quint64 ticket, const QString& method, const QByteArray& body, Reply* reply);
    QVariantMap status(const QVariantMap& params);
    // The bytes a "solverResult" gives, or null bytes and the failure.
    QByteArray resultBytes(const QVariantMap& params, QVariantMap* failed);
    void logPackage(const QVariantMap& params);
    void runFinished(const QString& procid);

    WebService m_service;
    ZefAppServer::HttpDaemon* m_http = nullptr;
    QElapsedTimer m_idle;
    QVariantList m_log;
    QMultiHash<QString, Waiting> m_waiting; // scripted ends waiting for the engine's
    // scripts
    QStringList m_statuses;                 // answered before the real status
    QVariant m_outputFiles;                 // replaces the listed output files when set
    QString m_exitCode;                     // replaces the exit code when set
    QByteArray m_stdout;                    // replaces the standard output when not null
    QHash<QString, Fault> m_faults;         // per method
};
