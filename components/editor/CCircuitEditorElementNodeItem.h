#pragma once
// The canvas item of one terminal: a small dot in the terminal's colour on a
// grid-sized sensitive square, a child of its element item. The element item makes its
// terminals' items when something first asks for them or the pointer comes near.
#include <QBrush>
#include <QGraphicsItem>
#include <QPen>

class CCircuitEditorElementItem;
class ICircuitElementNode;

class CCircuitEditorElementNodeItem : public QGraphicsItem
{
public:
    enum { Type = 10002 };

    explicit CCircuitEditorElementNodeItem(CCircuitEditorElementItem* elementItem);
    ~CCircuitEditorElementNodeItem() override;

    int type() const override { return Type; }
    ICircuitElementNode* elementNode() const { return m_elementNode; }
    CCircuitEditorElementItem* elementItem() const { return m_elementItem; }
    void setElementNode(ICircuitElementNode* terminal);
    void reloadNode();
    // The tool tip, made when it is shown: the terminal's node name and its own.
    QString toolTipText() const;

    // The 4 x 4 dot in the terminal's colour, at its own place in the parent's coordinates
    // shifted by offset (the element item paints it with offset pos()).
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void paintDot(QPainter* painter, const QPointF& offset) const;

    // The sensitive square, a grid step wide, around the terminal's point.
    QRectF rect() const { return QRectF(-(m_grid / 2), -(m_grid / 2), m_grid, m_grid); }
    QRectF boundingRect() const override { return rect(); }
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override { return rect().contains(point); }
    // The dot's fill and outline (shared by every dot of its colour).
    QBrush brush() const;
    QPen pen() const;
    // The dot's look: one per colour, so that brush and pen follow from it.
    int look() const { return m_look; }
    // The look of a dot in that colour, and the dot of a look painted around a point:
    // an element item paints the dots of terminals that have no item yet.
    static int lookOf(const QColor& color);
    static void paintDot(QPainter* painter, const QPointF& center, int look);

protected:
    // "Add node name text box" (CCircuitEditorElementItemBoxes.cpp).
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void applyLook();

    CCircuitEditorElementItem* m_elementItem;
    ICircuitElementNode* m_elementNode = nullptr;
    int m_grid = 0;
    int m_look = -1; // in the shared looks, -1 for none
};
