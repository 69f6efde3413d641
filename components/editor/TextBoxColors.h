#pragma once
// The colour table of the canvas boxes: members "Border", "Fill" and "Text" map menu
// labels to colour names ("Default" is the colour a new box starts with), and
// "PropertyTextColor" names the text colour of element-property boxes. The editor
// component fills it from its GUI description; empty until then.
#include <QColor>
#include <QVariantMap>

namespace TextBoxColors
{
QVariantMap table();
void setTable(const QVariantMap& table);
// The option map of one kind ("Border", "Fill", "Text"), empty when absent.
QVariantMap options(const QString& kind);
// The colour named by "Default" of that kind; invalid when absent.
QColor defaultColor(const QString& kind);
QColor propertyTextColor();
} // namespace TextBoxColors
