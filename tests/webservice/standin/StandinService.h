#pragma once
// The web service of the stand-in: the eight methods under <prefix>/<method>, run by
// the staged solver engine, and the hook /_control that scripts statuses, file names,
// exit codes and faults and lists the requests seen.
//
// POST /_control takes a JSON object: "reset" (true: scripts and log emptied),
// "statuses" (answered by "solverStatus" before the real ones; a scripted "FINISHED"
// waits for the engine), "outputFiles" (the list a finished status names), "exitCode"
// (the text "exitcode" gives), "stdout" ({"line", "times"}: the standard output every
// run gives), "faults" (a list of {"method", "kind", "delayMs", "count", "result"};
// kinds: "503" (with a SUCCESS body), "close" (mid-reply), "delay" (at most
// MaximumDelayMs), "huge" (1 GiB declared), "empty", "noresult", "nocode", "error",
// "redirect" (to the same port on redirectHost), "result" (SUCCESS with that result)). A result of
// StreamedResultSize or more is streamed. GET /_control/log lists each request
// with its parameters (no key: only whether it matched; Base64 values by length) and,
// for an upload, the names the package holds. An upload that is no readable project
// file is refused with "E_BAD_PACKAGE".
#include <HttpDaemon.h>

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

struct StandinOptions
{
    QString engine;            // the solver engine
    QStringList engineArguments = {QStringLiteral("tmp.in")};
    QString runRoot;           // run folders are made below it
    QString store;             // published projects
    QByteArray key;            // the publish key; empty: every key is refused
    int engineLimitMs = 120000;
    QString redirectHost = QStringLiteral("127.0.0.2");
};

class StandinService : public QObject, public ZefAppServer::HttpHandler
{
    Q_OBJECT

public:
    using Request = ZefAppServer::HttpRequest;
    using Reply = ZefAppServer::HttpResponse;

    explicit StandinService(const StandinOptions& options, QObject* parent = nullptr);
    ~StandinService() override;

    bool handleRequest(quint64 ticket, const Request& request, Reply* reply) override;
    void setHttp(ZefAppServer::HttpDaemon* http) { m_http = http; }
    // Milliseconds since the last request.
    qint64 idleMs() const { return m_idle.elapsed(); }

    // The longest scripted delay.
    static constexpr int MaximumDelayMs = 10000;
    // A result of this size or more is streamed, its Base64 made as it goes out.
    static constexpr int StreamedResultSize = 1 << 20;

private:
    struct Run
    {
        QString folder;
        QPointer<QProcess> process;
        QByteArray out, err;
        bool finished = false;
        QString exitCode; // "0" or "ERROR" once finished
    };
    struct Fault
    {
        QString kind;
        int delayMs = 0;
        int count = 1; // requests it applies to; < 0 every one
        QVariantMap result;
    };

    QVariantMap call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod);
    QVariantMap control(const QVariantMap& script);
    void record(const Request& request, const QString& method, const QVariantMap& params);
    bool applyFault(quint64 ticket, const QString& method, const QByteArray& body, Reply* reply);
    QVariantMap runSolver(const QVariantMap& params);
    QVariantMap status(const QVariantMap& params);
    QVariantMap result(const QVariantMap& params);
    // The bytes a "solverResult" gives, or null bytes and the failure.
    QByteArray resultBytes(const QVariantMap& params, QVariantMap* failed) const;
    QVariantMap cleanup(const QVariantMap& params);
    QVariantMap upload(const QVariantMap& params);
    QVariantMap projects();
    QVariantMap removeProject(const QVariantMap& params);
    QString keyState(const QVariantMap& params) const;
    void endRun(const QString& id, bool ok);

    StandinOptions m_options;
    ZefAppServer::HttpDaemon* m_http = nullptr;
    QElapsedTimer m_idle;
    QHash<QString, Run*> m_runs;
    int m_nextRun = 1;
    QVariantList m_log;
    // scripts
    QStringList m_statuses;                 // answered before the real status
    QVariant m_outputFiles;                 // replaces the listed output files when set
    QString m_exitCode;                     // replaces the exit code when set
    QByteArray m_stdout;                    // replaces the standard output when not null
    QHash<QString, Fault> m_faults;         // per method
};
