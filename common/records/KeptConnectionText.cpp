/*
 * Turns a list of connections into one text and back by splitting at nested separators: '|' first,
 * then ';', ',' and ':'. Names are percent-encoded before they are joined, so a separator in
 * written text never belongs to a name. Both layouts are read, but only the one marked "2" is
 * written. A part that fails to read drops everything gathered before it, so the caller gets the
 * complete set or an empty one.
 */
#include "KeptConnectionText.h"
#include "PercentField.h"

#include <QByteArray>
#include <QVector>

namespace
{
// Separators: '|' between connections, ';' before a connection's ports, ',' between
// fields, ':' inside a terminal reference.
const QByteArray Reserved = QByteArrayLiteral("|;,:%");

QString encode(const QString& field)
{
    return percentField(field, Reserved);
}

bool decode(const QStringRef& field, QString* out)
{
    return fromPercentField(field, QByteArray(), out);
}

bool decodeList(const QStringRef& text, QStringList* out)
{
    // Splitting an empty text gives one empty part, so without this a connection kept with no
    // ports would come back with one nameless port.
    if (text.isEmpty())
        return true;
    for (const QStringRef& name : text.split(QLatin1Char(','))) {
        QString decoded;
        if (!decode(name, &decoded))
            return false;
        *out << decoded;
    }
    return true;
}

// "terminal,node,caption:terminal,..."
bool decodeConnection(const QStringRef& text, SKeptConnection* k)
{
    const QVector<QStringRef> fields = text.split(QLatin1Char(','));
    // The size is tested first because at(1) needs a second field; the joined terminals after it
    // may be absent.
    if (fields.size() < 2 || !decode(fields.at(0), &k->terminal) || !decode(fields.at(1), &k->node))
        return false;
    for (int f = 2; f < fields.size(); ++f) {
        const QVector<QStringRef> ref = fields.at(f).split(QLatin1Char(':'));
        QPair<QString, QString> other;
        if (ref.size() != 2 || !decode(ref.at(0), &other.first) || !decode(ref.at(1), &other.second))
            return false;
        k->others << other;
    }
    return true;
}

// "1|port,port|connection|...": the ports joined when the whole set was kept.
const QString FirstVersion = QStringLiteral("1");
// "2|connection;port,port|...": each connection with the ports the element had then.
const QString Version = QStringLiteral("2");
} // namespace

QString KeptConnectionText::toText(const Set& set)
{
    if (set.isEmpty())
        return QString();
    QStringList parts{Version};
    for (const SKeptConnection& k : set) {
        QStringList fields{encode(k.terminal), encode(k.node)};
        for (const auto& other : k.others)
            fields << encode(other.first) + QLatin1Char(':') + encode(other.second);
        QStringList ports;
        for (const QString& port : k.portsThen)
            ports << encode(port);
        // Terminal a on node n, joined to c:d, with ports p and q, becomes "a,n,c:d;p,q".
        parts << fields.join(QLatin1Char(',')) + QLatin1Char(';') + ports.join(QLatin1Char(','));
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
    // Tested before the split, so an overlong text is never cut into parts.
    if (text.size() > MaxText)
        return fail();
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('|'));
    if (parts.at(0) == FirstVersion) {
        QStringList joined;
        // Three parts are the least: version, ports and one connection. "1|p,q|a,n|b,m" gives two
        // connections, each with ports p and q.
        if (parts.size() < 3 || !decodeList(parts.at(1), &joined))
            return fail();
        for (int i = 2; i < parts.size(); ++i) {
            SKeptConnection k;
            if (!decodeConnection(parts.at(i), &k))
                return fail();
            k.portsThen = joined;
            set << k;
        }
        return set;
    }
    if (parts.at(0) != Version || parts.size() < 2)
        return fail();
    for (int i = 1; i < parts.size(); ++i) {
        const QVector<QStringRef> halves = parts.at(i).split(QLatin1Char(';'));
        SKeptConnection k;
        // The ';' is required even without ports: "a,n;" is read, "a,n" is refused.
        if (halves.size() != 2 || !decodeConnection(halves.at(0), &k) || !decodeList(halves.at(1), &k.portsThen))
            return fail();
        set << k;
    }
    return set;
}
