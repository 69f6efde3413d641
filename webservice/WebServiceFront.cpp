// The front of the web service: requests to their method, parameters from the query or
// the body, and the daemon's own answers in the service's reply form.
#include "ServiceReply.h"
#include "SpooledBody.h"
#include "StreamedBase64.h"
#include "WebService.h"

#include <Zef/JSON.h>
#include <Zef/RegularFile.h>

#include <QFile>

#include <memory>

using ServiceReply::failure;

namespace
{
QByteArray envelope(const QVariantMap& map) { return JSON::serialize(map, 0).toUtf8(); }

WebService::Reply jsonReply(int status, const QVariantMap& map) { return {status, "application/json", envelope(map)}; }

bool plainValue(const QString& value)
{
    return !value.contains(QChar(0)) && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'));
}

QVariantMap badValue(const QString& name)
{
    return failure(QStringLiteral("E_BAD_INPUT"), QStringLiteral("\"%1\" holds a NUL or a line break").arg(name));
}
} // namespace

// Reads request.body only and checks no values; a body kept in bodyFile is for the overload below,
// which handleRequest uses.
QVariantMap WebService::parameters(const Request& request)
{
    if (request.method == "POST")
        return JSON::parse(QString::fromUtf8(request.body));
    QVariantMap params;
    for (const auto& item : request.query)
        params.insert(QString::fromUtf8(item.first), QString::fromUtf8(item.second));
    return params;
}

QVariantMap WebService::parameters(const Request& request, QVariantMap* failed)
{
    if (request.method == "POST") {
        QVariantMap params;
        if (request.bodyFile) {
            QString why;
            if (!SpooledBody::parse(request.bodyFile, &params, &why)) {
                *failed = failure(QStringLiteral("E_BAD_INPUT"), why);
                return {};
            }
        } else {
            // parsed from the bytes: the body is not held again as text
            QByteArray body = request.body;
            // `body` is a copy to be moved into the parser; request.body stays whole for the test
            // that follows.
            params = JSON::parse(std::move(body));
            // An empty map can mean an empty object or a body that did not parse, so the text
            // decides: "{ }" with its white space taken out is "{}" and passes, other text is
            // refused.
            if (params.isEmpty() && request.body.simplified().replace(' ', QByteArray()) != "{}") {
                *failed = failure(QStringLiteral("E_BAD_INPUT"), QStringLiteral("The request's body is no JSON object"));
                return {};
            }
        }
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const QVariant& value = it.value();
            // Three cases: a text left in the body brings its own `plain` mark and need not be
            // loaded, a value that is no string passes, and a string is searched here.
            const bool plain = SpooledBody::isBodyText(value) ? value.value<BodyText>().plain
                                                            : value.type() != QVariant::String || plainValue(value.toString());
            if (!plainValue(it.key()) || !plain) {
                *failed = badValue(it.key());
                return {};
            }
        }
        return params;
    }
    QVariantMap params;
    for (const auto& item : request.query) {
        // the bytes whole: a conversion of the array would end at a NUL
        const QString name = QString::fromUtf8(item.first.constData(), item.first.size());
        const QString value = QString::fromUtf8(item.second.constData(), item.second.size());
        if (!plainValue(name) || !plainValue(value)) {
            *failed = badValue(name);
            return {};
        }
        // A name given twice in the query keeps its last value.
        params.insert(name, value);
    }
    return params;
}

// True means *reply is filled; false means the ticket stays open and the reply follows through
// m_http. Failures of the methods go out with HTTP status 200 and their code in the JSON; 404 is
// for paths outside /api/.
bool WebService::handleRequest(quint64 ticket, const Request& request, Reply* reply)
{
    m_idle.restart();
    const QString path = QString::fromUtf8(request.path);
    if (!path.startsWith(QLatin1String("/api/"))) {
        *reply = jsonReply(404, failure(QStringLiteral("E_NO_METHOD"), QStringLiteral("Nothing at %1").arg(path)));
        return true;
    }
    // Drops the five characters of "/api/": "/api/projects" gives "projects".
    const QString method = path.mid(5);
    QVariantMap failed;
    const QVariantMap params = parameters(request, &failed);
    if (!failed.isEmpty()) {
        *reply = jsonReply(200, failed);
        return true;
    }
    // Taken before call(), which cannot wait for a backend that answers later.
    if (method == QLatin1String("runSolver") && request.method == "POST") {
        QVariantMap now;
        if (!runSolver(params, &now, [this, ticket](const QVariantMap& later) {
                // When no daemon is set or it does not take the answer, nobody will learn the
                // run's id, so the run is ended and its folder removed.
                if (!m_http || !m_http->answer(ticket, jsonReply(200, later)))
                    dropRun(later);
            }))
            return false;
        *reply = jsonReply(200, now);
        return true;
    }
    if (method == QLatin1String("solverResult")) {
        const Result r = result(params);
        // Only a file of at least 1 MiB is streamed. "exitcode" has a null path, and smaller
        // files, like failures, go on to call(), which works the result out again.
        if (r.failed.isEmpty() && !r.path.isNull() && r.size >= StreamedResultSize) {
            auto file = std::make_shared<QFile>();
            QString problem;
            // The length promised to the client is that of the file now open, not r.size, which
            // was taken earlier by name. The reply shares the QFile and so keeps it open while it
            // streams.
            if (Zef::RegularFile::open(file.get(), r.path, &problem, MaxResultSize)) {
                *reply = streamedBase64(file, file->size());
                return true;
            }
            *reply = jsonReply(200, failure(QStringLiteral("E_NO_FILE"), QStringLiteral("Cannot read the result: %1").arg(problem)));
            return true;
        }
    }
    *reply = jsonReply(200, call(method, params, request.method));
    return true;
}

WebService::Reply WebService::tooLargeResponse(qint64 limit) const
{
    return jsonReply(413, failure(QStringLiteral("E_TOO_LARGE"),
                                  QStringLiteral("The request's body is over the service's limit of %1 bytes").arg(limit)));
}

bool WebService::refuseBody(const Request& head, qint64 length, Reply* reply) const
{
    // Judged by the announced length alone: 4000 bytes count as 3000. startRun asks for room again
    // once the body is there, as the folders may have filled meanwhile.
    QVariantMap full;
    // the input is at most three quarters of its Base64
    if (head.path != "/api/runSolver" || roomFor(length / 4 * 3, &full))
        return false;
    *reply = jsonReply(507, full);
    return true;
}

WebService::Reply WebService::refusedResponse(int status, const QByteArray& code, const QString& message) const
{
    QString sentence = message;
    // An empty message has no first character to raise, so it is passed on as it is.
    if (!sentence.isEmpty())
        sentence[0] = sentence.at(0).toUpper();
    return jsonReply(status, failure(QString::fromLatin1(code), sentence));
}

WebService::Reply WebService::timeoutResponse(qint64 limitMs) const
{
    // Divided as a floating number so that parts of a second show: 1500 ms reads 1.5 s.
    return jsonReply(408, failure(QStringLiteral("E_TIMEOUT"),
                                  QStringLiteral("The request did not arrive within the service's request timeout of %1 s")
                                      .arg(limitMs / 1000.0)));
}
