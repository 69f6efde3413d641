#include "SolverProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

SolverProcess::SolverProcess(QObject* parent) : QProcess(parent), m_parent(::getpid())
{
    // The group's ID is the engine's, which processId() forgets once it has ended.
    connect(this, &QProcess::started, this, [this] { m_group = processId(); });
}

void SolverProcess::killGroup(int waitMs)
{
    // A group ID stays taken while any member lives: no other process gets the signal.
    if (m_group > 0)
        ::kill(-pid_t(m_group), SIGKILL);
    if (state() == QProcess::NotRunning)
        return;
    kill();
    waitForFinished(waitMs);
}

void SolverProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != m_parent)
        ::_exit(127); // the program died before the line above
}
