#pragma once
// The solver engine's process, in a process group of its own: stopping it stops
// every process the engine started (a user's engine script that starts the solver
// as its child), and the kernel ends the engine when the program that started it
// dies.
#include <QProcess>

#include <sys/types.h>

class SolverProcess : public QProcess
{
public:
    explicit SolverProcess(QObject* parent = nullptr);

    // Kills the whole group, the engine and all it started, and waits at most
    // waitMs for the engine. The group is ended even after the engine itself has.
    void killGroup(int waitMs = 5000);

protected:
    void setupChildProcess() override;

private:
    pid_t m_parent;
    qint64 m_group = 0;
};
