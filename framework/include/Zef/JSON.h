#pragma once
#include <QString>
#include <QVariant>

namespace JSON
{
// A text to a variant (maps, lists, strings, numbers, bools, null); malformed
// input gives an empty QVariantMap.
QVariant parse(const QString& json);
// A variant to compact JSON text; every non-ASCII character is escaped as \uXXXX.
QString serialize(const QVariant& data, int indent = 0);
} // namespace JSON
