#include "Shell.h"
#include "GUIExtenders.h"
#include "LazyIconStyle.h"

#include <ICircuitEditor.h>
#include <IProject.h>
#include <Zef/Application.h>
#include <Zef/MainWindow.h>
#include <Zef/ObjectIterator.h>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QSurfaceFormat>

// Outside any namespace: Q_INIT_RESOURCE declares the resource initialiser.
static void registerShellResources()
{
    Q_INIT_RESOURCE(TarvelGUI);
}

namespace Shell
{
QString statusMessage()
{
    return QStringLiteral("TarvelGUI 3.0 - circuit simulation environment");
}

void prepare()
{
    // Prefer OpenGL: desktop OpenGL for the surfaces that ask for it. Nothing loads
    // the GL driver before a view that draws with OpenGL is shown: no shared context
    // is made with the application, and windows are raster windows (a window able to
    // compose OpenGL children loads the driver when it is made). A view that draws
    // with OpenGL therefore uses a native OpenGL widget (QGLWidget) as its viewport.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, true);

    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar, true);
}

void configure(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("TarvelGUI"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
    // The program keeps no settings. Qt's file dialog would keep its last folder and view
    // in ~/.config/QtProject.conf: a user scope in a folder that cannot exist drops them.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/no-settings"));

    QStyle* style = QStyleFactory::create(QStringLiteral("Plastique"));
    if (!style) {
        qWarning("TarvelGUI: the Plastique style is not installed (package qt5-style-plugins); using Fusion");
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    }
    if (style)
        app.setStyle(new LazyIconStyle(style));

    Zef::registerGuiXmlExtender(new DataGuiXmlNodeExtender);
    registerShellResources();
}

void startMainWindow(const QStringList& files)
{
    // The start-up screen lets events through while it waits for the window to show;
    // a click then would act on the empty project before the named one is open.
    QMetaObject::Connection hold;
    if (Zef::Application* app = Zef::Application::instance(); app && !files.isEmpty())
        hold = QObject::connect(app, &Zef::Application::allComponentsLoaded, app,
                                []() { Zef::Components::MainWindow::instance()->setEnabled(false); });
    const QString icon = QStringLiteral(":/TarvelGUI/appicon.png");
    Zef::UseStandardMainWindowContainer(QStringLiteral(":/TarvelGUI/applogo.png"), icon,
                                        QStringLiteral(":/TarvelGUI/splash.png"));
    QObject::disconnect(hold);
    // Files named open in the window as the window system shows it (its size then),
    // as after a splash's wait; it takes no input meanwhile.
    const QPointer<Zef::Components::MainWindow> window = Zef::Components::MainWindow::instance();
    if (!files.isEmpty())
        Zef::waitUntilExposed(window);
    if (!window) // the wait handles events
        return;
    // The container gave the main window this icon already; setting it again would
    // send it to the window system once more.
    if (Zef::Components::MainWindowComponent::instance()->applicationIcon() != icon)
        window->setWindowIcon(Zef::pictureIcon(icon));
    window->statusBar()->showMessage(statusMessage());
    window->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    if (files.isEmpty())
        return;
    // No event is handled between here and the end of the opening.
    window->setEnabled(true);
    for (const QString& file : files)
        openFile(file);
}

bool openFile(const QString& path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    if (file.endsWith(QLatin1String(".ckt"), Qt::CaseInsensitive)) {
        auto* editor = Zef::findFirstObject<ICircuitEditor>(qobject_interface_iid<ICircuitEditor*>());
        return editor && editor->load(file);
    }
    auto* project = Zef::findFirstObject<IProject>(qobject_interface_iid<IProject*>());
    return project && project->openProject(file);
}
} // namespace Shell
