#pragma once
// A read-only second view of the schematic editor's scene. Terminals dragged out of it
// become ports on the symbol designer; a double click shows an element's or a node's
// properties.
#include <CZoomableGraphicsView.h>

#include <QPointer>

class ICircuitEditor;
class ICircuitEditorExt;
class ICircuitElementNode;
class ICircuitNode;
class QMimeData;
class QVBoxLayout;

namespace Zef
{
class AbstractComponent;
}

class CCircuitPreview : public CZoomableGraphicsView
{
    Q_OBJECT

public:
    explicit CCircuitPreview(QWidget* parent = nullptr);
    ~CCircuitPreview() override;

    void setCircuitEditor(ICircuitEditor* editor);
    ICircuitEditor* circuitEditor() const { return m_editor; }

    // The drag's data for a terminal: the payload and the text "Element Node: <name>".
    static QMimeData* mimeDataFor(ICircuitElementNode* terminal);

    QSize sizeHint() const override;

signals:
    void nodePressed(ICircuitElementNode* terminal);
    void nodePressed(ICircuitNode* node);
    void circuitPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void forgetPressed();

    ICircuitEditor* m_editor = nullptr;
    ICircuitEditorExt* m_items = nullptr;
    QPointer<Zef::AbstractComponent> m_propertyEditorComponent;
    bool m_armed = false;
    QPoint m_pressPos;
    QGraphicsItem* m_pressedItem = nullptr;
    ICircuitElementNode* m_pressedTerminal = nullptr;
};
