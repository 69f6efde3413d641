#pragma once
// What the control-node and control-branch editors share: their child widgets and
// picking an item on the schematic canvas.
#include <ICircuitEditor.h>

#include <QPointer>
#include <QString>

class QEvent;
class QGraphicsItem;
class QGraphicsView;
class QHBoxLayout;
class QLabel;
class QObject;
class QToolButton;
class QWidget;

// Label, select button "+" and clear button "x" in a horizontal box without margins.
struct SControlEditorWidgets
{
    QLabel* label = nullptr;
    QToolButton* selectButton = nullptr;
    QToolButton* clearButton = nullptr;
    QHBoxLayout* layout = nullptr;

    void build(QWidget* editor, const QString& selectToolTip);
};

// One picking session on the canvas. While picking, the canvas is read-only, the
// cursor is a cross and the filter object watches the canvas viewport and the
// application. Only presses inside the viewport pick; a press anywhere else or
// Escape ends the session. Ending restores the canvas's former "ReadOnly" value and
// the cursor, also when the session ends because its owner is destroyed.
class CCanvasPicker
{
public:
    explicit CCanvasPicker(QObject* filter);
    ~CCanvasPicker();
    CCanvasPicker(const CCanvasPicker&) = delete;
    CCanvasPicker& operator=(const CCanvasPicker&) = delete;

    // Finds the canvas (the first exposed object answering ICircuitEditorExt) and
    // starts picking; false, and nothing changed, without a canvas view.
    bool start();
    void stop();
    bool isPicking() const;
    ICircuitEditorExt* mapping() const;
    QGraphicsView* view() const;

    // The whole of the owner's eventFilter: a picked item is mapped with map (the
    // mapping's circuitNodeFromItem or elementFromItem); a null result is refused with
    // the refusal text, else handed to take. Returns whether to swallow the event.
    template <class T, class Take>
    bool pick(QObject* watched, QEvent* event, T* (ICircuitEditorExt::*map)(QGraphicsItem*) const,
        const QString& refusal, Take take)
    {
        bool consume = false;
        QGraphicsItem* item = filterEvent(watched, event, &consume);
        if (!item)
            return consume;
        ICircuitEditorExt* itemMapping = mapping();
        T* picked = itemMapping ? (itemMapping->*map)(item) : nullptr;
        if (picked)
            take(picked);
        else
            refuse(refusal);
        return consume;
    }

private:
    // The item under a press inside the viewport (picking has then ended) or null.
    // *consume tells whether to swallow the event.
    QGraphicsItem* filterEvent(QObject* watched, QEvent* event, bool* consume);
    // The "Invalid selection" box over the canvas.
    void refuse(const QString& text) const;

    QObject* m_filter;
    ICircuitEditorExt* m_mapping = nullptr;
    QPointer<QObject> m_canvas;
    QPointer<QWidget> m_viewport;
    bool m_picking = false;
    bool m_wasReadOnly = false;
    ulong m_viewportPressTime = 0;
};
