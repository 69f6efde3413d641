#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace JSON
{
// The text's top-level JSON object as a map (values: maps, lists, strings, numbers,
// bools, null); a text that is no JSON object gives an empty map.
QVariantMap parse(const QString& json);
// The same for UTF-8 text, which goes (the text is not held twice meanwhile).
QVariantMap parse(QByteArray&& utf8);
// A variant to compact JSON text; every non-ASCII character is escaped as \uXXXX.
QString serialize(const QVariant& data, int indent = 0);
} // namespace JSON
