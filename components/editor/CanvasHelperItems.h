#pragma once
// Two auxiliary items of the canvas: the translucent rectangle of a group selection,
// which moves its group of items, and the wire drawn point by point in manual
// connection mode.
#include <QGraphicsRectItem>
#include <QObject>
#include <QPainterPath>

class CCircuitEditor;

class CSelectionRectangleItem : public QGraphicsRectItem
{
public:
    explicit CSelectionRectangleItem(CCircuitEditor* editor);
    ~CSelectionRectangleItem() override;

    // The group: text boxes, unwired element items, and node items whose elements
    // are all in the list (together with those elements).
    void setItemList(const QList<QGraphicsItem*>& items);
    // A group already made by that rule (CCircuitEditorSelection::takeGroupList()).
    void setGroup(const QList<QGraphicsItem*>& group) { m_items = group; }
    QList<QGraphicsItem*> itemList() const { return m_items; }
    // Drops an item that goes away; hides the rectangle when it was the group's last.
    void forgetItem(QGraphicsItem* item);
    // Moves the group by whole grid steps (nothing below one grid step in both axes).
    void moveGroup(const QPointF& offset);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // "Move Group": moves the group by whole grid points.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    CCircuitEditor* m_editor;
    QList<QGraphicsItem*> m_items;
    QPointF m_dragRef;
};

class CManualConnectorLineItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    explicit CManualConnectorLineItem(CCircuitEditor* editor);
    ~CManualConnectorLineItem() override;

    // Places a point; every point after the first is straightened against the last. A
    // point that must stay (a terminal) gets the straightened point as its corner.
    void addPoint(const QPointF& point, bool fixed = false);
    QPainterPath path() const { return m_path; }
    QPointF lastPoint() const { return m_last; }
    // A point straightened against a reference point: a slope under 1:10 is laid flat.
    static QPointF straighten(const QPointF& point, const QPointF& last);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CCircuitEditor* m_editor;
    QPainterPath m_path;
    QPointF m_last;
    bool m_firstPending = true;
    int m_timer = 0;
};
