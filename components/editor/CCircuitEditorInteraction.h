#pragma once
// What the user does on the canvas with mouse, keys and menus: placing, wiring,
// panning, group selection, manual wires, and the clipboard operations.
#include <QPoint>
#include <QPointF>

class CCircuitEditor;
class QContextMenuEvent;
class QGraphicsItem;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class CConnectionLineItem;
class ICircuitElement;

class CCircuitEditorInteraction
{
public:
    explicit CCircuitEditorInteraction(CCircuitEditor* editor);
    ~CCircuitEditorInteraction();

    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void keyPress(QKeyEvent* event);
    void contextMenu(QContextMenuEvent* event);

    bool isPanning() const { return m_panning; }
    bool isGroupSelecting() const { return m_groupSelecting; }
    int pasteIndex() const { return m_pasteIndex; }
    void setPasteIndex(int index) { m_pasteIndex = index; }
    // The rubber line of a wire drag; null until the first drag.
    QGraphicsItem* connectionLine() const;
    void lineGone() { m_line = nullptr; }

    // Moves the group rectangle and its items as the arrow keys do.
    static void moveGroupDialog(CCircuitEditor* editor, QWidget* parent);

private:
    // Output variables, AC variables and real parameters of the element to pick from.
    void variablePopup(ICircuitElement* element);
    void manualPress(QGraphicsItem* target, const QPointF& scenePos);
    void toggleManualAction();
    CConnectionLineItem* line();

    CCircuitEditor* m_editor;
    CConnectionLineItem* m_line = nullptr;
    bool m_panning = false;
    QPoint m_lastCursor;
    bool m_groupSelecting = false;
    QPointF m_selStart;
    QPointF m_selEnd;
    int m_pasteIndex = -1;
};
