/*
 * Writes a map as entries in key order and reads it back whole or not at all, since one bad entry
 * empties the result.
 */
#include "KeptValueText.h"
#include "PercentField.h"

#include <QByteArray>
#include <QStringList>

namespace
{
const QByteArray Reserved = QByteArrayLiteral("&=%");

QString encode(const QString& field)
{
    return percentField(field, Reserved);
}

bool decode(const QString& field, QString* out)
{
    return fromPercentField(QStringRef(&field), QByteArrayLiteral("&="), out);
}
} // namespace

QString KeptValueText::toText(const QMap<QString, QString>& values)
{
    QStringList entries;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        entries << encode(it.key()) + QLatin1Char('=') + encode(it.value());
    return entries.join(QLatin1Char('&'));
}

QMap<QString, QString> KeptValueText::fromText(const QString& text, bool* ok)
{
    QMap<QString, QString> values;
    bool good = text.size() <= MaxText;
    const QStringList entries = good && !text.isEmpty() ? text.split(QLatin1Char('&')) : QStringList();
    for (const QString& entry : entries) {
        // The first '=' ends the key. A second bare one stays in the value, where decode refuses
        // it, so "a/b=1=2" fails.
        const int at = entry.indexOf(QLatin1Char('='));
        QString key, value;
        // The '/' is looked for in the decoded key because toText writes it as %2F. A repeated key
        // is refused, even with an equal value.
        if (at < 0 || !decode(entry.left(at), &key) || !decode(entry.mid(at + 1), &value) ||
            !key.contains(QLatin1Char('/')) || values.contains(key)) {
            good = false;
            break;
        }
        values.insert(key, value);
    }
    if (!good)
        values.clear();
    if (ok)
        *ok = good;
    return values;
}
