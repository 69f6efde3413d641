#include "Shell.h"
#include "GUIExtenders.h"

#include <Zef/MainWindow.h>

#include <QApplication>
#include <QIcon>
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
    // Prefer OpenGL: desktop OpenGL for every surface and one shared context, so
    // that OpenGL viewports keep working when their docks are moved or floated.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);

    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar, true);
}

void configure(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationName(QStringLiteral("TarvelGUI"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));

    QStyle* style = QStyleFactory::create(QStringLiteral("Plastique"));
    if (!style) {
        qWarning("TarvelGUI: the Plastique style is not installed (package qt5-style-plugins); using Fusion");
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    }
    if (style)
        app.setStyle(style);

    Zef::registerGuiXmlExtender(new DataGuiXmlNodeExtender);
    registerShellResources();
}

void startMainWindow()
{
    Zef::UseStandardMainWindowContainer(QStringLiteral(":/TarvelGUI/applogo.png"),
                                        QStringLiteral(":/TarvelGUI/appicon.png"),
                                        QStringLiteral(":/TarvelGUI/splash.png"));
    Zef::Components::MainWindow* window = Zef::Components::MainWindow::instance();
    window->setWindowIcon(QIcon(QStringLiteral(":/TarvelGUI/appicon.png")));
    window->statusBar()->showMessage(statusMessage());
    window->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}
} // namespace Shell
