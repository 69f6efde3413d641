#pragma once
// The canvas item of one terminal: a small dot in the terminal's colour on a
// grid-sized sensitive square, a child of its element item.
#include <QGraphicsRectItem>

class CCircuitEditorElementItem;
class ICircuitElementNode;

class CCircuitEditorElementNodeItem : public QGraphicsRectItem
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

protected:
    // "Add node name text box" (CCircuitEditorElementItemBoxes.cpp).
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void applyLook();

    CCircuitEditorElementItem* m_elementItem;
    ICircuitElementNode* m_elementNode = nullptr;
};
