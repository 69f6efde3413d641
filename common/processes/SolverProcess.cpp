#include "SolverProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The keeper is a copy of a program with threads, made without the C library's fork
// handlers: from the fork on, only system calls, no allocation and no locks.
namespace
{
// The signal that ends a run: sent by the parent's death, by end() and killGroup().
constexpr int EndSignal = SIGTERM;

struct LinuxDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// A process ID: at most nine digits; -1 for anything else.
long parseNumber(const char* s, const char* end)
{
    long n = 0;
    if (s == end || end - s > 9)
        return -1;
    for (; s < end; ++s) {
        if (*s < '0' || *s > '9')
            return -1;
        n = n * 10 + (*s - '0');
    }
    return n;
}

// Reads the parent and the group of a process from /proc/<pid>/stat.
bool readParentAndGroup(const char* pidText, pid_t* parent, pid_t* group)
{
    char path[64] = "/proc/";
    size_t n = 6;
    for (const char* s = pidText; *s && n < sizeof path - 6; ++s)
        path[n++] = *s;
    const char tail[] = "/stat";
    for (size_t i = 0; i < sizeof tail; ++i)
        path[n++] = tail[i];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[1024];
    const ssize_t got = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    return got > 0 && SolverProcess::parentAndGroup(buf, got, parent, group);
}

// Kills every child of the keeper and every other member of its group.
void killTheRest(pid_t self)
{
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        ::kill(0, SIGKILL); // the group at least, the keeper with it
        return;
    }
    alignas(LinuxDirent64) char buf[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buf + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            const char* nameEnd = name;
            while (*nameEnd)
                ++nameEnd;
            const long pid = parseNumber(name, nameEnd);
            pid_t parent = 0, group = 0;
            if (pid <= 0 || pid == self || !readParentAndGroup(name, &parent, &group))
                continue;
            if (parent == self || group == self)
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    ::close(dir);
}

void closeEverything()
{
    if (::syscall(SYS_close_range, 0u, ~0u, 0u) == 0)
        return;
    for (int fd = 0; fd < 65536; ++fd)
        ::close(fd);
}

// Ends as the engine ended: its exit code, or its signal (without a core of its own).
[[noreturn]] void endAs(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(sig, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), sig);
    ::_exit(128 + sig);
}

// The keeper's life: waits for the engine's end or the end signal, then ends every
// process of the run and waits for the last of its children.
[[noreturn]] void keep(pid_t engine, const sigset_t& waited)
{
    const pid_t self = ::getpid();
    int status = 0;
    bool engineEnded = false;
    while (!engineEnded) {
        siginfo_t info;
        const int sig = ::sigwaitinfo(&waited, &info);
        if (sig == EndSignal)
            break;
        if (sig != SIGCHLD)
            continue;
        // the engine, or an orphan of the run that came to the subreaper
        int childStatus = 0;
        pid_t child;
        while ((child = ::waitpid(-1, &childStatus, WNOHANG)) > 0)
            if (child == engine) {
                status = childStatus;
                engineEnded = true;
            }
        if (child < 0 && errno == ECHILD && !engineEnded)
            break; // cannot be: the engine is the keeper's child
    }
    // Each child that ends hands its own children to the keeper: kill them in turn.
    for (;;) {
        killTheRest(self);
        int childStatus = 0;
        const pid_t child = ::waitpid(-1, &childStatus, 0);
        if (child == engine && !engineEnded) {
            status = childStatus;
            engineEnded = true;
        }
        if (child < 0 && errno != EINTR)
            break;
    }
    if (!engineEnded)
        status = SIGKILL; // ended on order: a crash, as a killed engine's
    endAs(status);
}
} // namespace

bool SolverProcess::parentAndGroup(const char* text, long size, pid_t* parent, pid_t* group)
{
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
    const char* const end = text + size;
    const char* p = end;
    while (p > text && p[-1] != ')')
        --p;
    if (p == text)
        return false;
    long fields[2] = {-1, -1};
    for (int field = -1; field < 2; ++field) {
        while (p < end && *p == ' ')
            ++p;
        const char* start = p;
        while (p < end && *p != ' ')
            ++p;
        if (field >= 0)
            fields[field] = parseNumber(start, p);
    }
    if (fields[0] < 0 || fields[1] < 0)
        return false;
    *parent = pid_t(fields[0]);
    *group = pid_t(fields[1]);
    return true;
}

SolverProcess::SolverProcess(QObject* parent) : QProcess(parent), m_parent(::getpid())
{
    // The group's ID is the keeper's, which processId() forgets once it has ended.
    connect(this, &QProcess::started, this, [this] { m_group = processId(); });
}

SolverProcess::~SolverProcess()
{
    if (state() != QProcess::NotRunning)
        killGroup();
}

void SolverProcess::start(const QString& program, const QStringList& arguments, OpenMode mode)
{
    QProcess::start(program, arguments, mode);
}

void SolverProcess::end()
{
    const qint64 keeper = state() != QProcess::NotRunning ? processId() : 0;
    if (keeper > 0)
        ::kill(pid_t(keeper), EndSignal);
}

void SolverProcess::killGroup(int waitMs)
{
    if (state() != QProcess::NotRunning) {
        end();
        if (waitForFinished(waitMs))
            return;
    } else if (state() == QProcess::NotRunning && exitStatus() == QProcess::NormalExit) {
        return; // the keeper ended the run
    }
    // A keeper that hangs, or one that ended by a signal (killed, told to end, or
    // reporting the engine's crash). The group's ID stays taken while the keeper is not
    // reaped or any member lives; once all are gone it may name another group. So the
    // group is signalled only while the keeper lives or a member answers the null
    // signal just before: another group could get the ID only if every member died and
    // the ID came round again between the two calls.
    const qint64 group = m_group > 0 ? m_group : processId();
    if (group > 0 && (state() != QProcess::NotRunning || ::kill(-pid_t(group), 0) == 0))
        ::kill(-pid_t(group), SIGKILL);
    if (state() == QProcess::NotRunning)
        return;
    kill();
    waitForFinished(waitMs);
}

void SolverProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, EndSignal);
    if (::getppid() != m_parent)
        ::_exit(127); // the program died before the line above
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    sigset_t waited, old;
    sigemptyset(&waited);
    sigaddset(&waited, SIGCHLD);
    sigaddset(&waited, EndSignal);
    ::sigprocmask(SIG_BLOCK, &waited, &old);
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &plain, nullptr); // not ignored: the keeper waits for its children

    const pid_t keeper = ::getpid();
    const long engine = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (engine == 0) {
        // The engine: it dies with the keeper, and execs when this returns.
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != keeper)
            ::_exit(127);
        return;
    }
    if (engine < 0) {
        // no keeper: the engine runs as the group's leader
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        return;
    }
    // The keeper holds none of the engine's channels, nor the pipe that tells the
    // program whether the engine was started.
    closeEverything();
    keep(pid_t(engine), waited);
}
