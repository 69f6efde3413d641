/*
 * Connects the graph system with the framework, which asks for its widgets, objects and actions by
 * dotted name. One shared graph system widget is made with the component, while the options panel
 * follows on its first request. After creation is announced, the curve evaluators are registered
 * and the menu actions begin to follow the widget's graphStateChanged signal. Files chosen in the
 * open dialog or the recent graphs menu both end in the widget's loadGraph(). The widget is held
 * by a guarded pointer, so code here has to allow for it being gone.
 */
#include "CGraphSystemComponent.h"

#include "CCurveEvaluators.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphOptions.h"
#include "CGraphSystemWidget.h"
#include "CPostProcessorCurveEvaluator.h"

#include <MenuText.h>
#include <ICircuitSolverProcess.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>

class CGraphSystemComponentData
{
public:
    // Turns null when the widget is deleted elsewhere.
    QPointer<CGraphSystemWidget> graphSystemWidget;
    // Null until fetchWidget() is first asked for "graphOptions".
    QWidget* graphOptions = nullptr;
    // Held by value, so the menu and its action live as long as the component's data.
    QMenu recentGraphsMenu;
    // Set once the docks have been narrowed, so sizes the user gives them later are kept.
    bool roomMade = false;
};

namespace
{
// Looked up through fetchAction(), so the names must match those of the actions.
const char* const kCaptureActions[] = {"captureToPS",  "captureToPDF", "captureToJPG",
                                       "captureToPNG", "captureToSVG", "captureToClipboard"};
const char* const kArrangeActions[] = {"cascadeGraphs", "tileGraphs", "tileGraphsVertically",
                                       "tileGraphsHorizontally"};
} // namespace

// Gives the part after the last dot: "a.b.controller" yields "controller". Empty parts are
// dropped, so "a.b." yields "b", and an empty name or one of dots alone yields an empty string.
static QString lastPart(const QString& completeName)
{
    const QStringList parts = completeName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

Zef::AbstractComponent* CGraphSystemComponent::CreateInstance()
{
    // Made anew when asked again after shut-down deleted it.
    static QPointer<CGraphSystemComponent> component;
    if (!component)
        component = new CGraphSystemComponent;
    return component;
}

// Gets the component through the factory and remembers it. The guarded pointer makes it ask again
// after the component was deleted; the result is null if the factory delivers nothing or an object
// of another type.
CGraphSystemComponent* CGraphSystemComponent::instance()
{
    static QPointer<CGraphSystemComponent> theInstance;
    if (!theInstance)
        theInstance = qobject_cast<CGraphSystemComponent*>(
            Zef::ComponentFactory::instance()->createComponent(QStringLiteral("CGraphSystemComponent")));
    return theInstance;
}

// The menu starts empty and is filled each time it is about to open.
CGraphSystemComponent::CGraphSystemComponent() : d(new CGraphSystemComponentData)
{
    d->graphSystemWidget = new CGraphSystemWidget;
    connect(&d->recentGraphsMenu, &QMenu::aboutToShow, this, &CGraphSystemComponent::recentGraphsMenuAboutToShow);
}

CGraphSystemComponent::~CGraphSystemComponent()
{
    delete d;
    d = nullptr;
}

CGraphSystemWidget* CGraphSystemComponent::graphSystemWidget() const { return d->graphSystemWidget; }
QMenu* CGraphSystemComponent::recentGraphsMenu() const { return &d->recentGraphsMenu; }

// Only the last part of the name counts. The workspace belongs to the widget, so null is returned
// for it once the widget is gone.
QObject* CGraphSystemComponent::fetchObject(const QString& completeName) const
{
    const QString name = lastPart(completeName);
    if (name == QLatin1String("controller"))
        return const_cast<CGraphSystemComponent*>(this);
    if (name == QLatin1String("graphDisplayWorkspace") && d->graphSystemWidget)
        return d->graphSystemWidget->graphDisplayWS();
    return nullptr;
}

QWidget* CGraphSystemComponent::fetchWidget(const QString& completeName) const
{
    const QString name = lastPart(completeName);
    if (name == QLatin1String("graphSystemWidget"))
        return d->graphSystemWidget;
    if (name == QLatin1String("graphOptions")) {
        // One panel is made and then handed out on later requests. Without a graph system widget
        // it gets no workspace, and its boxes then have no effect.
        if (!d->graphOptions)
            d->graphOptions = new CGraphOptions(d->graphSystemWidget ? d->graphSystemWidget->graphDisplayWS() : nullptr,
                                                nullptr);
        return d->graphOptions;
    }
    return nullptr;
}

// Makes a separate widget at each call. The evaluators registered in creationAnnounced() go to the
// shared widget, not to this one.
QWidget* CGraphSystemComponent::fetchNewWidget(const QString& completeName) const
{
    if (lastPart(completeName) == QLatin1String("graphSystemWidget"))
        return new CGraphSystemWidget;
    return nullptr;
}

// The menu's own action is answered here; other names go to the base class.
QAction* CGraphSystemComponent::fetchAction(const QString& completeName) const
{
    if (lastPart(completeName) == QLatin1String("recentGraphs"))
        return d->recentGraphsMenu.menuAction();
    return Zef::AbstractComponent::fetchAction(completeName);
}

// Takes the child away from whatever parent it has, so it does not end up inside another widget;
// parent and hint are not used.
void CGraphSystemComponent::addChildWidget(QWidget*, QWidget* child, const QString&)
{
    if (child)
        child->setParent(nullptr);
}

// The signal belongs to the main window's real class, known here just as QMainWindow, so it is
// connected by its text. A changed name or argument shows up at run time, not when compiling.
void CGraphSystemComponent::initializeComponent()
{
    if (QMainWindow* window = mainWindow())
        connect(window, SIGNAL(workspaceWidgetActivated(QWidget*)), this,
                SLOT(on_workspaceWidgetActivated(QWidget*)));
}

void CGraphSystemComponent::creationAnnounced()
{
    // Static, because the widget keeps bare pointers to its evaluators; these live until the
    // program ends. A second call does no harm for these two, since registerEvaluator() ignores
    // one it already has.
    static CMeanCurveEvaluator meanCurveEvaluator;
    static CMinMaxCurveEvaluator minMaxCurveEvaluator;
    CGraphSystemWidget* widget = graphSystemWidget();
    if (!widget)
        return;
    widget->registerEvaluator(&meanCurveEvaluator);
    widget->registerEvaluator(&minMaxCurveEvaluator);
    CPostProcessorCurveEvaluator::RegisterPostProcessors(widget);

    // Entries the description leaves without an icon get the style's.
    QStyle* style = QApplication::style();
    const struct
    {
        const char* action;
        QStyle::StandardPixmap icon;
    } icons[] = {{"openGraph", QStyle::SP_DialogOpenButton}, {"captureToPS", QStyle::SP_DialogSaveButton},
                 {"captureToPDF", QStyle::SP_DialogSaveButton}, {"captureToJPG", QStyle::SP_DialogSaveButton},
                 {"captureToPNG", QStyle::SP_DialogSaveButton}, {"captureToSVG", QStyle::SP_DialogSaveButton}};
    for (const auto& entry : icons) {
        QAction* a = fetchAction(QLatin1String(entry.action));
        // An icon that is already set is kept, and an action that does not exist is skipped.
        if (a && a->icon().isNull())
            a->setIcon(style->standardIcon(entry.icon));
    }
    // The unique connection keeps a repeated announcement from running the update twice per
    // change.
    connect(widget, &CGraphSystemWidget::graphStateChanged, this, &CGraphSystemComponent::updateGraphActions,
            Qt::UniqueConnection);
    // Sets the first state, before any signal has come.
    updateGraphActions();
}

// With the widget gone, both groups of actions are switched off.
void CGraphSystemComponent::updateGraphActions()
{
    CGraphSystemWidget* widget = graphSystemWidget();
    const bool capture = widget && widget->canCapture();
    const bool arrange = widget && widget->hasGraphWindows();
    for (const char* name : kCaptureActions)
        if (QAction* a = fetchAction(QLatin1String(name)))
            a->setEnabled(capture);
    for (const char* name : kArrangeActions)
        if (QAction* a = fetchAction(QLatin1String(name)))
            a->setEnabled(arrange);
}

// Shrinks docks that take too much, and never widens one. The work is marked as done only when the
// main window is visible, so a call that comes too early leaves it for the next activation of the
// graphs page.
void CGraphSystemComponent::makeRoomForGraphs()
{
    QMainWindow* window = mainWindow();
    if (d->roomMade || !window || !window->isVisible())
        return;
    d->roomMade = true;
    // The right docks may be as wide as their widest tab, the output dock as tall as its
    // text: the graphs get what is left. Each dock keeps at most its share.
    QDockWidget* options = d->graphOptions ? qobject_cast<QDockWidget*>(d->graphOptions->parentWidget()) : nullptr;
    // In a window 1500 wide, the fifth is 300; a panel asking for 190 gives a limit of 300. A dock
    // 500 wide is then cut to 300, while one of 250 stays. A panel asking for more than the fifth
    // gets what it asks for.
    const int width = options ? qMax(d->graphOptions->sizeHint().width(), window->width() / 5) : 0;
    if (options && options->isVisible() && !options->isFloating() && options->width() > width)
        window->resizeDocks({options}, {width}, Qt::Horizontal);
    // Found by its object name; without such a dock this step is skipped.
    auto* bottom = window->findChild<QDockWidget*>(QStringLiteral("bottomDockArea"));
    // A quarter of the height: 225 in a window 900 high.
    const int height = window->height() / 4;
    if (bottom && bottom->isVisible() && !bottom->isFloating() && bottom->height() > height)
        window->resizeDocks({bottom}, {height}, Qt::Vertical);
}

void CGraphSystemComponent::finalizeComponent() {}

void CGraphSystemComponent::openGraph()
{
    const QString fileName = Zef::Prompts::getOpenFileName(mainWindow(), QStringLiteral("Select a file to open"),
                                                           Zef::Application::applicationRoot(), QString());
    if (!fileName.isEmpty() && d->graphSystemWidget)
        d->graphSystemWidget->loadGraph(fileName);
}

// Reads the folder as a property of the runner's object, so the runner's class need not be known
// here. A relative path is resolved against the current directory and cleaned of "." and ".."
// parts. With no runner, or an empty property, the Output folder is returned.
QString CGraphSystemComponent::runDirectory()
{
    if (auto* run = ZEF_FIND_FIRST(ICircuitSolverProcess)) {
        const QString dir = run->containerObject()->property("CircuitFilePath").toString();
        if (!dir.isEmpty())
            return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    }
    return Zef::Application::applicationRoot() + QStringLiteral("/Output");
}

// Rebuilds the menu for the folder as it is now. With a.in, b.in and tmp.in there, it shows the
// fixed first entry, a separator, a.in and b.in.
void CGraphSystemComponent::recentGraphsMenuAboutToShow()
{
    // Asked each time: the runner's folder may change while the program runs.
    const QString outputPath = runDirectory();
    const QString lastGraphFile = outputPath + QStringLiteral("/tmp.in");
    QMenu& menu = d->recentGraphsMenu;
    const QList<QAction*> actions = menu.actions();
    // The first entry is kept from one opening to the next, so it is connected just once; the
    // separator and the files after it are made anew.
    if (actions.size() >= 2) {
        // Deleting an action also takes it out of the menu. The loop runs over a copy of the list,
        // so the indexes stay valid.
        for (int i = 1; i < actions.size(); ++i)
            delete actions.at(i);
    } else if (actions.isEmpty()) {
        QAction* last = menu.addAction(QStringLiteral("Last opened graph (tmp.in)"));
        connect(last, &QAction::triggered, this, &CGraphSystemComponent::recentGraphActionTriggered);
    }
    // Renewed each time, as the folder may differ from the last opening. The entry is off when the
    // file does not exist.
    menu.actions().first()->setProperty("GraphFile", lastGraphFile);
    menu.actions().first()->setEnabled(QFileInfo::exists(lastGraphFile));
    menu.addSeparator();
    const QFileInfoList entries =
        QDir(outputPath).entryInfoList({QStringLiteral("*.in")}, QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Already offered by the first entry.
        if (entry.fileName() == QLatin1String("tmp.in"))
            continue;
        QAction* a = menu.addAction(MenuText::shown(entry.fileName()));
        // The path travels in a property, because the text shown in the menu need not equal the
        // file name.
        a->setProperty("GraphFile", entry.absoluteFilePath());
        connect(a, &QAction::triggered, this, &CGraphSystemComponent::recentGraphActionTriggered);
    }
}

// Serves all entries of the menu and learns the path from the action that sent the signal. Called
// directly, without a sender, it does nothing.
void CGraphSystemComponent::recentGraphActionTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const QString path = action->property("GraphFile").toString();
    if (!path.isEmpty() && d->graphSystemWidget)
        d->graphSystemWidget->loadGraph(path);
}

void CGraphSystemComponent::on_workspaceWidgetActivated(QWidget* widget)
{
    // The test for null matters: after the graph widget is deleted its pointer is null too, and a
    // null argument would otherwise count as the graphs page.
    const bool graphs = widget && widget == d->graphSystemWidget;
    setActive(graphs);
    if (graphs)
        makeRoomForGraphs();
}

QString CGraphSystemComponent::productName() const { return QStringLiteral("Graph Visualization"); }
QString CGraphSystemComponent::organization() const { return QStringLiteral("Halvorix"); }
// A null image, meaning there is no logo.
QImage CGraphSystemComponent::programLogo() const { return QImage(); }
QString CGraphSystemComponent::version() const { return QStringLiteral("2.0"); }
QString CGraphSystemComponent::shortDescription() const
{
    return QStringLiteral("Helps graph output files generated by TarvelGUI.");
}
QString CGraphSystemComponent::homepage() const { return QStringLiteral("https://www.halvorix.com"); }
QString CGraphSystemComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> CGraphSystemComponent::authors() const
{
    return {Zef::AboutPerson(QStringLiteral("TarvelGUI developers"), QStringLiteral("Graph system"))};
}
QList<Zef::AboutPerson> CGraphSystemComponent::credits() const { return {}; }
QString CGraphSystemComponent::license() const
{
    return QStringLiteral("Distributed with TarvelGUI under its licence.");
}
QString CGraphSystemComponent::copyrightStatement() const { return QString(); }
