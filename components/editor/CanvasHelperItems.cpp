/*
 * Keeps a group of canvas items together while it moves, and builds a hand-drawn wire point by
 * point. Drags and arrow keys both end in moveGroup(), which shifts the items and the frame by one
 * snapped offset. The group holds plain pointers it does not own, so forgetItem() has to run when
 * a member goes away. For the wire, the first addPoint() also starts a repaint timer, and paint()
 * draws a preview from the last point to the cursor under the same straighten() rule as placed
 * points.
 */
#include "CanvasHelperItems.h"

#include "CCircuitEditorInteraction.h"
#include <Zef/Prompts.h>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorNodeItem.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <FlatPointerSet.h>

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <vector>

namespace
{
const int TextBoxType = 10005;
}

// ---------------------------------------------------------------- selection rectangle

CSelectionRectangleItem::CSelectionRectangleItem(CCircuitEditor* editor) : m_editor(editor) {}

CSelectionRectangleItem::~CSelectionRectangleItem() = default;

// The whole list goes into the given set first, so a node can find its elements wherever they
// stand in the list. The kept set stops an item from entering the group twice, as when two nodes
// share an element.
void CSelectionRectangleItem::setItemList(const QList<QGraphicsItem*>& items)
{
    m_items.clear();
    m_items.reserve(items.size());
    FlatPointerSet<QGraphicsItem> given(items.size()), kept(items.size());
    for (QGraphicsItem* item : items)
        given.insert(item);
    auto keep = [this, &kept](QGraphicsItem* item) {
        if (kept.insert(item))
            m_items.append(item);
    };
    std::vector<QGraphicsItem*> elements; // of one node, its room kept for the next
    for (int i = items.count() - 1; i >= 0; --i) {
        QGraphicsItem* item = items.at(i);
        if (!item)
            continue;
        switch (item->type()) {
        case TextBoxType:
            keep(item);
            break;
        case CCircuitEditorElementItem::Type:
            // A wired element never enters by itself, only through a node whose elements are all
            // given. With a wire between A and B and only A in the list, neither the wire nor A is
            // kept.
            if (static_cast<CCircuitEditorElementItem*>(item)->circuitNodeItemCount() == 0)
                keep(item);
            break;
        case CCircuitEditorNodeItem::Type: {
            ICircuitNode* node = static_cast<CCircuitEditorNodeItem*>(item)->circuitNode();
            // An element on the node twice is kept once, as keep() takes each item once.
            elements.clear();
            // Stays true for a node item without a node or terminals, which is then kept alone. A
            // terminal with no element item is skipped and does not hold the node back.
            bool all = true;
            const int terminals = node ? node->elementNodeCount() : 0;
            for (int t = 0; all && t < terminals; ++t) {
                ICircuitElementNode* terminal = node->elementNode(t);
                CCircuitEditorElementItem* e =
                    terminal && m_editor ? m_editor->elementItem(terminal->parentElement()) : nullptr;
                if (!e)
                    continue;
                elements.push_back(e);
                all = given.contains(e);
            }
            // Leaves the switch, not the loop; the elements gathered so far are dropped at the
            // next node.
            if (!all)
                break;
            keep(item);
            for (QGraphicsItem* e : elements)
                keep(e);
            break;
        }
        default:
            break;
        }
    }
}

// Only compares pointers, so the item itself is not touched; one outside the group changes
// nothing.
void CSelectionRectangleItem::forgetItem(QGraphicsItem* item)
{
    // A group whose last item went (an undone paste, a deleted group) leaves nothing to
    // frame: the rectangle would still count in the drawing's bounds and take presses.
    if (m_items.removeAll(item) && m_items.isEmpty())
        hide();
}

void CSelectionRectangleItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    event->accept();
    QMenu menu;
    QAction* move = menu.addAction(QStringLiteral("Move Group"));
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == move)
        CCircuitEditorInteraction::moveGroupDialog(m_editor, event->widget());
}

void CSelectionRectangleItem::moveGroup(const QPointF& offset)
{
    if (m_items.isEmpty() || !m_editor)
        return;
    const int g = m_editor->gridSize();
    // Both axes must fall short for the move to be dropped: with a grid of 10, (9, -9) does
    // nothing while (10, 0) goes on.
    if (qAbs(offset.x()) < g && qAbs(offset.y()) < g)
        return;
    const QPointF d = m_editor->snapToGrid(offset);
    m_editor->setInternalMove(true);
    for (QGraphicsItem* item : qAsConst(m_items))
        item->setPos(item->pos() + d);
    m_editor->setInternalMove(false);
    // The frame takes the same offset as the items; mouseMoveEvent() reads from it how far the
    // group went.
    setRect(rect().translated(d));
}

void CSelectionRectangleItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_items.isEmpty() && m_editor)
        m_dragRef = m_editor->snapToGrid(event->scenePos());
    // The rectangle keeps the grab; Qt neither moves it nor changes the selection.
    event->accept();
}

void CSelectionRectangleItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_items.isEmpty() || !m_editor)
        return;
    const QPointF offset = event->scenePos() - m_dragRef;
    const QRectF before = rect();
    // With a grid of 10, mouse steps of 4 give offsets of 4, 8 and 12, and only the third moves
    // the group. If that snaps to 10, the reference advances by 10 and the remaining 2 count
    // towards the next step.
    moveGroup(offset);
    // The reference follows by what the group actually moved, so slow drags add up.
    m_dragRef += rect().topLeft() - before.topLeft();
}

void CSelectionRectangleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    m_dragRef = QPointF();
}

void CSelectionRectangleItem::keyPressEvent(QKeyEvent* event)
{
    if (!m_editor)
        return;
    // A single grid size just passes the test in moveGroup(), which drops only smaller offsets.
    const int step = m_editor->gridSize() * ((event->modifiers() & Qt::ShiftModifier) ? 5 : 1);
    switch (event->key()) {
    case Qt::Key_Left:
        moveGroup(QPointF(-step, 0));
        break;
    case Qt::Key_Up:
        moveGroup(QPointF(0, -step));
        break;
    case Qt::Key_Right:
        moveGroup(QPointF(step, 0));
        break;
    case Qt::Key_Down:
        moveGroup(QPointF(0, step));
        break;
    default:
        break;
    }
    // Unused keys are accepted too, so they are not passed on.
    event->accept();
}

QVariant CSelectionRectangleItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemVisibleHasChanged) {
        // Arrow keys reach keyPressEvent() only while the item has the focus, so it takes the
        // focus when shown and gives it up when hidden.
        if (value.toBool())
            setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    return value;
}

void CSelectionRectangleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    // Never part of a picture of the scene.
    if (!widget)
        return;
    painter->save();
    painter->setBrush(brush());
    painter->setPen(pen());
    painter->drawRoundedRect(boundingRect(), 5, 5, Qt::AbsoluteSize);
    painter->restore();
}

// ---------------------------------------------------------------- manual connector line

CManualConnectorLineItem::CManualConnectorLineItem(CCircuitEditor* editor) : m_editor(editor) {}

// Takes back the grid point highlight that paint() switches on.
CManualConnectorLineItem::~CManualConnectorLineItem()
{
    if (m_editor)
        m_editor->highlightGridPoint(QPointF(0, 0), false);
}

QPointF CManualConnectorLineItem::straighten(const QPointF& point, const QPointF& last)
{
    const double dx = qAbs(point.x() - last.x());
    const double dy = qAbs(point.y() - last.y());
    // From (0, 0), the point (100, 8) has a slope of 0.08 and becomes (100, 0), while (100, 10)
    // stays as it is.
    if (dx > dy)
        return QPointF(point.x(), dy / dx >= 0.1 ? point.y() : last.y());
    // Only here could the division below be by zero, since dy is at least dx at this point.
    if (dx == 0 && dy == 0)
        return point;
    return QPointF(dx / dy >= 0.1 ? point.x() : last.x(), point.y());
}

void CManualConnectorLineItem::addPoint(const QPointF& point, bool fixed)
{
    // Has to come before the path changes, because boundingRect() is computed from it.
    prepareGeometryChange();
    QPointF p = point;
    if (m_firstPending) {
        m_path.moveTo(point);
        m_firstPending = false;
        m_timer = startTimer(50);
    } else {
        p = straighten(point, m_last);
        if (p != m_last || !fixed)
            m_path.lineTo(p);
        // A fixed point that was straightened gets a second segment: from (0, 0) to a terminal at
        // (100, 8) the path runs through (100, 0). The last point is then the terminal itself,
        // where the next segment starts.
        if (fixed && p != point) {
            m_path.lineTo(point);
            p = point;
        }
    }
    m_last = p;
    if (m_editor)
        m_editor->viewport()->update();
    show();
}

void CManualConnectorLineItem::timerEvent(QTimerEvent*)
{
    // Updates the whole viewport because the preview reaches outside boundingRect(), which covers
    // only the placed points. The timer lets it follow the cursor without mouse events coming
    // here.
    if (m_editor)
        m_editor->viewport()->update();
}

QRectF CManualConnectorLineItem::boundingRect() const
{
    return m_path.boundingRect();
}

QPainterPath CManualConnectorLineItem::shape() const
{
    return m_path;
}

void CManualConnectorLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_editor)
        return;
    // Scene coordinates are drawn as item coordinates, so the item has to stay at the scene's
    // origin, untransformed.
    const QPointF c = m_editor->mapToScene(m_editor->mapFromGlobal(QCursor::pos()));
    const QPointF q = straighten(c, m_last);
    const QPen pen = painter->pen();
    painter->setPen(QPen(QColor(120, 120, 120), 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawPath(m_path);
    painter->drawLine(m_last, q);
    painter->setPen(pen);
    m_editor->highlightGridPoint(q, true);
}
