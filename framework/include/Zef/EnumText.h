#pragma once
// Enumeration and flag values given as text (key names or a number).
#include <QMetaProperty>
#include <QString>

namespace Zef
{
// The value of an enumeration or flag property for a text: its key (flags: keys
// joined by "|") or a number. A number must be one of the enumeration's values
// (flags: made of its values only). False, and value untouched, for anything else.
bool enumFromText(const QMetaProperty& prop, const QString& text, int* value);
} // namespace Zef
