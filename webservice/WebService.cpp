#include "WebService.h"
#include "ServiceReply.h"
#include "StreamedBase64.h"

#include <PublishedPackage.h>
#include <SolverOutputFiles.h>
#include <Zef/JSON.h>
#include <Zef/SaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using ServiceReply::failure;
using ServiceReply::success;

namespace
{
const QByteArray Marker = "TARVEL: Program completed";

QByteArray envelope(const QVariantMap& map) { return JSON::serialize(map, 0).toUtf8(); }

// A file name of the run folder a client may ask for: no path, none of the service's own.
bool plainName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\'));
}

bool projectName(const QString& name)
{
    return plainName(name) && name.endsWith(QLatin1String(".ctrvproj")) && name.size() > 9;
}

std::optional<QByteArray> base64(const QVariant& value)
{
    if (value.type() != QVariant::String)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QByteArray fileBytes(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

QVariantMap noRun(const QString& id) { return failure(QStringLiteral("E_NO_RUN"), QStringLiteral("No run %1").arg(id)); }
} // namespace

WebService::WebService(const WebServiceOptions& options, RunBackend* backend, QObject* parent)
    : QObject(parent), m_options(options), m_backend(backend)
{
    m_backend->setParent(this);
    connect(m_backend, &RunBackend::finished, this, &WebService::runFinished);
    m_idle.start();
}

QVariantMap WebService::parameters(const Request& request)
{
    if (request.method == "POST")
        return JSON::parse(QString::fromUtf8(request.body));
    QVariantMap params;
    for (const auto& item : request.query)
        params.insert(QString::fromUtf8(item.first), QString::fromUtf8(item.second));
    return params;
}

bool WebService::handleRequest(quint64 ticket, const Request& request, Reply* reply)
{
    m_idle.restart();
    const QString path = QString::fromUtf8(request.path);
    if (!path.startsWith(QLatin1String("/api/"))) {
        *reply = Reply(404, "application/json",
                       envelope(failure(QStringLiteral("E_NO_METHOD"), QStringLiteral("Nothing at %1").arg(path))));
        return true;
    }
    const QString method = path.mid(5);
    const QVariantMap params = parameters(request);
    if (method == QLatin1String("runSolver") && request.method == "POST") {
        QVariantMap now;
        if (!runSolver(params, &now, [this, ticket](const QVariantMap& later) {
                if (!m_http || !m_http->answer(ticket, Reply(200, "application/json", envelope(later))))
                    dropRun(later);
            }))
            return false;
        *reply = Reply(200, "application/json", envelope(now));
        return true;
    }
    if (method == QLatin1String("solverResult")) {
        QVariantMap failed;
        const QByteArray bytes = resultBytes(params, &failed);
        if (failed.isEmpty() && bytes.size() >= StreamedResultSize) {
            *reply = streamedBase64(bytes);
            return true;
        }
    }
    *reply = Reply(200, "application/json", envelope(call(method, params, request.method)));
    return true;
}

QString WebService::keyState(const QVariantMap& params) const
{
    if (!params.contains(QStringLiteral("key")))
        return QString();
    const QByteArray sent = params.value(QStringLiteral("key")).toString().toUtf8();
    // every byte compared, whatever matches first
    bool same = !m_options.key.isEmpty() && sent.size() == m_options.key.size();
    unsigned diff = 0;
    for (int i = 0; same && i < sent.size(); ++i)
        diff |= unsigned(sent.at(i) ^ m_options.key.at(i));
    return same && diff == 0 ? QStringLiteral("matched") : QStringLiteral("not matched");
}

QVariantMap WebService::call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod)
{
    const bool post = httpMethod == "POST";
    if (method == QLatin1String("solverVersion"))
        return success({{QStringLiteral("solver_name"), QStringLiteral("Tarvel Solver")},
                        {QStringLiteral("solver_version"), QStringLiteral("3.0")}});
    if (method == QLatin1String("runSolver") && post) {
        QVariantMap now;
        if (runSolver(params, &now, [this](const QVariantMap& later) { dropRun(later); }))
            return now;
        return failure(QStringLiteral("E_RUN"), QStringLiteral("This backend answers a run only to a request"));
    }
    if (method == QLatin1String("solverStatus"))
        return status(params);
    if (method == QLatin1String("solverResult")) {
        QVariantMap failed;
        const QByteArray bytes = resultBytes(params, &failed);
        return resultReply(bytes, failed);
    }
    if (method == QLatin1String("solverCleanup"))
        return cleanup(params);
    if (method == QLatin1String("uploadProject") && post)
        return upload(params);
    if (method == QLatin1String("projects"))
        return projects();
    if (method == QLatin1String("removeProject") && post)
        return removeProject(params);
    return failure(QStringLiteral("E_NO_METHOD"),
                   QStringLiteral("No method %1 for %2").arg(method, QString::fromLatin1(httpMethod)));
}

QVariantMap WebService::resultReply(const QByteArray& bytes, const QVariantMap& failed)
{
    return failed.isEmpty() ? success({{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}}) : failed;
}

bool WebService::runSolver(const QVariantMap& params, QVariantMap* now, const Answer& later)
{
    // the backend may answer within submit(), before this returns
    auto answered = std::make_shared<std::optional<QVariantMap>>();
    auto waiting = std::make_shared<bool>(false);
    startRun(params, [answered, waiting, later](const QVariantMap& reply) {
        if (*waiting)
            later(reply);
        else
            *answered = reply;
    });
    if (!*answered) {
        *waiting = true;
        return false;
    }
    *now = **answered;
    return true;
}

void WebService::startRun(const QVariantMap& params, const Answer& done)
{
    const auto text = base64(params.value(QStringLiteral("cfbase64")));
    if (!text)
        return done(failure(QStringLiteral("E_BAD_INPUT"), QStringLiteral("\"cfbase64\" is no Base64 text")));
    if (!QDir().mkpath(m_options.runRoot))
        return done(failure(QStringLiteral("E_RUN"), QStringLiteral("Cannot make the run folder %1").arg(m_options.runRoot)));
    auto made = std::make_shared<QTemporaryDir>(QDir(m_options.runRoot).absoluteFilePath(QStringLiteral("run-XXXXXX")));
    if (!made->isValid())
        return done(failure(QStringLiteral("E_RUN"), QStringLiteral("Cannot make a run folder in %1: %2")
                                                         .arg(m_options.runRoot, made->errorString())));
    const QString error = Zef::saveFile(made->path() + QStringLiteral("/tmp.in"), *text);
    if (!error.isEmpty())
        return done(failure(QStringLiteral("E_RUN"), error)); // the folder goes with `made`
    m_backend->submit(made->path(), [made, done](const QString& id, const RunBackend::Refusal& refusal) {
        if (id.isEmpty()) {
            made->remove();
            return done(failure(refusal.code, refusal.message));
        }
        made->setAutoRemove(false);
        done(success({{QStringLiteral("procid"), id}}));
    });
}

void WebService::dropRun(const QVariantMap& reply)
{
    const QString id = reply.value(QStringLiteral("result")).toMap().value(QStringLiteral("procid")).toString();
    if (!id.isEmpty())
        cleanup({{QStringLiteral("procid"), id}});
}

QVariantList WebService::outputFiles(const QString& folder) const
{
    QVariantList files;
    bool ok = false;
    const QByteArray input = fileBytes(folder + QStringLiteral("/tmp.in"), &ok);
    if (ok)
        for (const QString& path : CircuitRunSupport::outputFiles(input, folder))
            if (QFileInfo::exists(path))
                files << QFileInfo(path).fileName();
    return files;
}

QVariantMap WebService::status(const QVariantMap& params)
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    const RunBackend::State state = m_backend->state(id);
    if (state.phase == RunBackend::State::Unknown)
        return noRun(id);
    if (state.phase != RunBackend::State::Finished)
        return success({{QStringLiteral("status"), QStringLiteral("RUNNING")}});
    return success({{QStringLiteral("status"), QStringLiteral("FINISHED")},
                    {QStringLiteral("output_files"), outputFiles(state.folder)}});
}

QByteArray WebService::resultBytes(const QVariantMap& params, QVariantMap* failed)
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    const QString kind = params.value(QStringLiteral("resultKind")).toString();
    const RunBackend::State state = m_backend->state(id);
    if (state.phase == RunBackend::State::Unknown) {
        *failed = noRun(id);
        return QByteArray();
    }
    if (state.phase != RunBackend::State::Finished) {
        *failed = failure(QStringLiteral("E_RUNNING"), QStringLiteral("Run %1 has not finished").arg(id));
        return QByteArray();
    }
    const QString out = state.folder + QLatin1Char('/') + QLatin1String(RunBackend::StdoutName);
    if (kind == QLatin1String("stdout"))
        return fileBytes(out);
    if (kind == QLatin1String("stderr"))
        return fileBytes(state.folder + QLatin1Char('/') + QLatin1String(RunBackend::StderrName));
    if (kind == QLatin1String("exitcode"))
        return state.exitCode == 0 && fileBytes(out).contains(Marker) ? QByteArray("0") : QByteArray("ERROR");
    bool ok = false;
    QByteArray bytes;
    if (plainName(kind) && kind != QLatin1String("tmp.in"))
        bytes = fileBytes(state.folder + QLatin1Char('/') + kind, &ok);
    if (!ok)
        *failed = failure(QStringLiteral("E_NO_FILE"), QStringLiteral("Run %1 has no file %2").arg(id, kind));
    return bytes;
}

QVariantMap WebService::cleanup(const QVariantMap& params)
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    const RunBackend::State state = m_backend->state(id);
    if (state.phase == RunBackend::State::Unknown)
        return noRun(id);
    m_backend->cancel(id);
    // only the folder this run was given
    if (!state.folder.isEmpty())
        QDir(state.folder).removeRecursively();
    return success();
}

QVariantMap WebService::upload(const QVariantMap& params)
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
    QDir().mkpath(m_options.store);
    const QString error = Zef::saveFile(QDir(m_options.store).absoluteFilePath(name), *bytes, Zef::LinkPolicy::Refuse);
    if (!error.isEmpty())
        return failure(QStringLiteral("E_STORE"), error);
    return success();
}

QVariantMap WebService::projects()
{
    QVariantList names;
    for (const QString& name : QDir(m_options.store).entryList({QStringLiteral("*.ctrvproj")}, QDir::Files, QDir::Name))
        names << name;
    return success({{QStringLiteral("projects"), names}});
}

QVariantMap WebService::removeProject(const QVariantMap& params)
{
    if (keyState(params) != QLatin1String("matched"))
        return failure(QStringLiteral("E_KEY"), QStringLiteral("The publish key does not match"));
    const QString name = params.value(QStringLiteral("projectName")).toString();
    if (!projectName(name) || !QFile::remove(QDir(m_options.store).absoluteFilePath(name)))
        return failure(QStringLiteral("E_NO_PROJECT"), QStringLiteral("No project %1").arg(name));
    return success();
}
