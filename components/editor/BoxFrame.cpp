/*
 * Keeps a box's resize drag, grip and arrow-key moves. startResize has to accept the press before
 * resizeTo is called, as it stores the scene position the first step measures from; nothing here
 * clears resizing, so ending the drag is the caller's part. The hit test, the cursor and the
 * painted grip share one triangle, so what is drawn is what reacts.
 */
#include "BoxFrame.h"

#include <QCursor>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

QPolygonF BoxFrame::grip(const QRectF& r)
{
    QPolygonF g;
    g << QPointF(r.right(), r.bottom()) << QPointF(r.right(), r.bottom() - GripSide)
      << QPointF(r.right() - GripSide, r.bottom());
    return g;
}

bool BoxFrame::inGrip(const QPointF& itemPos) const
{
    // For a 21 by 21 box at the origin the corners are (21, 21), (21, 5) and (5, 21): (20, 20) is
    // inside, (6, 6) is not.
    return grip(rect).containsPoint(itemPos, Qt::OddEvenFill);
}

bool BoxFrame::startResize(const QPointF& itemPos, const QPointF& scenePos)
{
    if (!inGrip(itemPos))
        return false;
    resizing = true;
    lastScenePos = scenePos;
    return true;
}

void BoxFrame::resizeTo(const QPointF& scenePos)
{
    const QPointF delta = scenePos - lastScenePos;
    // Moved on at each step, so the next delta holds only the new movement.
    lastScenePos = scenePos;
    // A width of 30 dragged by -20 stops at 21, not 10.
    rect.setWidth(qMax(MinSide, rect.width() + delta.x()));
    rect.setHeight(qMax(MinSide, rect.height() + delta.y()));
}

void BoxFrame::updateCursor(QGraphicsItem* item, const QPointF& itemPos) const
{
    setCursor2(item, inGrip(itemPos) ? Qt::SizeFDiagCursor : Qt::OpenHandCursor);
}

void BoxFrame::fillGrip(QPainter* painter, const QRectF& r)
{
    QPainterPath path;
    path.addPolygon(grip(r));
    path.closeSubpath();
    painter->fillPath(path, QColor(192, 192, 192, 128));
}

void BoxFrame::setCursor2(QGraphicsItem* item, Qt::CursorShape shape)
{
    if (item->hasCursor())
        item->unsetCursor();
    item->setCursor(QCursor(shape));
}

bool BoxFrame::moveByArrow(QGraphicsItem* item, const QKeyEvent* event, double gridStep)
{
    const double step = (event->modifiers() & Qt::ControlModifier) ? 1.0 : gridStep;
    switch (event->key()) {
    case Qt::Key_Left:
        item->moveBy(-step, 0);
        return true;
    case Qt::Key_Right:
        item->moveBy(step, 0);
        return true;
    case Qt::Key_Up:
        item->moveBy(0, -step);
        return true;
    case Qt::Key_Down:
        item->moveBy(0, step);
        return true;
    default:
        return false;
    }
}
