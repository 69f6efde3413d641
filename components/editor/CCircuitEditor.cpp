#include "CCircuitEditor.h"

#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorInteraction.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "CanvasLayers.h"
#include "CanvasRelay.h"
#include "DummyCircuitSolver.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IClipboard.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <ISubCircuitElementDesc.h>
#include <WireRouting.h>

#include <QKeyEvent>
#include <QApplication>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHelpEvent>
#include <QHash>
#include <QHoverEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

class CCircuitEditorData
{
public:
    explicit CCircuitEditorData(CCircuitEditor* c) : canvas(c) {}

    IPropertyEditor* propertyEditor = nullptr;
    IElementExplorer* elementExplorer = nullptr;
    CCircuitEditorScene* scene = nullptr;
    CCircuitEditor* canvas;
    ICircuitSolver* circuitSolver = nullptr;
    ICircuit* circuit = nullptr;
    ICircuitElementFactory* elementFactory = nullptr;
    IXmlUtils* xmlUtils = nullptr;
    IMathUtils* mathUtils = nullptr;
    IQObjectLoadSave* loadSave = nullptr;
    int gridSize = 10;
    QColor gridColor = QColor(230, 230, 230);
    QColor crosshairColor;
    int darkGridColorPercent = 100;
    QColor backgroundColor = Qt::white;
    bool gridShown = true;
    QString gridLineType;
    QString gridType;
    int textBoxDefaultWidth = -1;
    int textBoxDefaultHeight = -1;
    CCircuitEditor::Mode mode = CCircuitEditor::EditMode;
    CUndoRedoStack* undoStack = nullptr;
    QPointer<QObject> objectShown;
    mutable QLabel* statusLabel = nullptr;
    QHash<ICircuitElement*, CCircuitEditorElementItem*> elementItems;
    QHash<ICircuitNode*, CCircuitEditorNodeItem*> nodeItems;
    bool nodeSelectionGuard = false;
    QGraphicsItem* connectionStart = nullptr;
    QGraphicsItem* connectionEnd = nullptr;
    CManualConnectorLineItem* manualLine = nullptr;
    QString defaultPSPath = QDir::homePath();
    IClipboard* clipboard = nullptr;
    IClipboardWidget* clipboardWidget = nullptr;
    CSelectionRectangleItem* selectionRect = nullptr;
    CCircuitEditorSelection* selection = nullptr;
    QPointF highlightedGridPoint;
    bool gridPointHighlight = false;
    bool internalMove = false;
    bool readOnly = false;
    // Node items to reroute once the program's own move ends.
    QSet<CCircuitEditorNodeItem*> pendingNodes;
    CCircuitNodeStateLog nodeLog;
    // Element items to reload once a paste or a load ends.
    bool holdReloads = false;
    QSet<CCircuitEditorElementItem*> heldReloads;
    bool ownsScene = false;
    CanvasLayers* layers = nullptr;
    bool modifiedPending = false;
    // Carries the signals of the element and node objects shown (CanvasRelay.h).
    CanvasRelay* relay = nullptr;
    void unwatch(QObject* o)
    {
        if (relay)
            relay->unwatch(o);
    }
    void elementChanged(ICircuitElement* element);
    void nodeChanged(ICircuitNode* node);
    CCircuitEditorInteraction* interaction = nullptr;

    QPointF gridPoint(const QPointF& p) const { return WireRouting::gridPoint(p, gridSize); }

    bool shows(QObject* object) const { return propertyEditor && object && propertyEditor->object() == object; }
    void connectCircuit();
    void terminalJoinedOrLeft(QObject* sender, ICircuitElementNode* terminal, bool joined);
    void highlightItem(QGraphicsItem* item);
    // Takes every item away. Unless the circuit's objects are going too (their
    // connections then go with them), the canvas stops following them.
    void removeAllItems(bool objectsGoing = false);
    // The relay lets go of every object left.
    void dropRelays();
    bool clearing = false;
    CCircuitEditorElementItem* makeElementItem(ICircuitElement* element, const QPointF& pos = QPointF());
    CCircuitEditorNodeItem* makeNodeItem(ICircuitNode* node);
};

// ---------------------------------------------------------------- scene

CCircuitEditorScene::CCircuitEditorScene(QObject* parent) : QGraphicsScene(parent)
{
    // Active from the start, while it holds nothing: a window switch then leaves the
    // scene's state as it is (see event()).
    QEvent activate(QEvent::WindowActivate);
    QGraphicsScene::event(&activate);
}

bool CCircuitEditorScene::event(QEvent* event)
{
    // For the first activation and the last deactivation the scene lists (and sorts) all
    // its items to tell the top-level ones, which here are holders and items without
    // panels that make nothing of it: a large drawing froze at each window switch. The
    // focus item comes and goes with the view's FocusIn and FocusOut, as before.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        return true;
    return QGraphicsScene::event(event);
}

CCircuitEditorScene::~CCircuitEditorScene() = default;

void CCircuitEditorScene::setHighlightedItem(QGraphicsItem* item)
{
    if (item == m_highlighted)
        return;
    m_highlighted = item;
    update();
}

QGraphicsItem* CCircuitEditorScene::highlightedItem() const
{
    return m_highlighted;
}

QString CCircuitEditorScene::toolTipOf(const QGraphicsItem* item)
{
    switch (item ? item->type() : 0) {
    case CCircuitEditorElementItem::Type:
        return static_cast<const CCircuitEditorElementItem*>(item)->toolTipText();
    case CCircuitEditorElementNodeItem::Type:
        return static_cast<const CCircuitEditorElementNodeItem*>(item)->toolTipText();
    case CCircuitEditorNodeItem::Type:
        return static_cast<const CCircuitEditorNodeItem*>(item)->toolTipText();
    default:
        return item ? item->toolTip() : QString();
    }
}

void CCircuitEditorScene::helpEvent(QGraphicsSceneHelpEvent* event)
{
    // The items under the pointer as the scene itself finds them for a help event.
    auto* view = event->widget() ? qobject_cast<QGraphicsView*>(event->widget()->parentWidget()) : nullptr;
    QList<QGraphicsItem*> under;
    if (!view) {
        under = items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    } else {
        const QRectF pointRect(QPointF(event->widget()->mapFromGlobal(event->screenPos())), QSizeF(1, 1));
        const QTransform vt = view->viewportTransform();
        if (!view->isTransformed())
            under = items(pointRect, Qt::IntersectsItemShape, Qt::DescendingOrder);
        else if (vt.type() <= QTransform::TxScale)
            under = items(vt.inverted().mapRect(pointRect), Qt::IntersectsItemShape, Qt::DescendingOrder, vt);
        else
            under = items(vt.inverted().map(pointRect), Qt::IntersectsItemShape, Qt::DescendingOrder, vt);
    }
    QString text;
    for (QGraphicsItem* item : qAsConst(under)) {
        if (qgraphicsitem_cast<QGraphicsProxyWidget*>(item)) {
            sendEvent(item, event);
            if (event->isAccepted())
                return;
        }
        text = toolTipOf(item);
        if (!text.isEmpty())
            break;
    }
    QToolTip::showText(text.isEmpty() ? QPoint() : event->screenPos(), text, event->widget());
    event->setAccepted(!text.isEmpty());
}

void CCircuitEditorScene::drawForeground(QPainter* painter, const QRectF& rect)
{
    if (!m_highlighted)
        return;
    const QRectF box = m_highlighted->mapToScene(m_highlighted->boundingRect()).boundingRect().adjusted(-5, -5, 5, 5);
    if (!box.intersects(rect))
        return;
    QColor c = palette().color(QPalette::Highlight);
    c.setAlphaF(0.5);
    if (m_highlighted->type() == CCircuitEditorNodeItem::Type)
        painter->fillPath(m_highlighted->mapToScene(m_highlighted->shape()), c);
    else
        painter->fillRect(box, c);
}

// ---------------------------------------------------------------- canvas

CCircuitEditor::CCircuitEditor(QWidget* parent) : CZoomableGraphicsView(parent), d(new CCircuitEditorData(this))
{
    setFitMode(false);
    setControlWheelScrolls(false);
    d->scene = new CCircuitEditorScene(parent ? static_cast<QObject*>(parent) : static_cast<QObject*>(this));
    d->ownsScene = !parent;
    d->selection = new CCircuitEditorSelection(this);
    d->interaction = new CCircuitEditorInteraction(this);
    // An index of the items' places: a repaint of a strip looks only at the items there.
    d->scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    d->layers = new CanvasLayers(d->scene, this);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    viewport()->setAutoFillBackground(true);
    setAutoFillBackground(true);
    setScene(d->scene);
    // Only a new scene rectangle concerns the view: items repaint what they change
    // themselves (a view following every change would repaint all of itself each time).
    connect(d->scene, &QGraphicsScene::sceneRectChanged, this, &CCircuitEditor::on_scene_changed);
    d->scene->setSceneRect(-4000, -4000, 8000, 8000);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Every item puts the painter back itself.
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setMouseTracking(true);
    d->undoStack = new CUndoRedoStack(this);
    connect(d->undoStack, &CUndoRedoStack::canUndoChanged, this, &CCircuitEditor::canUndoChanged);
    connect(d->undoStack, &CUndoRedoStack::canRedoChanged, this, &CCircuitEditor::canRedoChanged);
}

CCircuitEditor::~CCircuitEditor()
{
    destroyBoxes();
    d->dropRelays();
    if (d->circuitSolver && d->circuitSolver->circuit())
        disconnect(d->circuitSolver->circuit()->containerObject(), nullptr, this, nullptr);
    // The items go before the scene may outlive the canvas (it belongs to the parent);
    // the stack goes while its signals still reach a whole canvas.
    delete d->undoStack;
    d->undoStack = nullptr;
    delete d->interaction;
    d->interaction = nullptr;
    deleteManualConnectorLine();
    deleteSelectionRectangle();
    const auto nodes = d->nodeItems.values();
    d->nodeItems.clear();
    qDeleteAll(nodes);
    const auto elements = d->elementItems.values();
    d->elementItems.clear();
    qDeleteAll(elements);
    d->scene->setHighlightedItem(nullptr);
    delete d->selection;
    d->selection = nullptr;
    delete d->layers;
    d->layers = nullptr;
    if (d->ownsScene)
        delete d->scene;
    delete d;
}

// Services

void CCircuitEditor::setQObjectLoadSave(IQObjectLoadSave* loadSave) { d->loadSave = loadSave; }
IQObjectLoadSave* CCircuitEditor::qobjectLoadSave() const { return d->loadSave; }
void CCircuitEditor::setMathUtils(IMathUtils* mathUtils) { d->mathUtils = mathUtils; }
IMathUtils* CCircuitEditor::mathUtils() const { return d->mathUtils; }
void CCircuitEditor::setClipboard(IClipboard* clipboard) { d->clipboard = clipboard; }
IClipboard* CCircuitEditor::clipboard() const { return d->clipboard; }
void CCircuitEditor::setCircuitElementFactory(ICircuitElementFactory* factory) { d->elementFactory = factory; }
ICircuitElementFactory* CCircuitEditor::circuitElementFactory() const { return d->elementFactory; }
void CCircuitEditor::setElementExplorer(IElementExplorer* explorer) { d->elementExplorer = explorer; }
IElementExplorer* CCircuitEditor::elementExplorer() const { return d->elementExplorer; }
void CCircuitEditor::setXmlUtils(IXmlUtils* xmlUtils) { d->xmlUtils = xmlUtils; }
IXmlUtils* CCircuitEditor::xmlUtils() const { return d->xmlUtils; }
void CCircuitEditor::setReadOnly(bool readOnly) { d->readOnly = readOnly; }
bool CCircuitEditor::isReadOnly() const { return d->readOnly; }
IClipboardWidget* CCircuitEditor::clipboardWidget() const { return d->clipboardWidget; }
IPropertyEditor* CCircuitEditor::propertyEditor() const { return d->propertyEditor; }
ICircuitSolver* CCircuitEditor::circuitSolver() const { return d->circuitSolver; }
QGraphicsScene* CCircuitEditor::graphicsScene() { return d->scene; }
CUndoRedoStack* CCircuitEditor::undoStack() const { return d->undoStack; }
CCircuitEditorSelection* CCircuitEditor::groupSelection() const { return d->selection; }

ICircuit* CCircuitEditor::circuit() const
{
    return d->circuitSolver ? d->circuitSolver->circuit() : nullptr;
}

void CCircuitEditor::setClipboardWidget(IClipboardWidget* widget)
{
    if (widget == d->clipboardWidget)
        return;
    if (d->clipboardWidget)
        disconnect(d->clipboardWidget->containerObject(), nullptr, this, nullptr);
    d->clipboardWidget = widget;
    if (widget)
        connect(widget->containerObject(), SIGNAL(dataClicked(QString, ClipboardData, int)), this,
                SLOT(on_clipboardWidgetDataClicked(QString, ClipboardData, int)));
}

void CCircuitEditor::setPropertyEditor(IPropertyEditor* editor)
{
    if (editor == d->propertyEditor)
        return;
    if (d->propertyEditor)
        disconnect(d->propertyEditor->containerObject(), nullptr, this, nullptr);
    d->propertyEditor = editor;
    if (editor)
        connect(editor->containerObject(), SIGNAL(propertyValueChanged(QObject*, QString, QVariant, QVariant)), this,
                SLOT(on_propertyValueChanged(QObject*, QString, QVariant, QVariant)));
}

// Binding

void CCircuitEditorData::connectCircuit()
{
    QObject* c = circuit->containerObject();
    QObject::connect(c, SIGNAL(elementAdded(ICircuitElement*)), canvas, SLOT(on_elementAdded(ICircuitElement*)));
    QObject::connect(c, SIGNAL(elementRemoved(ICircuitElement*)), canvas, SLOT(on_elementRemoved(ICircuitElement*)));
    QObject::connect(c, SIGNAL(nodeAdded(ICircuitNode*)), canvas, SLOT(on_nodeAdded(ICircuitNode*)));
    QObject::connect(c, SIGNAL(nodeRemoved(ICircuitNode*)), canvas, SLOT(on_nodeRemoved(ICircuitNode*)));
    const char* forwarded[] = {SIGNAL(elementAdded(ICircuitElement*)),
                               SIGNAL(elementRemoved(ICircuitElement*)),
                               SIGNAL(nodeAdded(ICircuitNode*)),
                               SIGNAL(nodeRemoved(ICircuitNode*)),
                               SIGNAL(globalVariableAdded(QString)),
                               SIGNAL(globalVariableRemoved(QString)),
                               SIGNAL(outputVariableAdded(ICircuitOutputVariable*)),
                               SIGNAL(outputVariableRemoved(ICircuitOutputVariable*)),
                               SIGNAL(outputVariableEdited(ICircuitOutputVariable*))};
    for (const char* s : forwarded)
        QObject::connect(c, s, canvas, SIGNAL(projectPartModified()));
}

void CCircuitEditor::setCircuitSolver(ICircuitSolver* solver)
{
    if (d->circuitSolver) {
        if (ICircuit* old = d->circuitSolver->circuit())
            disconnect(old->containerObject(), nullptr, this, nullptr);
        // The old circuit keeps its content: only the canvas's items go.
        if (d->shows(d->objectShown))
            d->propertyEditor->setObject(nullptr, false);
        // The commands refer to the old circuit's objects.
        d->undoStack->clear();
        d->removeAllItems();
        if (DummyCircuitSolver* dummy = dynamic_cast<DummyCircuitSolver*>(d->circuitSolver))
            dummy->deleteLater();
        d->circuitSolver = nullptr;
        d->circuit = nullptr;
    }
    d->circuitSolver = solver;
    if (!solver || !solver->circuit())
        return;
    d->circuit = solver->circuit();
    d->connectCircuit();
    ICircuit* c = d->circuit;
    for (int i = 0; i < c->elementCount(); ++i)
        on_elementAdded(c->element(i));
    for (int i = 0; i < c->nodeCount(); ++i)
        on_nodeAdded(c->node(i));
}

void CCircuitEditor::setCircuit(ICircuit* circuit)
{
    if (!circuit)
        return;
    if (d->circuitSolver)
        setCircuitSolver(nullptr);
    d->circuit = circuit;
    d->circuitSolver = new DummyCircuitSolver(circuit, this);
    // The layout of a subcircuit's internal circuit comes from the project stored in
    // its description; without such a description the view stays empty.
    ICircuitElement* element = qobject_cast<ICircuitElement*>(circuit->containerObject());
    if (!element || !element->elementDesc())
        return;
    void* subcircuit = nullptr;
    if (!element->elementDesc()->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &subcircuit) || !subcircuit)
        return;
    layOutStudy(circuit, static_cast<ISubCircuitElementDesc*>(subcircuit)->xmlDocument());
}

CCircuitEditorElementItem* CCircuitEditor::addStillElementItem(ICircuitElement* element, const QPointF& pos)
{
    if (!element || d->elementItems.contains(element))
        return nullptr;
    return d->makeElementItem(element, pos);
}

CCircuitEditorNodeItem* CCircuitEditor::addStillNodeItem(ICircuitNode* node)
{
    if (!node || d->nodeItems.contains(node))
        return nullptr;
    return d->makeNodeItem(node);
}

CCircuitEditorElementItem* CCircuitEditorData::makeElementItem(ICircuitElement* element, const QPointF& pos)
{
    CCircuitEditorElementItem* item = new CCircuitEditorElementItem(canvas);
    item->setElement(element);
    item->show();
    if (elementItems.isEmpty())
        canvas->viewport()->update(); // the empty canvas's hint goes
    elementItems.insert(element, item);
    item->setPos(pos);
    canvas->snapToGrid(item);
    return item;
}

void CCircuitEditor::on_elementAdded(ICircuitElement* element)
{
    unhighlight();
    if (!element || d->elementItems.contains(element) || !d->circuit || element->parentCircuit() != d->circuit)
        return;
    d->makeElementItem(element);
    if (!d->relay)
        d->relay = new CanvasRelay(d);
    d->relay->watch(element);
}

void CCircuitEditor::on_elementRemoved(ICircuitElement* element)
{
    unhighlight();
    CCircuitEditorElementItem* item = d->elementItems.take(element);
    if (!item)
        return;
    delete item;
    if (d->elementItems.isEmpty())
        viewport()->update();
    QObject* o = element->containerObject();
    if (d->shows(o))
        d->propertyEditor->setObject(nullptr, false);
    disconnect(o, nullptr, this, nullptr);
    d->unwatch(o);
}

CCircuitEditorNodeItem* CCircuitEditorData::makeNodeItem(ICircuitNode* node)
{
    CCircuitEditorNodeItem* item = new CCircuitEditorNodeItem(canvas);
    nodeItems.insert(node, item);
    item->setCircuitNode(node);
    item->setManuallyConnected(false);
    item->show();
    return item;
}

void CCircuitEditor::on_nodeAdded(ICircuitNode* node)
{
    if (!node || d->nodeItems.contains(node) || !d->circuit || node->parentCircuit() != d->circuit)
        return;
    d->makeNodeItem(node);
    d->nodeLog.added(node);
    if (!d->relay)
        d->relay = new CanvasRelay(d);
    d->relay->watch(node);
}

void CCircuitEditor::on_nodeRemoved(ICircuitNode* node)
{
    CCircuitEditorNodeItem* item = d->nodeItems.take(node);
    if (!item)
        return;
    d->nodeLog.removed(node);
    delete item;
    QObject* o = node->containerObject();
    if (d->shows(o))
        d->propertyEditor->setObject(nullptr, false);
    disconnect(o, nullptr, this, nullptr);
    d->unwatch(o);
}

void CCircuitEditorData::terminalJoinedOrLeft(QObject* sender, ICircuitElementNode* terminal, bool joined)
{
    ICircuitNode* node = qobject_cast<ICircuitNode*>(sender);
    CCircuitEditorNodeItem* item = nodeItems.value(node);
    if (!item) // the canvas is letting go of the node
        return;
    canvas->unhighlight();
    if (!terminal) {
        nodeLog.left(node);
        return;
    }
    if (joined)
        nodeLog.joined(node, terminal);
    else
        nodeLog.left(node);
    if (CCircuitEditorElementItem* e = elementItems.value(terminal->parentElement())) {
        // An element with another terminal still on the node keeps its wire.
        bool stillJoined = false;
        for (int i = 0; !joined && i < node->elementNodeCount(); ++i)
            stillJoined = stillJoined || node->elementNode(i)->parentElement() == terminal->parentElement();
        if (joined)
            e->addCircuitNodeItem(item);
        else if (!stillJoined)
            e->removeCircuitNodeItem(item);
    }
    if (joined)
        item->terminalJoined(terminal);
    else
        item->terminalLeft(terminal);
}

void CCircuitEditor::on_circuitElementNodeAdded(ICircuitElementNode* terminal)
{
    d->terminalJoinedOrLeft(sender(), terminal, true);
}

void CCircuitEditor::on_circuitElementNodeRemoved(ICircuitElementNode* terminal)
{
    d->terminalJoinedOrLeft(sender(), terminal, false);
}

void CCircuitEditor::on_circuitNodeChanged()
{
    d->nodeChanged(qobject_cast<ICircuitNode*>(sender()));
}

void CCircuitEditorData::nodeChanged(ICircuitNode* node)
{
    if (CCircuitEditorNodeItem* item = nodeItems.value(node)) {
        nodeLog.touched(node);
        item->nodeChanged();
    }
}

void CCircuitEditorData::elementChanged(ICircuitElement* element)
{
    canvas->reloadElementItem(elementItems.value(element));
}

namespace
{
// SIGNAL() and SLOT() texts begin with a code digit, then the signature.
QMetaMethod namedMethod(const QMetaObject* mo, const char* text)
{
    static QHash<QPair<const QMetaObject*, const char*>, QMetaMethod> methods;
    const auto key = qMakePair(mo, text);
    auto it = methods.constFind(key);
    if (it == methods.constEnd()) {
        const QByteArray signature = QMetaObject::normalizedSignature(text + 1);
        it = methods.insert(key, mo->method(mo->indexOfMethod(signature.constData())));
    }
    return it.value();
}
} // namespace

bool hasMethod(QObject* object, const char* method)
{
    return object && namedMethod(object->metaObject(), method).isValid();
}

namespace
{
// Method numbers of a relay bank past QObject's own: one run of them per watched object.
enum RelaySignal
{
    ElementChanged,
    TerminalRenamed,
    TerminalJoined,
    TerminalLeft,
    NodeChanged,
    RelaySignalCount
};
const int relayBase = QObject::staticMetaObject.methodCount();
const int relayBankSize = 8192;
static_assert(relayBankSize * RelaySignalCount + 64 <= 0xffff, "a connection's method number has 16 bits");
} // namespace

CanvasRelay::CanvasRelay(CCircuitEditorData* data) : m_data(data) {}

CanvasRelay::~CanvasRelay()
{
    qDeleteAll(m_banks);
}

int CanvasRelay::watchSlot(QObject* object, ICircuitElement* element, ICircuitNode* node)
{
    unwatch(object);
    int slot;
    if (!m_free.isEmpty()) {
        slot = m_free.takeLast();
    } else {
        slot = m_watched.size();
        m_watched.append(Watched());
        if (slot / relayBankSize >= m_banks.size())
            m_banks.append(new Bank(this, slot));
    }
    m_watched[slot] = Watched{element, node, 0};
    m_slots.insert(object, slot);
    return slot;
}

void CanvasRelay::follow(QObject* object, const char* signal, int slot, int kind)
{
    const QMetaMethod s = namedMethod(object->metaObject(), signal);
    if (s.methodType() == QMetaMethod::Signal)
        QMetaObject::connect(object, s.methodIndex(), m_banks.at(slot / relayBankSize),
                             relayBase + (slot % relayBankSize) * RelaySignalCount + kind);
}

void CanvasRelay::watch(ICircuitElement* element)
{
    QObject* o = element->containerObject();
    if (!o)
        return;
    const int slot = watchSlot(o, element, nullptr);
    follow(o, SIGNAL(elementChanged()), slot, ElementChanged);
    // A terminal rename comes before its elementChanged(), which then reloads nothing.
    follow(o, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)), slot, TerminalRenamed);
}

void CanvasRelay::watch(ICircuitNode* node)
{
    QObject* o = node->containerObject();
    if (!o)
        return;
    const int slot = watchSlot(o, nullptr, node);
    follow(o, SIGNAL(elementNodeAdded(ICircuitElementNode*)), slot, TerminalJoined);
    follow(o, SIGNAL(elementNodeRemoved(ICircuitElementNode*)), slot, TerminalLeft);
    follow(o, SIGNAL(nodeChanged()), slot, NodeChanged);
}

void CanvasRelay::unwatch(QObject* object)
{
    const auto it = m_slots.find(object);
    if (it == m_slots.end())
        return;
    const int slot = it.value();
    QObject::disconnect(object, nullptr, m_banks.at(slot / relayBankSize), nullptr);
    m_watched[slot] = Watched();
    m_free.append(slot);
    m_slots.erase(it);
}

int CanvasRelay::Bank::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < relayBankSize * RelaySignalCount)
        m_relay->relay(m_first + id / RelaySignalCount, id % RelaySignalCount, args);
    return -1;
}

void CanvasRelay::relay(int slot, int kind, void** args)
{
    if (slot >= m_watched.size())
        return;
    Watched& w = m_watched[slot];
    switch (kind) {
    case ElementChanged:
        if (w.renames > 0)
            --w.renames;
        else if (w.element)
            m_data->elementChanged(w.element);
        break;
    case TerminalRenamed:
        ++w.renames;
        break;
    case TerminalJoined:
    case TerminalLeft:
        if (w.node)
            m_data->terminalJoinedOrLeft(w.node->containerObject(), *reinterpret_cast<ICircuitElementNode**>(args[1]),
                                         kind == TerminalJoined);
        break;
    case NodeChanged:
        if (w.node)
            m_data->nodeChanged(w.node);
        break;
    }
}

void CCircuitEditor::on_circuitElementChanged() {}

void CCircuitEditor::on_elementChanged()
{
    d->elementChanged(qobject_cast<ICircuitElement*>(sender()));
}

void CCircuitEditor::on_propertyValueChanged(QObject* object, QString name, QVariant oldValue, QVariant newValue)
{
    if (!object || name.isEmpty() || oldValue == newValue || !d->circuitSolver)
        return;
    if (qobject_cast<ICircuit*>(object) && qobject_cast<ICircuit*>(object) == circuit()) {
        emit projectPartModified();
        return;
    }
    CCircuitEditorElementItem* elementItem = d->elementItems.value(qobject_cast<ICircuitElement*>(object));
    CCircuitEditorNodeItem* nodeItem = d->nodeItems.value(qobject_cast<ICircuitNode*>(object));
    if (!elementItem && !nodeItem)
        return;
    d->undoStack->push(new CElementPropertyChangeCmd(object, name, oldValue, newValue));
    emit projectPartModified();
}

void CCircuitEditor::on_elementSelected(ICircuitElement* element)
{
    if (!element || !d->propertyEditor)
        return;
    d->propertyEditor->setObject(element->containerObject(), false);
    d->objectShown = element->containerObject();
    d->selection->initFromItem(d->elementItems.value(element));
}

void CCircuitEditor::on_circuitNodeSelected(ICircuitNode* node)
{
    if (d->nodeSelectionGuard || !node || !d->propertyEditor)
        return;
    d->nodeSelectionGuard = true;
    d->propertyEditor->setObject(node->containerObject(), false);
    d->objectShown = node->containerObject();
    if (ICircuit* c = circuit()) {
        // Nodes of one name are one net: selecting one selects them all.
        const QList<ICircuitNode*> namesakes = c->circuitNodesByName(node->nodeName());
        for (ICircuitNode* other : namesakes)
            if (other != node)
                if (CCircuitEditorNodeItem* item = d->nodeItems.value(other))
                    item->setSelected(true);
    }
    d->nodeSelectionGuard = false;
}

// Removal requests

void CCircuitEditor::on_removeElementRequest(ICircuitElement* element)
{
    unhighlight();
    if (!d->circuitSolver || !element || !circuit() || element->parentCircuit() != circuit())
        return;
    CCircuitEditStep step(this);
    d->undoStack->push(new CElementDeleteCmd(element));
    d->circuitSolver->disconnectElement(element);
    circuit()->removeElement(element);
}

void CCircuitEditor::on_removeNodeRequest(ICircuitNode* node)
{
    unhighlight();
    if (!d->circuitSolver || !node || !circuit())
        return;
    // The step records the node with its terminals, name and drawing.
    CCircuitEditStep step(this);
    d->circuitSolver->breakConnection(node);
    circuit()->removeNode(node);
}

// Connections

QGraphicsItem* CCircuitEditor::connectionTarget(QGraphicsItem* item) const
{
    if (!item || item->type() != CCircuitEditorElementNodeItem::Type || !circuit())
        return item;
    ICircuitElementNode* terminal = static_cast<CCircuitEditorElementNodeItem*>(item)->elementNode();
    // The node items attached to the terminal's element know their terminals.
    CCircuitEditorElementItem* e = terminal ? elementItem(terminal->parentElement()) : nullptr;
    for (int i = 0; e && i < e->circuitNodeItemCount(); ++i) {
        CCircuitEditorNodeItem* n = e->circuitNodeItem(i);
        if (n->holdsTerminal(terminal) && n->circuitNode() && nodeItem(n->circuitNode()) == n)
            return n;
    }
    return item;
}

ICircuitNode* CCircuitEditor::makeConnection(QGraphicsItem* a, QGraphicsItem* b)
{
    a = connectionTarget(a);
    b = connectionTarget(b);
    if (!a || !b || !d->circuitSolver)
        return nullptr;
    // One step, also when two nodes merge; the step records what the nodes became.
    CCircuitEditStep step(this);
    const int ta = a->type();
    const int tb = b->type();
    using T = CCircuitEditorElementNodeItem;
    using N = CCircuitEditorNodeItem;
    if (ta == T::Type && tb == T::Type) {
        ICircuitElementNode* first = static_cast<T*>(a)->elementNode();
        ICircuitElementNode* second = static_cast<T*>(b)->elementNode();
        return d->circuitSolver->makeConnection(first, second);
    }
    if ((ta == T::Type && tb == N::Type) || (ta == N::Type && tb == T::Type)) {
        T* t = static_cast<T*>(ta == T::Type ? a : b);
        N* n = static_cast<N*>(ta == N::Type ? a : b);
        ICircuitNode* node = n->circuitNode();
        if (!node || !d->circuitSolver->makeConnection(t->elementNode(), node))
            return nullptr;
        return node;
    }
    if (ta == N::Type && tb == N::Type) {
        if (a == b)
            return nullptr;
        N* na = static_cast<N*>(a);
        N* nb = static_cast<N*>(b);
        ICircuitNode* first = na->circuitNode();
        ICircuitNode* second = nb->circuitNode();
        const QPainterPath path = nb->mapToScene(nb->internalShape());
        ICircuitSolverEx* ex = qobject_cast<ICircuitSolverEx*>(d->circuitSolver->containerObject());
        if (!first || !second || !ex || !ex->makeConnection(first, second))
            return nullptr;
        d->circuitSolver->breakConnection(second);
        na->addShape(path, false);
        return first;
    }
    return nullptr;
}

QGraphicsItem* CCircuitEditor::itemAtViewPoint(const QPoint& viewPos)
{
    const QPointF scenePos = mapToScene(viewPos);
    const QList<QGraphicsItem*> list = items(viewPos);
    // The canvas's own rubber lines never count.
    const QGraphicsItem* rubber = d->interaction ? d->interaction->connectionLine() : nullptr;
    for (QGraphicsItem* item : list) {
        if (item == rubber || item == d->manualLine)
            continue;
        if (item->contains(item->mapFromScene(scenePos)))
            return item;
    }
    return nullptr;
}

// Item lookups

int CCircuitEditor::typeOfItem(QGraphicsItem* item) const
{
    if (!item)
        return 0;
    switch (item->type()) {
    case CCircuitEditorElementItem::Type:
        return 1;
    case CCircuitEditorElementNodeItem::Type:
        return 2;
    case CCircuitEditorNodeItem::Type:
        return 3;
    default:
        return 0;
    }
}

ICircuitElement* CCircuitEditor::elementFromItem(QGraphicsItem* item) const
{
    return typeOfItem(item) == 1 ? static_cast<CCircuitEditorElementItem*>(item)->element() : nullptr;
}

ICircuitElementNode* CCircuitEditor::elementNodeFromItem(QGraphicsItem* item) const
{
    return typeOfItem(item) == 2 ? static_cast<CCircuitEditorElementNodeItem*>(item)->elementNode() : nullptr;
}

ICircuitNode* CCircuitEditor::circuitNodeFromItem(QGraphicsItem* item) const
{
    return typeOfItem(item) == 3 ? static_cast<CCircuitEditorNodeItem*>(item)->circuitNode() : nullptr;
}

QGraphicsItem* CCircuitEditor::itemFor(ICircuitElement* element)
{
    return d->elementItems.value(element);
}

QGraphicsItem* CCircuitEditor::itemFor(ICircuitElementNode* terminal)
{
    if (!terminal)
        return nullptr;
    CCircuitEditorElementItem* e = d->elementItems.value(terminal->parentElement());
    return e ? e->nodeItem(terminal) : nullptr;
}

QGraphicsItem* CCircuitEditor::itemFor(ICircuitNode* node)
{
    return d->nodeItems.value(node);
}

CCircuitEditorElementItem* CCircuitEditor::elementItem(ICircuitElement* element) const
{
    return d->elementItems.value(element);
}

CCircuitEditorNodeItem* CCircuitEditor::nodeItem(ICircuitNode* node) const
{
    return d->nodeItems.value(node);
}

QList<CCircuitEditorElementItem*> CCircuitEditor::elementItems() const
{
    return d->elementItems.values();
}

QList<CCircuitEditorNodeItem*> CCircuitEditor::nodeItems() const
{
    return d->nodeItems.values();
}

// Highlighting

void CCircuitEditorData::highlightItem(QGraphicsItem* item)
{
    if (!item)
        return;
    scene->setHighlightedItem(item);
    canvas->viewport()->update();
}

void CCircuitEditor::highlight(ICircuitNode* node)
{
    d->highlightItem(itemFor(node));
}

void CCircuitEditor::highlight(ICircuitElement* element)
{
    d->highlightItem(itemFor(element));
}

void CCircuitEditor::highlight(ICircuitElementNode* terminal)
{
    d->highlightItem(itemFor(terminal));
}

void CCircuitEditor::unhighlight()
{
    // The scene repaints itself when a highlight goes; nothing else needs a repaint.
    d->scene->setHighlightedItem(nullptr);
    d->scene->clearSelection();
    d->selection->reset();
}

void CCircuitEditor::placeItem(QGraphicsItem* item)
{
    d->layers->place(item);
}

void CCircuitEditor::forgetItem(QGraphicsItem* item)
{
    if (!item)
        return;
    if (d->selectionRect)
        d->selectionRect->forgetItem(item);
    if (d->selection)
        d->selection->forgetItem(item);
    if (d->connectionStart == item)
        d->connectionStart = nullptr;
    if (d->connectionEnd == item)
        d->connectionEnd = nullptr;
    if (d->scene->highlightedItem() == item)
        d->scene->setHighlightedItem(nullptr);
    if (item->type() == CCircuitEditorNodeItem::Type)
        d->pendingNodes.remove(static_cast<CCircuitEditorNodeItem*>(item));
    if (item->type() == CCircuitEditorElementItem::Type)
        d->heldReloads.remove(static_cast<CCircuitEditorElementItem*>(item));
}

// Grid

int CCircuitEditor::gridSize() const { return d->gridSize; }

void CCircuitEditor::setGridSize(int size)
{
    if (size < 1) {
        qWarning("CCircuitEditor: grid size %d refused (below 1), keeping %d", size, d->gridSize);
        return;
    }
    d->gridSize = size;
}

QColor CCircuitEditor::gridColor() const { return d->gridColor; }

void CCircuitEditor::setGridColor(const QColor& color)
{
    if (color == d->gridColor)
        return;
    d->gridColor = color;
    viewport()->update();
}

int CCircuitEditor::darkGridColorPercent() const { return d->darkGridColorPercent; }

void CCircuitEditor::setDarkGridColorPercent(int percent)
{
    if (percent == d->darkGridColorPercent)
        return;
    d->darkGridColorPercent = percent;
    viewport()->update();
}

QString CCircuitEditor::defaultPSPath() const { return d->defaultPSPath; }
void CCircuitEditor::setDefaultPSPath(const QString& path) { d->defaultPSPath = path; }
QColor CCircuitEditor::crosshairColor() const { return d->crosshairColor; }
QColor CCircuitEditor::backgroundColor() const { return d->backgroundColor; }

void CCircuitEditor::setCrosshairColor(const QColor& color)
{
    if (color == d->crosshairColor)
        return;
    d->crosshairColor = color;
    viewport()->update();
}

void CCircuitEditor::setGridColorRGB(int red, int green, int blue) { setGridColor(QColor(red, green, blue)); }

void CCircuitEditor::setBackgroundColorRGB(int red, int green, int blue)
{
    d->backgroundColor = QColor(red, green, blue);
    viewport()->update();
}

void CCircuitEditor::setCrosshairColorRGB(int red, int green, int blue) { setCrosshairColor(QColor(red, green, blue)); }

void CCircuitEditor::setEditorSize(int size)
{
    const int half = size / 2;
    const QRectF r(-half, -half, size, size);
    d->scene->setSceneRect(r);
    setSceneRect(r);
}

void CCircuitEditor::setGridLineType(const QString& type)
{
    d->gridLineType = type;
    viewport()->update();
}

void CCircuitEditor::setGridType(const QString& type)
{
    d->gridType = type;
    viewport()->update();
}

void CCircuitEditor::setTextBoxDefaultSize(int width, int height)
{
    d->textBoxDefaultWidth = width;
    d->textBoxDefaultHeight = height;
}

QSizeF CCircuitEditor::textBoxDefaultSize() const
{
    return QSizeF(d->textBoxDefaultWidth, d->textBoxDefaultHeight);
}

void CCircuitEditor::setGridShown(bool shown)
{
    d->gridShown = shown;
    viewport()->update();
}

bool CCircuitEditor::isGridShown() const { return d->gridShown; }

QPointF CCircuitEditor::snapToGrid(const QPointF& point) const
{
    return d->gridPoint(point);
}

QRectF CCircuitEditor::snapToGrid(const QRectF& rect) const
{
    return WireRouting::gridRect(rect, d->gridSize);
}

void CCircuitEditor::snapToGrid(CCircuitEditorElementItem* item)
{
    if (!item || !item->element())
        return;
    const QStringList names = item->element()->elementNodeNames();
    if (names.isEmpty())
        return;
    CCircuitEditorElementNodeItem* first = item->nodeItem(names.first());
    if (!first)
        return;
    // The first terminal's own scene position goes onto the grid.
    const QPointF ref = first->scenePos();
    item->setPos(item->pos() + (d->gridPoint(ref) - ref));
    item->updateCircuitNodes();
}

void CCircuitEditor::snapToGrid()
{
    const bool wasInternal = d->internalMove;
    setInternalMove(true);
    const QList<QGraphicsItem*> all = d->scene->items();
    for (QGraphicsItem* item : all)
        if (item->type() == CCircuitEditorElementItem::Type)
            snapToGrid(static_cast<CCircuitEditorElementItem*>(item));
    setInternalMove(wasInternal);
}

void CCircuitEditor::highlightGridPoint(const QPointF& point, bool on)
{
    const bool was = d->gridPointHighlight;
    d->gridPointHighlight = on;
    if (on)
        d->highlightedGridPoint = snapToGrid(point);
    if (on || was)
        viewport()->update(); // the crosshair runs across the whole view
}

bool CCircuitEditor::isGridPointHighlighted() const { return d->gridPointHighlight; }
QPointF CCircuitEditor::highlightedGridPoint() const { return d->highlightedGridPoint; }

QRectF CCircuitEditor::visibleItemsBoundingRect() const
{
    return CanvasLayers::visibleBounds(d->scene);
}

// Internal moves

void CCircuitEditor::setInternalMove(bool on)
{
    d->internalMove = on;
    if (on || d->pendingNodes.isEmpty())
        return;
    const QSet<CCircuitEditorNodeItem*> pending = d->pendingNodes;
    d->pendingNodes.clear();
    for (CCircuitEditorNodeItem* n : pending)
        n->updateNode();
}

void CCircuitEditor::scheduleModified()
{
    if (d->modifiedPending)
        return;
    d->modifiedPending = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            d->modifiedPending = false;
            emit projectPartModified();
        },
        Qt::QueuedConnection);
}

bool CCircuitEditor::isInternalMove() const { return d->internalMove; }

void CCircuitEditor::holdElementReloads(bool on)
{
    d->holdReloads = on;
    // The factory's symbol files are checked once for the whole run.
    QObject* factory = d->elementFactory ? d->elementFactory->containerObject() : nullptr;
    if (hasMethod(factory, SLOT(holdSymbolFileChecks(bool))))
        QMetaObject::invokeMethod(factory, "holdSymbolFileChecks", Qt::DirectConnection, Q_ARG(bool, on));
    if (on)
        return;
    const QSet<CCircuitEditorElementItem*> held = d->heldReloads;
    d->heldReloads.clear();
    for (CCircuitEditorElementItem* item : held)
        item->reloadElement();
}

void CCircuitEditor::reloadElementItem(CCircuitEditorElementItem* item)
{
    if (item && d->holdReloads)
        d->heldReloads.insert(item);
    else if (item)
        item->reloadElement();
}

CCircuitNodeStateLog* CCircuitEditor::nodeStateLog() const
{
    return &d->nodeLog;
}

void CCircuitEditor::noteNodeChanged(ICircuitNode* node)
{
    if (node && d->nodeItems.contains(node))
        d->nodeLog.touched(node);
}

void CCircuitEditor::scheduleNodeUpdate(CCircuitEditorNodeItem* item)
{
    if (item)
        d->pendingNodes.insert(item);
}

// Modes

namespace
{
// What a press does in the mode, for the status label.
QString modeAction(CCircuitEditor::Mode mode)
{
    switch (mode) {
    case CCircuitEditor::OutVarSelectionMode:
        return QStringLiteral("Click a node, terminal or element to add an output variable");
    case CCircuitEditor::ManualConnectionMode:
        return QStringLiteral("Click a terminal or node to start a wire, another to end it");
    default:
        return QStringLiteral("Double-click to place the chosen element");
    }
}
} // namespace

CCircuitEditor::Mode CCircuitEditor::mode() const { return d->mode; }

void CCircuitEditor::setMode(Mode mode)
{
    if (mode == d->mode)
        return;
    d->mode = mode;
    if (d->statusLabel)
        d->statusLabel->setText(modeAction(mode));
    if (mode == OutVarSelectionMode)
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->unsetCursor();
    deleteManualConnectorLine();
    d->connectionStart = nullptr;
    d->connectionEnd = nullptr;
    emit editorModeChanged(mode);
}

// Interaction state

CCircuitEditorInteraction* CCircuitEditor::interaction() const { return d->interaction; }
QGraphicsItem* CCircuitEditor::connectionStartItem() const { return d->connectionStart; }
void CCircuitEditor::setConnectionStartItem(QGraphicsItem* item) { d->connectionStart = item; }
QGraphicsItem* CCircuitEditor::connectionEndItem() const { return d->connectionEnd; }
void CCircuitEditor::setConnectionEndItem(QGraphicsItem* item) { d->connectionEnd = item; }
void CCircuitEditor::setObjectShown(QObject* object) { d->objectShown = object; }

// Helper items

CSelectionRectangleItem* CCircuitEditor::showSelectionRectangle(const QRectF& rect)
{
    if (!d->selectionRect) {
        d->selectionRect = new CSelectionRectangleItem(this);
        QColor c = QApplication::palette().color(QPalette::Highlight);
        QColor fill = c;
        fill.setAlphaF(0.4);
        c.setAlphaF(1.0);
        d->selectionRect->setBrush(QBrush(fill, Qt::SolidPattern));
        d->selectionRect->setPen(QPen(c, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        d->selectionRect->setZValue(1500);
        d->selectionRect->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable |
                                   QGraphicsItem::ItemIsFocusable);
        d->scene->addItem(d->selectionRect);
    }
    d->selectionRect->setRect(rect);
    d->selectionRect->show();
    return d->selectionRect;
}

CSelectionRectangleItem* CCircuitEditor::selectionRectangle() const { return d->selectionRect; }

void CCircuitEditor::deleteSelectionRectangle()
{
    delete d->selectionRect;
    d->selectionRect = nullptr;
}

CManualConnectorLineItem* CCircuitEditor::startManualConnectorLine(const QPointF& point)
{
    deleteManualConnectorLine();
    d->manualLine = new CManualConnectorLineItem(this);
    d->scene->addItem(d->manualLine);
    d->manualLine->addPoint(point);
    d->manualLine->show();
    return d->manualLine;
}

CManualConnectorLineItem* CCircuitEditor::manualConnectorLine() const { return d->manualLine; }

int CCircuitEditor::undoSteps() const
{
    return undoStack() ? undoStack()->count() : 0;
}

bool CCircuitEditor::holdsCircuitObjects() const
{
    // A drag from a terminal or node ends with its button, which the caller sees.
    return d->manualLine
        || (d->interaction && (d->interaction->isPanning() || d->interaction->isGroupSelecting()));
}

void CCircuitEditor::deleteManualConnectorLine()
{
    if (!d->manualLine)
        return;
    d->manualLine->hide();
    delete d->manualLine;
    d->manualLine = nullptr;
}

// Zoom

void CCircuitEditor::setZoomLevel(int) {}
void CCircuitEditor::zoomFull() {}

// The steps, the fit and the wheel are the zoomable view's; the canvas starts unfitted
// and its wheel always zooms.

void CCircuitEditor::zoomIn() { CZoomableGraphicsView::zoomIn(); }
void CCircuitEditor::zoomOut() { CZoomableGraphicsView::zoomOut(); }
void CCircuitEditor::zoomOne() { CZoomableGraphicsView::zoomOne(); }
void CCircuitEditor::zoomFit() { CZoomableGraphicsView::zoomFit(); }

QRectF CCircuitEditor::boundingRect() const { return CanvasLayers::visibleBounds(d->scene); }

bool CCircuitEditor::isZoomToFit() const { return isFitMode(); }

void CCircuitEditor::bringToCenter()
{
    const QRectF r = CanvasLayers::visibleBounds(d->scene);
    // By whole grid steps, so that the snap below leaves elements on the grid where
    // they were and hand-drawn wires stay on their terminals.
    const QPointF c = d->gridPoint(QPointF(r.x() + 0.5 * r.width(), r.y() + 0.5 * r.height()));
    // The program moves the drawing: wired elements move too, routed wires follow at
    // the end, hand-drawn ones move with them.
    const bool wasInternal = d->internalMove;
    setInternalMove(true);
    const QList<QGraphicsItem*> all = d->scene->items();
    for (QGraphicsItem* item : all)
        if (item->type() == CCircuitEditorElementItem::Type) {
            auto* e = static_cast<CCircuitEditorElementItem*>(item);
            e->setPos(e->pos() - c);
            e->updateCircuitNodes();
        }
    for (CCircuitEditorNodeItem* n : qAsConst(d->nodeItems))
        if (n->isManuallyConnected())
            n->moveNodeBy(-c.x(), -c.y());
    snapToGrid();
    setInternalMove(wasInternal);
}

void CCircuitEditor::undo() { d->undoStack->undo(); }
void CCircuitEditor::redo() { d->undoStack->redo(); }
void CCircuitEditor::clear()
{
    // The commands refer to what goes now.
    d->undoStack->clear();
    clearEditor();
}

void CCircuitEditorData::dropRelays()
{
    delete relay; // the objects it watches may outlive the canvas
    relay = nullptr;
}

void CCircuitEditorData::removeAllItems(bool objectsGoing)
{
    nodeLog.forgetAll();
    canvas->deleteManualConnectorLine();
    canvas->deleteSelectionRectangle();
    connectionStart = nullptr;
    connectionEnd = nullptr;
    scene->setHighlightedItem(nullptr);
    selection->reset();
    pendingNodes.clear();
    if (!objectsGoing) {
        for (auto it = nodeItems.constBegin(); it != nodeItems.constEnd(); ++it) {
            QObject::disconnect(it.key()->containerObject(), nullptr, canvas, nullptr);
            unwatch(it.key()->containerObject());
        }
        for (auto it = elementItems.constBegin(); it != elementItems.constEnd(); ++it) {
            QObject::disconnect(it.key()->containerObject(), nullptr, canvas, nullptr);
            unwatch(it.key()->containerObject());
        }
    }
    nodeItems.clear();
    elementItems.clear();
    heldReloads.clear();
    // Every item goes, oldest first: taken one by one from anywhere else, each would be
    // looked for in the scene's whole list.
    clearing = true;
    scene->clear();
    clearing = false;
    canvas->viewport()->update(); // the empty canvas's hint
}

bool CCircuitEditor::isClearing() const { return d->clearing; }

void CCircuitEditor::clearEditor()
{
    if (!d->circuitSolver)
        return;
    // A still picture never empties the circuit it shows.
    const bool still = dynamic_cast<DummyCircuitSolver*>(d->circuitSolver) != nullptr;
    if (d->propertyEditor && d->propertyEditor->object()) {
        QObject* o = d->propertyEditor->object();
        const bool ownItem = d->elementItems.contains(qobject_cast<ICircuitElement*>(o)) ||
                             d->nodeItems.contains(qobject_cast<ICircuitNode*>(o));
        if (!ownItem || !still)
            d->propertyEditor->setObject(nullptr, false);
    }
    // The items go first, all at once; the circuit then empties with nobody drawing it.
    clearTextBoxes();
    ICircuit* c = still ? nullptr : circuit();
    d->removeAllItems(c != nullptr);
    if (c)
        c->clearCircuit();
    d->dropRelays(); // of objects another owner deletes later
}

void CCircuitEditor::on_scene_changed()
{
    const QRectF r = d->scene->sceneRect();
    const double hw = qAbs(r.left()) > qAbs(r.right()) ? qAbs(r.left()) : qAbs(r.right());
    const double hh = qAbs(r.top()) > qAbs(r.bottom()) ? qAbs(r.top()) : qAbs(r.bottom());
    const QRectF symmetric(-hw, -hh, 2 * hw, 2 * hh);
    if (symmetric != sceneRect())
        setSceneRect(symmetric);
}

// Status label and painting

QLabel* CCircuitEditor::statusLabel() const
{
    if (!d->statusLabel) {
        d->statusLabel = new QLabel(modeAction(d->mode));
        d->statusLabel->setMinimumWidth(80);
        d->statusLabel->setAlignment(Qt::AlignCenter);
        d->statusLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // The label has no parent: it goes with the canvas unless someone else takes it.
        connect(this, &QObject::destroyed, d->statusLabel, [label = QPointer<QLabel>(d->statusLabel)]() {
            if (label && !label->parent())
                delete label;
        });
    }
    return d->statusLabel;
}

bool CCircuitEditor::event(QEvent* event)
{
    // Tab with a selection steps through the items; Qt's focus chain would take the key
    // before keyPressEvent sees it. Without a selection it moves the focus on as usual.
    if (event->type() == QEvent::KeyPress) {
        QKeyEvent* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !isReadOnly() && d->mode != OutVarSelectionMode && scene() && !scene()->selectedItems().isEmpty()) {
            keyPressEvent(k);
            return true;
        }
    }
    if (d->statusLabel) {
        switch (event->type()) {
        case QEvent::HoverLeave:
            d->statusLabel->setText(modeAction(d->mode));
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverMove: {
            const QPoint p = viewport()->mapFrom(this, static_cast<QHoverEvent*>(event)->pos());
            const QPointF s = mapToScene(p);
            const int g = d->gridSize;
            const int column = int(s.x()) / g;
            const int row = int(s.y()) / g;
            d->statusLabel->setText(QStringLiteral("%1, %2 \u00b7 %3").arg(column).arg(-row).arg(modeAction(d->mode)));
            break;
        }
        default:
            break;
        }
    }
    return QGraphicsView::event(event);
}

void CCircuitEditor::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, d->backgroundColor);
    if (!isEnabled() || !d->gridShown)
        return;
    if (painter->transform().m11() < 0.5)
        return;
    const int g = d->gridSize;
    const QRectF S = sceneRect();
    const int nx = int(S.width() / g) + 1;
    const int ny = int(S.height() / g) + 1;
    const int sx = qMax(0, int((rect.x() - S.x()) / g));
    const int sy = qMax(0, int((rect.y() - S.y()) / g));
    painter->save();
    const QTransform M = painter->transform();
    painter->resetTransform();
    if (d->gridType == QLatin1String("dotted")) {
        painter->setPen(d->gridColor);
        QVector<QPointF> points;
        for (int i = sx; i < nx; ++i) {
            const double x = S.x() + i * g;
            for (int j = sy; j < ny; ++j) {
                const double y = S.y() + j * g;
                points.append(M.map(QPointF(x, y)));
                if (y > rect.bottom())
                    break;
            }
            if (x > rect.right())
                break;
        }
        painter->drawPoints(points.constData(), points.size());
    } else {
        const Qt::PenStyle style = d->gridLineType == QLatin1String("dotted") ? Qt::DotLine : Qt::SolidLine;
        const QColor dark = d->gridColor.darker(d->darkGridColorPercent);
        QVector<QLineF> light, heavy;
        for (int i = sx; i < nx; ++i) {
            const double x = S.x() + i * g;
            (i % 5 == 0 ? heavy : light).append(M.map(QLineF(x, S.top(), x, S.bottom())));
            if (x > rect.right())
                break;
        }
        for (int j = sy; j < ny; ++j) {
            const double y = S.y() + j * g;
            (j % 5 == 0 ? heavy : light).append(M.map(QLineF(S.left(), y, S.right(), y)));
            if (y > rect.bottom())
                break;
        }
        painter->setPen(QPen(d->gridColor, 1, style, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLines(light);
        painter->setPen(QPen(dark, 1, style, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLines(heavy);
    }
    painter->restore();
    painter->drawRect(S);
}

void CCircuitEditor::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    if (d->elementItems.isEmpty())
        viewport()->update(); // the hint stays in the middle
}

void CCircuitEditor::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (d->elementItems.isEmpty() && isEnabled()) {
        // A one-line hint on the empty canvas, in the middle of what shows.
        painter->save();
        painter->resetTransform();
        painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter->drawText(viewport()->rect(), Qt::AlignCenter,
                          QStringLiteral("Double-click to place the element chosen in the Element Explorer"));
        painter->restore();
    }
    if (!d->gridPointHighlight)
        return;
    painter->setPen(QPen(d->crosshairColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int hx = int(d->highlightedGridPoint.x());
    const int hy = int(d->highlightedGridPoint.y());
    painter->drawLine(int(rect.x()), hy, int(rect.x() + rect.width()), hy);
    painter->drawLine(hx, int(rect.y()), hx, int(rect.y() + rect.height()));
}
