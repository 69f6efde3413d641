#pragma once
// The staged TarvelServer with the server plug-ins and the engine in a private
// installation holding the demos and a subcircuit library, beside the desktop's runner loaded in this process
// (the same demo solved by both).
#include "ServerProcess.h"

#include <ICircuitSolverProcess.h>
#include <IProject.h>
#include <TestSupport.h>
#include <Zef/ObjectIterator.h>

#include <QSignalSpy>

namespace ServerRun
{
inline QString stagedEngine() { return QStringLiteral(TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed"); }

inline QStringList demos() { return QDir(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples")).entryList({"*.trvproj"}); }

inline QByteArray arg(const QString& text) { return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact); }

// Projects placing subcircuit elements, and the library files they use.
inline QString subcircuitFixtures() { return QStringLiteral(TARVEL_SOURCE_DIR "/tests/appserver/subcircuits"); }

// The fixtures' library files in the installation at root, before it starts.
inline bool installLibrary(const QString& root)
{
    const QDir fixtures(subcircuitFixtures());
    if (!QDir().mkpath(root + "/SubCircuits"))
        return false;
    for (const QString& file : fixtures.entryList({"*.subckt"}, QDir::Files))
        if (!QFile::copy(fixtures.filePath(file), root + "/SubCircuits/" + file))
            return false;
    return true;
}

// Installs the server with the engine at engine (a link to it) and copies the demos
// into its projects folder once it runs. Empty on success, else the reason (with what
// the server printed): the build makes every piece, so callers fail on it.
inline QString startServer(ServerProcess& server, const QString& engine = stagedEngine())
{
    if (!QFileInfo(engine).isExecutable())
        return QStringLiteral("the engine is not built");
    if (!server.installStagedPlugins() || !installLibrary(server.root()) || !QDir().mkpath(server.root() + "/engine") ||
        !QFile::link(engine, server.root() + "/engine/runtrvcpp_fixed"))
        return QStringLiteral("the server could not be installed");
    const QString log = server.root() + "/server-errors.log";
    server.process().setStandardErrorFile(log);
    if (!server.start()) {
        QFile errors(log);
        const QByteArray tail = errors.open(QIODevice::ReadOnly) ? errors.readAll().right(4000) : QByteArray();
        return QStringLiteral("the server did not start: ") + server.startFailure()
               + (tail.isEmpty() ? QString() : QStringLiteral("; its error output: ") + QString::fromLocal8Bit(tail));
    }
    for (const QString& demo : demos())
        if (!QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/") + demo,
                         server.root() + "/TarvelGUIProjects/" + demo))
            return QStringLiteral("the demos could not be copied");
    const QDir fixtures(subcircuitFixtures());
    for (const QString& project : fixtures.entryList({"*.trvproj"}, QDir::Files))
        if (!QFile::copy(fixtures.filePath(project), server.root() + "/TarvelGUIProjects/" + project))
            return QStringLiteral("the subcircuit projects could not be copied");
    return QString();
}

// The server's run directory of a project (the one whose name starts so).
inline QString serverRunDirectory(const ServerProcess& server, const QString& project)
{
    const QDir root(server.root() + "/ZefAppServerGUIXML/ServerSideSimulation");
    QString stem = project;
    stem.replace('/', '_').replace('.', '_');
    const QStringList found = root.entryList({stem + "-????????"}, QDir::Dirs);
    return found.size() == 1 ? root.filePath(found.first()) : QString();
}

// The desktop's plug-ins in this process, the engine at root/engine, runs in runDir.
inline bool loadDesktop(const QString& root, const QString& runDir, QString* missing)
{
    if (!installLibrary(root)) {
        *missing = QStringLiteral("the subcircuit library");
        return false;
    }
    if (!ZefTest::loadStagedPlugins(root,
                                    {"libzefservices.so", "libpartlexicon.so", "libnetmodel.so", "libnetlistrun.so",
                                     "libstudyplan.so", "libschemcanvas.so", "libmacronet.so"},
                                    missing))
        return false;
    QDir().mkpath(root + "/engine");
    QFile::link(stagedEngine(), root + "/engine/runtrvcpp_fixed");
    auto* solver = ZEF_FIND_FIRST(ICircuitSolverProcess);
    if (!solver || !ZEF_FIND_FIRST(IProject)) {
        *missing = QStringLiteral("the desktop's runner or project manager");
        return false;
    }
    solver->containerObject()->setProperty("CircuitFilePath", runDir);
    return true;
}

// Both sides with a private home (no user's engine): empty when they run, else why not.
inline QString setUp(const QString& home, const QString& desktopRoot, const QString& desktopRun, ServerProcess& server)
{
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("FAKE_ENGINE_MODE");
    QString why;
    if (!loadDesktop(desktopRoot, desktopRun, &why))
        return why + QStringLiteral(" is not built");
    return startServer(server);
}

// A desktop run of the project to its end; true when it succeeded.
inline bool desktopRun(const QString& project)
{
    auto* projects = ZEF_FIND_FIRST(IProject);
    auto* solver = ZEF_FIND_FIRST(ICircuitSolverProcess);
    if (!projects || !solver || !projects->openProject(project))
        return false;
    QSignalSpy finished(solver->containerObject(), SIGNAL(solverFinished(bool, QString)));
    bool ok = solver->runSolver();
    if (ok && !finished.count())
        finished.wait(60000);
    ok = ok && finished.count() == 1 && finished.first().first().toBool();
    projects->closeProject();
    return ok;
}

// The rows of numbers of an output file, a blank line as an empty row.
inline QList<QVector<double>> rows(const QString& path)
{
    QList<QVector<double>> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        QVector<double> row;
        for (const QByteArray& token : line.split(' '))
            if (!token.trimmed().isEmpty())
                row << token.trimmed().toDouble();
        out << row;
    }
    return out;
}
} // namespace ServerRun
