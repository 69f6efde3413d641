#pragma once
// A free text box of a saved schematic in the server's diagram: its text drawn
// centred in its rectangle, with no frame and no fill.
#include <QFont>
#include <QGraphicsRectItem>
#include <QString>

class TextBoxItem : public QGraphicsRectItem
{
public:
    TextBoxItem();
    ~TextBoxItem() override;

    void setText(const QString& text) { m_text = text; }
    QString text() const { return m_text; }
    void setFont(const QFont& font) { m_font = font; }
    QFont font() const { return m_font; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_text;
    QFont m_font;
};
