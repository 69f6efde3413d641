/*
 * Serves a small solver and project API whose replies can be scripted. handleRequest() takes
 * control requests first; an API call is logged by record(), carried out by call() and sent
 * through applyFault(), which may replace, break off or delay the reply. runSolver() starts the
 * engine as a process in a folder of its own and replies with an id at once; status, result and
 * cleanup calls then refer to the run by that id. Scripted statuses, output and exit codes set
 * through control() take the place of the real ones, but a run must exist for them to be used.
 */
#include "StandinService.h"
#include "PublishedPackage.h"

#include <SolverOutputFiles.h>
#include <Zef/JSON.h>
#include <Zef/SaveFile.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstring>
#include <optional>

namespace
{
// An engine run counts as successful only if this text is in its standard output, even with exit
// code 0.
const QString Marker = QStringLiteral("TARVEL: Program completed");

QByteArray envelope(const QVariantMap& map) { return JSON::serialize(map, 0).toUtf8(); }

QVariantMap success(const QVariantMap& result = QVariantMap())
{
    return {{QStringLiteral("code"), QStringLiteral("SUCCESS")}, {QStringLiteral("result"), result}};
}

// A failure carries "msg" in place of "result"; the caller tells the two apart by "code".
QVariantMap failure(const QString& code, const QString& message)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("msg"), message}};
}

// Failures of API methods go out with status 200 as well, so the outcome is in the body's "code".
// Other statuses are passed explicitly.
StandinService::Reply jsonReply(const QVariantMap& map, int status = 200)
{
    return StandinService::Reply(status, "application/json", envelope(map));
}

// The reply's body followed by spaces up to `declared` bytes, broken off after
// `breakAfter` bytes (negative: never).
StandinService::Reply streamed(StandinService::Reply reply, qint64 declared, qint64 breakAfter)
{
    // The reader below outlives this function, so it holds its own copy of the body.
    const QByteArray body = reply.body;
    reply.setStream(declared, [body, breakAfter](qint64 at, char* buffer, qint64 max) -> qint64 {
        if (breakAfter >= 0 && at >= breakAfter)
            return 0;
        const qint64 n = breakAfter >= 0 ? qMin(max, breakAfter - at) : max;
        // Bytes of the body that fall into this piece. For a body of 10 and a piece of 4096 at 0
        // that is 10, followed by 4086 spaces; past the body the difference is negative and
        // becomes 0.
        const qint64 copied = qBound<qint64>(0, body.size() - at, n);
        std::memcpy(buffer, body.constData() + at, size_t(copied));
        std::memset(buffer + copied, ' ', size_t(n - copied));
        return n;
    });
    return reply;
}

// A SUCCESS reply whose result's "base64" holds the bytes, made piece by piece as the
// client reads: a result of hundreds of megabytes is never built as one JSON text.
StandinService::Reply streamedBase64(const QByteArray& bytes)
{
    // Together with the suffix this must give the same shape as success() with a "base64" entry,
    // since clients get either form depending on the size.
    static const QByteArray prefix = R"({"code":"SUCCESS","result":{"base64":")";
    static const QByteArray suffix = R"("}})";
    // Four characters for each three bytes begun: 10 bytes give 12 / 3 * 4 = 16. The length is
    // declared before anything is encoded, so it has to be exact; here 38 + 16 + 3 = 57.
    const qint64 encoded = (qint64(bytes.size()) + 2) / 3 * 4;
    const qint64 length = prefix.size() + encoded + suffix.size();
    StandinService::Reply reply(200, "application/json", QByteArray());
    reply.setStream(length, [bytes, encoded](qint64 at, char* buffer, qint64 max) -> qint64 {
        qint64 n = 0;
        const auto copy = [&](const char* from, qint64 size) {
            std::memcpy(buffer + n, from, size_t(size));
            n += size;
        };
        // A piece may start anywhere and span prefix, data and suffix, so each turn works out from
        // the position which part comes next.
        while (n < max) {
            const qint64 pos = at + n;
            if (pos < prefix.size()) {
                copy(prefix.constData() + pos, qMin<qint64>(prefix.size() - pos, max - n));
            } else if (pos - prefix.size() < encoded) {
                // Encoding whole groups of 3 bytes keeps padding out of the middle of the text.
                // One turn encodes at most 49152 bytes into 65536 characters.
                constexpr qint64 Groups = 16 * 1024; // of 3 bytes, per piece
                const qint64 group = (pos - prefix.size()) / 4;
                const qint64 from = group * 3;
                // Wraps the bytes without copying them; the captured array keeps them alive.
                const QByteArray piece =
                    QByteArray::fromRawData(bytes.constData() + from, int(qMin<qint64>(Groups * 3, bytes.size() - from)))
                        .toBase64();
                // Characters of the first group that were sent before. At 50 characters into the
                // data the group is 12, encoding starts at byte 36 and 50 - 48 = 2 characters are
                // skipped.
                const qint64 skip = pos - prefix.size() - group * 4;
                copy(piece.constData() + skip, qMin<qint64>(piece.size() - skip, max - n));
            } else {
                const qint64 s = pos - prefix.size() - encoded;
                if (s >= suffix.size())
                    break;
                copy(suffix.constData() + s, qMin<qint64>(suffix.size() - s, max - n));
            }
        }
        return n;
    });
    return reply;
}

// Accepts a single path component, so that a name joined to a folder means an entry directly in
// it. Both kinds of slash are refused on every platform.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

bool projectName(const QString& name)
{
    // The suffix has 9 characters, so a name made of the suffix alone is refused.
    return plainName(name) && name.endsWith(QLatin1String(".ctrvproj")) && name.size() > 9;
}

// Nothing means a missing value, a value that is not a string, or a text with characters outside
// Base64. An empty string is valid and gives empty bytes.
std::optional<QByteArray> base64(const QVariant& value)
{
    if (value.type() != QVariant::String)
        return std::nullopt;
    // With the abort option a bad character fails the decoding; by default Qt would skip it.
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}
} // namespace

StandinService::StandinService(const StandinOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    m_idle.start();
}

// Ends engines that still run but leaves the run folders on disk; only cleanup() removes those.
StandinService::~StandinService()
{
    for (Run* run : qAsConst(m_runs)) {
        if (run->process) {
            // Disconnected before the kill, because the handlers of the process use the run that
            // is deleted below.
            run->process->disconnect(this);
            run->process->kill();
            run->process->waitForFinished(5000);
        }
        delete run;
    }
}

// Empty when no key was sent, otherwise a text for the log that tells whether it matched. An empty
// configured key matches nothing, not even an empty key.
QString StandinService::keyState(const QVariantMap& params) const
{
    if (!params.contains(QStringLiteral("key")))
        return QString();
    const QByteArray sent = params.value(QStringLiteral("key")).toString().toUtf8();
    // every byte compared, whatever matches first
    bool same = !m_options.key.isEmpty() && sent.size() == m_options.key.size();
    unsigned diff = 0;
    // Equal sizes are a condition of the loop, so both indexes stay in range.
    for (int i = 0; same && i < sent.size(); ++i)
        diff |= unsigned(sent.at(i) ^ m_options.key.at(i));
    return same && diff == 0 ? QStringLiteral("matched") : QStringLiteral("not matched");
}

// Has to run before call(), since upload() adds to the last log entry.
void StandinService::record(const Request& request, const QString& method, const QVariantMap& params)
{
    QVariantMap shown;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // The key itself stays out of the logged parameters; the entry below gets its state
        // instead.
        if (it.key() == QLatin1String("key"))
            continue;
        // Long payloads are logged by size: a "cfbase64" of 1200 characters appears as "<1200
        // characters>".
        shown.insert(it.key(), it.key().endsWith(QLatin1String("base64"))
                                   ? QVariant(QStringLiteral("<%1 characters>").arg(it.value().toString().size()))
                                   : it.value());
    }
    QVariantMap entry {{QStringLiteral("http"), QString::fromLatin1(request.method)},
                       {QStringLiteral("path"), QString::fromUtf8(request.path)},
                       {QStringLiteral("method"), method},
                       {QStringLiteral("params"), shown},
                       {QStringLiteral("queryItems"), request.query.size()},
                       {QStringLiteral("bodySize"), request.body.size()}};
    const QString key = keyState(params);
    if (!key.isEmpty())
        entry.insert(QStringLiteral("key"), key);
    m_log << entry;
}

// Returns true with the reply filled, or false when the reply will go through m_http under the
// same ticket.
bool StandinService::handleRequest(quint64 ticket, const Request& request, Reply* reply)
{
    m_idle.restart();
    const QString path = QString::fromUtf8(request.path);
    // Control requests are handled before record(), so they do not show up in the log they read.
    if (path == QLatin1String("/_control/log")) {
        *reply = jsonReply(success({{QStringLiteral("requests"), m_log}}));
        return true;
    }
    if (path == QLatin1String("/_control")) {
        *reply = jsonReply(control(JSON::parse(QString::fromUtf8(request.body))));
        return true;
    }
    if (!path.startsWith(QLatin1String("/api/"))) {
        *reply = jsonReply(failure(QStringLiteral("E_NO_METHOD"), QStringLiteral("Nothing at %1").arg(path)), 404);
        return true;
    }
    const QString method = path.mid(5);
    QVariantMap params;
    // A POST takes its parameters from the JSON body alone; its query is not read, though the log
    // counts the query items.
    if (request.method == "POST") {
        params = JSON::parse(QString::fromUtf8(request.body));
    } else {
        for (const auto& item : request.query)
            params.insert(QString::fromUtf8(item.first), QString::fromUtf8(item.second));
    }
    record(request, method, params);

    if (method == QLatin1String("solverStatus") && !m_statuses.isEmpty()
        && m_statuses.first() == QLatin1String("FINISHED")) {
        // a scripted end waits for the engine's
        Run* run = m_runs.value(params.value(QStringLiteral("procid")).toString());
        // With the real engine still at work, a scripted FINISHED would come before its output
        // files exist, so the reply waits for the process to finish. An unknown or finished run
        // goes on below at once.
        if (run && !run->finished && run->process) {
            connect(run->process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                    [this, ticket, params] {
                        Reply later;
                        // The scripted status is consumed here and not before the wait, as call()
                        // runs only now. A false result means that a fault delays the reply
                        // further and will send it itself.
                        if (applyFault(ticket, QStringLiteral("solverStatus"),
                                       envelope(call(QStringLiteral("solverStatus"), params, "GET")), &later)
                            && m_http)
                            m_http->answer(ticket, later);
                    },
                    Qt::QueuedConnection);
            return false;
        }
    }
    // Large results skip the JSON text. A scripted fault needs the ordinary path, and so do
    // failures, which call() reports there.
    if (method == QLatin1String("solverResult") && !m_faults.contains(method)) {
        QVariantMap failed;
        const QByteArray bytes = resultBytes(params, &failed);
        if (failed.isEmpty() && bytes.size() >= StreamedResultSize) {
            *reply = streamedBase64(bytes);
            return true;
        }
    }
    // The method is carried out before a fault is looked up, so its effects remain even if the
    // reply is spoiled: a run is started or a scripted status used up.
    return applyFault(ticket, method, envelope(call(method, params, request.method)), reply);
}

// Answers with the body or with the fault scripted for the method; false when the
// answer comes later.
bool StandinService::applyFault(quint64 ticket, const QString& method, const QByteArray& body, Reply* reply)
{
    auto answer = [reply](const Reply& r) { *reply = r; };
    const Reply normal(200, "application/json", body);
    auto it = m_faults.find(method);
    if (it == m_faults.end()) {
        answer(normal);
    } else {
        // A copy, because erasing the entry below invalidates the iterator while the kind is still
        // needed.
        const Fault fault = it.value();
        // A count of 2 spoils two replies and is then gone. A count of 0 or less is not counted
        // down and lasts until a reset or a new script for the method.
        if (it->count > 0 && --it->count == 0)
            m_faults.erase(it);
        const QString& kind = fault.kind;
        if (kind == QLatin1String("503")) {
            // The body still says SUCCESS, so the HTTP status alone tells of the failure.
            answer(jsonReply(success(), 503));
        } else if (kind == QLatin1String("close")) {
            // Declares far more than it sends. A body of 100 bytes declares 4096 and breaks after
            // 50; one of 10000 declares 20000 and breaks after 1024.
            answer(streamed(normal, qMax(body.size() * 2, 4096), qMin(body.size() / 2, 1024)));
        } else if (kind == QLatin1String("huge")) {
            // The whole body followed by spaces up to 1 GiB, with no break.
            answer(streamed(normal, qint64(1) << 30, -1));
        } else if (kind == QLatin1String("empty")) {
            answer(Reply(200, "application/json", QByteArray()));
        } else if (kind == QLatin1String("noresult")) {
            answer(jsonReply({{QStringLiteral("code"), QStringLiteral("SUCCESS")}}));
        } else if (kind == QLatin1String("result")) {
            answer(jsonReply(success(fault.result)));
        } else if (kind == QLatin1String("nocode")) {
            answer(jsonReply({{QStringLiteral("result"), QVariantMap()}}));
        } else if (kind == QLatin1String("error")) {
            answer(jsonReply(failure(QStringLiteral("E_STANDIN"), QStringLiteral("Scripted failure of %1").arg(method))));
        } else if (kind == QLatin1String("redirect")) {
            // Leads to the same method on this server's own port, but under the configured host
            // name.
            Reply r;
            r.status = 302;
            r.headers.append({"Location", QStringLiteral("http://%1:%2/api/%3")
                                              .arg(m_options.redirectHost)
                                              .arg(m_http ? m_http->port() : 0)
                                              .arg(method)
                                              .toUtf8()});
            answer(r);
        } else if (kind == QLatin1String("delay")) {
            // The reply is already made and only its sending waits. m_http is looked at again when
            // the timer fires, as it may be unset by then.
            const int delay = qBound(0, fault.delayMs, MaximumDelayMs);
            QTimer::singleShot(delay, this, [this, ticket, normal] {
                if (m_http)
                    m_http->answer(ticket, normal);
            });
            return false;
        } else {
            // An unknown kind gives the normal reply, though it has used up one of its count.
            answer(normal);
        }
    }
    return true;
}

QVariantMap StandinService::control(const QVariantMap& script)
{
    // Handled first, so that one script can clear the old state and set new values. Runs, their
    // folders and the run numbers are not touched.
    if (script.value(QStringLiteral("reset")).toBool()) {
        m_statuses.clear();
        m_outputFiles.clear();
        m_exitCode.clear();
        m_stdout.clear();
        m_faults.clear();
        m_log.clear();
    }
    // A key that is absent leaves the earlier setting in place.
    if (script.contains(QStringLiteral("statuses")))
        m_statuses = script.value(QStringLiteral("statuses")).toStringList();
    // Kept as a variant, so that an empty list (no files) differs from no script at all.
    if (script.contains(QStringLiteral("outputFiles")))
        m_outputFiles = script.value(QStringLiteral("outputFiles"));
    if (script.contains(QStringLiteral("exitCode")))
        m_exitCode = script.value(QStringLiteral("exitCode")).toString();
    // {"line": text, "times": n}: that line n times
    if (script.contains(QStringLiteral("stdout"))) {
        const QVariantMap out = script.value(QStringLiteral("stdout")).toMap();
        const QByteArray line = out.value(QStringLiteral("line")).toString().toLatin1() + '\n';
        // The newline makes the size at least 1, so the division holds. The total is capped at 1
        // GiB: a line of 64 bytes repeats at most 16777216 times.
        m_stdout = line.repeated(qBound(0, out.value(QStringLiteral("times")).toInt(), (1 << 30) / int(line.size())));
    }
    for (const QVariant& entry : script.value(QStringLiteral("faults")).toList()) {
        const QVariantMap map = entry.toMap();
        Fault fault;
        fault.kind = map.value(QStringLiteral("kind")).toString();
        fault.delayMs = map.value(QStringLiteral("delayMs")).toInt();
        // Without a count the fault hits one reply.
        fault.count = map.value(QStringLiteral("count"), 1).toInt();
        fault.result = map.value(QStringLiteral("result")).toMap();
        m_faults.insert(map.value(QStringLiteral("method")).toString(), fault);
    }
    return success();
}

// Methods that need POST fall through to E_NO_METHOD when called otherwise; the remaining ones
// accept any HTTP method.
QVariantMap StandinService::call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod)
{
    const bool post = httpMethod == "POST";
    if (method == QLatin1String("solverVersion"))
        return success({{QStringLiteral("solver_name"), QStringLiteral("Tarvel Solver")},
                        {QStringLiteral("solver_version"), QStringLiteral("3.0")}});
    if (method == QLatin1String("runSolver") && post)
        return runSolver(params);
    if (method == QLatin1String("solverStatus"))
        return status(params);
    if (method == QLatin1String("solverResult"))
        return result(params);
    if (method == QLatin1String("solverCleanup"))
        return cleanup(params);
    if (method == QLatin1String("uploadProject") && post)
        return upload(params);
    if (method == QLatin1String("projects"))
        return projects();
    if (method == QLatin1String("removeProject") && post)
        return removeProject(params);
    return failure(QStringLiteral("E_NO_METHOD"), QStringLiteral("No method %1 for %2").arg(method, QString::fromLatin1(httpMethod)));
}

QVariantMap StandinService::runSolver(const QVariantMap& params)
{
    const auto text = base64(params.value(QStringLiteral("cfbase64")));
    if (!text)
        return failure(QStringLiteral("E_BAD_INPUT"), QStringLiteral("\"cfbase64\" is no Base64 text"));
    if (m_options.engine.isEmpty())
        return failure(QStringLiteral("E_NO_ENGINE"), QStringLiteral("No solver engine is configured"));
    const QString id = QString::number(m_nextRun++);
    auto* run = new Run;
    run->folder = QDir(m_options.runRoot).absoluteFilePath(QStringLiteral("run-") + id);
    // An empty error text means success. The run is not registered yet at this point, so a failure
    // just deletes it.
    const QString error = QDir().mkpath(run->folder)
                              ? Zef::saveFile(run->folder + QStringLiteral("/tmp.in"), *text)
                              : QStringLiteral("cannot make the run folder");
    if (!error.isEmpty()) {
        delete run;
        return failure(QStringLiteral("E_RUN"), error);
    }
    // Registered before the process starts, because endRun() looks the run up by its id and a
    // failed start can be reported early.
    m_runs.insert(id, run);
    auto* process = new QProcess(this);
    run->process = process;
    process->setWorkingDirectory(run->folder);
    // These handlers hold a plain pointer to the run, so the process must be disconnected before
    // the run is deleted, as cleanup() and the destructor do.
    connect(process, &QProcess::readyReadStandardOutput, this, [run, process] { run->out += process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, this, [run, process] { run->err += process->readAllStandardError(); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, id, run, process](int code, QProcess::ExitStatus status) {
                // Picks up what arrived after the last read signal, before the output is searched
                // for the marker.
                run->out += process->readAllStandardOutput();
                run->err += process->readAllStandardError();
                endRun(id, status == QProcess::NormalExit && code == 0
                               && QString::fromLatin1(run->out).contains(Marker));
            });
    // A process that fails to start sends no finished signal, so its run is ended here. Other
    // errors are left to that signal.
    connect(process, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            endRun(id, false);
    });
    // The process is the timer's context, so the timer dies with it. A killed engine does not exit
    // normally and its run ends as ERROR.
    QTimer::singleShot(m_options.engineLimitMs, process, [process] { process->kill(); });
    process->start(m_options.engine, m_options.engineArguments);
    return success({{QStringLiteral("procid"), id}});
}

// The first call decides the outcome; later ones change nothing.
void StandinService::endRun(const QString& id, bool ok)
{
    Run* run = m_runs.value(id);
    if (!run || run->finished)
        return;
    run->finished = true;
    run->exitCode = ok ? QStringLiteral("0") : QStringLiteral("ERROR");
    // Deleted later, because this runs inside one of the process's own signals.
    if (run->process)
        run->process->deleteLater();
}

QVariantMap StandinService::status(const QVariantMap& params)
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    Run* run = m_runs.value(id);
    if (!run)
        return failure(QStringLiteral("E_NO_RUN"), QStringLiteral("No run %1").arg(id));
    QString state = run->finished ? QStringLiteral("FINISHED") : QStringLiteral("RUNNING");
    // Each status request uses up one scripted status: RUNNING, FINISHED serves two requests,
    // after which the real state shows again. An unknown run has returned above and uses none.
    if (!m_statuses.isEmpty())
        state = m_statuses.takeFirst();
    QVariantMap result {{QStringLiteral("status"), state}};
    if (state == QLatin1String("FINISHED")) {
        QVariantList files;
        if (m_outputFiles.isValid()) {
            files = m_outputFiles.toList();
        } else {
            QFile input(run->folder + QStringLiteral("/tmp.in"));
            // The output files are derived from the run's input, and those that exist are listed
            // by bare name, the form in which solverResult takes them as "resultKind". If the
            // input cannot be read the list stays empty.
            if (input.open(QIODevice::ReadOnly))
                for (const QString& path : CircuitRunSupport::outputFiles(input.readAll(), run->folder))
                    if (QFileInfo::exists(path))
                        files << QFileInfo(path).fileName();
        }
        result.insert(QStringLiteral("output_files"), files);
    }
    return success(result);
}

// Success shows in *failed staying empty, not in the bytes, since an empty output is a valid
// result. "stdout", "stderr" and "exitcode" are fixed kinds; other kinds are taken as file names
// in the run folder.
QByteArray StandinService::resultBytes(const QVariantMap& params, QVariantMap* failed) const
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    const QString kind = params.value(QStringLiteral("resultKind")).toString();
    Run* run = m_runs.value(id);
    if (!run) {
        *failed = failure(QStringLiteral("E_NO_RUN"), QStringLiteral("No run %1").arg(id));
        return QByteArray();
    }
    if (!run->finished) {
        *failed = failure(QStringLiteral("E_RUNNING"), QStringLiteral("Run %1 has not finished").arg(id));
        return QByteArray();
    }
    // Scripted output and exit code replace the real ones only here, after the run has finished.
    if (kind == QLatin1String("stdout"))
        return m_stdout.isNull() ? run->out : m_stdout;
    if (kind == QLatin1String("stderr"))
        return run->err;
    if (kind == QLatin1String("exitcode"))
        return (m_exitCode.isNull() ? run->exitCode : m_exitCode).toLatin1();
    QFile file(run->folder + QLatin1Char('/') + kind);
    // The name is checked before the file is opened; creating the QFile above touches nothing. The
    // run's own input is not given out as a result.
    if (!plainName(kind) || kind == QLatin1String("tmp.in") || !file.open(QIODevice::ReadOnly)) {
        *failed = failure(QStringLiteral("E_NO_FILE"), QStringLiteral("Run %1 has no file %2").arg(id, kind));
        return QByteArray();
    }
    return file.readAll();
}

// Builds the whole text in memory. Results from StreamedResultSize up come here only when a fault
// is scripted for the method.
QVariantMap StandinService::result(const QVariantMap& params)
{
    QVariantMap failed;
    const QByteArray bytes = resultBytes(params, &failed);
    if (!failed.isEmpty())
        return failed;
    return success({{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}});
}

QVariantMap StandinService::cleanup(const QVariantMap& params)
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    // Taken out of the table first, so a second cleanup of the same id reports E_NO_RUN.
    Run* run = m_runs.take(id);
    if (!run)
        return failure(QStringLiteral("E_NO_RUN"), QStringLiteral("No run %1").arg(id));
    // The engine may still be running. It is stopped, with up to 5 seconds of waiting, before its
    // folder goes, so that it does not write there during the removal.
    if (run->process) {
        run->process->disconnect(this);
        run->process->kill();
        run->process->waitForFinished(5000);
        delete run->process;
    }
    // only the folder this run was given
    QDir(run->folder).removeRecursively();
    delete run;
    return success();
}

// Key, name, Base64 and package are checked in this order, and nothing is stored until all have
// passed.
QVariantMap StandinService::upload(const QVariantMap& params)
{
    if (keyState(params) != QLatin1String("matched"))
        return failure(QStringLiteral("E_KEY"), QStringLiteral("The publish key does not match"));
    const QString name = params.value(QStringLiteral("projectName")).toString();
    if (!projectName(name))
        return failure(QStringLiteral("E_NO_PROJECT"), QStringLiteral("Not a project file name: %1").arg(name));
    const auto bytes = base64(params.value(QStringLiteral("pfbase64")));
    if (!bytes)
        return failure(QStringLiteral("E_BAD_INPUT"), QStringLiteral("\"pfbase64\" is no Base64 text"));
    QList<PublishedPackage::Entry> entries;
    QString why;
    if (!PublishedPackage::read(*bytes, &entries, &why))
        return failure(QStringLiteral("E_BAD_PACKAGE"), QStringLiteral("Not a project file: %1").arg(why));
    // the log shows what the package holds
    if (!m_log.isEmpty()) {
        // The last entry is that of this request, because handleRequest() records it just before
        // the call.
        QVariantMap entry = m_log.last().toMap();
        QStringList names;
        for (const auto& e : qAsConst(entries))
            names << e.first;
        entry.insert(QStringLiteral("package"), names);
        m_log.last() = entry;
    }
    QDir().mkpath(m_options.store);
    // The bytes are stored as they were sent; the parsed entries serve the check and the log.
    const QString error = Zef::saveFile(QDir(m_options.store).absoluteFilePath(name), *bytes, Zef::LinkPolicy::Refuse);
    if (!error.isEmpty())
        return failure(QStringLiteral("E_STORE"), error);
    return success();
}

QVariantMap StandinService::projects()
{
    QVariantList names;
    // Sorted by name. A store folder that does not exist yet gives an empty list.
    for (const QString& name : QDir(m_options.store).entryList({QStringLiteral("*.ctrvproj")}, QDir::Files, QDir::Name))
        names << name;
    return success({{QStringLiteral("projects"), names}});
}

QVariantMap StandinService::removeProject(const QVariantMap& params)
{
    if (keyState(params) != QLatin1String("matched"))
        return failure(QStringLiteral("E_KEY"), QStringLiteral("The publish key does not match"));
    const QString name = params.value(QStringLiteral("projectName")).toString();
    // The name is checked before a path is made of it. A bad name and a file that cannot be
    // removed give the same reply.
    if (!projectName(name) || !QFile::remove(QDir(m_options.store).absoluteFilePath(name)))
        return failure(QStringLiteral("E_NO_PROJECT"), QStringLiteral("No project %1").arg(name));
    return success();
}
