/*
 * Hands runs to a Slurm cluster and follows them to their end. submit checks a run, then queues it
 * for workers or sends a job script to sbatch; the latter's answer passes through submitted and
 * adopt to track, which puts a Job in m_jobs under the folder's name. A timer drives poll, whose
 * squeue answer polled turns into phases until finish emits the finished signal. Slurm's tools go
 * through startTool and answer later, so jobs may come or go between question and answer; times on
 * m_clock settle which came first.
 */
#include "SlurmBackend.h"
#include "RunStore.h"
#include "SlurmText.h"

#include <SolverOutputFiles.h>
#include <Zef/RegularFile.h>
#include <Zef/SaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <memory>

using namespace SlurmText;

SlurmBackend::SlurmBackend(const Options& options, const QString& runRoot, QObject* parent)
    : RunBackend(parent), m_options(options), m_runRoot(runRoot)
{
    // The clock must run before readMessageTimeout below, which starts a tool, and startTool reads
    // m_clock.
    m_clock.start();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(m_options.pollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &SlurmBackend::poll);
    readMessageTimeout();
    if (!m_options.jobPerRun)
        m_pollTimer->start(); // workers and runs an earlier service left
}

// For example /spool/50%/run-1 becomes /spool/50%%/run-1. A path with a backslash keeps its
// percent signs single, as Slurm would then take %% for two characters.
QString SlurmBackend::literalPattern(const QString& path)
{
    // a backslash turns Slurm's replacements off (and is itself doubled); else "%%" is "%"
    QString literal = path;
    if (literal.contains(QLatin1Char('\\')))
        literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    else
        literal.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return literal;
}

// The default of 10000 ms gives 22000 ms; a MessageTimeout of 30 s read from the cluster raises it
// to 62000 ms. A limit set in the options wins over both.
int SlurmBackend::toolLimitMs() const
{
    return m_options.toolLimitMs > 0 ? m_options.toolLimitMs : 2 * m_messageTimeoutMs + 2000;
}

// An answer that fails or holds no value leaves m_messageTimeoutRead false, so the next submit
// asks again. m_readingTimeout keeps a second scontrol from starting while the first still runs.
void SlurmBackend::readMessageTimeout()
{
    if (m_messageTimeoutRead || m_readingTimeout)
        return;
    m_readingTimeout = true;
    startTool(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("config")},
              [this](int code, const QByteArray& out, const QByteArray&) {
                  m_readingTimeout = false;
                  if (code != 0)
                      return;
                  const int seconds = messageTimeoutSeconds(out);
                  if (seconds > 0) {
                      m_messageTimeoutMs = seconds * 1000;
                      m_messageTimeoutRead = true;
                  }
              });
}

SlurmBackend::~SlurmBackend()
{
    // Disconnecting comes before the kill: otherwise the end of a process would call done on a
    // backend that is being destroyed.
    for (QProcess* process : qAsConst(m_tools)) {
        process->disconnect();
        process->kill();
        process->waitForFinished(2000);
    }
    qDeleteAll(m_jobs);
    qDeleteAll(m_ending);
}

QString SlurmBackend::tool(const QString& name) const
{
    if (!m_options.toolFolder.isEmpty())
        return QDir(m_options.toolFolder).absoluteFilePath(name);
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}

// The wait ends when the process finishes, fails to start or passes the limit. Each way calls
// answer, and the shared flag lets the first one through, so done runs once per tool. Callers can
// tell a late tool (-2) from a failed one (-1), which matters for sbatch, as a late one may still
// have made its job.
void SlurmBackend::startTool(const QString& name, const QStringList& arguments, const ToolDone& done)
{
    auto* process = new QProcess(this);
    m_tools.insert(process);
    auto answered = std::make_shared<bool>(false);
    auto answer = [this, process, answered, done](int code, const QByteArray& out, const QByteArray& err) {
        if (*answered)
            return;
        *answered = true;
        m_tools.remove(process);
        process->disconnect(this);
        // After the limit the process may still run. It is killed and deleted once it reports its
        // end, because the destructor of a running QProcess blocks until the process is gone.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                    &QObject::deleteLater);
        } else {
            process->deleteLater();
        }
        done(code, out, err);
    };
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [process, answer](int code, QProcess::ExitStatus status) {
                answer(status == QProcess::NormalExit ? code : -1, process->readAllStandardOutput(),
                       process->readAllStandardError());
            });
    connect(process, &QProcess::errorOccurred, this, [process, answer, name](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(-1, QByteArray(),
                   QStringLiteral("%1 cannot be run: %2").arg(name, process->errorString()).toLocal8Bit());
    });
    // the limit follows the cluster's MessageTimeout once that is read
    auto* limit = new QTimer(process);
    const qint64 startedAt = m_clock.elapsed();
    connect(limit, &QTimer::timeout, this, [this, answer, name, startedAt] {
        const int limitMs = toolLimitMs();
        if (m_clock.elapsed() - startedAt >= limitMs)
            answer(-2, QByteArray(),
                   QStringLiteral("%1 gave no answer within %2 s").arg(name).arg(limitMs / 1000).toLocal8Bit());
    });
    limit->start(100);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(tool(name), arguments);
}

// An output is refused only when it lies directly in the run folder under a name from ownNames;
// the same name in another folder passes. Cleaned paths are compared, so different spellings of
// one folder count as the same.
QString SlurmBackend::refusedInput(const QString& folder) const
{
    QByteArray input;
    QString problem;
    if (!Zef::RegularFile::read(folder + QStringLiteral("/tmp.in"), &input, &problem, qint64(1) << 30))
        return QStringLiteral("The run's input cannot be read: %1").arg(problem);
    for (const QString& path : CircuitRunSupport::outputFiles(input, folder)) {
        const QFileInfo output(path);
        if (QDir::cleanPath(output.absolutePath()) == QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
            && ownNames().contains(output.fileName()))
            return QStringLiteral("The circuit names %1 as an output, a file the service keeps in the run folder")
                .arg(output.fileName());
    }
    return QString();
}

void SlurmBackend::submit(const QString& folder, const Submitted& done)
{
    if (m_options.engine.isEmpty()) {
        done(QString(), {QStringLiteral("E_NO_ENGINE"), QStringLiteral("No solver engine is configured")});
        return;
    }
    readMessageTimeout(); // when the controller did not answer before
    const QString refused = refusedInput(folder);
    if (!refused.isEmpty()) {
        done(QString(), {QStringLiteral("E_BAD_INPUT"), refused});
        return;
    }
    const QStorageInfo disk(folder);
    // When the volume cannot be told, the check is skipped. Shifting by 20 bits turns bytes into
    // the figure shown: the default reserve of 67108864 bytes reads as 64.
    if (disk.isValid() && disk.bytesAvailable() < m_options.spoolReserve) {
        done(QString(), {QStringLiteral("E_FULL"),
                         QStringLiteral("The spool has %1 MB free; a run needs at least %2 MB")
                             .arg(disk.bytesAvailable() >> 20).arg(m_options.spoolReserve >> 20)});
        return;
    }
    if (!m_options.jobPerRun) {
        queueRun(folder, done);
        return;
    }
    // The script built from here on notes the engine's exit code under a .part name and moves it
    // into place, so a reader never finds half a number. When Slurm ends the job, the trap leaves
    // with 143 before the note is made, and the missing .exitcode tells finish to use Slurm's
    // state instead.
    QStringList command {quoted(m_options.engine)};
    for (const QString& argument : qAsConst(m_options.engineArguments))
        command << quoted(argument);
    // A job started again after a node failure clears what the first attempt left.
    QString again;
    // On a first start .started is missing and nothing is cleared. On a later one the find must
    // spare tmp.in, or the engine would have no input.
    if (m_options.requeue) {
        QStringList kept {QStringLiteral("tmp.in")};
        kept << ownNames();
        QString keep;
        for (const QString& name : qAsConst(kept))
            keep += QStringLiteral(" ! -name ") + quoted(name);
        again = QStringLiteral("if [ -e %1 ]; then\n  find . -mindepth 1 -maxdepth 1%2 -exec rm -rf {} +\n"
                               "  echo 'requeued after a node failure' >&2\nfi\n")
                    .arg(QLatin1String(StartedName), keep);
    }
    // a job Slurm ends writes nothing more: its folder may be gone already
    const QByteArray script = QStringLiteral("#!/bin/sh\ntrap 'exit 143' TERM INT\n%3: > %4\n%1\ncode=$?\n"
                                             "echo $code > %2.part && mv %2.part %2\nexit $code\n")
                                  .arg(command.join(QLatin1Char(' ')), QLatin1String(ExitCodeName), again,
                                       QLatin1String(StartedName))
                                  .toUtf8();
    const QString scriptPath = folder + QLatin1Char('/') + QLatin1String(JobScriptName);
    const QString error = Zef::saveFile(scriptPath, script);
    if (!error.isEmpty()) {
        done(QString(), {QStringLiteral("E_RUN"), error});
        return;
    }
    // --output and --error take patterns, so they get the escaped folder. --comment must hold the
    // plain path, as lookUpLate and polled compare it with run folders.
    const QString pattern = literalPattern(folder) + QLatin1Char('/');
    QStringList arguments {QStringLiteral("--parsable"),
                           QStringLiteral("--job-name=") + JobName,
                           QStringLiteral("--comment=") + folder,
                           m_options.requeue ? QStringLiteral("--requeue") : QStringLiteral("--no-requeue"),
                           QStringLiteral("--chdir=") + folder,
                           QStringLiteral("--output=") + pattern + QLatin1String(StdoutName),
                           QStringLiteral("--error=") + pattern + QLatin1String(StderrName)};
    arguments << m_options.sbatchArguments << scriptPath;
    startTool(QStringLiteral("sbatch"), arguments,
              [this, folder, done](int code, const QByteArray& out, const QByteArray& err) {
                  submitted(folder, code, out, err, done);
              });
}

void SlurmBackend::submitted(const QString& folder, int code, const QByteArray& out, const QByteArray& err,
                             const Submitted& done)
{
    const QString why = err.trimmed().isEmpty() ? QStringLiteral("sbatch ended with %1").arg(code) : firstLines(err);
    // -2 means sbatch was ended at the limit, when the controller may already have the job;
    // refusing at once could leave a job nobody follows.
    if (code == -2) {
        lookUpLate(folder, why, done);
        return;
    }
    // --parsable prints the id, with a semicolon and the cluster's name after it where there is
    // one: 1234;east gives 1234. An exit code of 0 without a usable id is a refusal too.
    const QString jobId = QString::fromLatin1(out.trimmed()).section(QLatin1Char(';'), 0, 0);
    if (code != 0 || !isJobId(jobId)) {
        done(QString(), {QStringLiteral("E_SLURM"), QStringLiteral("Slurm did not take the run: %1").arg(why)});
        return;
    }
    adopt(folder, jobId, done);
}

void SlurmBackend::lookUpLate(const QString& folder, const QString& why, const Submitted& done)
{
    startTool(QStringLiteral("squeue"),
              {QStringLiteral("--noheader"), QStringLiteral("--states=all"), QStringLiteral("--name=") + JobName,
               QStringLiteral("--format=%i|%k")},
              [this, folder, why, done](int code, const QByteArray& out, const QByteArray&) {
                  if (code == 0) {
                      for (const QueueLine& line : queueLines(out, 2)) {
                          if (line.comment == folder) {
                              adopt(folder, line.jobId, done);
                              return;
                          }
                      }
                  }
                  // a job sbatch makes after all is cancelled once the poll sees it
                  m_sweepUntil = m_clock.elapsed() + 600 * 1000;
                  // For 600 s poll goes on even with no run to follow, so the timer must be
                  // running; polled cancels a late job if its folder is gone.
                  if (!m_pollTimer->isActive())
                      m_pollTimer->start();
                  done(QString(), {QStringLiteral("E_SLURM"), QStringLiteral("Slurm did not take the run: %1").arg(why)});
              });
}

// The job id is saved before the run is accepted, so that find can take the run up again after a
// restart. If it cannot be saved, the job is cancelled and the run refused.
void SlurmBackend::adopt(const QString& folder, const QString& jobId, const Submitted& done)
{
    const QString error = Zef::saveFile(folder + QLatin1Char('/') + QLatin1String(JobIdName), jobId.toLatin1() + '\n');
    if (!error.isEmpty()) {
        startTool(QStringLiteral("scancel"), {jobId}, [](int, const QByteArray&, const QByteArray&) {});
        done(QString(), {QStringLiteral("E_RUN"), error});
        return;
    }
    const QString id = QFileInfo(folder).fileName();
    track(id, folder, jobId, QString());
    done(id, Refusal());
}

SlurmBackend::Job* SlurmBackend::track(const QString& id, const QString& folder, const QString& jobId,
                                       const QString& token)
{
    auto* job = new Job;
    job->jobId = jobId;
    job->folder = folder;
    job->token = token;
    job->submittedAt = m_clock.elapsed();
    m_jobs.insert(id, job);
    if (!m_pollTimer->isActive())
        m_pollTimer->start();
    return job;
}

// Looks in memory first, then rebuilds the record from the run's folder. The checks on the id keep
// it a single folder name below m_runRoot. In worker mode a folder without .jobid is looked for
// among the tokens instead.
SlurmBackend::Job* SlurmBackend::find(const QString& id)
{
    if (Job* job = m_jobs.value(id))
        return job;
    // a run of an earlier service over this spool
    if (!id.startsWith(QLatin1String("run-")) || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')))
        return nullptr;
    const QString folder = QDir(m_runRoot).absoluteFilePath(id);
    const QString jobId = fileText(folder + QLatin1Char('/') + QLatin1String(JobIdName));
    if (!m_options.jobPerRun && jobId.isEmpty())
        return findQueued(id, folder);
    if (!isJobId(jobId))
        return nullptr;
    return track(id, folder, jobId, QString());
}

RunBackend::State SlurmBackend::state(const QString& id)
{
    State state;
    if (Job* job = find(id)) {
        // A run without a Slurm job of its own ends when its exit code is in the folder, so it is
        // read here without waiting for the next poll. ended can thus emit finished before state
        // returns.
        if (job->jobId.isEmpty() && job->phase != State::Finished)
            ended(id, job);
        state.phase = job->phase;
        state.exitCode = job->exitCode;
        state.folder = job->folder;
    }
    return state;
}

void SlurmBackend::cancel(const QString& id)
{
    Job* job = find(id);
    if (!job)
        return;
    if (job->jobId.isEmpty()) {
        // a token no worker took yet; a worker that holds the run ends it once its folder goes
        QFile::remove(QDir(spool()).absoluteFilePath(QStringLiteral("queue/")) + job->token);
        delete m_jobs.take(id);
        return;
    }
    // The record moves to m_ending, so polled no longer reports the run but still knows which
    // folder to clear once the job has left Slurm.
    if (job->phase != State::Finished) {
        startTool(QStringLiteral("scancel"), {job->jobId}, [](int, const QByteArray&, const QByteArray&) {});
        m_ending.insert(id, m_jobs.take(id));
        return;
    }
    delete m_jobs.take(id);
}

void SlurmBackend::poll()
{
    // squeue may take longer than the poll interval, 500 ms by default; ticks that come meanwhile
    // are dropped so that queries do not pile up.
    if (m_polling)
        return;
    if (!m_options.jobPerRun) {
        pollWorkers();
        return;
    }
    bool waiting = !m_ending.isEmpty() || m_clock.elapsed() < m_sweepUntil;
    for (const Job* job : qAsConst(m_jobs))
        waiting = waiting || job->phase != State::Finished;
    if (!waiting) {
        m_pollTimer->stop();
        return;
    }
    pollQueue(JobName, &SlurmBackend::polled);
}

void SlurmBackend::pollQueue(const QString& jobName, void (SlurmBackend::*polled)(const QByteArray&, qint64))
{
    m_polling = true;
    const qint64 startedAt = m_clock.elapsed();
    startTool(QStringLiteral("squeue"),
              {QStringLiteral("--noheader"), QStringLiteral("--states=all"), QStringLiteral("--name=") + jobName,
               QStringLiteral("--format=%i|%T|%r|%k")},
              [this, startedAt, polled](int code, const QByteArray& out, const QByteArray&) {
                  m_polling = false;
                  // A failed squeue changes nothing and the next tick asks again. Passing on its
                  // empty output would make the followed jobs look as if they had left the queue.
                  if (code == 0)
                      (this->*polled)(out, startedAt);
              });
}

void SlurmBackend::polled(const QByteArray& out, qint64 startedAt)
{
    QHash<QString, QPair<QString, QString>> seen; // job id: state, reason
    QHash<QString, QString> folders;               // job id: the run folder it was given
    for (const QueueLine& line : queueLines(out, 4)) {
        seen.insert(line.jobId, {line.state, line.reason});
        folders.insert(line.jobId, line.comment);
    }
    // a job of this spool whose folder is gone was refused or removed: it runs for nobody
    const QString root = QDir(m_runRoot).absolutePath() + QLatin1Char('/');
    // The trailing slash on root keeps a folder such as runs2 from passing for runs. m_swept keeps
    // a job from being cancelled at each poll while squeue still lists it as active.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (it.value().startsWith(root) && activeStates().contains(seen.value(it.key()).first)
            && !QFileInfo::exists(it.value()) && !m_swept.contains(it.key())) {
            m_swept.insert(it.key());
            startTool(QStringLiteral("scancel"), {it.key()}, [](int, const QByteArray&, const QByteArray&) {});
        }
    }
    for (auto it = m_swept.begin(); it != m_swept.end();)
        it = seen.contains(*it) ? std::next(it) : m_swept.erase(it);
    for (auto it = m_ending.begin(); it != m_ending.end();) {
        const auto found = seen.constFind(it.value()->jobId);
        if (found == seen.cend() || !activeStates().contains(found->first)) {
            QDir(it.value()->folder).removeRecursively();
            delete it.value();
            it = m_ending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        Job* job = it.value();
        // A job tracked at 5000 ms cannot be judged by a squeue begun at 4800 ms: it may be
        // missing only because it did not exist yet, and would be finished with -1.
        if (job->phase == State::Finished || job->submittedAt >= startedAt)
            continue;
        const auto found = seen.constFind(job->jobId);
        if (found == seen.cend()) {
            finish(it.key(), job, QString(), QString());
        } else if (!activeStates().contains(found->first)) {
            finish(it.key(), job, found->first, found->second);
        } else if (found->first != QLatin1String("PENDING")) {
            job->phase = State::Running;
        }
    }
}

// The exit code in the folder decides, not Slurm's state: the script passes on the engine's code,
// so an engine that returns 1 makes the job fail for Slurm although the run was noted. Without a
// readable code the run gets -1 and a line such as "Slurm job 812: the job ended as TIMEOUT".
void SlurmBackend::finish(const QString& id, Job* job, const QString& slurmState, const QString& reason)
{
    job->phase = State::Finished;
    bool ok = false;
    const int code = fileText(job->folder + QLatin1Char('/') + QLatin1String(ExitCodeName)).toInt(&ok);
    job->exitCode = ok ? code : -1;
    if (!ok) {
        // the job was ended before the engine: what Slurm says goes to its error output
        QString why = slurmState.isEmpty() ? QStringLiteral("the job left the queue without an exit code")
                                           : QStringLiteral("the job ended as %1").arg(slurmState);
        if (!reason.isEmpty() && reason != QLatin1String("None"))
            why += QStringLiteral(" (%1)").arg(reason);
        RunStore::appendLine(job->folder + QLatin1Char('/') + QLatin1String(StderrName),
                             QStringLiteral("Slurm job %1: %2").arg(job->jobId, why));
    }
    emit finished(id);
}
