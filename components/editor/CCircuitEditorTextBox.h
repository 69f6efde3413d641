#pragma once
// A free annotation on the canvas: a framed rectangle with a short rich text (plain
// text, symbol characters and paragraph breaks) in a default font, moved, resized by
// its bottom-right corner, coloured from menus and edited in the text editor dialog.
#include <QGraphicsTextItem>
#include <QTextCharFormat>

class CCircuitEditor;
class CCircuitEditorTextBoxData;

class CCircuitEditorTextBox : public QGraphicsTextItem
{
    Q_OBJECT
    Q_PROPERTY(QFont font READ font WRITE setFont)

public:
    enum { Type = 10005 };

    explicit CCircuitEditorTextBox(CCircuitEditor* editor);
    ~CCircuitEditorTextBox() override;

    CCircuitEditor* circuitEditor() const;

    void setRect(const QRectF& rect);
    // Position and size in scene coordinates.
    QRectF rect() const;

    // The font is kept with its size N taken as N pixels; defaultFont() gives it back
    // with point size N.
    void setDefaultFont(const QFont& font);
    QFont defaultFont() const;

    void setText(const QString& text);
    QString text() const;

    QColor borderColor() const;
    QColor fillColor() const;
    QColor textColor() const;

    Q_INVOKABLE void editText();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

public slots:
    void setBorderColor(const QColor& color);
    void setFillColor(const QColor& color);
    void setTextColor(const QColor& color);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    // The rectangle's size in item coordinates.
    QSizeF boxSize() const;
    // Deletion later, reported to the canvas at once (empty text).
    void removeForEmptyText();
    // A deletion asked for by the user (menu, Delete key).
    void removeByUser();

private:
    QTextCharFormat normalFormat() const;

    CCircuitEditorTextBoxData* d;
};
