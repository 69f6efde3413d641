// Times TarvelGUI's start-up: the program's own steps, with the plug-ins of an
// installation, up to allComponentsLoaded(), the first painted frame of the main
// window, and the resident memory then. Before that it starts itself in turns as
// TarvelGUI and as a plain Qt main window, each a new process, and compares their
// first painted frames (wall time from the start of the process, and its processor
// time). Run it under Xvfb for the figures users see.
//   tarvel_startup_bench [installation folder]   (default: the build's stage)
#include "Shell.h"

#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Resident memory of this process in MB, from /proc; -1 when unknown.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Notes when the main window's first frame has been painted: after the first paint
// event of the window, once the event loop is back (the frame is then flushed).
class FirstFrame : public QObject
{
public:
    FirstFrame(QWidget* window, QElapsedTimer* clock)
        : m_clock(clock)
    {
        window->installEventFilter(this);
    }
    qint64 painted = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { painted = m_clock->elapsed(); });
        }
        return false;
    }

private:
    QElapsedTimer* m_clock;
    bool m_seen = false;
};

double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A child's report: its first frame is painted; its processor time so far. The
// child ends without tearing down.
[[noreturn]] void reportFirstFrame()
{
    std::printf("painted %.3f\n", processorMs());
    std::fflush(stdout);
    std::_Exit(0);
}

// The child "plain": a plain Qt main window with a status bar, shown maximised.
int plainWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    QElapsedTimer clock;
    clock.start();
    FirstFrame frame(&window, &clock);
    window.showMaximized();
    while (frame.painted < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    reportFirstFrame();
}

struct Round
{
    double wallMs = -1, processorMs = -1;
};

// Starts this program as the child named and waits (ten seconds at most) for its
// report; wall time counts from the start of the child process.
Round startChild(const char* self, const char* which, const char* root)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args{const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(which)};
    if (root)
        args.push_back(const_cast<char*>(root));
    args.push_back(nullptr);
    const double start = nowMs();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    Round round;
    if (spawned == 0) {
        char line[256] = {};
        size_t used = 0;
        while (used + 1 < sizeof line && !std::memchr(line, '\n', used)) {
            pollfd fd{pipeFds[0], POLLIN, 0};
            const int left = int(10000 - (nowMs() - start));
            if (left <= 0 || poll(&fd, 1, left) <= 0)
                break;
            const ssize_t n = read(pipeFds[0], line + used, sizeof line - 1 - used);
            if (n <= 0)
                break;
            used += size_t(n);
        }
        double cpu = -1;
        if (std::sscanf(line, "painted %lf", &cpu) == 1) {
            round.wallMs = nowMs() - start;
            round.processorMs = cpu;
        }
        kill(pid, SIGKILL); // gone already unless it hung
        waitpid(pid, nullptr, 0);
    }
    close(pipeFds[0]);
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Paired rounds of TarvelGUI and a plain Qt window, one line of figures and targets.
// The two of a round start one after the other, in turns first, so both see the
// same load; the ratios are the medians of the rounds' own ratios. False when a
// child gave no report or TarvelGUI is far above its target.
bool comparePlainWindow(const char* self, const char* root)
{
    const int rounds = 9;
    const double target = 2.0;
    std::vector<double> wall, cpu, plainWall, plainCpu, wallRatios, cpuRatios;
    for (int i = 0; i < rounds; ++i) {
        Round plain, tarvel;
        if (i % 2 == 0) {
            plain = startChild(self, "plain", nullptr);
            tarvel = startChild(self, "tarvel", root);
        } else {
            tarvel = startChild(self, "tarvel", root);
            plain = startChild(self, "plain", nullptr);
        }
        if (plain.wallMs < 0 || tarvel.wallMs < 0) {
            std::printf("start-up bench: round %d: %s gave no first frame\n", i + 1,
                        plain.wallMs < 0 ? "the plain Qt window" : "TarvelGUI");
            return false;
        }
        wall.push_back(tarvel.wallMs);
        cpu.push_back(tarvel.processorMs);
        plainWall.push_back(plain.wallMs);
        plainCpu.push_back(plain.processorMs);
        wallRatios.push_back(tarvel.wallMs / std::max(plain.wallMs, 1.0));
        cpuRatios.push_back(tarvel.processorMs / std::max(plain.processorMs, 1.0));
    }
    const double wallRatio = median(wallRatios);
    const double cpuRatio = median(cpuRatios);
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().split(' ').mid(0, 3).join(' ')
                                                               : QByteArray("?");
    auto met = [&](double ratio) { return ratio <= target ? "met" : "MISSED"; };
    std::printf("start-up bench: first painted window %.0f ms from the process start, a plain Qt window's %.0f ms "
                "(%.2fx, target <= %.0fx: %s); processor time %.0f ms, the plain window's %.0f ms (%.2fx, target "
                "<= %.0fx: %s); medians of %d paired rounds; load %s\n",
                median(wall), median(plainWall), wallRatio, target, met(wallRatio), median(cpu), median(plainCpu),
                cpuRatio, target, met(cpuRatio), rounds, load.constData());
    std::fflush(stdout);
    return wallRatio < 10 * target && cpuRatio < 10 * target;
}
} // namespace

int main(int argc, char** argv)
{
    const bool child = argc > 2 && std::strcmp(argv[1], "--child") == 0;
    if (child && std::strcmp(argv[2], "plain") == 0)
        return plainWindow(argc, argv);
    bool compared = true;
    if (!child)
        compared = comparePlainWindow("/proc/self/exe", argc > 1 ? argv[1] : nullptr);
    // The child "tarvel" takes its installation folder after its name.
    if (child) {
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }

    QElapsedTimer clock;
    clock.start();
    Shell::prepare();
    Zef::Application app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    Zef::Application::setApplicationRoot(args.size() > 1 ? args.at(1) : QStringLiteral(TARVEL_STAGE_DIR));
    Shell::configure(app);

    qint64 loaded = -1;
    QObject::connect(&app, &Zef::Application::allComponentsLoaded, [&] { loaded = clock.elapsed(); });
    FirstFrame frame(Zef::Components::MainWindow::instance(), &clock);
    Shell::startMainWindow();
    const qint64 ready = clock.elapsed();
    const int components = Zef::ComponentFactory::instance()->components().size();
    // The window may be painted while start-up still runs (the splash waits for it);
    // one that is never painted ends the run after ten seconds.
    while (frame.painted < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (child && frame.painted >= 0)
        reportFirstFrame();
    if (child)
        return 1;
    const double resident = residentMegabytes();

    const QStringList plugins = QDir(Zef::Application::pluginDirectory())
                                    .entryList({QStringLiteral("*.so")}, QDir::Files);
    const bool paintedInTime = frame.painted >= 0 && frame.painted < 300;
    const bool smallEnough = resident >= 0 && resident < 60;
    std::printf("installation: %s\n", qPrintable(Zef::Application::applicationRoot()));
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("plug-ins: %d, components: %d\n", int(plugins.size()), components);
    std::printf("start-up to allComponentsLoaded(): %lld ms\n", static_cast<long long>(loaded));
    std::printf("start-up to finished main window: %lld ms\n", static_cast<long long>(ready));
    // Both figures beside their targets on one line; fails only far above them.
    std::printf("start-up bench: first painted main window %lld ms (target under 300 ms: %s; fails from 3000 ms), "
        "resident memory %.1f MB (target under 60 MB: %s; fails from 600 MB)\n",
        static_cast<long long>(frame.painted), paintedInTime ? "met" : "MISSED", resident,
        smallEnough ? "met" : "MISSED");
    const bool far = frame.painted < 0 || frame.painted >= 3000 || resident >= 600;
    return loaded >= 0 && !far && compared ? 0 : 1;
}
