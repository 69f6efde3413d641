// Times TarvelGUI's start-up: the program's own steps, with the plug-ins of an
// installation, up to allComponentsLoaded() and the first pass of the event loop.
//   tarvel_startup_bench [installation folder]   (default: the build's stage)
#include "Shell.h"

#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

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
    Shell::startMainWindow();
    const qint64 ready = clock.elapsed();
    const int components = Zef::ComponentFactory::instance()->components().size();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    const qint64 shown = clock.elapsed();

    const QStringList plugins = QDir(Zef::Application::pluginDirectory())
                                    .entryList({QStringLiteral("*.so")}, QDir::Files);
    std::printf("installation: %s\n", qPrintable(Zef::Application::applicationRoot()));
    std::printf("plug-ins: %d, components: %d\n", int(plugins.size()), components);
    std::printf("start-up to allComponentsLoaded(): %lld ms\n", static_cast<long long>(loaded));
    std::printf("start-up to finished main window: %lld ms\n", static_cast<long long>(ready));
    std::printf("start-up to first event loop pass: %lld ms\n", static_cast<long long>(shown));
    std::printf("target under 1000 ms: %s\n", loaded >= 0 && loaded < 1000 ? "met" : "missed");
    return loaded >= 0 ? 0 : 1;
}
