#pragma once
// The dialog in which the user picks the element and property an element-property
// box shows: a preview of the canvas's scene where a click on an element offers its
// properties.
#include <CZoomableGraphicsView.h>

#include <QDialog>

class CCircuitEditor;
class CElementPropertySelectionDialog;
class ICircuitElement;
class QLabel;

// Fitted to the canvas's visible items; the wheel zooms, a click offers properties.
class CCircuitView : public CZoomableGraphicsView
{
    Q_OBJECT

public:
    CCircuitView(CElementPropertySelectionDialog* dialog, CCircuitEditor* editor);
    ~CCircuitView() override;

    QRectF visibleRect() const { return m_visibleRect; }
    QRectF boundingRect() const override { return m_visibleRect; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    CElementPropertySelectionDialog* m_dialog;
    QRectF m_visibleRect;
    CCircuitEditor* m_circuitEditor;
};

class CElementPropertySelectionDialog : public QDialog
{
    Q_OBJECT

public:
    // parent: the canvas whose scene is shown.
    explicit CElementPropertySelectionDialog(QWidget* parent = nullptr);
    ~CElementPropertySelectionDialog() override;

    void setElementProperty(ICircuitElement* element, const QString& propertyName);
    ICircuitElement* element() const;
    QString propertyName() const;

    CCircuitView* view() const;
    QLabel* label() const;
    // The property names offered for an element: its editable properties, a null
    // entry standing for the separator, then its classes' own Qt properties.
    static QStringList propertyChoices(ICircuitElement* element);

private:
    struct Data;
    Data* d;
};
