#include "CCircuitEditor.h"
#include "CCircuitEditorData.h"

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
    d->scene->setItemMaker([this](const QRectF& area) { makeNodeItemsNear(area); });
    d->selection = new CCircuitEditorSelection(this);
    d->interaction = new CCircuitEditorInteraction(this);
    // An index of the items' places: a repaint of a strip looks only at the items there.
    d->scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    d->layers = new CanvasLayers(d->scene, this);
    d->layers->setShownMargin(d->gridSize);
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
    d->scene->setItemMaker(nullptr);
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
    // Every item at once, oldest first (as a clear does): taken one by one in any other
    // order, each would be looked for among all its siblings.
    d->removeAllItems(true);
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

CanvasLayers* CCircuitEditor::canvasLayers() const { return d->layers; }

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

// Wires are routed once, when the whole step is undone or done again: routed after each
// element a step takes away or brings back, each would have the scene's index drop every
// item deleted so far, all of its leaves over.
void CCircuitEditor::undo()
{
    const bool wasInternal = isInternalMove();
    setInternalMove(true);
    d->undoStack->undo();
    setInternalMove(wasInternal);
}

void CCircuitEditor::redo()
{
    const bool wasInternal = isInternalMove();
    setInternalMove(true);
    d->undoStack->redo();
    setInternalMove(wasInternal);
}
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
    // Items that go together need not tell each other.
    for (CCircuitEditorNodeItem* item : qAsConst(nodeItems))
        item->forgetElementItems();
    for (CCircuitEditorElementItem* item : qAsConst(elementItems))
        item->forgetCircuitNodeItems();
    nodeItems.clear();
    elementItems.clear();
    heldReloads.clear();
    // Every item goes, oldest first: taken one by one from anywhere else, each would be
    // looked for in the scene's whole list.
    clearing = true;
    // Each item's rectangle would join the view's region to repaint, a region that grows
    // at every one: the whole view is repainted once instead.
    const QGraphicsView::ViewportUpdateMode mode = canvas->viewportUpdateMode();
    canvas->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    scene->clear();
    canvas->setViewportUpdateMode(mode);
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

// Status label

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
    // before keyPressEvent sees it. A shown group rectangle keeps the key too, so a Delete
    // pressed next still reaches it. Without either it moves the focus on as usual.
    if (event->type() == QEvent::KeyPress) {
        QKeyEvent* k = static_cast<QKeyEvent*>(event);
        const bool group = d->selectionRect && d->selectionRect->isVisible();
        if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !isReadOnly() && d->mode != OutVarSelectionMode && scene() &&
            (group || !scene()->selectedItems().isEmpty())) {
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
