/*
 * Paints only the text, so the rectangle's own pen and brush have no effect.
 */
#include "TextBoxItem.h"

#include <QPainter>

TextBoxItem::TextBoxItem() = default;
TextBoxItem::~TextBoxItem() = default;

void TextBoxItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(m_font);
    painter->drawText(rect(), Qt::AlignCenter, m_text);
}
