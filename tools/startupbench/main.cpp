// Times TarvelGUI's start-up: the program's own steps, with the plug-ins of an
// installation, up to allComponentsLoaded(), the first painted frame of the main
// window, and the resident memory then. Run it under Xvfb for the figures users see.
//   tarvel_startup_bench [installation folder]   (default: the build's stage)
#include "Shell.h"

#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindow.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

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
} // namespace

int main(int argc, char** argv)
{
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
    return loaded >= 0 && !far ? 0 : 1;
}
