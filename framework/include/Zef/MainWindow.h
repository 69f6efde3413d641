#pragma once
// The framework's standard main window (library libzefframe).
#include "AbstractComponent.h"
#include <QMainWindow>

class QStackedWidget;
class QTabWidget;
class QDockWidget;
class QIcon;
class QPixmap;
class QToolBar;

namespace Zef
{
namespace Components
{
class MainWindowData;
class MainWindowComponentData;

// The main window: a workspace of stacked widgets (one current at a time), left,
// right and bottom docks, and the File and View menus.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static MainWindow* instance();
    ~MainWindow() override;

    QStackedWidget* workspace() const;
    void addWorkspaceWidget(QWidget* widget, const QString& title = QString());
    void removeWorkspaceWidget(QWidget* widget);
    void setCurrentWorkspaceWidget(QWidget* widget);
    QWidget* currentWorkspaceWidget() const;

    // Docks: area is "left", "right" or "bottom" (a tab of the bottom dock area).
    QDockWidget* addDockedWidget(QWidget* widget, const QString& title, const QString& area,
                                 const QString& objectName = QString());
    QDockWidget* bottomDockArea() const;
    QTabWidget* bottomTabs() const;

    QMenu* fileMenu() const;
    QMenu* viewMenu() const;
    QAction* fileQuitAction() const;
    // A top-level menu by object name or title, created with the title when missing.
    QMenu* menu(const QString& name, const QString& title = QString(), bool create = false);
    // A tool bar by object name, made with the title when missing.
    QToolBar* toolBar(const QString& name, const QString& title = QString());
    // Takes a workspace or docked widget out of the window without deleting it.
    void removeWidget(QWidget* widget);
    // Makes the first workspace page among the widgets current (unless one of
    // them already is) and raises the open docks and bottom tabs holding the others.
    void bringForward(const QList<QWidget*>& widgets);
    // Picture shown in the empty workspace; a file is read when first shown.
    void setLogo(const QPixmap& logo);
    void setLogoFile(const QString& path);

protected:
    // Status tips of menus and tool bars show over the status-bar message, which
    // comes back when the tip ends.
    bool event(QEvent* event) override;

signals:
    // The workspace widget that became current (never null).
    void workspaceWidgetActivated(QWidget* widget);

private:
    MainWindow();
    MainWindowData* d;
};

class MainWindowComponent : public AbstractComponent
{
    Q_OBJECT

public:
    static AbstractComponent* CreateInstance();
    static MainWindowComponent* instance();
    ~MainWindowComponent() override;

    void setApplicationLogo(const QString& path);
    void setApplicationIcon(const QString& path);
    void setSplashImage(const QString& path);
    QString applicationLogo() const;
    QString applicationIcon() const;
    QString splashImage() const;

    // The splash shows once loading the plug-ins has taken this long (milliseconds
    // from the start of initialize()); a start-up quicker than that shows the main
    // window first. 0 shows it before anything loads.
    void setSplashDelay(int milliseconds);
    int splashDelay() const;

    // Loads all plug-in components (showing the splash meanwhile when slow).
    void initialize();

    QAction* fetchAction(const QString& completeName) const override;
    QObject* fetchObject(const QString& completeName) const override;
    QWidget* fetchWidget(const QString& completeName) const override;
    QMenu* fetchMenu(const QString& completeName) const override;

private:
    MainWindowComponent();
    MainWindowComponentData* d;
};
} // namespace Components

// The window icon of a picture: the small sizes beside it ("<name>-16.png" up to
// "-256.png", same folder and suffix) when there are, else the picture itself.
// Nothing is decoded before the window system asks for a size.
QIcon pictureIcon(const QString& path);

// Handles events until the window system shows the shown window (one second at
// most), waking on its events; ends early when the window goes or is hidden.
void waitUntilExposed(QWidget* window);

// Registers the main-window component, gives it the pictures (empty paths are
// skipped), shows the window maximised once all components are loaded, and
// loads every component.
void UseStandardMainWindowContainer(const QString& logo, const QString& icon, const QString& splash);

} // namespace Zef
