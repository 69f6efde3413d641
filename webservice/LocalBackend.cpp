/*
 * Runs the engine as child processes, up to m_options.jobs at a time, while further runs wait in
 * m_queue in the order they came. A submitted run passes through take(), startWaiting() and
 * start(); a signal of its process then leads to ended(), which frees the slot and has the event
 * loop call startWaiting() again. m_jobs owns the Job of a known id until cancel() takes it out,
 * so a finished run still answers state(). m_running counts the jobs that hold a process and must
 * change together with job->process.
 */
#include "LocalBackend.h"
#include "RunStore.h"

#include <SolverProcess.h>

#include <QDir>
#include <QTimer>

LocalBackend::LocalBackend(const Options& options, QObject* parent) : RunBackend(parent), m_options(options)
{
    // With jobs at 0 or below, startWaiting() would never start anything. maxQueued may be 0: then
    // a run is taken only while a slot is free.
    m_options.jobs = qMax(1, m_options.jobs);
    m_options.maxQueued = qMax(0, m_options.maxQueued);
    m_sizeTimer = new QTimer(this);
    m_sizeTimer->setInterval(SizeCheckMs);
    connect(m_sizeTimer, &QTimer::timeout, this, &LocalBackend::checkSizes);
    if (!m_options.runRoot.isEmpty())
        adopt(m_options.runRoot);
}

// The runs of a predecessor over the same root: those that ended answer with their exit
// code; one that was still waiting or running has no engine now.
void LocalBackend::adopt(const QString& root)
{
    for (const QString& id : RunStore::ids(root)) {
        auto* job = new Job;
        job->folder = QDir(root).absoluteFilePath(id);
        job->phase = State::Finished;
        if (!RunStore::exitCode(job->folder, &job->exitCode)) {
            // The note goes in before the exit code: if the service stops between the two, the
            // next start finds no code and handles the run again.
            RunStore::appendLine(job->folder + QLatin1Char('/') + QLatin1String(StderrName),
                                 QStringLiteral("tarvel_webservice: this run was ended: the service stopped before its "
                                                "engine did"));
            RunStore::keepExitCode(job->folder, -1);
            job->exitCode = -1;
        }
        m_jobs.insert(id, job);
    }
}

void LocalBackend::checkSizes()
{
    // The note is set before end() because ended() reads it to decide the exit code. It also marks
    // the job, so that neither the next check nor the time limit ends it again, and the first
    // reason stands.
    for (Job* job : qAsConst(m_jobs))
        if (job->process && job->endNote.isEmpty() && RunStore::size(job->folder) > m_options.maxRunBytes) {
            job->endNote = QStringLiteral("tarvel_webservice: this run was ended: its files passed the service's "
                                          "limit of %1 bytes")
                               .arg(m_options.maxRunBytes);
            job->process->end();
        }
}

LocalBackend::~LocalBackend()
{
    // cancel() removes entries from m_jobs, so the loop walks a copy of the keys. The restarts
    // that cancel() schedules have this object as context and are dropped with it, so no waiting
    // run starts during destruction.
    const QStringList ids = m_jobs.keys();
    for (const QString& id : ids)
        cancel(id);
}

void LocalBackend::submit(const QString& folder, const Submitted& done)
{
    Refusal refusal;
    const QString id = take(folder, &refusal);
    done(id, refusal);
}

QString LocalBackend::take(const QString& folder, Refusal* refusal)
{
    if (m_options.engine.isEmpty()) {
        *refusal = {QStringLiteral("E_NO_ENGINE"), QStringLiteral("No solver engine is configured")};
        return QString();
    }
    // Both limits must be reached. With jobs 2 and maxQueued 0, two runs are taken and a third is
    // refused. Right after a run ended, a slot may be free while the queue is full; a new run is
    // still taken then, as startWaiting() moves the oldest one out at once.
    if (m_running >= m_options.jobs && m_queue.size() >= m_options.maxQueued) {
        refusal->code = QStringLiteral("E_FULL");
        const auto runs = [](int n) { return n == 1 ? QStringLiteral("1 run is") : QStringLiteral("%1 runs are").arg(n); };
        refusal->message = QStringLiteral("The service is full: %1 running and %2 waiting; try again later")
                               .arg(runs(m_running), QString::number(m_queue.size()));
        return QString();
    }
    const QString id = RunStore::idOf(folder);
    auto* job = new Job;
    job->folder = folder;
    m_jobs.insert(id, job);
    m_queue.append(id);
    startWaiting();
    return id;
}

void LocalBackend::startWaiting()
{
    while (m_running < m_options.jobs && !m_queue.isEmpty()) {
        const QString id = m_queue.takeFirst();
        start(id, m_jobs.value(id));
    }
}

void LocalBackend::start(const QString& id, Job* job)
{
    // The count and the phase are set before the process starts, since ended() ignores a job that
    // is not Running and would otherwise lose an early failure.
    ++m_running;
    job->phase = State::Running;
    auto* process = new SolverProcess(this);
    job->process = process;
    process->setWorkingDirectory(job->folder);
    process->setStandardOutputFile(job->folder + QLatin1Char('/') + QLatin1String(StdoutName));
    process->setStandardErrorFile(job->folder + QLatin1Char('/') + QLatin1String(StderrName));
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, id](int code, QProcess::ExitStatus status) {
                ended(id, status == QProcess::NormalExit ? code : -1);
            });
    // Only a failed start is handled here, because QProcess emits no finished() for it; a crash
    // also emits finished() and arrives there with CrashExit, giving -1.
    connect(process, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(id, -1);
    });
    // The timer goes with the process: it never fires for a run that ended.
    QTimer::singleShot(m_options.engineLimitMs, process, [this, id, process] {
        // After ended() the process lives on until its deleteLater() is carried out, so the job is
        // checked to still hold this very process.
        Job* job = m_jobs.value(id);
        if (!job || job->process != process || !job->endNote.isEmpty())
            return;
        job->endNote = QStringLiteral("tarvel_webservice: this run was ended by the service's time limit of %1 s")
                           .arg(m_options.engineLimitMs / 1000.0);
        process->end();
    });
    m_sizeTimer->start();
    // This stays the last step: a failure reported from inside the call runs ended(), which clears
    // job->process.
    process->start(m_options.engine, m_options.engineArguments);
}

void LocalBackend::ended(const QString& id, int exitCode)
{
    Job* job = m_jobs.value(id);
    if (!job || job->phase != State::Running)
        return;
    job->phase = State::Finished;
    // An engine that the service stopped counts as -1, even if it reacted by exiting with 0.
    job->exitCode = job->endNote.isEmpty() ? exitCode : -1;
    job->process->disconnect(this);
    // This runs inside a signal of the process itself, so the process must not be deleted
    // directly.
    job->process->deleteLater();
    job->process = nullptr;
    --m_running;
    if (!m_running)
        m_sizeTimer->stop();
    if (!job->endNote.isEmpty())
        RunStore::appendLine(job->folder + QLatin1Char('/') + QLatin1String(StderrName), job->endNote);
    RunStore::keepExitCode(job->folder, job->exitCode);
    // The job's state and files are settled before the signal. A receiver may call cancel() and
    // delete the job, so it is not touched from here on.
    emit finished(id);
    // a later run starts from the event loop, not inside this one's signal
    QTimer::singleShot(0, this, [this] { startWaiting(); });
}

RunBackend::State LocalBackend::state(const QString& id)
{
    State state;
    if (const Job* job = m_jobs.value(id)) {
        state.phase = job->phase;
        state.exitCode = job->exitCode;
        state.folder = job->folder;
    }
    return state;
}

void LocalBackend::cancel(const QString& id)
{
    Job* job = m_jobs.take(id);
    if (!job)
        return;
    m_queue.removeOne(id);
    if (job->process) {
        // Disconnecting first keeps the kill from reaching ended(), which would lower m_running a
        // second time.
        job->process->disconnect(this);
        job->process->killGroup();
        delete job->process;
        --m_running;
        QTimer::singleShot(0, this, [this] { startWaiting(); });
    }
    delete job;
}
