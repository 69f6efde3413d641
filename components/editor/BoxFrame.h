#pragma once
// The rectangle, hover state and bottom-right resize grip shared by the canvas boxes,
// and their arrow-key moves.
#include <QPointF>
#include <QRectF>

class QGraphicsItem;
class QKeyEvent;
class QPainter;
class QPolygonF;

struct BoxFrame
{
    static constexpr double MinSide = 21.0;
    static constexpr double GripSide = 16.0;

    QRectF rect = QRectF(0, 0, MinSide, MinSide);
    bool hovered = false;
    bool resizing = false;
    QPointF lastScenePos;

    // The grip triangle (right, bottom), (right, bottom - 16), (right - 16, bottom).
    static QPolygonF grip(const QRectF& r);
    bool inGrip(const QPointF& itemPos) const;
    // Starts a grip drag when the press lies in the grip.
    bool startResize(const QPointF& itemPos, const QPointF& scenePos);
    // One drag step: each side grows by the pointer's move, never below 21.
    void resizeTo(const QPointF& scenePos);
    // The cursor over the box: the diagonal resize cursor in the grip, else an open hand.
    void updateCursor(QGraphicsItem* item, const QPointF& itemPos) const;
    static void fillGrip(QPainter* painter, const QRectF& r);

    // Sets a cursor after unsetting any earlier one.
    static void setCursor2(QGraphicsItem* item, Qt::CursorShape shape);
    // Left, Right, Up, Down move by step (1 with Control); false for other keys.
    static bool moveByArrow(QGraphicsItem* item, const QKeyEvent* event, double gridStep);
};
