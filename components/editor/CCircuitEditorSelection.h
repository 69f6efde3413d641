#pragma once
// The canvas's group selection: the element items, node items and text boxes that
// group operations act on.
#include <QList>
#include <QRectF>

class QGraphicsItem;
class CCircuitEditor;
class ICircuitElement;

class CCircuitEditorSelection
{
public:
    explicit CCircuitEditorSelection(CCircuitEditor* editor);
    ~CCircuitEditorSelection();

    CCircuitEditor* circuitEditor() const { return m_editor; }
    void reset();
    // The items whose shape meets the rectangle: elements, then nodes all of whose
    // elements were taken, then text boxes.
    void initFromSelectionRect(const QRectF& rect);
    // One element item or text box.
    void initFromItem(QGraphicsItem* item);
    QList<QGraphicsItem*> itemList() const { return m_items; }
    QList<ICircuitElement*> elementList() const { return m_elements; }
    // Removes the selected elements from their circuit (no undo record) and resets.
    void erase();
    void forgetItem(QGraphicsItem* item);

private:
    CCircuitEditor* m_editor;
    QList<ICircuitElement*> m_elements;
    QList<QGraphicsItem*> m_items;
};
