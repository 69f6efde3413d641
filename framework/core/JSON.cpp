/*
 * Converts between JSON text and variants, with pure ASCII output. Input that is malformed or not
 * an object parses to an empty map, so callers cannot tell these from an empty object.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <Zef/JSON.h>

#include <algorithm>

namespace JSON
{

QVariantMap parse(const QString& json) { return parse(json.toUtf8()); }

QVariantMap parse(QByteArray&& utf8)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    // Drops this hold on the text before the map is built, so a large input and its map need not
    // coexist.
    utf8 = QByteArray();
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QVariantMap();
    return doc.object().toVariantMap();
}

static QString escapeNonAscii(const QByteArray& utf8)
{
    // Mostly all ASCII (long texts such as Base64 pictures): taken whole.
    if (std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(utf8);
    const QString text = QString::fromUtf8(utf8);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString serialize(const QVariant& data, int indent)
{
    const QJsonDocument::JsonFormat format = indent > 0 ? QJsonDocument::Indented : QJsonDocument::Compact;
    const QJsonValue value = QJsonValue::fromVariant(data);
    QByteArray text;
    if (value.isObject()) {
        text = QJsonDocument(value.toObject()).toJson(format);
    } else if (value.isArray()) {
        text = QJsonDocument(value.toArray()).toJson(format);
    } else {
        // A lone value: write it as a one-element array and drop the brackets.
        text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
        // For 5 the text is "[5]", so taking size - 2 = 1 character from index 1 leaves "5".
        text = text.mid(1, text.size() - 2);
    }
    if (format == QJsonDocument::Indented && text.endsWith('\n'))
        text.chop(1);
    return escapeNonAscii(text);
}

} // namespace JSON
