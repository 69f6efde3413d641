/*
 * Runs a queue worker on Qt's event loop: main reads the options, routes SIGTERM and SIGINT
 * through a pipe and starts a Worker, whose scan drives the rest. A scan drops held runs whose
 * folder has lost its tmp.in, claims tokens while slots are free, and quits after the idle time. A
 * claimed token becomes a Held entry, which gets an engine process and a limit timer. It leaves
 * through ended or drop, and both finish in forget, which frees the slot and queues another scan.
 */
#include "SlurmWorker.h"
#include "SlurmBackend.h"
#include "RunStore.h"

#include <SolverProcess.h>
#include <Zef/SaveFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace SlurmWorker
{
namespace
{
int stopPipe[2] = {-1, -1};

// Runs as a signal handler, where few calls are allowed, so it only wakes the event loop through
// the pipe. The pipe is non-blocking: when it is full the byte is lost, but those already in it
// still wake the reader.
void onStop(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
}

class Worker : public QObject
{
public:
    explicit Worker(const Options& options)
        : m_options(options), m_queue(QDir(options.spool).absoluteFilePath(QLatin1String(QueueFolder))),
          m_runs(QDir(options.spool).absoluteFilePath(QLatin1String(RunsFolder))),
          m_own(QDir(QDir(options.spool).absoluteFilePath(QLatin1String(WorkersFolder))).absoluteFilePath(options.workerId))
    {
    }

    bool start()
    {
        if (!QDir().mkpath(m_own) || !QDir().mkpath(m_queue)) {
            std::fprintf(stderr, "tarvel worker: cannot make %s\n", qPrintable(m_own));
            return false;
        }
        // The idle clock has to run before the first scan, which reads it.
        m_idle.start();
        m_scan.setInterval(m_options.scanMs);
        connect(&m_scan, &QTimer::timeout, this, &Worker::scan);
        m_scan.start();
        // on a local file system a new token is seen at once
        m_watch.addPath(m_queue);
        connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, &Worker::scan);
        scan();
        return true;
    }

    // Slurm ends the job: the groups end, the tokens stay for the service to tell.
    void stop()
    {
        // Disconnecting first keeps the finished signal from reaching ended, which would write an
        // exit code and remove the token that has to stay.
        for (Held* held : qAsConst(m_held)) {
            held->process->disconnect(this);
            held->process->killGroup(2000);
        }
        qApp->quit();
    }

private:
    struct Held
    {
        QString token;
        QString folder;
        SolverProcess* process = nullptr;
        QTimer* limit = nullptr;
    };

    void scan()
    {
        // values() is a copy, so drop can take entries out of m_held during the loop.
        for (Held* held : m_held.values())
            if (!QFileInfo::exists(held->folder + QStringLiteral("/tmp.in")))
                drop(held); // solverCleanup
        // The size is tested first, so no token is claimed without a free slot: with 3 slots and 2
        // runs held, one more started run ends the loop.
        while (m_held.size() < m_options.runsAtOnce && take()) {
        }
        // The clock restarts when a run is taken and when it is let go, so 30 idle seconds are
        // 30000 ms since the later of the two. rmdir removes only an empty folder, so a token
        // still in it is kept.
        if (m_held.isEmpty() && m_idle.elapsed() >= qint64(m_options.idleSeconds) * 1000) {
            QDir().rmdir(m_own);
            qApp->quit();
        }
    }

    // Claims the first token, in name order, that names a run and can be renamed. A run that
    // startRun drops at once still counts as taken, so scan's loop goes on to the next token.
    bool take()
    {
        const QStringList tokens = QDir(m_queue).entryList(QDir::Files, QDir::Name);
        for (const QString& token : tokens) {
            const QString run = runOfToken(token);
            if (run.isEmpty())
                continue;
            const QString held = m_own + QLatin1Char('/') + token;
            if (::rename(QFile::encodeName(m_queue + QLatin1Char('/') + token).constData(),
                         QFile::encodeName(held).constData())
                != 0)
                continue; // another worker took it
            startRun(token, m_runs + QLatin1Char('/') + run);
            return true;
        }
        return false;
    }

    void startRun(const QString& token, const QString& folder)
    {
        auto* held = new Held;
        held->token = token;
        held->folder = folder;
        // Registered before the folder check, because drop ends in forget, which removes both the
        // entry and the token file.
        m_held.insert(token, held);
        m_idle.restart();
        if (!QFileInfo::exists(folder + QStringLiteral("/tmp.in"))) {
            drop(held);
            return;
        }
        held->process = new SolverProcess(this);
        held->process->setWorkingDirectory(folder);
        // An engine that reads its standard input gets end of file at once instead of waiting.
        held->process->setStandardInputFile(QProcess::nullDevice());
        held->process->setStandardOutputFile(folder + QLatin1Char('/') + QLatin1String(RunBackend::StdoutName));
        held->process->setStandardErrorFile(folder + QLatin1Char('/') + QLatin1String(RunBackend::StderrName));
        // The code counts only after a normal exit; an engine killed by a signal is recorded as
        // -1.
        connect(held->process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, held](int code, QProcess::ExitStatus status) {
                    ended(held, status == QProcess::NormalExit ? code : -1);
                });
        // A process that failed to start emits no finished signal, so the run has to be ended
        // here. A crash, by contrast, is followed by finished and is left to that handler.
        connect(held->process, &QProcess::errorOccurred, this, [this, held](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            note(held, QStringLiteral("the engine cannot be run: %1").arg(held->process->errorString()));
            ended(held, -1);
        });
        // The process is the timer's parent, so the timer is deleted with it. At the limit the
        // group is only killed; the run is closed once finished arrives.
        held->limit = new QTimer(held->process);
        held->limit->setSingleShot(true);
        connect(held->limit, &QTimer::timeout, this, [this, held] {
            note(held, QStringLiteral("ended by the service's time limit of %1 s").arg(m_options.engineLimitSeconds));
            held->process->killGroup();
        });
        held->limit->start(m_options.engineLimitSeconds * 1000);
        held->process->start(m_options.engine, m_options.engineArguments);
    }

    static void note(Held* held, const QString& text)
    {
        RunStore::appendLine(held->folder + QLatin1Char('/') + QLatin1String(RunBackend::StderrName), text);
    }

    void ended(Held* held, int exitCode)
    {
        if (!m_held.contains(held->token))
            return;
        // forget deletes held while the signal handlers keep a bare pointer to it, so no later
        // signal of this process may reach them.
        held->process->disconnect(this);
        held->process->killGroup(); // what the engine left running
        if (QFileInfo::exists(held->folder + QStringLiteral("/tmp.in"))) {
            const QString error = Zef::saveFile(held->folder + QLatin1Char('/') + QLatin1String(SlurmBackend::ExitCodeName),
                                                QByteArray::number(exitCode) + '\n');
            if (!error.isEmpty())
                std::fprintf(stderr, "tarvel worker: %s\n", qPrintable(error));
        }
        forget(held);
    }

    // The run's folder was removed: its group ends, and what it wrote meanwhile goes.
    void drop(Held* held)
    {
        // The process is null when startRun drops a run before making one. Otherwise the kill
        // comes before the removal, since a running engine could put files back.
        if (held->process) {
            held->process->disconnect(this);
            held->process->killGroup();
        }
        QDir(held->folder).removeRecursively();
        forget(held);
    }

    void forget(Held* held)
    {
        QFile::remove(m_own + QLatin1Char('/') + held->token);
        m_held.remove(held->token);
        // Deleted later, because this can run inside one of the process's own signals.
        if (held->process)
            held->process->deleteLater();
        delete held;
        m_idle.restart();
        // Queued rather than called, since scan may be further up the stack. The free slot is then
        // filled without waiting for the timer.
        QTimer::singleShot(0, this, &Worker::scan);
    }

    Options m_options;
    QString m_queue, m_runs, m_own;
    QHash<QString, Held*> m_held; // by token
    QTimer m_scan;
    QFileSystemWatcher m_watch;
    QElapsedTimer m_idle;
};
} // namespace

// Everything after the first dash is the id, so it may hold dashes itself: "0007-ab-cd" gives
// "ab-cd". The id is appended to the runs path, so a leading dot, as in "..", or a slash gives an
// empty result.
QString runOfToken(const QString& token)
{
    const QString run = token.section(QLatin1Char('-'), 1);
    if (run.isEmpty() || run.startsWith(QLatin1Char('.')) || run.contains(QLatin1Char('/')))
        return QString();
    return run;
}

int main(const QStringList& arguments)
{
    Options options;
    bool customArgs = false;
    QStringList rest = arguments;
    while (!rest.isEmpty()) {
        QString arg = rest.takeFirst();
        const int equals = arg.indexOf(QLatin1Char('='));
        // Splits "--slots=4" into name and value at the first equals sign. The value is taken
        // unsplit below, so "--engine-arg=--x=1" passes on "--x=1".
        if (arg.startsWith(QLatin1String("--")) && equals > 2) {
            rest.prepend(arg.mid(equals + 1));
            arg.truncate(equals);
        }
        if (rest.isEmpty()) {
            std::fprintf(stderr, "tarvel worker: %s needs a value\n", qPrintable(arg));
            return 2;
        }
        const QString value = rest.takeFirst();
        bool ok = true;
        if (arg == QLatin1String("--spool"))
            options.spool = value;
        else if (arg == QLatin1String("--worker-id"))
            options.workerId = value;
        else if (arg == QLatin1String("--engine"))
            options.engine = value;
        else if (arg == QLatin1String("--engine-arg")) {
            // The first --engine-arg replaces the default tmp.in, later ones add to it: giving a
            // and then b yields the two arguments a and b.
            if (!customArgs)
                options.engineArguments.clear();
            customArgs = true;
            options.engineArguments << value;
        } else if (arg == QLatin1String("--slots"))
            options.runsAtOnce = value.toInt(&ok);
        else if (arg == QLatin1String("--worker-idle"))
            options.idleSeconds = value.toInt(&ok);
        else if (arg == QLatin1String("--engine-limit"))
            options.engineLimitSeconds = value.toInt(&ok);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "tarvel worker: bad argument %s %s\n", qPrintable(arg), qPrintable(value));
            return 2;
        }
    }
    // The id names the worker's own folder. An empty one fails the number test too; it would make
    // that folder the shared workers folder.
    bool numeric = false;
    options.workerId.toULongLong(&numeric);
    if (options.spool.isEmpty() || options.engine.isEmpty() || !numeric || options.runsAtOnce < 1) {
        std::fprintf(stderr, "tarvel worker: needs --spool, --engine, --worker-id (a job id) and --slots >= 1\n");
        return 2;
    }
    // The pipe must exist before the handlers are installed, since onStop writes to it.
    // Close-on-exec keeps its ends out of the engines.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    Worker worker(options);
    if (!worker.start())
        return 1;
    // A signal that came before this point is not lost: its byte waits in the pipe until the event
    // loop runs.
    QSocketNotifier stopped(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopped, &QSocketNotifier::activated, &worker, [&worker] { worker.stop(); });
    return qApp->exec();
}
} // namespace SlurmWorker
