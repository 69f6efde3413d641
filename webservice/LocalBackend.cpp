#include "LocalBackend.h"

#include <SolverProcess.h>

#include <QPointer>
#include <QTimer>

LocalBackend::LocalBackend(const Options& options, QObject* parent) : RunBackend(parent), m_options(options)
{
    m_options.jobs = qMax(1, m_options.jobs);
    m_options.maxQueued = qMax(0, m_options.maxQueued);
}

LocalBackend::~LocalBackend()
{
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
    if (m_running >= m_options.jobs && m_queue.size() >= m_options.maxQueued) {
        refusal->code = QStringLiteral("E_FULL");
        refusal->message = QStringLiteral("The service is full: %1 runs are running and %2 waiting; try again later")
                     .arg(m_running)
                     .arg(m_queue.size());
        return QString();
    }
    const QString id = QString::number(m_next++);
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
    connect(process, &QProcess::errorOccurred, this, [this, id](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(id, -1);
    });
    QPointer<SolverProcess> guard(process);
    QTimer::singleShot(m_options.engineLimitMs, process, [guard] {
        if (guard)
            guard->end();
    });
    process->start(m_options.engine, m_options.engineArguments);
}

void LocalBackend::ended(const QString& id, int exitCode)
{
    Job* job = m_jobs.value(id);
    if (!job || job->phase != State::Running)
        return;
    job->phase = State::Finished;
    job->exitCode = exitCode;
    job->process->disconnect(this);
    job->process->deleteLater();
    job->process = nullptr;
    --m_running;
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
        job->process->disconnect(this);
        job->process->killGroup();
        delete job->process;
        --m_running;
        QTimer::singleShot(0, this, [this] { startWaiting(); });
    }
    delete job;
}
