/*
 * Builds the application's main window and places widgets in it: as workspace pages in a stack, in
 * docks at the left and right, or as tabs of one bottom dock. The framework core reaches it
 * through an adapter that forwards to the window's methods. The stack decides which page is
 * current; the tab bar and the Workspace menu follow its signal, and a choice in either goes back
 * through setCurrentWorkspaceWidget. Pages and docks are tracked by widget pointer, so a removed
 * or destroyed widget must leave those lists too.
 */
#include "Zef/MainWindow.h"
#include "Zef/MainWindowHost.h"
#include "Zef/RegularFile.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Zef
{
namespace Components
{
namespace
{
// A QPointer turns null when the window is destroyed, so instance() then builds a new one instead
// of returning a dead pointer.
QPointer<MainWindow> s_window;

// Menu titles carry "&" for their mnemonic; without it "&File" and "File" compare equal.
QString plainTitle(QString title)
{
    return title.remove(QLatin1Char('&'));
}

// A name without a dot comes back whole, since lastIndexOf gives -1 and mid then starts at 0.
QString lastNamePart(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

// A logo through the opener; a file that is no picture is named in the log.
QPixmap readLogo(const QString& path)
{
    QString problem;
    const QImage picture = RegularFile::readPicture(path, &problem);
    if (picture.isNull())
        qWarning("MainWindow: cannot read the logo \"%s\": %s", qPrintable(path), qPrintable(problem));
    return QPixmap::fromImage(picture);
}

// The empty workspace's label: its picture file is read when it is first shown.
class LogoLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QString pictureFile;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The path is cleared whether or not the read worked, so the file is read once and a bad
        // one is logged once, not at each show.
        if (!pictureFile.isEmpty()) {
            setPixmap(readLogo(pictureFile));
            pictureFile.clear();
        }
        QLabel::showEvent(event);
    }
};
} // namespace

// Registers the window with the framework core, which places the widgets,
// menus and tool bars of GUI descriptions through it.
class MainWindowHostAdapter : public MainWindowHost
{
public:
    explicit MainWindowHostAdapter(MainWindow* w)
        : m_window(w)
    {
    }
    QMainWindow* hostWindow() override { return m_window; }
    QMenu* menu(const QString& name, const QString& title, bool create) override
    {
        return m_window->menu(name, title, create);
    }
    QToolBar* toolBar(const QString& name, const QString& title) override
    {
        return m_window->toolBar(name, title);
    }
    void addDockedWidget(QWidget* widget, const QString& title, const QString& area) override
    {
        m_window->addDockedWidget(widget, title, area);
    }
    void addWorkspaceWidget(QWidget* widget, const QString& title) override
    {
        m_window->addWorkspaceWidget(widget, title);
    }
    void removeWidget(QWidget* widget) override { m_window->removeWidget(widget); }
    void bringForward(const QList<QWidget*>& widgets) override { m_window->bringForward(widgets); }

private:
    MainWindow* m_window;
};

class MainWindowData
{
public:
    explicit MainWindowData(MainWindow* w)
        : host(w)
    {
    }

    MainWindowHostAdapter host;
    QStackedWidget* workspace = nullptr;
    QTabBar* workspaceTabs = nullptr;
    LogoLabel* emptyWorkspace = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* workspaceMenu = nullptr;
    QActionGroup* workspaceGroup = nullptr;
    QAction* quit = nullptr;
    QAction* dockSectionEnd = nullptr;
    QDockWidget* bottomDock = nullptr;
    QTabWidget* bottomTabs = nullptr;
    // Workspace pages in stack order, with their switcher entries.
    QList<QWidget*> pages;
    // One index serves pages, pageActions and the tabs, so all three must change together.
    QList<QAction*> pageActions;
    // Left and right docks by the widget they hold.
    QHash<QWidget*, QDockWidget*> docks;
    // The status-bar message under the status tips, while one shows.
    QString restingMessage;
    bool showingTip = false;

    void updateWorkspaceChrome()
    {
        const bool empty = pages.isEmpty();
        workspace->setVisible(!empty);
        emptyWorkspace->setVisible(empty);
        workspaceTabs->setVisible(pages.size() > 1);
        workspaceMenu->setEnabled(!empty);
    }

    void forgetPage(int index)
    {
        // Both lists lose the page before the tab goes: removeTab can emit currentChanged, and the
        // handlers then use the new index on pages and pageActions. Deleting the action also takes
        // it out of the menu and its group.
        pages.removeAt(index);
        delete pageActions.takeAt(index);
        workspaceTabs->removeTab(index);
        updateWorkspaceChrome();
    }
};

MainWindow* MainWindow::instance()
{
    if (!s_window)
        s_window = new MainWindow;
    return s_window;
}

MainWindow::MainWindow()
    : d(new MainWindowData(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setDockNestingEnabled(true);

    // Workspace: the tab bar switches pages once there are two or more.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->workspaceTabs = new QTabBar(central);
    d->workspaceTabs->setObjectName(QStringLiteral("workspaceTabs"));
    d->workspaceTabs->setDocumentMode(true);
    d->workspaceTabs->setExpanding(false);
    d->workspace = new QStackedWidget(central);
    d->workspace->setObjectName(QStringLiteral("workspace"));
    d->emptyWorkspace = new LogoLabel(central);
    d->emptyWorkspace->setObjectName(QStringLiteral("emptyWorkspace"));
    d->emptyWorkspace->setAlignment(Qt::AlignCenter);
    layout->addWidget(d->workspaceTabs);
    layout->addWidget(d->workspace, 1);
    layout->addWidget(d->emptyWorkspace, 1);
    setCentralWidget(central);

    d->fileMenu = menuBar()->addMenu(tr("&File"));
    d->fileMenu->setObjectName(QStringLiteral("fileMenu"));
    d->quit = new QAction(tr("&Quit"), this);
    d->quit->setObjectName(QStringLiteral("fileQuit"));
    d->quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    d->quit->setShortcutContext(Qt::ApplicationShortcut);
    d->quit->setMenuRole(QAction::QuitRole);
    d->fileMenu->addAction(d->quit);
    connect(d->quit, &QAction::triggered, this, [this] {
        // A component may refuse the close (unsaved work the user keeps).
        if (close())
            QCoreApplication::quit();
    });

    d->viewMenu = menuBar()->addMenu(tr("&View"));
    d->viewMenu->setObjectName(QStringLiteral("viewMenu"));
    d->workspaceMenu = d->viewMenu->addMenu(tr("&Workspace"));
    d->workspaceMenu->setObjectName(QStringLiteral("workspaceMenu"));
    d->workspaceGroup = new QActionGroup(this);
    d->workspaceGroup->setExclusive(true);
    d->viewMenu->addSeparator();

    d->bottomTabs = new QTabWidget;
    d->bottomTabs->setObjectName(QStringLiteral("bottomTabs"));
    d->bottomTabs->setDocumentMode(true);
    d->bottomDock = new QDockWidget(tr("Output"), this);
    d->bottomDock->setObjectName(QStringLiteral("bottomDockArea"));
    d->bottomDock->setWidget(d->bottomTabs);
    addDockWidget(Qt::BottomDockWidgetArea, d->bottomDock);
    // Hidden until addDockedWidget puts a tab in it.
    d->bottomDock->hide();
    d->viewMenu->addAction(d->bottomDock->toggleViewAction());
    d->dockSectionEnd = d->viewMenu->addSeparator();

    // Stack and tab bar each set the other; this ends after one round because setting the current
    // page again emits nothing. A widget put into the stack through workspace() is not in pages,
    // so only the activation signal is sent for it.
    connect(d->workspace, &QStackedWidget::currentChanged, this, [this](int index) {
        QWidget* w = d->workspace->widget(index);
        if (!w)
            return;
        const int page = d->pages.indexOf(w);
        if (page >= 0) {
            d->workspaceTabs->setCurrentIndex(page);
            d->pageActions.at(page)->setChecked(true);
        }
        emit workspaceWidgetActivated(w);
    });
    connect(d->workspaceTabs, &QTabBar::currentChanged, this, [this](int index) {
        // The index is -1 once the last tab is gone.
        if (index >= 0 && index < d->pages.size())
            setCurrentWorkspaceWidget(d->pages.at(index));
    });

    statusBar();
    d->updateWorkspaceChrome();
    // From here on the adapter can be called, so the menus, workspace and docks it uses are built
    // before.
    MainWindowHost::setHost(&d->host);
}

MainWindow::~MainWindow()
{
    // Another host may have been set since, and that one must stay registered.
    if (MainWindowHost::host() == &d->host)
        MainWindowHost::setHost(nullptr);
    delete d;
}

QStackedWidget* MainWindow::workspace() const
{
    return d->workspace;
}

void MainWindow::addWorkspaceWidget(QWidget* widget, const QString& title)
{
    if (!widget || d->pages.contains(widget))
        return;
    const QString text = title.isEmpty() ? widget->windowTitle() : title;
    const QString label = text.isEmpty() ? widget->objectName() : text;
    // The lists are filled before the stack: the first page added becomes current at once, and the
    // handler looks it up in pages and checks its action.
    d->pages.append(widget);
    QAction* entry = d->workspaceMenu->addAction(label);
    entry->setCheckable(true);
    d->workspaceGroup->addAction(entry);
    d->pageActions.append(entry);
    // The captured pointer does not outlast the page, as forgetPage deletes the entry with it.
    connect(entry, &QAction::triggered, this, [this, widget] { setCurrentWorkspaceWidget(widget); });
    // A page deleted by its owner leaves the switcher too (the stack drops it itself).
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
        // The widget is already being destroyed, so gone serves only as an address to look up.
        const int page = d->pages.indexOf(static_cast<QWidget*>(gone));
        if (page >= 0)
            d->forgetPage(page);
    });
    // Stack first: the switchers follow its current widget.
    d->workspace->addWidget(widget);
    d->workspaceTabs->addTab(label);
    d->updateWorkspaceChrome();
}

void MainWindow::removeWorkspaceWidget(QWidget* widget)
{
    const int page = d->pages.indexOf(widget);
    if (page < 0)
        return;
    // The widget lives on, so its later destruction must not reach this window, and adding it
    // again must not connect it twice.
    disconnect(widget, &QObject::destroyed, this, nullptr);
    // The page leaves the lists before the stack, so the signal from removeWidget finds only the
    // pages that remain.
    d->forgetPage(page);
    d->workspace->removeWidget(widget);
    widget->hide();
    widget->setParent(nullptr);
}

void MainWindow::setCurrentWorkspaceWidget(QWidget* widget)
{
    if (widget && d->pages.contains(widget))
        d->workspace->setCurrentWidget(widget);
}

QWidget* MainWindow::currentWorkspaceWidget() const
{
    return d->workspace->currentWidget();
}

QDockWidget* MainWindow::addDockedWidget(QWidget* widget, const QString& title, const QString& area,
                                         const QString& objectName)
{
    if (!widget)
        return nullptr;
    const QString text = title.isEmpty() ? widget->windowTitle() : title;
    const QString where = area.toLower();
    // Bottom widgets share one dock as tabs. A widget already there is not added twice, but the
    // dock is shown again.
    if (where == QLatin1String("bottom")) {
        if (d->bottomTabs->indexOf(widget) < 0)
            d->bottomTabs->addTab(widget, text);
        d->bottomDock->show();
        return d->bottomDock;
    }
    if (QDockWidget* known = d->docks.value(widget))
        return known;

    Qt::DockWidgetArea dockArea = Qt::LeftDockWidgetArea;
    if (where == QLatin1String("right")) {
        dockArea = Qt::RightDockWidgetArea;
    } else if (where != QLatin1String("left")) {
        qWarning("MainWindow: unknown dock area \"%s\" for \"%s\"; docking it on the left",
                 qPrintable(area), qPrintable(text));
    }

    auto* dock = new QDockWidget(text, this);
    // QMainWindow::saveState knows docks by their object names, so a dock needs one that stays the
    // same between runs. A widget named "layers" gets "layersDock"; one without a name uses the
    // title.
    QString name = objectName;
    if (name.isEmpty())
        name = (widget->objectName().isEmpty() ? text : widget->objectName()) + QStringLiteral("Dock");
    dock->setObjectName(name);
    dock->setWidget(widget);
    QDockWidget* neighbour = nullptr;
    // A hash has no fixed order, so with several docks in the area it is not settled which one the
    // new dock joins as a tab.
    for (QDockWidget* other : qAsConst(d->docks)) {
        if (dockWidgetArea(other) == dockArea)
            neighbour = other;
    }
    addDockWidget(dockArea, dock);
    if (neighbour)
        tabifyDockWidget(neighbour, dock);
    d->viewMenu->insertAction(d->dockSectionEnd, dock->toggleViewAction());
    d->docks.insert(widget, dock);
    // The dock goes with its widget. deleteLater is used because the signal comes in the middle of
    // destroying the dock's own child.
    connect(widget, &QObject::destroyed, this, [this, dock](QObject* gone) {
        d->docks.remove(static_cast<QWidget*>(gone));
        dock->deleteLater();
    });
    return dock;
}

QDockWidget* MainWindow::bottomDockArea() const
{
    return d->bottomDock;
}

QTabWidget* MainWindow::bottomTabs() const
{
    return d->bottomTabs;
}

QMenu* MainWindow::fileMenu() const
{
    return d->fileMenu;
}

QMenu* MainWindow::viewMenu() const
{
    return d->viewMenu;
}

QAction* MainWindow::fileQuitAction() const
{
    return d->quit;
}

QMenu* MainWindow::menu(const QString& name, const QString& title, bool create)
{
    // The prefix is cut, so "MainWindowComponent.viewMenu" looks for "viewMenu". The first menu on
    // the bar that matches in one of three ways wins: by object name, by a title equal to the
    // name, or by a title equal to the one passed.
    const QString bare = name.startsWith(QLatin1String("MainWindowComponent.")) ? lastNamePart(name) : name;
    const QList<QAction*> entries = menuBar()->actions();
    for (QAction* entry : entries) {
        QMenu* m = entry->menu();
        if (!m)
            continue;
        if ((!bare.isEmpty() && m->objectName() == bare)
            || (!bare.isEmpty() && plainTitle(m->title()) == plainTitle(bare))
            || (!title.isEmpty() && plainTitle(m->title()) == plainTitle(title)))
            return m;
    }
    // Without create this is only a lookup, and a menu with neither name nor title is not made.
    if (!create || (bare.isEmpty() && title.isEmpty()))
        return nullptr;
    auto* m = new QMenu(title.isEmpty() ? bare : title, menuBar());
    m->setObjectName(bare);
    menuBar()->addMenu(m);
    return m;
}

QToolBar* MainWindow::toolBar(const QString& name, const QString& title)
{
    // Direct children only, so a tool bar inside a docked or workspace widget is not taken for one
    // of the window's.
    const QList<QToolBar*> bars = findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolBar* bar : bars) {
        if (bar->objectName() == name)
            return bar;
    }
    QToolBar* bar = addToolBar(title.isEmpty() ? name : title);
    bar->setObjectName(name);
    return bar;
}

// Looks in the workspace, the bottom tabs and the docks in turn. The widget is not deleted: it
// ends up hidden and without a parent, so the caller must place it again or delete it.
void MainWindow::removeWidget(QWidget* widget)
{
    if (!widget)
        return;
    if (d->pages.contains(widget)) {
        removeWorkspaceWidget(widget);
        return;
    }
    const int tab = d->bottomTabs->indexOf(widget);
    if (tab >= 0) {
        d->bottomTabs->removeTab(tab);
        widget->hide();
        widget->setParent(nullptr);
        if (d->bottomTabs->count() == 0)
            d->bottomDock->hide();
        return;
    }
    if (QDockWidget* dock = d->docks.take(widget)) {
        // Otherwise the widget's later destruction would call deleteLater on the dock deleted
        // below.
        disconnect(widget, &QObject::destroyed, this, nullptr);
        dock->setWidget(nullptr);
        widget->hide();
        // Must come before the dock is deleted, which would delete the widget as its child.
        widget->setParent(nullptr);
        removeDockWidget(dock);
        delete dock;
    }
}

void MainWindow::bringForward(const QList<QWidget*>& widgets)
{
    QWidget* page = nullptr;
    for (QWidget* w : widgets) {
        if (d->pages.contains(w)) {
            // The current page wins if it is listed, else the first page listed. With A and B
            // passed, B stays if it is current; if C is current, A comes forward.
            if (w == d->workspace->currentWidget())
                page = w;
            else if (!page)
                page = w;
        } else if (QDockWidget* dock = d->docks.value(w)) {
            // A dock the user closed stays closed.
            if (!dock->isHidden())
                dock->raise();
        } else if (d->bottomTabs->indexOf(w) >= 0) {
            // The tab is chosen even in a closed dock, so it is in front when the user opens it.
            d->bottomTabs->setCurrentWidget(w);
            if (!d->bottomDock->isHidden())
                d->bottomDock->raise();
        }
    }
    // Making the current page current again emits nothing.
    if (page)
        setCurrentWorkspaceWidget(page);
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    // Saved only at the first tip in a row, or a tip would be kept as the message. With "Ready"
    // showing, tips may follow each other and the empty one at the end brings "Ready" back.
    // QMainWindow's own handling is skipped because it would leave the bar empty after a tip.
    if (!d->showingTip)
        d->restingMessage = statusBar()->currentMessage();
    d->showingTip = !tip.isEmpty();
    statusBar()->showMessage(d->showingTip ? tip : d->restingMessage);
    return true;
}

void MainWindow::setLogo(const QPixmap& logo)
{
    // A file still waiting to be read would replace this picture at the next show.
    d->emptyWorkspace->pictureFile.clear();
    d->emptyWorkspace->setPixmap(logo);
}

void MainWindow::setLogoFile(const QString& path)
{
    // A visible label gets no new show event, so the file is read now. Otherwise only the path is
    // kept for showEvent, and the old picture is taken away meanwhile.
    if (d->emptyWorkspace->isVisible()) {
        setLogo(readLogo(path));
        return;
    }
    d->emptyWorkspace->clear();
    d->emptyWorkspace->pictureFile = path;
}

} // namespace Components
} // namespace Zef
