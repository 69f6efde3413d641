/*
 * Owns the main circuit canvas and its output-variable panel and gives them, with their actions,
 * to the host program by name. The constructor makes both. initializeComponent then ties the
 * canvas to the main window and the project, and creationAnnounced looks up the services and
 * passes them to the canvas, the panel and the globals the undo commands read. After that, page
 * activation decides whether the canvas's actions are offered, and a zero-delay timer keeps Cut,
 * Copy and Paste in step with selection and clipboards. The help, new, load and save slots act on
 * that same canvas, while createWidget makes further ones.
 */
#include "CCircuitEditorComponent.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorCmds.h"
#include "COutputVariablesWidget.h"
#include "ClipboardState.h"
#include "TextBoxColors.h"

#include <MenuText.h>
#include <MissingProvider.h>
#include <CUndoRedoStack.h>
#include <ICircuitSolver.h>
#include <IClipboard.h>
#include <IElementExplorer.h>
#include <IMathUtils.h>
#include <IProject.h>
#include <IProjectPart.h>
#include <IPropertyEditor.h>
#include <IQObjectLoadSave.h>
#include <IXmlUtils.h>
#include <Zef/Application.h>
#include <Zef/JSON.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <ICircuit.h>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGLWidget>
#include <QGraphicsScene>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

// Registered with the clipboard in creationAnnounced and made the active context whenever the
// canvas's page comes up; both must use this same string.
const QString CCircuitEditorComponent::CircuitEditorClipboardContext = QStringLiteral("CircuitEditor");

namespace
{
// Guarded, so after the component is deleted instance() returns null and CreateInstance() makes a
// new one instead of handing out a dead pointer.
QPointer<CCircuitEditorComponent> s_instance;

// The first exposed object answering the interface, or null.
template <class T> QObject* firstAnswering()
{
    // The first match wins, so with several objects answering the interface the order of the
    // iterator decides which one is used.
    Zef::ObjectIterator it;
    for (QObject* o = it.firstObject(); o; o = it.nextObject())
        if (qobject_cast<T*>(o))
            return o;
    return nullptr;
}

// Finds an exposed object by its interface name and casts it. The result is null when nothing is
// found or the object does not implement T, so callers must be ready for null. With comp given,
// the lookup also reports the providing component, which addDependency needs.
template <class T> T* service(const char* name, Zef::AbstractComponent** comp = nullptr)
{
    return qobject_cast<T*>(Zef::AbstractComponent::findObject(QString::fromLatin1(name), comp));
}

// A help document path is only opened as a local file under the desktop viewer.
void openDocument(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
} // namespace

// State behind the d pointer, made and deleted with the component. Most pointers in it are guarded
// because windows, docks or other components may delete their targets first.
class CCircuitEditorComponentData
{
public:
    QString elementDocumentationPath;
    QString circuitFilesPath;
    QPointer<CCircuitEditor> circuitEditor; // a child of the main window, which may go first
    QPointer<COutputVariablesWidget> outputVariablesWidget; // a dock may delete it first
    QPointer<QAction> manualConnectionAction;
    bool useOpenGL = true;
    // Guarded: at shut-down components go without componentDestroyed, while pages
    // removed meanwhile may still activate the canvas.
    QPointer<Zef::AbstractComponent> elementExplorerComponent;
    QPointer<Zef::AbstractComponent> propertyEditorComponent;
    QVariantMap textBoxColors;
    QTimer clipboardActionsTimer; // one update after a burst of changes
    // Kept because a connection to a lambda can only be undone through its handle;
    // Qt::UniqueConnection does not work for lambdas.
    QMetaObject::Connection clipboardContextChanged;
    // The actions that act on the canvas as it is shown: off while another page is.
    QPointer<QActionGroup> canvasActions;
};

// The canvas and the panel exist from here on, before any service is known, so that widgets can be
// asked for by name early. The services follow in creationAnnounced.
CCircuitEditorComponent::CCircuitEditorComponent() : d(new CCircuitEditorComponentData)
{
    d->circuitEditor = new CCircuitEditor;
    d->circuitEditor->setObjectName(QStringLiteral("circuitEditor"));
    connect(d->circuitEditor, &CCircuitEditor::editorModeChanged, this,
            &CCircuitEditorComponent::on_circuitEditor_editorModeChanged);
    // ---- output-variable panel: made with the canvas, follows its mode
    d->outputVariablesWidget = new COutputVariablesWidget;
    connect(d->circuitEditor, &CCircuitEditor::editorModeChanged, d->outputVariablesWidget,
            &COutputVariablesWidget::slotEditorModeChanged);
    // ---- end of output-variable panel
}

CCircuitEditorComponent::~CCircuitEditorComponent()
{
    // A panel placed in a dock has a parent that deletes it. One that was never placed has no
    // other owner and must be deleted here.
    if (d->outputVariablesWidget && !d->outputVariablesWidget->parent())
        delete d->outputVariablesWidget; // output-variable panel
    delete d;
}

Zef::AbstractComponent* CCircuitEditorComponent::CreateInstance()
{
    // One instance serves the whole program: a second call returns the first component and not
    // another canvas.
    if (!s_instance)
        s_instance = new CCircuitEditorComponent;
    return s_instance;
}

CCircuitEditorComponent* CCircuitEditorComponent::instance()
{
    return s_instance;
}

CCircuitEditor* CCircuitEditorComponent::circuitEditor() const { return d->circuitEditor; }
QVariantMap CCircuitEditorComponent::textBoxColors() const { return d->textBoxColors; }
QString CCircuitEditorComponent::circuitFilesPath() const { return d->circuitFilesPath; }
void CCircuitEditorComponent::setCircuitFilesPath(const QString& path) { d->circuitFilesPath = path; }
QString CCircuitEditorComponent::elementDocumentationPath() const { return d->elementDocumentationPath; }
void CCircuitEditorComponent::setElementDocumentationPath(const QString& path)
{
    d->elementDocumentationPath = path;
}
bool CCircuitEditorComponent::isUseOpenGL() const { return d->useOpenGL; }

void CCircuitEditorComponent::setUseOpenGL(bool val)
{
    // Without this check a repeated value would throw away a working viewport and build an equal
    // one.
    if (val == d->useOpenGL)
        return;
    d->useOpenGL = val;
    setViewport(d->circuitEditor, val);
}

// Swaps the drawing surface of any canvas, the shared one or one from createWidget. The scroll
// area takes ownership of the new viewport and deletes the old one, so a pointer kept to the
// earlier viewport is no longer valid.
void CCircuitEditorComponent::setViewport(CCircuitEditor* canvas, bool gl)
{
    // The shared canvas is a guarded pointer and is null once its window has deleted it.
    if (!canvas)
        return;
    // Windows here are raster windows: OpenGL drawing needs a native GL widget.
    if (gl)
        canvas->setViewport(new QGLWidget(canvas));
    else
        canvas->setViewport(new QWidget(canvas));
}

// Names arrive with their component in front: "CCircuitEditorComponent.undo" gives "undo". A name
// without a dot comes back whole.
QString CCircuitEditorComponent::lastPiece(const QString& completeName)
{
    return completeName.section(QLatin1Char('.'), -1);
}

QAction* CCircuitEditorComponent::fetchAction(const QString& completeName) const
{
    // Only the manual connection action is made here, on first request, and then kept, since the
    // mode slot has to find it again to set its check mark. Other names go to the base class.
    if (lastPiece(completeName) == QLatin1String("manualCtorMode")) {
        if (!d->manualConnectionAction)
            d->manualConnectionAction = new QAction(const_cast<CCircuitEditorComponent*>(this));
        d->manualConnectionAction->setObjectName(completeName);
        return d->manualConnectionAction;
    }
    return Zef::AbstractComponent::fetchAction(completeName);
}

QObject* CCircuitEditorComponent::fetchObject(const QString& completeName) const
{
    // "controller" stands for the component itself, so callers can reach its slots by name; any
    // other name gives null.
    if (lastPiece(completeName) == QLatin1String("controller"))
        return const_cast<CCircuitEditorComponent*>(this);
    return nullptr;
}

QWidget* CCircuitEditorComponent::fetchWidget(const QString& completeName) const
{
    const QString name = lastPiece(completeName);
    // Both canvas names return the same widget. This one leaves the viewport as it is.
    if (name == QLatin1String("circuitEditorGL"))
        return d->circuitEditor;
    if (name == QLatin1String("circuitEditor")) {
        // The name without GL asks for plain drawing, so the request itself replaces the viewport
        // of the shared canvas.
        setViewport(d->circuitEditor, false);
        return d->circuitEditor;
    }
    if (name == QLatin1String("statusLabel"))
        return d->circuitEditor->statusLabel();
    if (name == QLatin1String("outVarsWidget"))
        return d->outputVariablesWidget; // output-variable panel
    return nullptr;
}

void CCircuitEditorComponent::addChildWidget(QWidget*, QWidget* child, const QString&)
{
    // The component does not host other widgets. Taking the parent away also hides the child,
    // since it becomes a top-level widget.
    if (child)
        child->setParent(nullptr);
}

void CCircuitEditorComponent::componentDestroyed(Zef::AbstractComponent* comp)
{
    // A guarded pointer clears only when the object is being destroyed. Dropping it at the
    // announcement keeps the activation slot from calling a component that is already on its way
    // out.
    if (comp == d->elementExplorerComponent)
        d->elementExplorerComponent = nullptr;
    if (comp == d->propertyEditorComponent)
        d->propertyEditorComponent = nullptr;
}

void CCircuitEditorComponent::initializeComponent()
{
    if (QMainWindow* mw = mainWindow()) {
        // The window is known only as a QMainWindow, and a string-based connect to a signal it
        // lacks would fail with a runtime warning, so the signal is looked for first.
        if (mw->metaObject()->indexOfSignal("workspaceWidgetActivated(QWidget*)") >= 0)
            connect(mw, SIGNAL(workspaceWidgetActivated(QWidget*)), this, SLOT(on_workspaceWidgetActivated(QWidget*)));
        // The status label tells what a press does in the current mode.
        mw->statusBar()->addPermanentWidget(d->circuitEditor->statusLabel());
    }
    // Project file changes are followed through the container of the first project part, unless
    // that part is the canvas itself. onCurrentProjectChanged then gives the part the project's
    // folder.
    if (QObject* o = firstAnswering<IProjectPart>()) {
        auto* part = qobject_cast<IProjectPart*>(o);
        if (part->containerObject() && o != d->circuitEditor)
            connect(part->containerObject(), SIGNAL(currentProjectFileNameChanged(QString)), this,
                    SLOT(onCurrentProjectChanged(QString)));
    }
}

void CCircuitEditorComponent::creationAnnounced()
{
    // Services can be looked up now that the other components have been announced. Several go both
    // to the canvas and to CCircuitEditorCmds, so that an edit and its undo work with the same
    // objects; a service that is not found is passed on as null.
    CCircuitEditor* ed = d->circuitEditor;
    auto* pe = service<IPropertyEditor>("IPropertyEditor");
    ed->setPropertyEditor(pe);
    CCircuitEditorCmds::PropertyEditor = pe;

    auto* ex = service<IElementExplorer>("IElementExplorer");
    ed->setElementExplorer(ex);
    // The explorer builds its context menu and lets this component add a help entry to it. The
    // unique connection keeps that entry from appearing twice.
    if (ex && ex->containerObject())
        connect(ex->containerObject(), SIGNAL(elementRightClicked(QString, QMenu*)), this,
                SLOT(slotElementExplorerElementRightClicked(QString, QMenu*)), Qt::UniqueConnection);

    auto* solver = service<ICircuitSolver>("ICircuitSolver");
    ed->setCircuitSolver(solver);
    CCircuitEditorCmds::CircuitSolver = solver;

    auto* factory = service<ICircuitElementFactory>("ICircuitElementFactory");
    ed->setCircuitElementFactory(factory);
    CCircuitEditorCmds::CircuitElementFactory = factory;

    auto* xml = service<IXmlUtils>("IXmlUtils");
    ed->setXmlUtils(xml);
    CCircuitEditorCmds::XmlUtils = xml;

    auto* ls = service<IQObjectLoadSave>("IQObjectLoadSave");
    ed->setQObjectLoadSave(ls);
    CCircuitEditorCmds::QObjectLoadSave = ls;

    ed->setMathUtils(service<IMathUtils>("IMathUtils"));

    Zef::AbstractComponent* clipComp = nullptr;
    auto* clip = service<IClipboard>("IClipboard", &clipComp);
    if (clip) {
        // The context must be known to the clipboard before page activation makes it the active
        // one.
        clip->addContext(CircuitEditorClipboardContext);
        ed->setClipboard(clip);
        addDependency(this, clipComp);
    }
    Zef::AbstractComponent* cwComp = nullptr;
    auto* cw = service<IClipboardWidget>("IClipboardWidget", &cwComp);
    if (cw) {
        ed->setClipboardWidget(cw);
        addDependency(this, cwComp);
    }

    // Activation works on components and not on their service interfaces, so these two are looked
    // up separately; on_workspaceWidgetActivated uses them.
    d->elementExplorerComponent = findComponent(QStringLiteral("CElementExplorerComponent"));
    d->propertyEditorComponent = findComponent(QStringLiteral("CPropertyEditorComponent"));
    CCircuitEditorCmds::CircuitEditor = ed;
    CCircuitEditorCmds::Circuit = ed->circuit();

    // The colours come as one JSON string in the component's GUI settings. The parsed map is kept
    // for textBoxColors() and also becomes the table of TextBoxColors.
    d->textBoxColors = JSON::parse(componentGui().value(QStringLiteral("TextBoxColors")).toString());
    TextBoxColors::setTable(d->textBoxColors);

    // ---- output-variable panel: the services, then the canvas (which brings the circuit)
    if (d->outputVariablesWidget) {
        d->outputVariablesWidget->setPropertyEditor(pe);
        d->outputVariablesWidget->setXmlUtils(xml);
        d->outputVariablesWidget->setCircuitEditor(ed);
    }
    // ---- end of output-variable panel

    // The canvas's page came up before the explorer and the property editor were known,
    // and docks tabbed in later sit in front: once everything is placed, activate again.
    if (auto* app = Zef::Application::instance())
        connect(app, &Zef::Application::allComponentsLoaded, this, [this] {
            // The slot makes the canvas the active page when called with it, so it must not run
            // while another page is in front.
            if (isActive())
                on_workspaceWidgetActivated(d->circuitEditor);
        });

    // Undo and redo of the description are offered only while there is something to undo or redo.
    if (QAction* undo = fetchAction(QStringLiteral("CCircuitEditorComponent.undo"))) {
        // The signal only reports later changes, so the first state has to be set by hand; Redo
        // below needs the same.
        undo->setEnabled(ed->undoStack()->canUndo());
        connect(ed, SIGNAL(canUndoChanged(bool)), undo, SLOT(setEnabled(bool)));
    }
    if (QAction* redo = fetchAction(QStringLiteral("CCircuitEditorComponent.redo"))) {
        redo->setEnabled(ed->undoStack()->canRedo());
        connect(ed, SIGNAL(canRedoChanged(bool)), redo, SLOT(setEnabled(bool)));
    }

    // Cut and Copy follow the group selection, Paste the clipboards. A group taken with
    // the selection rectangle or erased by key changes no scene selection: input on the
    // canvas counts as a change too. The menus showing the actions look once more.
    d->clipboardActionsTimer.setSingleShot(true);
    // A zero interval fires when control returns to the event loop, and start() on a running timer
    // restarts it. A load that reports 200 changes in one go therefore costs one update, not 200.
    d->clipboardActionsTimer.setInterval(0);
    connect(&d->clipboardActionsTimer, &QTimer::timeout, this, &CCircuitEditorComponent::updateClipboardActions,
            Qt::UniqueConnection);
    connect(ed->scene(), &QGraphicsScene::selectionChanged, this,
            &CCircuitEditorComponent::scheduleClipboardActionsUpdate, Qt::UniqueConnection);
    // A load reports many changes: one update after them.
    connect(ed, SIGNAL(projectPartModified()), &d->clipboardActionsTimer, SLOT(start()), Qt::UniqueConnection);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &CCircuitEditorComponent::scheduleClipboardActionsUpdate, Qt::UniqueConnection);
    if (clip) {
        // Any earlier handler is removed first, as a second one would otherwise be added beside
        // it. The lambda captures only the timer and uses it as context, so it needs nothing else
        // of the component.
        disconnect(d->clipboardContextChanged);
        QTimer* timer = &d->clipboardActionsTimer;
        d->clipboardContextChanged = clip->onContextChanged(timer, [timer](const QString&) { timer->start(); });
    }
    // Both are watched because mouse events reach a scroll area's viewport, while key events go to
    // the canvas, which holds the focus.
    ed->viewport()->installEventFilter(this);
    ed->installEventFilter(this);
    if (auto* app = Zef::Application::instance())
        connect(app, &Zef::Application::allComponentsLoaded, this, [this] {
            // associatedWidgets() lists only widgets that already carry the action, so the menus
            // are searched after everything is loaded. Refreshing on aboutToShow catches changes
            // that no signal or input event announced.
            for (const char* name : {"cut", "copy", "paste"})
                if (QAction* a = fetchAction(QStringLiteral("CCircuitEditorComponent.") + QLatin1String(name)))
                    for (QWidget* w : a->associatedWidgets())
                        if (auto* menu = qobject_cast<QMenu*>(w))
                            connect(menu, &QMenu::aboutToShow, this, &CCircuitEditorComponent::updateClipboardActions,
                                    Qt::UniqueConnection);
        });
    // Gives the actions a correct state at once, before the first signal or timer turn.
    updateClipboardActions();

    // Zooming, undoing or adding a box on a canvas that another page hides would change
    // what nobody sees (the Graphs page shows this tool bar too): these actions are
    // offered on the canvas's page only. The group keeps each action's own state.
    if (!d->canvasActions) {
        d->canvasActions = new QActionGroup(this);
        // An action group is exclusive by default, which would allow only one of its checkable
        // actions to be checked at a time. Here the group serves only to switch them together.
        d->canvasActions->setExclusive(false);
        for (const char* name : {"undo", "redo", "cut", "copy", "paste", "zoomIn", "zoomOut", "zoomOne", "zoomFit",
                                 "bringToCenter", "manualCtorMode", "addTextBox", "showTextBoxes"})
            if (QAction* a = fetchAction(QStringLiteral("CCircuitEditorComponent.") + QLatin1String(name)))
                d->canvasActions->addAction(a);
        // The page may have been activated before the group existed, so its state is taken from
        // the component and not left at the default.
        d->canvasActions->setEnabled(isActive());
    }
}

void CCircuitEditorComponent::scheduleClipboardActionsUpdate() { d->clipboardActionsTimer.start(); }

void CCircuitEditorComponent::updateClipboardActions()
{
    // Cut and Copy need the same thing, a group that can be copied, so one answer serves both.
    const bool copy = ClipboardState::canCopy(d->circuitEditor);
    const bool paste = ClipboardState::canPaste(d->circuitEditor);
    const struct
    {
        const char* name;
        bool enabled;
    } actions[] = {{"cut", copy}, {"copy", copy}, {"paste", paste}};
    // While the group is off, an action enabled here stays off and takes this state when the group
    // comes back on. An action that cannot be fetched is skipped.
    for (const auto& action : actions)
        if (QAction* a = fetchAction(QStringLiteral("CCircuitEditorComponent.") + QLatin1String(action.name)))
            a->setEnabled(action.enabled);
}

bool CCircuitEditorComponent::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the canvas's destruction sends events when it is no scroll area any more.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) &&
        d->circuitEditor && (watched == d->circuitEditor || watched == d->circuitEditor->viewport()))
        scheduleClipboardActionsUpdate();
    // Input is only observed here; whether the event goes further is left to the base class.
    return Zef::AbstractComponent::eventFilter(watched, event);
}

void CCircuitEditorComponent::aboutToFinalize()
{
    // At shut-down the circuit model empties the circuit element by element; the canvas
    // drops its items at once before that, and the circuit empties with nobody drawing it.
    if (d->circuitEditor)
        d->circuitEditor->clear();
}

void CCircuitEditorComponent::finalizeComponent() {}

// Makes an additional canvas on each call, unlike fetchWidget, which returns the shared one. It
// has no parent, so the caller must place or delete it. The signal connections, event filters and
// command globals set up in creationAnnounced are not touched for it.
QWidget* CCircuitEditorComponent::createWidget(const QString& name)
{
    const QString piece = lastPiece(name);
    // Checked before anything is made, so an unknown name costs nothing and gives null.
    if (piece != QLatin1String("circuitEditorGL") && piece != QLatin1String("circuitEditor"))
        return nullptr;
    auto* ed = new CCircuitEditor;
    ed->setQObjectLoadSave(ZEF_FIND_FIRST(IQObjectLoadSave));
    ed->setMathUtils(ZEF_FIND_FIRST(IMathUtils));
    ed->setClipboard(ZEF_FIND_FIRST(IClipboard));
    ed->setClipboardWidget(ZEF_FIND_FIRST(IClipboardWidget));
    ed->setPropertyEditor(ZEF_FIND_FIRST(IPropertyEditor));
    ed->setCircuitElementFactory(ZEF_FIND_FIRST(ICircuitElementFactory));
    ed->setElementExplorer(ZEF_FIND_FIRST(IElementExplorer));
    ed->setXmlUtils(ZEF_FIND_FIRST(IXmlUtils));
    if (piece == QLatin1String("circuitEditor"))
        setViewport(ed, false);
    return ed;
}

// ---- help documents

QString CCircuitEditorComponent::helpFileForElement(const QString& completeName) const
{
    // Turns an element name into the path of its help document. An empty result stands for every
    // failure: no folder set, a malformed name, or no such file.
    if (d->elementDocumentationPath.isEmpty())
        return QString();
    const QStringList pieces = completeName.split(QLatin1Char('.'));
    // Exactly two pieces are needed, the element and its group. "A" and "A.B.C" are both refused.
    if (pieces.size() != 2)
        return QString();
    // Names come from outside: no separators, NUL or parent steps in a path piece.
    for (const QString& p : pieces)
        if (p.isEmpty() || p.contains(QLatin1Char('/')) || p.contains(QLatin1Char('\\')) ||
            p.contains(QChar(0)) || p.contains(QLatin1String("..")))
            return QString();
    // The second piece names the folder and starts the file name: with the folder "/docs",
    // "Res.Basic" gives "/docs/Basic/Basic_Res.pdf". The texts are put in by one arg() call, so a
    // percent sign in a name is not taken for a placeholder.
    const QString path =
        QStringLiteral("%1/%2/%2_%3.pdf").arg(d->elementDocumentationPath, pieces.at(1), pieces.at(0));
    qDebug("helpfilePath = %s", qPrintable(path));
    // The slash at the end matters: without it "/docs2/x.pdf" would count as lying under "/docs".
    const QString root = QDir(d->elementDocumentationPath).absolutePath() + QLatin1Char('/');
    const QString resolved = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!resolved.startsWith(root) || !resolved.endsWith(QLatin1String(".pdf")))
        return QString();
    // A folder with a matching name does not count, only a file that exists.
    return QFileInfo(path).isFile() ? path : QString();
}

void CCircuitEditorComponent::slotElementExplorerElementRightClicked(QString name, QMenu* menu)
{
    if (!menu)
        return;
    QAction* a = menu->addAction(tr("%1 Help").arg(MenuText::shown(name)));
    // The menu text is changed for display, so the complete name travels with the action as a
    // property. The triggered slot needs the unchanged name to find the document.
    a->setProperty("_ElementName_", name);
    connect(a, &QAction::triggered, this, &CCircuitEditorComponent::slotElementExplorerActionTriggered);
}

void CCircuitEditorComponent::slotElementExplorerActionTriggered()
{
    // sender() is null when the slot is called directly and not by a signal; there is no element
    // name to go by then.
    auto* a = qobject_cast<QAction*>(sender());
    if (!a)
        return;
    const QString name = a->property("_ElementName_").toString();
    const QString file = helpFileForElement(name);
    if (file.isEmpty()) {
        Zef::Prompts::information(mainWindow(), tr("Help not found"), tr("Help file for \"%1\" not found").arg(name));
        return;
    }
    openDocument(file);
}

void CCircuitEditorComponent::showCurrentProjectHelpFile()
{
    // The project is looked up at each call, so nothing has to be kept up to date when it changes.
    QObject* o = findObject(QStringLiteral("IProjectExt"));
    auto* proj = o ? qobject_cast<IProjectExt*>(o) : nullptr;
    if (!proj) {
        MissingProvider::warn("Circuit editor", "IProjectExt", "the project's help file cannot be shown");
        return;
    }
    const QFileInfo fi(proj->currentProjectFileName());
    // A project counts as unsaved when its file is not on disk, which includes having no file name
    // at all.
    if (!fi.exists()) {
        Zef::Prompts::information(mainWindow(), tr("Project not saved"),
                                  tr("Cannot look for help file in an unsaved project"));
        return;
    }
    // The document lies beside the project file. baseName() stops at the first dot, so
    // "amp.rev2.xyz" looks for "amp.pdf".
    const QString help = QStringLiteral("%1/%2.pdf").arg(fi.absolutePath(), fi.baseName());
    if (QFileInfo(help).isFile())
        openDocument(help);
    else
        Zef::Prompts::information(mainWindow(), tr("Project help not found"), tr("Cannot find help file for this project."));
}

// ---- slots

void CCircuitEditorComponent::newCircuit()
{
    ICircuit* c = d->circuitEditor->circuit();
    CCircuitEditor* e = d->circuitEditor;
    // The circuit cannot come back: whatever it holds goes only when the user says so.
    const int boxes = e->textBoxCount() + e->globalParamTextBoxCount() + e->elementPropertyTextBoxCount();
    // One row for each kind of content, with singular and plural wording. The text boxes of all
    // three kinds are counted together, and a canvas without a circuit counts zero for the
    // circuit's rows.
    const struct {
        int count;
        QString one, many;
    } held[] = {
        {c ? c->elementCount() : 0, tr("1 element"), tr("%1 elements")},
        {boxes, tr("1 text box"), tr("%1 text boxes")},
        {c ? c->globalVariableCount() : 0, tr("1 global variable"), tr("%1 global variables")},
        {c ? c->outputVariableCount() : 0, tr("1 output variable"), tr("%1 output variables")},
    };
    QStringList parts;
    for (const auto& h : held)
        if (h.count > 0)
            parts << (h.count == 1 ? h.one : h.many.arg(h.count));
    // An empty circuit is replaced without asking.
    if (!parts.isEmpty()) {
        // The last part is taken off to be joined with "and". Three elements, one text box and two
        // output variables read "3 elements, 1 text box and 2 output variables"; a single part
        // stands alone.
        const QString last = parts.takeLast();
        const QString list = parts.isEmpty() ? last : tr("%1 and %2").arg(parts.join(QStringLiteral(", ")), last);
        const QString text = tr("The circuit has %1.").arg(list)
                             + tr(" Do you want to discard it and start a new circuit? This cannot be undone.");
        if (Zef::Prompts::question(mainWindow(), tr("New Circuit"), text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // The history belongs to the circuit that goes.
    d->circuitEditor->undoStack()->clear();
    // By now the undo stack is empty, so no command has to follow the elements while the circuit
    // destroys them.
    if (c)
        c->clearCircuit();
    // Text boxes are counted on the canvas and not on the circuit, so clearing the circuit alone
    // is not enough.
    d->circuitEditor->clear();
}

void CCircuitEditorComponent::saveCircuit()
{
    const QString f = Zef::Prompts::getSaveFileName(mainWindow(), tr("Choose a file name to save into"),
                                                    d->circuitFilesPath, tr("TARVEL Circuit (*.ckt)"));
    // A cancelled dialog gives an empty name and nothing is written; loading below works the same
    // way.
    if (!f.isEmpty())
        saveCircuit(f);
}

void CCircuitEditorComponent::loadCircuit()
{
    const QString f = Zef::Prompts::getOpenFileName(mainWindow(), tr("Choose a file name to load"),
                                                    d->circuitFilesPath, tr("TARVEL Circuit (*.ckt)"));
    if (!f.isEmpty())
        loadCircuit(f);
}

void CCircuitEditorComponent::saveCircuit(QString fileName) { d->circuitEditor->save(fileName); }
void CCircuitEditorComponent::loadCircuit(QString fileName) { d->circuitEditor->load(fileName); }

void CCircuitEditorComponent::setManualConnectionMode(bool val)
{
    // Leaving manual connection goes to edit mode, whatever mode was set before it.
    d->circuitEditor->setMode(val ? CCircuitEditor::ManualConnectionMode : CCircuitEditor::EditMode);
}

void CCircuitEditorComponent::on_circuitEditor_editorModeChanged()
{
    // Keeps the check mark right when the mode changes by other means than the action.
    // setChecked() with an unchanged state emits nothing, so a change that began at the action
    // ends here.
    if (d->manualConnectionAction)
        d->manualConnectionAction->setChecked(d->circuitEditor->mode() == CCircuitEditor::ManualConnectionMode);
}

void CCircuitEditorComponent::on_workspaceWidgetActivated(QWidget* widget)
{
    // Once the canvas is gone its pointer is null, and a null widget would then compare equal to
    // it; the first test rules that out.
    const bool mine = widget && widget == d->circuitEditor;
    setActive(mine);
    if (d->canvasActions)
        d->canvasActions->setEnabled(mine);
    // Another page came up: its own component looks after the explorer, the property editor and
    // the clipboard context, and nothing is switched off for it here.
    if (!isActive())
        return;
    // Turning each one off first makes turning it on a real change even when it was already
    // active. Either may be null if it was not found or has gone.
    for (Zef::AbstractComponent* c : {d->elementExplorerComponent.data(), d->propertyEditorComponent.data()}) {
        if (c) {
            c->setActive(false);
            c->setActive(true);
        }
    }
    // Done on every activation, because another page may have made its own context the active one
    // meanwhile.
    if (IClipboard* clip = d->circuitEditor->clipboard())
        clip->setActiveContext(CircuitEditorClipboardContext);
}

void CCircuitEditorComponent::onCurrentProjectChanged(QString projectFileName)
{
    // A new project without a file has no folder, so the earlier default path stays in place.
    if (projectFileName.isEmpty())
        return;
    QObject* o = firstAnswering<IProjectPart>();
    if (!o)
        return;
    const QString dir = QFileInfo(projectFileName).path();
    // Set by property name, so this component needs no knowledge of the part's class. For
    // "/work/amp/a.xyz" the value is "/work/amp".
    if (!dir.isEmpty())
        o->setProperty("DefaultProjectPath", dir);
}

// ---- about data

QString CCircuitEditorComponent::productName() const { return QStringLiteral("Circuit Editor"); }
QString CCircuitEditorComponent::organization() const { return QStringLiteral("Kestrin"); }
// A null image means there is no logo to show.
QImage CCircuitEditorComponent::programLogo() const { return QImage(); }
QString CCircuitEditorComponent::version() const { return QStringLiteral("2.0"); }
QString CCircuitEditorComponent::shortDescription() const
{
    return QStringLiteral("Provides a canvas for editor Tarvel circuits");
}
QString CCircuitEditorComponent::homepage() const { return QStringLiteral("https://kestrin.example/tarvel"); }
// Follows homepage(), so a change there moves the address for reports too.
QString CCircuitEditorComponent::bugAddress() const { return homepage(); }
QList<Zef::AboutPerson> CCircuitEditorComponent::authors() const
{
    return {Zef::AboutPerson(QStringLiteral("Kestrin TarvelGUI team"))};
}
QList<Zef::AboutPerson> CCircuitEditorComponent::credits() const { return {}; }
QString CCircuitEditorComponent::license() const { return QStringLiteral("Proprietary"); }
QString CCircuitEditorComponent::copyrightStatement() const { return QString(); }
