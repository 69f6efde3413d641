#pragma once
// The text form of the values an element keeps for parameters its file no longer has
// (its "KeptValues" property): "group/name=value" entries joined by "&", each part
// percent-encoded, so any name or value reads back as it was written.
#include <QMap>
#include <QString>

namespace KeptValueText
{
// Longest text read; a longer one reads as nothing kept (ok false).
constexpr int MaxText = 1024 * 1024;

// "group/name" -> value.
QString toText(const QMap<QString, QString>& values);
// The values of a text; ok false (and none) when it is not of this form.
QMap<QString, QString> fromText(const QString& text, bool* ok = nullptr);
} // namespace KeptValueText
