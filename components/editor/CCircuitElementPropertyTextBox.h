#pragma once
// A small box beside an element showing the current value of one of its properties
// (the caption, a parameter, or the node name at a terminal). It follows the
// element's moves, refreshes on property changes and goes when the element goes.
#include <QGraphicsItem>
#include <QObject>

class CCircuitEditor;
class CCircuitElementPropertyTextBoxData;
class ICircuitElement;

class CCircuitElementPropertyTextBox : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    enum { Type = 10006 };
    enum TextFormat
    {
        NameAndValue = 0,
        ValueOnly = 1
    };

    explicit CCircuitElementPropertyTextBox(CCircuitEditor* editor);
    ~CCircuitElementPropertyTextBox() override;

    int type() const override { return Type; }

    CCircuitEditor* circuitEditor() const;
    void setRect(const QRectF& rect);
    // Position and size in scene coordinates.
    QRectF rect() const;
    void setFont(const QFont& font);
    QFont font() const;
    int fontPointSize() const;
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;
    void setTextFormat(TextFormat format);
    TextFormat textFormat() const;
    QString text() const;

    void setElementProperty(ICircuitElement* element, const QString& propertyName);
    ICircuitElement* element() const;
    QString propertyName() const;
    QString propertyGroup() const;

    Q_INVOKABLE void showSelectElementDialog();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void slotPropertyChanged(QString propName);
    void slotElementDestroyed();
    void slotElementMoved(QPointF dp);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sizeToText(double minimum);
    void removeByUser();

    CCircuitElementPropertyTextBoxData* d;
};
