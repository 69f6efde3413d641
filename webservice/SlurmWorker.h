#pragma once
// A worker of the Slurm backend: one Slurm job that takes runs from the spool and runs
// each engine in a process group of its own, up to its slots at once, until it has had
// nothing to do for its idle time.
//
// The spool it shares with the service: `queue/` holds a token per waiting run (named
// "<order>-<run id>"), and a worker takes one by renaming it into its own folder
// `workers/<job id>/`, which is atomic, so a run goes to one worker only. The run's
// folder `runs/<run id>/` receives the engine's output, `.stdout`, `.stderr` and, once
// the engine has ended, `.exitcode`; then the token is removed. A run whose folder is
// removed (the service's solverCleanup) has its group ended and its token dropped. On
// SIGTERM (Slurm's cancel or time limit) the worker ends its groups and leaves its
// tokens: the service tells those runs with the job's end.
#include <QObject>
#include <QStringList>

namespace SlurmWorker
{
constexpr const char* QueueFolder = "queue";
constexpr const char* WorkersFolder = "workers";
constexpr const char* RunsFolder = "runs";

struct Options
{
    QString spool;
    QString workerId; // the Slurm job id
    QString engine;
    QStringList engineArguments = {QStringLiteral("tmp.in")};
    int runsAtOnce = 1;
    int idleSeconds = 30;
    int engineLimitSeconds = 120;
    int scanMs = 50; // the queue is looked at so often (a shared file system tells nothing)
};

// The run id a queue token names, or empty.
QString runOfToken(const QString& token);

// Parses the worker's command line (after --slurm-worker) and runs it until it ends: 0
// once idle, 2 for a bad command line, 1 when its folder cannot be made.
int main(const QStringList& arguments);
} // namespace SlurmWorker
