/*
 * Answers /api/ calls through a WebService and bends its replies by scripts posted to /_control.
 * An API request is logged first; then call() gets the reply with scripted values put in, and
 * applyFault() passes it on or spoils it at the HTTP level. handleRequest() returns true when the
 * reply is filled in, and false when m_http sends it later under the same ticket, from
 * runFinished() or a delay timer. Scripts are used up as requests come in, so the order of
 * requests decides which one meets which script.
 */
#include "StandinService.h"

#include <PublishedPackage.h>
#include <ServiceReply.h>
#include <StreamedBase64.h>
#include <Zef/JSON.h>

#include <cstring>

using ServiceReply::failure;
using ServiceReply::success;

namespace
{
QByteArray envelope(const QVariantMap& map) { return JSON::serialize(map, 0).toUtf8(); }

StandinService::Reply jsonReply(const QVariantMap& map, int status = 200)
{
    return StandinService::Reply(status, "application/json", envelope(map));
}

// The reply's body followed by spaces up to `declared` bytes, broken off after
// `breakAfter` bytes (negative: never).
StandinService::Reply streamed(StandinService::Reply reply, qint64 declared, qint64 breakAfter)
{
    const QByteArray body = reply.body;
    // The lambda keeps its own copy of the body, because it runs after this function has returned.
    // It fills the buffer for offset `at` and returns the number of bytes written, or 0 at the
    // break.
    reply.setStream(declared, [body, breakAfter](qint64 at, char* buffer, qint64 max) -> qint64 {
        if (breakAfter >= 0 && at >= breakAfter)
            return 0;
        const qint64 n = breakAfter >= 0 ? qMin(max, breakAfter - at) : max;
        // The lower bound covers offsets past the end of the body, where nothing is left to copy.
        // With a body of 10 bytes, `at` 0 and `max` 4096, 10 bytes are copied and 4086 spaces
        // follow; trailing spaces keep JSON valid.
        const qint64 copied = qBound<qint64>(0, body.size() - at, n);
        std::memcpy(buffer, body.constData() + at, size_t(copied));
        std::memset(buffer + copied, ' ', size_t(n - copied));
        return n;
    });
    return reply;
}
} // namespace

StandinService::StandinService(const WebServiceOptions& options, RunBackend* backend, QObject* parent)
    : QObject(parent), m_service(options, backend)
{
    // Started here so that idleMs() has a valid start before the first request.
    m_idle.start();
    // Queued, so waiting requests are answered from the event loop and not from inside the code
    // that emits the signal.
    connect(&m_service, &WebService::runFinished, this, &StandinService::runFinished, Qt::QueuedConnection);
}

void StandinService::record(const Request& request, const QString& method, const QVariantMap& params)
{
    QVariantMap shown;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it.key() == QLatin1String("key"))
            continue;
        // A "pfbase64" of 4000 characters is logged as "<4000 characters>", which keeps uploads
        // from filling the log.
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
    const QString key = m_service.keyState(params);
    if (!key.isEmpty())
        entry.insert(QStringLiteral("key"), key);
    m_log << entry;
}

bool StandinService::handleRequest(quint64 ticket, const Request& request, Reply* reply)
{
    // Control requests and paths outside /api/ count as activity too, though they are not logged.
    m_idle.restart();
    const QString path = QString::fromUtf8(request.path);
    if (path == QLatin1String("/_control/log")) {
        *reply = jsonReply(success({{QStringLiteral("requests"), m_log}}));
        return true;
    }
    if (path == QLatin1String("/_control")) {
        *reply = jsonReply(control(JSON::parse(QString::fromUtf8(request.body))));
        return true;
    }
    if (!path.startsWith(QLatin1String("/api/")))
        return m_service.handleRequest(ticket, request, reply);
    const QString method = path.mid(5);
    const QVariantMap params = WebService::parameters(request);
    // Must come before call(), because logPackage() adds to the last log entry and takes it for
    // this request's.
    record(request, method, params);

    // The script is only looked at here, not taken: "FINISHED" stays first in m_statuses until
    // status() takes it, at once or when runFinished() repeats the call. Until then, further
    // status requests for a run still queued or running wait as well.
    if (method == QLatin1String("solverStatus") && !m_statuses.isEmpty()
        && m_statuses.first() == QLatin1String("FINISHED")) {
        // a scripted end waits for the engine's
        const QString id = params.value(QStringLiteral("procid")).toString();
        const RunBackend::State state = m_service.backend()->state(id);
        if (state.phase == RunBackend::State::Queued || state.phase == RunBackend::State::Running) {
            m_waiting.insert(id, {ticket, params});
            return false;
        }
    }
    // Large results are streamed instead of being built into one JSON text. With a fault scripted
    // for the method this is skipped, since applyFault() needs the whole envelope; failures and
    // smaller results also take the ordinary path below.
    if (method == QLatin1String("solverResult") && !m_faults.contains(method)) {
        QVariantMap failed;
        const QByteArray bytes = resultBytes(params, &failed);
        if (failed.isEmpty() && bytes.size() >= WebService::StreamedResultSize) {
            *reply = streamedBase64(bytes);
            return true;
        }
    }
    // The call is carried out before the fault is applied, so an upload takes effect and a
    // scripted status is used up even if the client gets a broken answer.
    return applyFault(ticket, method, envelope(call(method, params, request.method)), reply);
}

void StandinService::runFinished(const QString& procid)
{
    // Several requests can wait for one run. They are taken out of m_waiting before being
    // answered, and each goes through status() again: the first takes the scripted "FINISHED", the
    // next gets the following script or the real status.
    const QList<Waiting> waiting = m_waiting.values(procid);
    m_waiting.remove(procid);
    for (const Waiting& w : waiting) {
        Reply later;
        // A false result means that a "delay" fault has taken over the ticket and its timer will
        // answer.
        if (applyFault(w.ticket, QStringLiteral("solverStatus"),
                       envelope(call(QStringLiteral("solverStatus"), w.params, "GET")), &later)
            && m_http)
            m_http->answer(w.ticket, later);
    }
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
        // A copy, because the erase below would destroy the entry. With count 2 the first request
        // lowers it to 1 and the second to 0, which removes the fault; a count of zero or less is
        // left alone and the fault stays.
        const Fault fault = it.value();
        if (it->count > 0 && --it->count == 0)
            m_faults.erase(it);
        const QString& kind = fault.kind;
        if (kind == QLatin1String("503")) {
            answer(jsonReply(success(), 503));
        } else if (kind == QLatin1String("close")) {
            // Declares more than is sent: a body of 300 bytes is declared as 4096 and cut after
            // 150, one of 3000 bytes is declared as 6000 and cut after 1024.
            answer(streamed(normal, qMax(body.size() * 2, 4096), qMin(body.size() / 2, 1024)));
        } else if (kind == QLatin1String("huge")) {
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
            Reply r;
            r.status = 302;
            r.headers.append({"Location", QStringLiteral("http://%1:%2/api/%3")
                                              .arg(redirectHost)
                                              .arg(m_http ? m_http->port() : 0)
                                              .arg(method)
                                              .toUtf8()});
            answer(r);
        } else if (kind == QLatin1String("delay")) {
            const int delay = qBound(0, fault.delayMs, MaximumDelayMs);
            // The timer is bound to this object, so it does not fire once the service is
            // destroyed. The reply is captured by value because the caller's `reply` may be gone
            // by then.
            QTimer::singleShot(delay, this, [this, ticket, normal] {
                if (m_http)
                    m_http->answer(ticket, normal);
            });
            return false;
        } else {
            // An unknown kind gives the normal answer but still uses up its count.
            answer(normal);
        }
    }
    return true;
}

QVariantMap StandinService::control(const QVariantMap& script)
{
    // Reset comes first, so one script can clear the old state and set a new one. Requests in
    // m_waiting are kept and still get their answer.
    if (script.value(QStringLiteral("reset")).toBool()) {
        m_statuses.clear();
        m_outputFiles.clear();
        m_exitCode.clear();
        m_stdout.clear();
        m_faults.clear();
        m_log.clear();
    }
    if (script.contains(QStringLiteral("statuses")))
        m_statuses = script.value(QStringLiteral("statuses")).toStringList();
    if (script.contains(QStringLiteral("outputFiles")))
        m_outputFiles = script.value(QStringLiteral("outputFiles"));
    if (script.contains(QStringLiteral("exitCode")))
        m_exitCode = script.value(QStringLiteral("exitCode")).toString();
    // {"line": text, "times": n}: that line n times
    if (script.contains(QStringLiteral("stdout"))) {
        const QVariantMap out = script.value(QStringLiteral("stdout")).toMap();
        const QByteArray line = out.value(QStringLiteral("line")).toString().toLatin1() + '\n';
        // The added newline makes the line at least one byte long, so the division is safe from
        // zero. The bound holds the total to 1 GiB: "abc" makes 4 bytes and is repeated at most
        // 268435456 times.
        m_stdout = line.repeated(qBound(0, out.value(QStringLiteral("times")).toInt(), (1 << 30) / int(line.size())));
    }
    for (const QVariant& entry : script.value(QStringLiteral("faults")).toList()) {
        const QVariantMap map = entry.toMap();
        Fault fault;
        fault.kind = map.value(QStringLiteral("kind")).toString();
        fault.delayMs = map.value(QStringLiteral("delayMs")).toInt();
        fault.count = map.value(QStringLiteral("count"), 1).toInt();
        fault.result = map.value(QStringLiteral("result")).toMap();
        // Faults add to those of earlier scripts; a second one for the same method replaces the
        // first, along with its remaining count.
        m_faults.insert(map.value(QStringLiteral("method")).toString(), fault);
    }
    return success();
}

QVariantMap StandinService::call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod)
{
    if (method == QLatin1String("solverStatus"))
        return status(params);
    if (method == QLatin1String("solverResult")) {
        QVariantMap failed;
        const QByteArray bytes = resultBytes(params, &failed);
        return WebService::resultReply(bytes, failed);
    }
    if (method == QLatin1String("uploadProject") && httpMethod == "POST")
        logPackage(params);
    return m_service.call(method, params, httpMethod);
}

QVariantMap StandinService::status(const QVariantMap& params)
{
    // The service is asked first, so a request it refuses returns its own error and uses up no
    // scripted status.
    QVariantMap reply = m_service.call(QStringLiteral("solverStatus"), params, "GET");
    if (reply.value(QStringLiteral("code")) != QLatin1String("SUCCESS"))
        return reply;
    QVariantMap result = reply.value(QStringLiteral("result")).toMap();
    if (!m_statuses.isEmpty()) {
        const QString state = m_statuses.takeFirst();
        // Keeps the file list in step with the scripted state: "FINISHED" gets an empty list if
        // the service gave none, and any other state loses the list, even if the run has really
        // ended.
        if (state == QLatin1String("FINISHED") && !result.contains(QStringLiteral("output_files")))
            result.insert(QStringLiteral("output_files"), QVariantList());
        if (state != QLatin1String("FINISHED"))
            result.remove(QStringLiteral("output_files"));
        result.insert(QStringLiteral("status"), state);
    }
    // Runs after the status script, so the scripted names appear only in a reply that still has a
    // list.
    if (result.contains(QStringLiteral("output_files")) && m_outputFiles.isValid())
        result.insert(QStringLiteral("output_files"), m_outputFiles.toList());
    return success(result);
}

QByteArray StandinService::resultBytes(const QVariantMap& params, QVariantMap* failed)
{
    const QByteArray bytes = m_service.resultBytes(params, failed);
    // Scripted output replaces only what the service would have delivered; its failures pass
    // through unchanged.
    if (!failed->isEmpty())
        return bytes;
    const QString kind = params.value(QStringLiteral("resultKind")).toString();
    if (kind == QLatin1String("stdout") && !m_stdout.isNull())
        return m_stdout;
    if (kind == QLatin1String("exitcode") && !m_exitCode.isNull())
        return m_exitCode.toLatin1();
    return bytes;
}

// The log shows what an upload's package holds.
void StandinService::logPackage(const QVariantMap& params)
{
    if (m_log.isEmpty())
        return;
    // Decoding stops at the first invalid character. An upload that can't be decoded or read keeps
    // its log entry without "package", and the reply is left to the service's own call.
    const auto decoded = QByteArray::fromBase64Encoding(params.value(QStringLiteral("pfbase64")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QList<PublishedPackage::Entry> entries;
    QString why;
    if (!decoded || !PublishedPackage::read(*decoded, &entries, &why))
        return;
    // toMap() gives a copy, so the changed entry has to be written back to the log.
    QVariantMap entry = m_log.last().toMap();
    QStringList names;
    for (const auto& e : qAsConst(entries))
        names << e.first;
    entry.insert(QStringLiteral("package"), names);
    m_log.last() = entry;
}
