#pragma once
// Runs on a Slurm cluster. A run's folder lies in the spool, a folder every node sees.
// By default workers take the runs: Slurm jobs of this program (SlurmWorker) that the
// backend submits as runs wait, each taking runs from the spool's queue until idle, so a
// short run costs no job of its own. With `jobPerRun` each run is a job: the job script
// written into its folder runs the engine there and notes its exit code, and the folder
// keeps its job id. Either way the run's id is the folder's name and the spool holds
// all there is to know, so a service started again over the same spool answers for the
// runs it started before. The
// cluster's tools (sbatch, squeue, scontrol, scancel) are run with argument lists,
// never through a shell, and read the cluster's settings from SLURM_CONF as always;
// the service goes on answering while one runs.
#include "RunBackend.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>

class QProcess;
class QTimer;

class SlurmBackend : public RunBackend
{
    Q_OBJECT

public:
    struct Options
    {
        QString engine; // the same path on every node
        QStringList engineArguments = {QStringLiteral("tmp.in")};
        QStringList sbatchArguments; // before the script: partition, time limit, ...
        QString toolFolder;          // empty: found on PATH
        // A Slurm tool that takes longer is ended; 0: twice the cluster's MessageTimeout
        // and 2 s, so a tool that still waits on the controller is not cut short.
        int toolLimitMs = 0;
        int pollMs = 500;
        // Slurm may start a job again after its node failed; its folder is cleared first.
        bool requeue = false;
        // A run is refused while the spool has less free space.
        qint64 spoolReserve = qint64(64) << 20;
        bool jobPerRun = false;
        // Workers: this program, the same path on every node.
        QString workerProgram;
        int maxWorkers = 16;
        int cpusPerWorker = 4; // the runs a worker runs at once
        int workerIdleSeconds = 30;
        int engineLimitSeconds = 120;
    };
    static constexpr const char* WorkerJobName = "tarvel-worker";
    static constexpr const char* JobScriptName = ".job.sh";
    static constexpr const char* JobIdName = ".jobid";
    static constexpr const char* ExitCodeName = ".exitcode";
    static constexpr const char* StartedName = ".started"; // the job script ran

    // A path for --output/--error that Slurm takes as it is (no %j, %x, ... replaced).
    static QString literalPattern(const QString& path);

    // Run folders are made in `runRoot` (inside the spool).
    SlurmBackend(const Options& options, const QString& runRoot, QObject* parent = nullptr);
    ~SlurmBackend() override;

    // Answers once sbatch has, or with a refusal once it took longer than the limit.
    void submit(const QString& folder, const Submitted& done) override;
    State state(const QString& id) override;
    void cancel(const QString& id) override;

private:
    struct Job
    {
        QString jobId;
        QString folder;
        State::Phase phase = State::Queued;
        int exitCode = -1;
        qint64 submittedAt = 0; // on m_clock
        QString token;          // worker mode: its name in the queue
    };
    Job* find(const QString& id);
    // A run now followed (jobId empty in worker mode, token empty with a job per run).
    Job* track(const QString& id, const QString& folder, const QString& jobId, const QString& token);
    // One squeue of the jobs of that name; `polled` gets its answer.
    void pollQueue(const QString& jobName, void (SlurmBackend::*polled)(const QByteArray&, qint64));
    QString tool(const QString& name) const;
    int toolLimitMs() const;
    // Why the run's input cannot go to Slurm, or empty.
    QString refusedInput(const QString& folder) const;
    void readMessageTimeout();
    // sbatch gave no answer: the job it may have made is found by its comment and
    // adopted, or the run is refused.
    void lookUpLate(const QString& folder, const QString& why, const Submitted& done);
    void adopt(const QString& folder, const QString& jobId, const Submitted& done);
    // Its exit code (-1: not run or killed, -2: ended after the limit), what it printed
    // and its error output.
    using ToolDone = std::function<void(int code, const QByteArray& out, const QByteArray& err)>;
    // Starts a tool; `done` is called once it ended, or was ended after the limit.
    void startTool(const QString& name, const QStringList& arguments, const ToolDone& done);
    void submitted(const QString& folder, int code, const QByteArray& out, const QByteArray& err,
                   const Submitted& done);
    void poll();
    void polled(const QByteArray& out, qint64 startedAt);
    void finish(const QString& id, Job* job, const QString& slurmState, const QString& reason);

    // Worker mode.
    void queueRun(const QString& folder, const Submitted& done);
    Job* findQueued(const QString& id, const QString& folder);
    void pollWorkers();
    void polledWorkers(const QByteArray& out, qint64 startedAt);
    // A worker job that has ended: the runs it held and did not finish are told so.
    void reapWorker(const QString& jobId, const QString& slurmState, const QString& reason);
    void ensureWorkers();
    void submitWorker();
    // sbatch took no worker: with none left, the waiting runs end with the reason.
    void noWorker(const QString& why);
    // A finished run noted in its folder: its Job is finished.
    bool ended(const QString& id, Job* job);
    QString spool() const;

    Options m_options;
    QString m_runRoot;
    QHash<QString, Job*> m_jobs;
    // Cancelled jobs still ending: their folders are removed again once they have left,
    // for what the job's end wrote there meanwhile.
    QHash<QString, Job*> m_ending;
    // Jobs whose run was refused late (sbatch gave no answer): cancelled once seen.
    qint64 m_sweepUntil = -1; // on m_clock
    QSet<QString> m_swept;    // job ids cancelled as left behind
    QTimer* m_pollTimer = nullptr;
    // Worker jobs: submitting, waiting to start, running (as last seen).
    int m_workersSubmitting = 0;
    QSet<QString> m_workersPending, m_workersRunning;
    qint64 m_workersSubmittedAt = -1; // the last sbatch's answer, on m_clock
    quint64 m_order = 0;
    QSet<QProcess*> m_tools; // running
    bool m_polling = false;
    int m_messageTimeoutMs = 10000; // Slurm's default until the cluster's is read
    bool m_messageTimeoutRead = false;
    bool m_readingTimeout = false;
    QElapsedTimer m_clock;
};
