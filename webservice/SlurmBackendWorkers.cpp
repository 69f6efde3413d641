// The Slurm backend's worker mode: runs wait as tokens in the spool's queue, and worker
// jobs (SlurmWorker) are submitted while runs wait.
#include "SlurmBackend.h"
#include "RunStore.h"
#include "SlurmText.h"
#include "SlurmWorker.h"

#include <Zef/SaveFile.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace SlurmText;

namespace
{
QString pathIn(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }
} // namespace

// The spool is the folder directly above the run root: for /data/runs it is /data.
QString SlurmBackend::spool() const { return QFileInfo(QDir(m_runRoot).absolutePath()).absolutePath(); }

// A token is an empty file whose name says it all. The third run of a service, queued at
// 1700000000000 ms, gives 001700000000000.00000003-run-7; the equal widths make sorting by name
// the same as sorting by time. The token is written before ensureWorkers, which counts the files
// in the queue.
void SlurmBackend::queueRun(const QString& folder, const Submitted& done)
{
    const QString queue = pathIn(spool(), QLatin1String(SlurmWorker::QueueFolder));
    const QString id = QFileInfo(folder).fileName();
    // the order of the queue: the time and a count, of equal width
    const QString token = QStringLiteral("%1.%2-%3")
                              .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
                              .arg(++m_order, 8, 10, QLatin1Char('0'))
                              .arg(id);
    const QString problem = QDir().mkpath(queue) ? Zef::saveFile(pathIn(queue, token), QByteArray())
                                                 : QStringLiteral("cannot make the folder");
    if (!problem.isEmpty()) {
        done(QString(), {QStringLiteral("E_RUN"), QStringLiteral("Cannot queue the run in %1: %2").arg(queue, problem)});
        return;
    }
    track(id, folder, QString(), token);
    done(id, Refusal());
    ensureWorkers();
}

// Rebuilds the record of a run queued earlier. Tokens move from the queue to a worker's folder, so
// the queue is read first; the other way round, a token moved in between would be missed in both.
SlurmBackend::Job* SlurmBackend::findQueued(const QString& id, const QString& folder)
{
    if (!QFileInfo::exists(pathIn(folder, QStringLiteral("tmp.in"))))
        return nullptr;
    QString token;
    const QString suffix = QLatin1Char('-') + id;
    const QString queue = pathIn(spool(), QLatin1String(SlurmWorker::QueueFolder));
    for (const QString& name : QDir(queue).entryList({QLatin1Char('*') + suffix}, QDir::Files))
        token = name;
    const QString exitCode = pathIn(folder, QLatin1String(ExitCodeName));
    bool ended = QFileInfo::exists(exitCode);
    if (token.isEmpty() && !ended) {
        // taken from the queue meanwhile; a worker notes the end before it drops the token
        const QString workers = pathIn(spool(), QLatin1String(SlurmWorker::WorkersFolder));
        for (const QString& worker : QDir(workers).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& name : QDir(pathIn(workers, worker)).entryList({QLatin1Char('*') + suffix}, QDir::Files))
                token = name;
        // Read a second time: the run may have ended during the search, with its code written
        // after the first look and its token gone.
        ended = QFileInfo::exists(exitCode);
        if (token.isEmpty() && !ended)
            return nullptr; // never queued: its service died before it answered
    }
    Job* job = track(id, folder, QString(), token);
    if (ended)
        this->ended(id, job);
    return job;
}

// Text that is no number leaves the job untouched; the -1 that reapWorker and noWorker write does
// count and finishes the run. The phase is not checked here, so callers leave out finished jobs,
// or the signal would be emitted again.
bool SlurmBackend::ended(const QString& id, Job* job)
{
    const QString text = fileText(pathIn(job->folder, QLatin1String(ExitCodeName)));
    bool ok = false;
    const int code = text.toInt(&ok);
    if (!ok)
        return false;
    job->phase = State::Finished;
    job->exitCode = code;
    emit finished(id);
    return true;
}

// Runs end by the notes in their folders, so this pass over m_jobs needs no Slurm. Worker folders
// count as a reason to go on, so that those left by an earlier service are still reaped.
void SlurmBackend::pollWorkers()
{
    const QString workers = pathIn(spool(), QLatin1String(SlurmWorker::WorkersFolder));
    bool waiting = m_workersSubmitting > 0 || !m_workersPending.isEmpty() || !m_workersRunning.isEmpty()
                   || !QDir(workers).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
        if (it.value()->phase != State::Finished && !ended(it.key(), it.value()))
            waiting = true;
    if (!waiting) {
        m_pollTimer->stop();
        return;
    }
    pollQueue(QLatin1String(WorkerJobName), &SlurmBackend::polledWorkers);
}

// Workers of all spools share one job name, so the comment picks out this spool's. The order
// matters: find the live workers, reap the ended ones, finish the runs they left, then submit
// workers for what still waits.
void SlurmBackend::polledWorkers(const QByteArray& out, qint64 startedAt)
{
    QHash<QString, QPair<QString, QString>> seen; // job id: state, reason; of this spool's workers
    for (const QueueLine& line : queueLines(out, 4))
        if (line.comment == spool())
            seen.insert(line.jobId, {line.state, line.reason});
    // reasons a pending job never gets past (a worker bigger than any node, ...)
    static const QSet<QString> never {QStringLiteral("PartitionConfig"), QStringLiteral("BadConstraints"),
                                      QStringLiteral("PartitionNodeLimit"), QStringLiteral("PartitionTimeLimit"),
                                      QStringLiteral("InvalidAccount"), QStringLiteral("InvalidQOS")};
    m_workersPending.clear();
    m_workersRunning.clear();
    QString stuck;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (!activeStates().contains(it->first))
            continue;
        // Such a job is cancelled and not counted as pending; otherwise ensureWorkers would take
        // it for a worker about to start, and runs would wait on it.
        if (it->first == QLatin1String("PENDING") && never.contains(it->second)) {
            startTool(QStringLiteral("scancel"), {it.key()}, [](int, const QByteArray&, const QByteArray&) {});
            stuck = QStringLiteral("its worker job %1 cannot start (%2; --cpus-per-worker %3)")
                        .arg(it.key(), it->second)
                        .arg(m_options.cpusPerWorker);
            continue;
        }
        if (it->first == QLatin1String("PENDING") || it->first == QLatin1String("CONFIGURING"))
            m_workersPending.insert(it.key());
        else
            m_workersRunning.insert(it.key());
    }
    // a worker submitted after this squeue began may not be in its answer
    const bool fresh = m_workersSubmitting > 0 || m_workersSubmittedAt >= startedAt;
    const QString workers = pathIn(spool(), QLatin1String(SlurmWorker::WorkersFolder));
    for (const QString& worker : QDir(workers).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isJobId(worker) || m_workersPending.contains(worker) || m_workersRunning.contains(worker))
            continue;
        // A job listed as ended is reaped at once. One not listed at all may only be too new for
        // this answer, so while fresh holds its folder is left for a later poll.
        const auto found = seen.constFind(worker);
        if (found == seen.cend() && fresh)
            continue;
        reapWorker(worker, found == seen.cend() ? QString() : found->first, found == seen.cend() ? QString() : found->second);
    }
    // Returns before ensureWorkers, since a new worker would be submitted with the same options
    // and could get stuck the same way.
    if (!stuck.isEmpty()) {
        noWorker(stuck);
        return;
    }
    // Picks up the -1 notes reapWorker has just written, so those runs finish in this pass.
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
        if (it.value()->phase != State::Finished)
            ended(it.key(), it.value());
    ensureWorkers();
}

// Each token left in the worker's folder stands for a run it took. A run with its input but no
// exit code was cut off and is given -1; the others had ended or were removed and lose only their
// token.
void SlurmBackend::reapWorker(const QString& jobId, const QString& slurmState, const QString& reason)
{
    const QString own = pathIn(pathIn(spool(), QLatin1String(SlurmWorker::WorkersFolder)), jobId);
    QString why = slurmState.isEmpty() ? QStringLiteral("left the queue") : QStringLiteral("ended as %1").arg(slurmState);
    if (!reason.isEmpty() && reason != QLatin1String("None"))
        why += QStringLiteral(" (%1)").arg(reason);
    for (const QString& token : QDir(own).entryList(QDir::Files)) {
        const QString run = SlurmWorker::runOfToken(token);
        const QString folder = pathIn(m_runRoot, run);
        if (!run.isEmpty() && QFileInfo::exists(pathIn(folder, QStringLiteral("tmp.in")))
            && !QFileInfo::exists(pathIn(folder, QLatin1String(ExitCodeName)))) {
            // The explanation goes in before the exit code: the code marks the run as finished,
            // and whoever then reads the error output must find the line there.
            RunStore::appendLine(pathIn(folder, QLatin1String(StderrName)),
                                 QStringLiteral("Slurm worker job %1, which ran this run, %2").arg(jobId, why));
            Zef::saveFile(pathIn(folder, QLatin1String(ExitCodeName)), "-1\n");
        }
        QFile::remove(pathIn(own, token));
    }
    QDir().rmdir(own);
}

// Rounds up: 9 waiting runs with 4 per worker need (9 + 3) / 4 = 3 workers, so with one still
// starting two more are submitted. Running workers count only towards maxWorkers, as a token in
// the queue is one they have not taken.
void SlurmBackend::ensureWorkers()
{
    const QString queue = pathIn(spool(), QLatin1String(SlurmWorker::QueueFolder));
    const int waiting = QDir(queue).entryList(QDir::Files).size();
    const int perWorker = qMax(1, m_options.cpusPerWorker);
    const int needed = (waiting + perWorker - 1) / perWorker;
    int starting = m_workersSubmitting + m_workersPending.size();
    int live = starting + m_workersRunning.size();
    // The local counts go up even when submitWorker returns early without raising
    // m_workersSubmitting; a script that cannot be saved would otherwise keep the loop going
    // forever.
    while (starting < needed && live < m_options.maxWorkers) {
        submitWorker();
        ++starting;
        ++live;
    }
}

void SlurmBackend::submitWorker()
{
    const QString workers = pathIn(spool(), QLatin1String(SlurmWorker::WorkersFolder));
    // The job id does not exist yet, so the shell on the node fills it in. exec in the script puts
    // the worker in the shell's place, so Slurm's signals reach it directly.
    QStringList command {quoted(m_options.workerProgram), QStringLiteral("--slurm-worker"),
                         QStringLiteral("--spool"), quoted(spool()),
                         QStringLiteral("--worker-id"), QStringLiteral("\"$SLURM_JOB_ID\""),
                         QStringLiteral("--slots"), QString::number(m_options.cpusPerWorker),
                         QStringLiteral("--worker-idle"), QString::number(m_options.workerIdleSeconds),
                         QStringLiteral("--engine-limit"), QString::number(m_options.engineLimitSeconds),
                         QStringLiteral("--engine"), quoted(m_options.engine)};
    for (const QString& argument : qAsConst(m_options.engineArguments))
        command << QStringLiteral("--engine-arg") << quoted(argument);
    const QString script = pathIn(workers, QStringLiteral(".worker.sh"));
    const QString error = QDir().mkpath(workers)
                              ? Zef::saveFile(script, QStringLiteral("#!/bin/sh\nexec %1\n").arg(command.join(QLatin1Char(' '))).toUtf8())
                              : QStringLiteral("Cannot make %1").arg(workers);
    if (!error.isEmpty()) {
        qWarning("Slurm workers cannot be started: %s", qPrintable(error));
        return;
    }
    // The runs of a lost worker are ended by reapWorker, hence --no-requeue. All workers write to
    // one log, and append keeps a starting worker from emptying it.
    QStringList arguments {QStringLiteral("--parsable"),
                           QStringLiteral("--job-name=") + WorkerJobName,
                           QStringLiteral("--comment=") + spool(),
                           QStringLiteral("--no-requeue"),
                           QStringLiteral("--cpus-per-task=%1").arg(m_options.cpusPerWorker),
                           QStringLiteral("--chdir=") + workers,
                           QStringLiteral("--open-mode=append"),
                           QStringLiteral("--output=") + literalPattern(workers) + QStringLiteral("/.workers.log")};
    arguments << m_options.sbatchArguments << script;
    ++m_workersSubmitting;
    startTool(QStringLiteral("sbatch"), arguments, [this](int code, const QByteArray& out, const QByteArray& err) {
        // Lowered before noWorker is called, which would otherwise count this very attempt as a
        // worker to come.
        --m_workersSubmitting;
        m_workersSubmittedAt = m_clock.elapsed();
        const QString jobId = QString::fromLatin1(out.trimmed()).section(QLatin1Char(';'), 0, 0);
        if (code == 0 && isJobId(jobId))
            m_workersPending.insert(jobId);
        else
            noWorker(err.trimmed().isEmpty() ? QStringLiteral("sbatch ended with %1").arg(code) : firstLines(err));
        // Needed after a failure too: the poll reads the -1 notes noWorker wrote.
        if (!m_pollTimer->isActive())
            m_pollTimer->start();
    });
}

void SlurmBackend::noWorker(const QString& why)
{
    qWarning("Slurm took no worker: %s", qPrintable(why));
    if (m_workersSubmitting > 0 || !m_workersPending.isEmpty() || !m_workersRunning.isEmpty())
        return; // a worker will take the waiting runs
    // nothing would ever take the waiting runs: they end, told why
    const QString queue = pathIn(spool(), QLatin1String(SlurmWorker::QueueFolder));
    for (const QString& token : QDir(queue).entryList(QDir::Files)) {
        const QString folder = pathIn(m_runRoot, SlurmWorker::runOfToken(token));
        // Removing the token decides who has the run: if a worker took it first, the removal fails
        // and the run is left to that worker.
        if (!QFile::remove(pathIn(queue, token)) || !QFileInfo::exists(pathIn(folder, QStringLiteral("tmp.in"))))
            continue; // taken meanwhile, or no run
        RunStore::appendLine(pathIn(folder, QLatin1String(StderrName)),
                             QStringLiteral("Slurm took no worker for this run: %1").arg(why));
        Zef::saveFile(pathIn(folder, QLatin1String(ExitCodeName)), "-1\n");
    }
}
