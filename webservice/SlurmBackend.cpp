#include "SlurmBackend.h"
#include "RunStore.h"

#include <Zef/RegularFile.h>
#include <Zef/SaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace
{
const QString JobName = QStringLiteral("tarvel-run");

// The states in which a job is still queued or running.
const QSet<QString>& activeStates()
{
    static const QSet<QString> states {
        QStringLiteral("PENDING"),   QStringLiteral("RUNNING"),      QStringLiteral("CONFIGURING"),
        QStringLiteral("COMPLETING"), QStringLiteral("SUSPENDED"),   QStringLiteral("REQUEUED"),
        QStringLiteral("REQUEUE_HOLD"), QStringLiteral("REQUEUE_FED"), QStringLiteral("RESIZING"),
        QStringLiteral("SIGNALING"), QStringLiteral("STAGE_OUT"),    QStringLiteral("STOPPED"),
        QStringLiteral("RESV_DEL_HOLD")};
    return states;
}

// A word for the job script's shell: in single quotes.
QString quoted(const QString& word)
{
    QString inner = word;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString fileText(const QString& path)
{
    QByteArray bytes;
    QString problem;
    return Zef::RegularFile::read(path, &bytes, &problem, 4096) ? QString::fromUtf8(bytes).trimmed() : QString();
}

QString firstLines(const QByteArray& text)
{
    const QString trimmed = QString::fromLocal8Bit(text).trimmed();
    return trimmed.left(500);
}
} // namespace

SlurmBackend::SlurmBackend(const Options& options, const QString& runRoot, QObject* parent)
    : RunBackend(parent), m_options(options), m_runRoot(runRoot)
{
    m_clock.start();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(m_options.pollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &SlurmBackend::poll);
}

SlurmBackend::~SlurmBackend()
{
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
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, answer, name] {
        answer(-1, QByteArray(),
               QStringLiteral("%1 gave no answer within %2 s").arg(name).arg(m_options.toolLimitMs / 1000).toLocal8Bit());
    });
    limit->start(m_options.toolLimitMs);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(tool(name), arguments);
}

void SlurmBackend::submit(const QString& folder, const Submitted& done)
{
    if (m_options.engine.isEmpty()) {
        done(QString(), {QStringLiteral("E_NO_ENGINE"), QStringLiteral("No solver engine is configured")});
        return;
    }
    QStringList command {quoted(m_options.engine)};
    for (const QString& argument : qAsConst(m_options.engineArguments))
        command << quoted(argument);
    // a job Slurm ends writes nothing more: its folder may be gone already
    const QByteArray script = QStringLiteral("#!/bin/sh\ntrap 'exit 143' TERM INT\n%1\ncode=$?\n"
                                             "echo $code > %2.part && mv %2.part %2\nexit $code\n")
                                  .arg(command.join(QLatin1Char(' ')), QLatin1String(ExitCodeName))
                                  .toUtf8();
    const QString scriptPath = folder + QLatin1Char('/') + QLatin1String(JobScriptName);
    const QString error = Zef::saveFile(scriptPath, script);
    if (!error.isEmpty()) {
        done(QString(), {QStringLiteral("E_RUN"), error});
        return;
    }
    QStringList arguments {QStringLiteral("--parsable"),
                           QStringLiteral("--job-name=") + JobName,
                           QStringLiteral("--chdir=") + folder,
                           QStringLiteral("--output=") + folder + QLatin1Char('/') + QLatin1String(StdoutName),
                           QStringLiteral("--error=") + folder + QLatin1Char('/') + QLatin1String(StderrName)};
    arguments << m_options.sbatchArguments << scriptPath;
    startTool(QStringLiteral("sbatch"), arguments,
              [this, folder, done](int code, const QByteArray& out, const QByteArray& err) {
                  submitted(folder, code, out, err, done);
              });
}

void SlurmBackend::submitted(const QString& folder, int code, const QByteArray& out, const QByteArray& err,
                             const Submitted& done)
{
    const QString jobId = QString::fromLatin1(out.trimmed()).section(QLatin1Char(';'), 0, 0);
    bool numeric = false;
    jobId.toULongLong(&numeric);
    if (code != 0 || !numeric) {
        done(QString(), {QStringLiteral("E_SLURM"),
                         QStringLiteral("Slurm did not take the run: %1")
                             .arg(err.trimmed().isEmpty() ? QStringLiteral("sbatch ended with %1").arg(code)
                                                          : firstLines(err))});
        return;
    }
    const QString error = Zef::saveFile(folder + QLatin1Char('/') + QLatin1String(JobIdName), jobId.toLatin1() + '\n');
    if (!error.isEmpty()) {
        startTool(QStringLiteral("scancel"), {jobId}, [](int, const QByteArray&, const QByteArray&) {});
        done(QString(), {QStringLiteral("E_RUN"), error});
        return;
    }
    auto* job = new Job;
    job->jobId = jobId;
    job->folder = folder;
    job->submittedAt = m_clock.elapsed();
    const QString id = QFileInfo(folder).fileName();
    m_jobs.insert(id, job);
    if (!m_pollTimer->isActive())
        m_pollTimer->start();
    done(id, Refusal());
}

SlurmBackend::Job* SlurmBackend::find(const QString& id)
{
    if (Job* job = m_jobs.value(id))
        return job;
    // a run of an earlier service over this spool
    if (!id.startsWith(QLatin1String("run-")) || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')))
        return nullptr;
    const QString folder = QDir(m_runRoot).absoluteFilePath(id);
    const QString jobId = fileText(folder + QLatin1Char('/') + QLatin1String(JobIdName));
    if (jobId.isEmpty())
        return nullptr;
    auto* job = new Job;
    job->jobId = jobId;
    job->folder = folder;
    job->submittedAt = m_clock.elapsed();
    m_jobs.insert(id, job);
    if (!m_pollTimer->isActive())
        m_pollTimer->start();
    return job;
}

RunBackend::State SlurmBackend::state(const QString& id)
{
    State state;
    if (const Job* job = find(id)) {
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
    if (job->phase != State::Finished) {
        startTool(QStringLiteral("scancel"), {job->jobId}, [](int, const QByteArray&, const QByteArray&) {});
        m_ending.insert(id, m_jobs.take(id));
        return;
    }
    delete m_jobs.take(id);
}

void SlurmBackend::poll()
{
    if (m_polling)
        return;
    bool waiting = !m_ending.isEmpty();
    for (const Job* job : qAsConst(m_jobs))
        waiting = waiting || job->phase != State::Finished;
    if (!waiting) {
        m_pollTimer->stop();
        return;
    }
    m_polling = true;
    const qint64 startedAt = m_clock.elapsed();
    startTool(QStringLiteral("squeue"),
              {QStringLiteral("--noheader"), QStringLiteral("--states=all"), QStringLiteral("--name=") + JobName,
               QStringLiteral("--format=%i|%T|%r")},
              [this, startedAt](int code, const QByteArray& out, const QByteArray&) {
                  m_polling = false;
                  if (code == 0)
                      polled(out, startedAt);
              });
}

void SlurmBackend::polled(const QByteArray& out, qint64 startedAt)
{
    QHash<QString, QPair<QString, QString>> seen; // job id: state, reason
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('|');
        if (fields.size() >= 3)
            seen.insert(QString::fromLatin1(fields[0]), {QString::fromLatin1(fields[1]), QString::fromLatin1(fields[2])});
    }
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
