#include "Zef/Application.h"
#include "Zef/ComponentFactory.h"
#include "Zef/MainWindow.h"
#include "Zef/LazyIcon.h"
#include "Zef/RegularFile.h"

#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace Zef
{
QIcon pictureIcon(const QString& path)
{
    const QFileInfo picture(path);
    const QString stem = picture.path() + QLatin1Char('/') + picture.completeBaseName() + QLatin1Char('-');
    const QString suffix = QLatin1Char('.') + picture.suffix();
    QVector<QPair<QString, QSize>> files;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = stem + QString::number(size) + suffix;
        if (QFile::exists(file))
            files.append(qMakePair(file, QSize(size, size)));
    }
    if (files.isEmpty())
        files.append(qMakePair(path, QSize()));
    return pictureFileIcon(files);
}

// Wakes on the window's events, not at intervals (QSplashScreen::finish() alone
// sleeps 10 ms between checks).
void waitUntilExposed(QWidget* window)
{
    QPointer<QWindow> handle = window->windowHandle();
    QPointer<QWidget> shown = window;
    QElapsedTimer clock;
    clock.start();
    QTimer bound; // wakes the wait below when nothing else comes
    bound.start(1000);
    while (shown && shown->isVisible() && handle && !handle->isExposed() && !clock.hasExpired(1000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace Components
{
namespace
{
const char* const kRegisteredName = "Zef::Components::MainWindowComponent";
QPointer<MainWindowComponent> s_component;

void ensureRegistered()
{
    ComponentFactory* factory = ComponentFactory::instance();
    if (!factory->componentMeta(QLatin1String(kRegisteredName)))
        factory->registerComponentInfo(QLatin1String(kRegisteredName), &MainWindowComponent::CreateInstance,
                                       &MainWindowComponent::staticMetaObject);
}

QString objectPart(const QString& completeName)
{
    return completeName.mid(completeName.lastIndexOf(QLatin1Char('.')) + 1);
}

// The window's parts that others reach by name.
QObject* windowPart(const QString& name)
{
    MainWindow* w = MainWindow::instance();
    const QHash<QString, QObject*> parts{
        {QStringLiteral("fileMenu"), w->fileMenu()},       {QStringLiteral("viewMenu"), w->viewMenu()},
        {QStringLiteral("fileQuit"), w->fileQuitAction()}, {QStringLiteral("bottomDockArea"), w->bottomDockArea()},
        {QStringLiteral("bottomTabs"), w->bottomTabs()},   {QStringLiteral("workspace"), w->workspace()},
        {QStringLiteral("mainWindow"), w},
    };
    return parts.value(name);
}

// Checks that a picture can be read without decoding it.
bool checkPicture(const QString& path, const char* what)
{
    QFile file;
    QString problem;
    if (RegularFile::open(&file, path, &problem, RegularFile::MaxPictureSize)) {
        QImageReader reader(&file);
        if (reader.canRead() && reader.size().isValid())
            return true;
        problem = reader.errorString();
    }
    qWarning("MainWindowComponent: cannot read the %s picture \"%s\": %s", what, qPrintable(path),
             qPrintable(problem));
    return false;
}

// A start-up this quick (milliseconds) shows no splash: the main window is there
// about as soon as a splash would be.
constexpr int kDefaultSplashDelay = 150;

// The splash of a slow start-up: shown once loading has taken the delay, checked
// before loading and after each plug-in library.
class SlowStartSplash
{
public:
    SlowStartSplash(const QString& picture, int delay)
        : m_picture(picture)
        , m_delay(delay)
    {
        m_clock.start();
    }

    void check()
    {
        if (m_screen || m_picture.isEmpty() || m_clock.elapsed() < m_delay)
            return;
        const QString file = std::exchange(m_picture, QString()); // tried once
        QString problem;
        const QImage picture = RegularFile::readPicture(file, &problem);
        if (picture.isNull()) {
            qWarning("MainWindowComponent: cannot read the splash picture \"%s\": %s", qPrintable(file),
                     qPrintable(problem));
            return;
        }
        m_screen.reset(new QSplashScreen(QPixmap::fromImage(picture)));
        m_screen->setWindowIcon(QIcon()); // the icon is the main window's
        m_screen->show();
        m_screen->showMessage(MainWindowComponent::tr("Loading components..."), Qt::AlignLeft | Qt::AlignBottom,
                              Qt::white);
        QCoreApplication::processEvents();
    }

    // Goes once the window system shows the window.
    void finish(MainWindow* window)
    {
        if (!m_screen)
            return;
        const QPointer<MainWindow> shown = window; // the wait handles events: it may go
        Zef::waitUntilExposed(window);
        // A window that is not shown gets no frame to wait for.
        m_screen->finish(shown && shown->isVisible() ? shown.data() : nullptr);
    }

private:
    QString m_picture;
    int m_delay;
    QElapsedTimer m_clock;
    QScopedPointer<QSplashScreen> m_screen;
};
} // namespace

class MainWindowComponentData
{
public:
    QString logo;
    QString icon;
    QString splash;
    int splashDelay = kDefaultSplashDelay;
    QPointer<MainWindow> window;
};

AbstractComponent* MainWindowComponent::CreateInstance()
{
    if (!s_component)
        s_component = new MainWindowComponent;
    return s_component;
}

MainWindowComponent* MainWindowComponent::instance()
{
    ensureRegistered();
    return qobject_cast<MainWindowComponent*>(
        ComponentFactory::instance()->createComponent(QLatin1String(kRegisteredName)));
}

MainWindowComponent::MainWindowComponent()
    : d(new MainWindowComponentData)
{
    // The window exists (and is registered with the core as its host) as soon
    // as the component does, so GUI descriptions can place things in it.
    d->window = MainWindow::instance();
    setComponentName(QStringLiteral("MainWindowComponent"));
    setGuiXmlFileName(QStringLiteral(":/zefframe/MainWindowComponent.xml"));
}

MainWindowComponent::~MainWindowComponent()
{
    delete d->window;
    delete d;
}

void MainWindowComponent::setApplicationLogo(const QString& path)
{
    d->logo = path;
    if (checkPicture(path, "logo"))
        MainWindow::instance()->setLogoFile(path);
}

void MainWindowComponent::setApplicationIcon(const QString& path)
{
    d->icon = path;
    // Once, for every window: the main window takes the application's icon, and
    // the window system gets it when the window is first shown.
    if (checkPicture(path, "icon"))
        QApplication::setWindowIcon(pictureIcon(path));
}

void MainWindowComponent::setSplashImage(const QString& path)
{
    d->splash = path;
}

void MainWindowComponent::setSplashDelay(int milliseconds)
{
    d->splashDelay = qMax(0, milliseconds);
}

int MainWindowComponent::splashDelay() const
{
    return d->splashDelay;
}

QString MainWindowComponent::applicationLogo() const
{
    return d->logo;
}

QString MainWindowComponent::applicationIcon() const
{
    return d->icon;
}

QString MainWindowComponent::splashImage() const
{
    return d->splash;
}

void MainWindowComponent::initialize()
{
    MainWindow* window = MainWindow::instance();
    if (window->windowTitle().isEmpty())
        window->setWindowTitle(QGuiApplication::applicationDisplayName());

    SlowStartSplash splash(d->splash, d->splashDelay);
    splash.check();
    const QMetaObject::Connection progress = QObject::connect(
        ComponentFactory::instance(), &ComponentFactory::pluginLoaded, [&splash] { splash.check(); });

    if (Application* app = Application::instance()) {
        app->loadComponents();
    } else {
        ComponentFactory* factory = ComponentFactory::instance();
        factory->loadPlugins(Application::pluginDirectory());
        factory->createAllComponents();
    }
    QObject::disconnect(progress);
    splash.finish(window);
}

QAction* MainWindowComponent::fetchAction(const QString& completeName) const
{
    if (auto* action = qobject_cast<QAction*>(windowPart(objectPart(completeName))))
        return action;
    return AbstractComponent::fetchAction(completeName);
}

QObject* MainWindowComponent::fetchObject(const QString& completeName) const
{
    if (QObject* part = windowPart(objectPart(completeName)))
        return part;
    if (QMenu* m = fetchMenu(completeName))
        return m;
    return AbstractComponent::fetchObject(completeName);
}

QWidget* MainWindowComponent::fetchWidget(const QString& completeName) const
{
    if (auto* widget = qobject_cast<QWidget*>(windowPart(objectPart(completeName))))
        return widget;
    if (QMenu* m = fetchMenu(completeName))
        return m;
    return AbstractComponent::fetchWidget(completeName);
}

QMenu* MainWindowComponent::fetchMenu(const QString& completeName) const
{
    const QString name = objectPart(completeName);
    if (auto* m = qobject_cast<QMenu*>(windowPart(name)))
        return m;
    if (QMenu* m = AbstractComponent::fetchMenu(completeName))
        return m;
    // Top-level menus that descriptions made, by object name.
    return name.isEmpty() ? nullptr : MainWindow::instance()->menu(name, QString(), false);
}

} // namespace Components

void UseStandardMainWindowContainer(const QString& logo, const QString& icon, const QString& splash)
{
    Components::ensureRegistered();
    Components::MainWindowComponent* component = Components::MainWindowComponent::instance();
    if (!logo.isEmpty())
        component->setApplicationLogo(logo);
    if (!icon.isEmpty())
        component->setApplicationIcon(icon);
    if (!splash.isEmpty())
        component->setSplashImage(splash);

    Components::MainWindow* window = Components::MainWindow::instance();
    if (Application* app = Application::instance())
        QObject::connect(app, &Application::allComponentsLoaded, window, &QWidget::showMaximized);
    else
        window->showMaximized();

    component->initialize();

    // Components may have been loaded before (loading runs once): show the
    // window all the same.
    if (!window->isVisible())
        window->showMaximized();
}

} // namespace Zef
