// The methods of the web service.
#include "WebService.h"
#include "RunStore.h"
#include "ServiceReply.h"
#include "SpooledBody.h"

#include <PublishedPackage.h>
#include <SolverOutputFiles.h>
#include <Zef/RegularFile.h>
#include <Zef/SaveFile.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

using ServiceReply::failure;
using ServiceReply::success;

namespace
{
// result() wants this text in the run's stdout besides exit code 0 before it calls a run good.
const QByteArray Marker = "TARVEL: Program completed";

// A file name of the run folder a client may ask for: no path, none of the service's own.
bool plainName(const QString& name)
{
    // Names are joined to a folder with a slash, so both separators and a leading dot are refused:
    // "../x" would otherwise leave the run folder or the store.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\'));
}

bool projectName(const QString& name)
{
    // The ending has 9 characters, so something must stand before it: "a.ctrvproj" is among the
    // shortest names taken.
    return plainName(name) && name.endsWith(QLatin1String(".ctrvproj")) && name.size() > 9;
}

QVariantMap notBase64(const char* name)
{
    return failure(QStringLiteral("E_BAD_INPUT"), QStringLiteral("\"%1\" is no Base64 text").arg(QLatin1String(name)));
}

// The largest package file whose payload may be within what a package reader takes.
const qint64 MaxPackageSize = qint64(BoundedUncompress::MaxSize) + (BoundedUncompress::MaxSize >> 10) + 64;

// True when the file holds the text; false too when it cannot be read.
bool fileHolds(const QString& path, const QByteArray& text)
{
    QFile file;
    QString problem;
    if (!Zef::RegularFile::open(&file, path, &problem))
        return false;
    QByteArray window;
    QByteArray piece;
    while (!(piece = file.read(1 << 20)).isEmpty()) {
        // The last text.size() - 1 bytes are carried over, so a text split between two reads is
        // still found: for the 25 bytes of Marker, 24 are kept. Memory stays near one piece of 1
        // MiB however long the file is.
        window = window.right(text.size() - 1) + piece;
        if (window.contains(text))
            return true;
    }
    return false;
}

QVariantMap noRun(const QString& id) { return failure(QStringLiteral("E_NO_RUN"), QStringLiteral("No run %1").arg(id)); }
} // namespace

WebService::WebService(const WebServiceOptions& options, RunBackend* backend, QObject* parent)
    : QObject(parent), m_options(options), m_backend(backend)
{
    // The service becomes the backend's QObject parent and so deletes it with itself.
    m_backend->setParent(this);
    connect(m_backend, &RunBackend::finished, this, &WebService::runFinished);
    m_idle.start();
    m_sweepTimer = new QTimer(this);
    // Half the keeping time, held between one second and SweepMs: keeping 10 s sweeps every 5 s,
    // keeping a day sweeps every 60 s.
    m_sweepTimer->setInterval(int(qBound<qint64>(1000, m_options.keepFinishedMs / 2, SweepMs)));
    connect(m_sweepTimer, &QTimer::timeout, this, &WebService::sweep);
    m_sweepTimer->start();
    // The first sweep comes at once, for folders that already lie in the run root at the start.
    sweep();
}

// Goes by the folders on disk and asks the backend about each, so a folder the backend does not
// know is removed by age as well. Queued and running runs are passed over however old their folder
// is.
void WebService::sweep()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& id : RunStore::ids(m_options.runRoot)) {
        const RunBackend::State state = m_backend->state(id);
        if (state.phase == RunBackend::State::Queued || state.phase == RunBackend::State::Running)
            continue;
        const QString folder = QDir(m_options.runRoot).absoluteFilePath(id);
        if (now - RunStore::lastChange(folder) < m_options.keepFinishedMs)
            continue;
        // Only a finished run is handed to the backend's cancel before its folder goes; a folder
        // of no run is just deleted.
        if (state.phase == RunBackend::State::Finished)
            m_backend->cancel(id);
        QDir(folder).removeRecursively();
    }
}

// Tells three cases apart: no "key" parameter gives an empty string, a key that was sent gives
// "matched" or "not matched". An empty m_options.key makes `same` false from the start, so an
// empty key sent against it is "not matched" too. Callers must compare with "matched" and not test
// for emptiness.
QString WebService::keyState(const QVariantMap& params) const
{
    if (!params.contains(QStringLiteral("key")))
        return QString();
    const QByteArray sent = params.value(QStringLiteral("key")).toString().toUtf8();
    // every byte compared, whatever matches first
    bool same = !m_options.key.isEmpty() && sent.size() == m_options.key.size();
    // Differences are gathered with OR and judged after the loop, so the loop does not stop at the
    // first wrong byte.
    unsigned diff = 0;
    for (int i = 0; same && i < sent.size(); ++i)
        diff |= unsigned(sent.at(i) ^ m_options.key.at(i));
    return same && diff == 0 ? QStringLiteral("matched") : QStringLiteral("not matched");
}

// Picks the method by name. runSolver, uploadProject and removeProject need POST; with another
// HTTP method they fall through to the last line and are answered E_NO_METHOD, as an unknown name
// is.
QVariantMap WebService::call(const QString& method, const QVariantMap& params, const QByteArray& httpMethod)
{
    const bool post = httpMethod == "POST";
    if (method == QLatin1String("solverVersion"))
        return success({{QStringLiteral("solver_name"), QStringLiteral("Tarvel Solver")},
                        {QStringLiteral("solver_version"), QStringLiteral("3.0")}});
    if (method == QLatin1String("runSolver") && post) {
        QVariantMap now;
        // Nobody can wait for a late answer here. If the backend answers after the return, the
        // callback drops the run, since the caller has already been told E_RUN.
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

// An empty `failed` means success, so a result of no bytes still gives a SUCCESS reply with an
// empty "base64".
QVariantMap WebService::resultReply(const QByteArray& bytes, const QVariantMap& failed)
{
    return failed.isEmpty() ? success({{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}}) : failed;
}

// Turns the one callback of startRun into two ways of answering. A reply that comes while startRun
// is still running is kept in `answered` and handed out through *now; one that comes afterwards
// goes to `later`.
bool WebService::runSolver(const QVariantMap& params, QVariantMap* now, const Answer& later)
{
    // the backend may answer within submit(), before this returns
    auto answered = std::make_shared<std::optional<QVariantMap>>();
    // Both are shared with the callback because it may outlive this call. `waiting` turns true
    // only after `answered` was found empty, so a reply takes one way and not both.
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

// Checks first, then makes the folder, writes the input and submits. A failure at any step goes to
// `done`, and once the folder exists each failing path removes it, so a refused run leaves nothing
// that counts against the disk limit.
void WebService::startRun(const QVariantMap& params, const Answer& done)
{
    const QVariant text = params.value(QStringLiteral("cfbase64"));
    if (!SpooledBody::isText(text))
        return done(notBase64("cfbase64"));
    QVariantMap full;
    // Room is asked for by a bound on the decoded size, before anything is decoded or a folder
    // made.
    if (!roomFor(SpooledBody::decodedBound(text), &full))
        return done(full);
    QString error;
    const QString folder = RunStore::make(m_options.runRoot, &error);
    if (folder.isEmpty())
        return done(failure(QStringLiteral("E_RUN"), error));
    // decoded from the body straight into the run's input
    SpooledBody::Decoding decoding = SpooledBody::Decoding::Done;
    // The writer decodes piece by piece into the file. Its returned text makes the save fail;
    // `decoding` lies outside so that the code below can tell bad Base64, the client's
    // E_BAD_INPUT, from a failed save, E_RUN.
    error = Zef::saveFileInPieces(
        folder + QStringLiteral("/tmp.in"),
        [&](const Zef::PieceWriter& write) {
            decoding = SpooledBody::decodeBase64(text, write);
            return decoding == SpooledBody::Decoding::NotBase64 ? QStringLiteral("no Base64") : QString();
        },
        Zef::LinkPolicy::Refuse);
    if (!error.isEmpty()) {
        QDir(folder).removeRecursively();
        return done(decoding == SpooledBody::Decoding::NotBase64 ? notBase64("cfbase64") : failure(QStringLiteral("E_RUN"), error));
    }
    // folder and done are captured by value, as the backend may call back after startRun has
    // returned. An empty id means the run was refused, and the folder is then still this method's
    // to remove.
    m_backend->submit(folder, [folder, done](const QString& id, const RunBackend::Refusal& refusal) {
        if (id.isEmpty()) {
            QDir(folder).removeRecursively();
            return done(failure(refusal.code, refusal.message));
        }
        done(success({{QStringLiteral("procid"), id}}));
    });
}

bool WebService::roomFor(qint64 input, QVariantMap* full) const
{
    // Measured anew at each call, so what runs have written since is counted. With a limit of
    // 20480 MB and 20479 MB held, an input of 1 MB just fits and one of 2 MB is refused.
    const qint64 held = RunStore::size(m_options.runRoot);
    if (held + input <= m_options.maxRunDisk)
        return true;
    *full = failure(QStringLiteral("E_FULL"),
                    QStringLiteral("The service is full: its run folders hold %1 MB of at most %2 MB; try again later")
                        .arg(held >> 20)
                        .arg(m_options.maxRunDisk >> 20));
    return false;
}

// Digs the id out of a startRun reply. A failure reply carries no "procid", so nothing is cleaned
// up for it.
void WebService::dropRun(const QVariantMap& reply)
{
    const QString id = reply.value(QStringLiteral("result")).toMap().value(QStringLiteral("procid")).toString();
    if (!id.isEmpty())
        cleanup({{QStringLiteral("procid"), id}});
}

// The names come from reading the run's own input, not from listing the folder, and only files
// that exist are given. An input that cannot be read gives an empty list. The names carry no path,
// the form result() takes as "resultKind".
QVariantList WebService::outputFiles(const QString& folder) const
{
    QVariantList files;
    QByteArray input;
    QString problem;
    if (RunStore::read(folder + QStringLiteral("/tmp.in"), &input, &problem, MaxInputSize))
        for (const QString& path : CircuitRunSupport::outputFiles(input, folder))
            if (QFileInfo::exists(path))
                files << QFileInfo(path).fileName();
    return files;
}

// An id that fails isId leaves *state as the caller made it, so pass a freshly made State: an old
// one would be taken for the run's.
bool WebService::findRun(const QVariantMap& params, RunBackend::State* state, QVariantMap* failed)
{
    const QString id = params.value(QStringLiteral("procid")).toString();
    // a name of no run folder reaches no backend
    if (RunStore::isId(id))
        *state = m_backend->state(id);
    if (state->phase == RunBackend::State::Unknown) {
        *failed = noRun(id);
        return false;
    }
    return true;
}

QVariantMap WebService::status(const QVariantMap& params)
{
    RunBackend::State state;
    QVariantMap failed;
    if (!findRun(params, &state, &failed))
        return failed;
    // A run still queued is reported as RUNNING too.
    if (state.phase != RunBackend::State::Finished)
        return success({{QStringLiteral("status"), QStringLiteral("RUNNING")}});
    return success({{QStringLiteral("status"), QStringLiteral("FINISHED")},
                    {QStringLiteral("output_files"), outputFiles(state.folder)}});
}

// Finds what a "resultKind" stands for without reading the file, so the caller can choose between
// streaming and loading. On success "exitcode" fills bytes; the other kinds set path and size. On
// failure path is cleared.
WebService::Result WebService::result(const QVariantMap& params)
{
    Result r;
    RunBackend::State state;
    if (!findRun(params, &state, &r.failed))
        return r;
    const QString id = params.value(QStringLiteral("procid")).toString();
    const QString kind = params.value(QStringLiteral("resultKind")).toString();
    if (state.phase != RunBackend::State::Finished) {
        r.failed = failure(QStringLiteral("E_RUNNING"), QStringLiteral("Run %1 has not finished").arg(id));
        return r;
    }
    const QString out = state.folder + QLatin1Char('/') + QLatin1String(RunBackend::StdoutName);
    if (kind == QLatin1String("exitcode")) {
        // The answer is "0" or "ERROR", not the engine's number: exit code 0 without Marker in the
        // stdout file is an ERROR as well.
        r.bytes = state.exitCode == 0 && fileHolds(out, Marker) ? QByteArray("0") : QByteArray("ERROR");
        return r;
    }
    if (kind == QLatin1String("stdout"))
        r.path = out;
    else if (kind == QLatin1String("stderr"))
        r.path = state.folder + QLatin1Char('/') + QLatin1String(RunBackend::StderrName);
    else if (plainName(kind) && kind != QLatin1String("tmp.in"))
        r.path = state.folder + QLatin1Char('/') + kind;
    const QFileInfo info(r.path);
    // the service's own files are answered when the engine left them out
    const bool own = kind == QLatin1String("stdout") || kind == QLatin1String("stderr");
    // path is still empty when plainName refused the kind or it was "tmp.in", so a forbidden name
    // and a missing file get the same answer. A missing stdout or stderr passes on with size 0.
    if (r.path.isEmpty() || (!own && !info.isFile())) {
        r.failed = failure(QStringLiteral("E_NO_FILE"), QStringLiteral("Run %1 has no file %2").arg(id, kind));
        r.path.clear();
        return r;
    }
    r.size = info.isFile() ? info.size() : 0;
    // MaxResultSize is 1610612736 bytes, whose Base64 is exactly 2 GiB.
    if (r.size > MaxResultSize) {
        r.failed = failure(QStringLiteral("E_TOO_LARGE"),
                           QStringLiteral("The file %1 of run %2 is %3 bytes; a reply carries at most %4")
                               .arg(kind, id)
                               .arg(r.size)
                               .arg(MaxResultSize));
        r.path.clear();
    }
    return r;
}

QByteArray WebService::resultBytes(const QVariantMap& params, QVariantMap* failed)
{
    Result r = result(params);
    if (!r.failed.isEmpty()) {
        *failed = r.failed;
        return QByteArray();
    }
    // Covers "exitcode", which has no path, and a stdout or stderr file that does not exist: its
    // bytes are empty and that is no failure.
    if (r.path.isEmpty() || !QFileInfo(r.path).isFile())
        return r.bytes;
    QString problem;
    if (!RunStore::read(r.path, &r.bytes, &problem, MaxResultSize))
        *failed = failure(QStringLiteral("E_NO_FILE"), QStringLiteral("Cannot read the result: %1").arg(problem));
    return r.bytes;
}

// Works for a run in any phase findRun accepts, a running one too. The state is fetched before the
// cancel because its folder is needed after it.
QVariantMap WebService::cleanup(const QVariantMap& params)
{
    RunBackend::State state;
    QVariantMap failed;
    if (!findRun(params, &state, &failed))
        return failed;
    m_backend->cancel(params.value(QStringLiteral("procid")).toString());
    // only the folder this run was given
    if (!state.folder.isEmpty())
        QDir(state.folder).removeRecursively();
    return success();
}

// Key, name and payload are checked in this order, and the store is touched only when all three
// hold.
QVariantMap WebService::upload(const QVariantMap& params)
{
    if (keyState(params) != QLatin1String("matched"))
        return failure(QStringLiteral("E_KEY"), QStringLiteral("The publish key does not match"));
    const QString name = params.value(QStringLiteral("projectName")).toString();
    if (!projectName(name))
        return failure(QStringLiteral("E_NO_PROJECT"), QStringLiteral("Not a project file name: %1").arg(name));
    const QVariant text = params.value(QStringLiteral("pfbase64"));
    // A package is held to be read, so only one of a size a package may have: the Base64
    // is checked and measured in pieces first, then decoded again into memory.
    qint64 size = 0;
    // Counts the decoded bytes and keeps none of them.
    const auto measure = [&](const char*, qint64 piece) {
        size += piece;
        return true;
    };
    if (!SpooledBody::isText(text) || SpooledBody::decodeBase64(text, measure) != SpooledBody::Decoding::Done)
        return notBase64("pfbase64");
    QByteArray bytes;
    const auto hold = [&](const char* data, qint64 piece) {
        bytes.append(data, int(piece));
        return true;
    };
    QList<PublishedPackage::Entry> entries;
    QString why = QStringLiteral("not a compressed payload of at most %1 bytes").arg(BoundedUncompress::MaxSize);
    // The order of the tests matters: a size over the limit ends the chain before `hold` takes any
    // byte into memory. `why` is filled beforehand because that case never reaches the package
    // reader.
    if (size > MaxPackageSize || SpooledBody::decodeBase64(text, hold) != SpooledBody::Decoding::Done
        || !PublishedPackage::read(bytes, &entries, &why))
        return failure(QStringLiteral("E_BAD_PACKAGE"), QStringLiteral("Not a project file: %1").arg(why));
    // The entries served only to prove the package readable; they are freed before the bytes are
    // written as they were sent.
    entries.clear();
    QDir().mkpath(m_options.store);
    const QString error = Zef::saveFile(QDir(m_options.store).absoluteFilePath(name), bytes, Zef::LinkPolicy::Refuse);
    if (!error.isEmpty())
        return failure(QStringLiteral("E_STORE"), error);
    return success();
}

// Needs no key. The names come sorted, and a store folder that does not exist yet gives an empty
// list.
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
    // The name is checked before it is joined to the store path, so only a project file directly
    // in the store can be removed. A bad name and a missing file are answered alike.
    if (!projectName(name) || !QFile::remove(QDir(m_options.store).absoluteFilePath(name)))
        return failure(QStringLiteral("E_NO_PROJECT"), QStringLiteral("No project %1").arg(name));
    return success();
}
