// Loads the plug-ins of a folder as the framework does and registers their components,
// creating none; links the framework only, so nothing of the application is loaded
// before. Exits 1 when a plug-in is refused (the log says why).
//     zefloadcheck FOLDER
#include <QCoreApplication>
#include <Zef/ComponentFactory.h>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zefloadcheck FOLDER\n");
        return 2;
    }
    Zef::ComponentFactory* factory = Zef::ComponentFactory::instance();
    const int loaded = factory->loadPlugins(QString::fromLocal8Bit(argv[1]));
    const QStringList refused = factory->refusedPlugins();
    std::printf("%d loaded, %d refused\n", loaded, int(refused.size()));
    return refused.isEmpty() && loaded > 0 ? 0 : 1;
}
