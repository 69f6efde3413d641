#include "KeptConnectionText.h"

#include <QByteArray>
#include <QVector>

namespace
{
// Separators: '|' between parts, ',' between fields, ':' inside a terminal reference.
const QByteArray Reserved = QByteArrayLiteral("|,:%");

QString encode(const QString& field)
{
    return QString::fromLatin1(field.toUtf8().toPercentEncoding(QByteArray(), Reserved));
}

bool decode(const QStringRef& field, QString* out)
{
    for (QChar c : field)
        if (c.unicode() > 0x7E || c.unicode() < 0x20)
            return false;
    *out = QString::fromUtf8(QByteArray::fromPercentEncoding(field.toLatin1()));
    return true;
}

const QString Version = QStringLiteral("1");
} // namespace

QString KeptConnectionText::toText(const Set& set)
{
    if (set.kept.isEmpty())
        return QString();
    QStringList parts{Version};
    QStringList joined;
    for (const QString& name : set.joinedWhenKept)
        joined << encode(name);
    parts << joined.join(QLatin1Char(','));
    for (const SKeptConnection& k : set.kept) {
        QStringList fields{encode(k.terminal), encode(k.node)};
        for (const auto& other : k.others)
            fields << encode(other.first) + QLatin1Char(':') + encode(other.second);
        parts << fields.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char('|'));
}

KeptConnectionText::Set KeptConnectionText::fromText(const QString& text, bool* ok)
{
    Set set;
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return set;
    const auto fail = [ok]() {
        if (ok)
            *ok = false;
        return Set();
    };
    if (text.size() > MaxText)
        return fail();
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('|'));
    if (parts.size() < 3 || parts.at(0) != Version)
        return fail();
    if (!parts.at(1).isEmpty())
        for (const QStringRef& name : parts.at(1).split(QLatin1Char(','))) {
            QString decoded;
            if (!decode(name, &decoded))
                return fail();
            set.joinedWhenKept << decoded;
        }
    for (int i = 2; i < parts.size(); ++i) {
        const QVector<QStringRef> fields = parts.at(i).split(QLatin1Char(','));
        if (fields.size() < 2)
            return fail();
        SKeptConnection k;
        if (!decode(fields.at(0), &k.terminal) || !decode(fields.at(1), &k.node))
            return fail();
        for (int f = 2; f < fields.size(); ++f) {
            const QVector<QStringRef> ref = fields.at(f).split(QLatin1Char(':'));
            QPair<QString, QString> other;
            if (ref.size() != 2 || !decode(ref.at(0), &other.first) || !decode(ref.at(1), &other.second))
                return fail();
            k.others << other;
        }
        set.kept << k;
    }
    return set;
}
