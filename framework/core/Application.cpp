/*
 * Keeps the application object and decides where the program's folders are and when components are
 * loaded and destroyed. The root and plug-in folder settings are static, so they can be set before
 * the object exists; the other folders are derived from the root at each call. loadComponents()
 * loads the plug-ins, creates the components, shows the problems and then emits
 * allComponentsLoaded().
 */
#include <QDir>
#include <QFileInfo>
#include <Zef/Application.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>
#include <Zef/MainWindowHost.h>
#include <Zef/Prompts.h>

namespace Zef
{

class ApplicationData
{
public:
    bool loaded = false;
};

static QString s_root;
static QString s_pluginDirectory;

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
    , d(new ApplicationData)
{
    // Components go while the application object still exists; the destructor repeats the call for
    // a run that ends without aboutToQuit.
    connect(this, &QCoreApplication::aboutToQuit, this,
        [] { ComponentFactory::instance()->destroyAllComponents(); });
}

Application::~Application()
{
    ComponentFactory::instance()->destroyAllComponents();
    delete d;
}

Application* Application::instance()
{
    return qobject_cast<Application*>(QCoreApplication::instance());
}

QString Application::applicationRoot()
{
    if (!s_root.isEmpty())
        return s_root;
    // The program's own folder; never the working directory.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void Application::setApplicationRoot(const QString& path)
{
    // Stored as an absolute path, so a later change of the working directory does not move it; an
    // empty path returns to the default.
    s_root = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

static QString below(const QString& sub)
{
    // An empty root must give an empty path, or the result would be "/data" at the top of the file
    // system.
    const QString root = Application::applicationRoot();
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + sub;
}

QString Application::pluginDirectory()
{
    return s_pluginDirectory.isEmpty() ? below(QStringLiteral("plugins")) : s_pluginDirectory;
}

void Application::setPluginDirectory(const QString& path)
{
    s_pluginDirectory = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString Application::dataDirectory()
{
    return below(QStringLiteral("data"));
}

QString Application::guiDirectory()
{
    return below(QStringLiteral("data/gui"));
}

void Application::loadComponents()
{
    if (d->loaded)
        return;
    // Set before loading, so a nested call made while plug-ins load or components are created
    // returns at once.
    d->loaded = true;
    ComponentFactory* factory = ComponentFactory::instance();
    factory->loadPlugins(pluginDirectory());
    factory->createAllComponents();
    // Refused and failed plug-ins, once, where a user sees the window (the log has them).
    const QStringList problems = factory->problems();
    if (!problems.isEmpty() && MainWindowHost::host())
        Prompts::notice(AbstractComponent::mainWindow(), QMessageBox::Warning,
            QStringLiteral("Plug-ins not loaded"),
            QStringLiteral("Some plug-ins could not be loaded; what they offer is missing.\n\n")
                + problems.join(QLatin1Char('\n')));
    emit allComponentsLoaded();
}

bool Application::deleteDirectory(const QString& path, bool recursive)
{
    if (path.trimmed().isEmpty()) {
        qWarning("Zef: deleteDirectory refused an empty path");
        return false;
    }
    const QFileInfo info(path);
    // A link to a folder is refused, so the folder it points to keeps its contents.
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (QDir(clean).isRoot() || clean == QDir::cleanPath(QDir::homePath())) {
        qWarning("Zef: deleteDirectory refused to delete %s", qPrintable(clean));
        return false;
    }
    if (recursive)
        return QDir(clean).removeRecursively();
    // rmdir() fails on a folder that is not empty.
    return QDir().rmdir(clean);
}

} // namespace Zef
