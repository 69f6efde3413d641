#pragma once
// Runs on this machine: at most `jobs` engines at once, each with every process it
// starts ended at its end (SolverProcess); further runs wait, up to `maxQueued` of them.
// A run's id is its folder's name; the engine's exit code is kept in the folder, so a
// service started again over the same run root answers for the runs that ended before,
// and a run its predecessor left going is FINISHED without success, with a note in its
// standard error.
#include "RunBackend.h"

#include <QHash>
#include <QList>
#include <QStringList>

class SolverProcess;
class QTimer;

class LocalBackend : public RunBackend
{
    Q_OBJECT

public:
    struct Options
    {
        QString engine;
        QStringList engineArguments = {QStringLiteral("tmp.in")};
        int jobs = 1;
        int maxQueued = 1000;
        int engineLimitMs = 120000;
        qint64 maxRunBytes = qint64(2) << 30; // a run whose folder grows past it is ended
        QString runRoot;                      // the runs found there are taken over
    };
    static constexpr int SizeCheckMs = 1000;

    explicit LocalBackend(const Options& options, QObject* parent = nullptr);
    ~LocalBackend() override;

    // Answers at once.
    void submit(const QString& folder, const Submitted& done) override;
    State state(const QString& id) override;
    void cancel(const QString& id) override;

    int runningCount() const { return m_running; }

private:
    QString take(const QString& folder, Refusal* refusal);
    struct Job
    {
        QString folder;
        SolverProcess* process = nullptr;
        State::Phase phase = State::Queued;
        int exitCode = -1;
        QString endNote; // why the service ended the engine
    };
    void adopt(const QString& root);
    void checkSizes();
    void startWaiting();
    void start(const QString& id, Job* job);
    void ended(const QString& id, int exitCode);

    Options m_options;
    QHash<QString, Job*> m_jobs;
    QList<QString> m_queue;
    int m_running = 0;
    QTimer* m_sizeTimer = nullptr;
};
