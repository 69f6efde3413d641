/*
 * Keeps one node's wires in step with the circuit and turns mouse, key and selection events into
 * editor signals and requests. setCircuitNode binds the node and attaches to the element items of
 * its terminals, then updateNode locates the terminals and passes their points to drawWires. This
 * item and the element items refer to each other, so detachFromElements undoes both sides before a
 * rebinding or destruction.
 */
#include "CCircuitEditorNodeItem.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <Zef/Prompts.h>

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>

CCircuitEditorNodeItem::CCircuitEditorNodeItem(CCircuitEditor* editor) : m_editor(editor)
{
    // Position requests (a group move) reach itemChange and move the wires instead.
    // The exposed rectangle reaches paint, which draws only the wires inside it.
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges | ItemUsesExtendedStyleOption);
    setZValue(1.0);
    if (editor)
        editor->placeItem(this);
}

CCircuitEditorNodeItem::~CCircuitEditorNodeItem()
{
    // The node may already be gone: detach from the element items this item knows.
    detachFromElements();
    if (m_editor)
        m_editor->forgetItem(this);
}

void CCircuitEditorNodeItem::detachFromElements()
{
    // The sets are emptied before the calls, so a noteDetached coming back from an element item
    // cannot disturb the loop.
    const QVector<CCircuitEditorElementItem*> attached = m_attached.values();
    m_attached.clear();
    m_moved.clear();
    for (CCircuitEditorElementItem* e : attached)
        e->removeCircuitNodeItem(this);
}

void CCircuitEditorNodeItem::noteAttached(CCircuitEditorElementItem* item)
{
    if (item)
        m_attached.insert(item);
}

void CCircuitEditorNodeItem::noteDetached(CCircuitEditorElementItem* item)
{
    m_attached.remove(item);
    m_moved.remove(item);
}

ICircuitNode* CCircuitEditorNodeItem::circuitNode() const
{
    // The QPointer clears itself when the node's object is destroyed, while m_node would keep the
    // old address; read the node through here.
    return m_nodeObject ? m_node : nullptr;
}

// Null or the node already bound changes nothing, so this call can replace a node but not take it
// away.
void CCircuitEditorNodeItem::setCircuitNode(ICircuitNode* node)
{
    if (!node || node == circuitNode())
        return;
    detachFromElements();
    m_node = node;
    m_nodeObject = node->containerObject();
    // Blue remains only when the node has no terminal or its first one is null; otherwise terminal
    // 0 sets the colour below.
    m_wireColor = Qt::blue;
    m_members.clear();
    for (int i = 0; i < node->elementNodeCount(); ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        if (!t)
            continue;
        m_members.insert(t);
        if (CCircuitEditorElementItem* e = m_editor ? m_editor->elementItem(t->parentElement()) : nullptr) {
            e->addCircuitNodeItem(this);
        }
        if (i == 0)
            m_wireColor = t->nodeColor();
    }
    updateNode();
}

bool CCircuitEditorNodeItem::locate(ICircuitElementNode* t, WireRouting::Terminal* at) const
{
    CCircuitEditorElementItem* e = t && m_editor ? m_editor->elementItem(t->parentElement()) : nullptr;
    // The index is -1 for a null terminal, a missing editor or an element without an item, and the
    // output is then left untouched.
    const int i = e ? e->terminalIndex(t) : -1;
    if (i < 0)
        return false;
    locate(e, i, at);
    return true;
}

void CCircuitEditorNodeItem::locate(CCircuitEditorElementItem* e, int terminal, WireRouting::Terminal* at) const
{
    const QPointF P = e->mapToScene(e->terminalPos(terminal));
    const QRectF R = m_editor->snapToGrid(e->mapToScene(e->rect()).boundingRect());
    *at = {P, WireRouting::terminalDirection(P, R)};
}

void CCircuitEditorNodeItem::updateNode()
{
    // With -1 nodeChanged cannot skip its update, so a return before routing, as for hand-drawn
    // wires, leaves no stale count behind.
    m_routedCount = -1;
    if (m_manual)
        return;
    // While the program moves or pastes a group, every wire is routed once at the end.
    if (m_editor && m_editor->isInternalMove()) {
        m_editor->scheduleNodeUpdate(this);
        return;
    }
    // The wires drawn so far, for repainting only those that change.
    const QPainterPath before = m_internalShape;
    m_wireTerminals.clear();
    m_wireEnds.clear();
    m_wireIndex.clear();
    m_wireIndexValid = false;
    m_wireStartValid = false;
    m_translated = false;
    m_moved.clear();
    ICircuitNode* node = circuitNode();
    const int count = node && m_editor ? node->elementNodeCount() : 0;
    if (node && m_editor) {
        m_bendDistance = node->bendDistance();
        m_routedCount = count;
    }
    // Fewer than two terminals need no wire. The scene must hear of the geometry change before the
    // path is emptied.
    if (count <= 1) {
        prepareGeometryChange();
        m_internalShape = QPainterPath();
        updateItemShape();
        return;
    }
    m_wireTerminals.reserve(count);
    m_wireEnds.reserve(count);
    for (int i = 0; i < count; ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        WireRouting::Terminal at;
        // A terminal not on the canvas is skipped in both lists, which keeps their indexes matched
        // but may leave them shorter than m_routedCount.
        if (!locate(t, &at))
            continue;
        // The flag is true for the first terminal located, even if earlier ones were skipped;
        // m_box still holds the previous routing's box then.
        WireRouting::widen(m_box, at.point, m_wireEnds.isEmpty());
        m_wireTerminals.append(t);
        m_wireEnds.append(at);
    }
    drawWires(&before);
}

void CCircuitEditorNodeItem::nodeChanged()
{
    ICircuitNode* node = circuitNode();
    if (!node)
        return;
    // After routing 3 terminals at bend distance 30, a change to 4 terminals is ignored here, as
    // is one that leaves both the same; 3 terminals at distance 40 are routed again.
    if (m_routedCount >= 0 && (node->elementNodeCount() != m_routedCount || node->bendDistance() == m_bendDistance))
        return;
    updateNode();
}

QString CCircuitEditorNodeItem::toolTipText() const
{
    ICircuitNode* node = circuitNode();
    return node ? node->nodeName() : QString();
}

void CCircuitEditorNodeItem::noteChanged()
{
    if (m_editor)
        m_editor->noteNodeChanged(circuitNode());
}

void CCircuitEditorNodeItem::setManuallyConnected(bool manual)
{
    // The editor is told while the old mode still holds, and only if the mode differs.
    if (manual != m_manual)
        noteChanged();
    m_manual = manual;
    updateNode();
    update();
}

void CCircuitEditorNodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    if (m_editor && circuitNode())
        emit m_editor->nodeClickEvent(circuitNode(), event->pos().toPoint(), event->button(), event->modifiers());
}

void CCircuitEditorNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
    if (m_editor && circuitNode())
        emit m_editor->nodeDoubleClickEvent(circuitNode(), event->pos().toPoint(), event->button(),
                                            event->modifiers());
}

void CCircuitEditorNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    ICircuitNode* node = circuitNode();
    if (!node || !m_editor)
        return;
    QMenu menu;
    QAction* remove = menu.addAction(QStringLiteral("Delete Node"));
    // Receivers of the signal can add their own actions before the menu opens; only the delete
    // action is handled here.
    emit m_editor->nodeContextMenuEvent(node, &menu, event->modifiers());
    // The node may go while the menu is open, so it is checked again before use.
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == remove && circuitNode())
        m_editor->on_removeNodeRequest(node);
}

void CCircuitEditorNodeItem::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_editor && circuitNode()) {
        m_editor->on_removeNodeRequest(circuitNode());
        return;
    }
    QGraphicsItem::keyPressEvent(event);
}

QVariant CCircuitEditorNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt sends this before the selection changes, so the new state is in value, not yet in
    // isSelected.
    if (change == ItemSelectedChange && m_editor && circuitNode()) {
        ICircuitNode* node = circuitNode();
        if (value.toBool()) {
            m_editor->on_circuitNodeSelected(node);
            emit m_editor->nodeSelected(node);
            // Key events go to the focus item, so a selected node needs the focus for Delete to
            // reach keyPressEvent.
            if (scene())
                scene()->setFocusItem(this, Qt::OtherFocusReason);
        } else {
            emit m_editor->nodeUnselected(node);
        }
    } else if (change == ItemPositionChange) {
        const QPointF requested = value.toPointF();
        moveNodeBy(requested.x() - pos().x(), requested.y() - pos().y());
        // Returning the current position refuses the item's own move: at (0, 0), a request for
        // (20, 10) calls moveNodeBy(20, 10) and the item stays put.
        return pos();
    }
    return QGraphicsItem::itemChange(change, value);
}
