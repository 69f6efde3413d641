/*
 * Translates between HTTP and the API's own terms: a request becomes an ApiRequest, and a result
 * or failure becomes a JSON reply. Decoding goes by path, then method, then fields, and the first
 * check that fails yields an ApiRequest carrying a status, code and message instead of a kind. On
 * the way back, values are reduced recursively to what JSON can hold, with pictures turned into
 * base64 PNG. The only state kept between calls is the PNG cache with its byte count; it has no
 * lock, so pictures must be encoded from one thread.
 */
#include "Protocol.h"

#include <QBuffer>
#include <QCache>
#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPointF>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <Zef/JSON.h>
#include <Zef/PictureEncoding.h>

#include <cmath>

namespace ZefAppServer {

namespace {

// The closing slash counts: "/api/v1" alone does not match and gets 404.
const QByteArray Prefix = "/api/v1/";

// Leaves `kind` as ApiRequest sets it; the refusal is told by the status, code and message.
ApiRequest invalid(int status, const QByteArray& code, const QString& message)
{
    ApiRequest request;
    request.status = status;
    request.code = code;
    request.message = message;
    return request;
}

// Texts of the protocol are UTF-8 without NUL.
bool toText(const QByteArray& bytes, QString* text)
{
    // Empty or null bytes pass as an empty text, so callers that need content check for that
    // themselves.
    if (bytes.contains('\0'))
        return false;
    *text = QString::fromUtf8(bytes);
    // fromUtf8 replaces malformed input instead of failing, so only the way back reveals it: a
    // lone byte FF returns as EF BF BD and is refused.
    return text->toUtf8() == bytes;
}

// A field of a call that must be a non-empty text.
bool textField(const QJsonObject& object, const char* name, QString* value, ApiRequest* error)
{
    // A missing key gives an undefined value, which is no string, so absent, wrongly typed and
    // empty fields share one answer.
    const QJsonValue field = object.value(QLatin1String(name));
    if (!field.isString() || field.toString().isEmpty()) {
        *error = invalid(400, "E_BAD_REQUEST", QStringLiteral("\"%1\" must be a non-empty text").arg(QLatin1String(name)));
        return false;
    }
    *value = field.toString();
    return true;
}

// For arguments that arrive as JSON text in a query; those of a call are already parsed with its
// body. `args` is untouched on failure.
bool parseArgs(const QByteArray& json, QVariantList* args, ApiRequest* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray()) {
        *error = invalid(400, "E_BAD_REQUEST", QStringLiteral("\"args\" must be a JSON array"));
        return false;
    }
    *args = doc.array().toVariantList();
    return true;
}

}  // namespace

// Serves both maps and hashes. Collecting into a QVariantMap sorts the keys, so a hash, whose own
// order is arbitrary, gives the same output each time. Nested values go back through jsonValue.
template <class Map>
static QVariantMap jsonObject(const Map& in)
{
    QVariantMap map;
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        map.insert(it.key(), jsonValue(it.value()));
    return map;
}

ApiRequest decodeRequest(const HttpRequest& http)
{
    const QByteArray& method = http.method;
    const QByteArray& path = http.path;
    const QByteArray& body = http.body;
    if (!path.startsWith(Prefix))
        return invalid(404, "E_NOT_FOUND", QStringLiteral("no such resource"));
    const QByteArray resource = path.mid(Prefix.size());
    // The method is the client's text: cut to 16 bytes and percent-encoded, it stays short, plain
    // ASCII in the message. The path keeps its slashes readable.
    auto wrongMethod = [&] {
        return invalid(405, "E_BAD_REQUEST",
                       QStringLiteral("%1 does not take %2").arg(QString::fromLatin1(path.toPercentEncoding("/")),
                                                                 QString::fromLatin1(method.left(16).toPercentEncoding())));
    };

    ApiRequest request;
    // HEAD is answered as GET, without the body.
    const bool get = method == "GET" || method == "HEAD";
    if (resource == "health" || resource == "components") {
        if (!get)
            return wrongMethod();
        request.kind = resource == "health" ? ApiRequest::Health : ApiRequest::Components;
        return request;
    }
    if (resource == "clients") {
        if (method != "POST")
            return wrongMethod();
        request.kind = ApiRequest::NewClient;
        return request;
    }
    if (resource.startsWith("clients/")) {
        if (method != "DELETE")
            return wrongMethod();
        // 8 is the length of "clients/": "clients/ab" gives "ab", while "clients/" gives an empty
        // text and 400. The form of the identifier is not checked here.
        if (!toText(resource.mid(8), &request.client) || request.client.isEmpty())
            return invalid(400, "E_BAD_REQUEST", QStringLiteral("no client identifier"));
        request.kind = ApiRequest::EndClient;
        return request;
    }
    if (resource == "call") {
        if (method != "POST")
            return wrongMethod();
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return invalid(400, "E_BAD_REQUEST",
                           QStringLiteral("the body is no JSON: %1 at %2").arg(parseError.errorString()).arg(parseError.offset));
        if (!doc.isObject())
            return invalid(400, "E_BAD_REQUEST", QStringLiteral("the body must be a JSON object"));
        const QJsonObject object = doc.object();
        ApiRequest error;
        // Evaluation stops at the first bad field, so `error` names that one even when several are
        // wrong.
        if (!textField(object, "client", &request.client, &error) || !textField(object, "component", &request.component, &error)
            || !textField(object, "method", &request.method, &error))
            return error;
        // Leaving "args" out means no arguments, since an undefined value converts to an empty
        // array; an explicit null is refused.
        const QJsonValue args = object.value(QLatin1String("args"));
        if (!args.isUndefined() && !args.isArray())
            return invalid(400, "E_BAD_REQUEST", QStringLiteral("\"args\" must be a JSON array"));
        request.args = args.toArray().toVariantList();
        request.kind = ApiRequest::Call;
        return request;
    }
    if (resource == "picture") {
        if (!get)
            return wrongMethod();
        // Each entry points into `request`, so the loop below stores the texts directly in their
        // places.
        const struct {
            const char* name;
            QString* value;
        } fields[] = {{"client", &request.client}, {"component", &request.component}, {"method", &request.method}};
        for (const auto& field : fields) {
            const QByteArray bytes = http.queryItem(field.name);
            if (!toText(bytes, field.value) || field.value->isEmpty())
                return invalid(400, "E_BAD_REQUEST", QStringLiteral("\"%1\" must be a non-empty text").arg(QLatin1String(field.name)));
        }
        // Here both a missing and an empty "args" mean no arguments; otherwise it holds a JSON
        // array such as [1,"a"].
        const QByteArray args = http.queryItem("args");
        ApiRequest error;
        if (!args.isEmpty() && !parseArgs(args, &request.args, &error))
            return error;
        request.kind = ApiRequest::Picture;
        return request;
    }
    return invalid(404, "E_NOT_FOUND", QStringLiteral("no such resource"));
}

// Four 32-bit words from the system's secure generator make 16 bytes, thus 32 lower-case hex
// digits, the form isClientId accepts. Changing the length or case here means changing the pattern
// there.
QString newClientId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    return QString::fromLatin1(bytes.toHex());
}

bool isClientId(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

namespace {
// Mirrors the total cost of the cache, which is local to pngBytes and out of reach of
// pngCacheBytes.
qint64 s_pngCacheBytes = 0;
}  // namespace

qint64 pngCacheBytes()
{
    return s_pngCacheBytes;
}

// Returns a null array for a null pixmap. Otherwise it tries the encoding held with the picture,
// then the cache, and encodes only when both miss.
QByteArray pngBytes(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return QByteArray();
    // A picture whose component holds its PNG is not encoded again.
    const QByteArray known = Zef::pictureEncoding(pixmap);
    if (!known.isNull())
        return known;
    // By the pixmap's cache key, which changes whenever its pixels do; bounded in bytes.
    // An encoding is kept from the second time the same picture is asked for, so that
    // pictures made afresh for each call (plots) take no room. Each is encoded quickly,
    // the same bytes each time.
    static QCache<qint64, QByteArray> encoded(PngCacheBytes);
    // Holds at most 64 keys. A 65th pushes out the oldest, whose next request then counts as its
    // first again.
    static QList<qint64> seenOnce;  // newest last
    const qint64 key = pixmap.cacheKey();
    // The cache owns the array and may delete it at a later insert, so a copy is handed out, not
    // the pointer.
    if (const QByteArray* kept = encoded.object(key))
        return *kept;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG", Zef::QuickPngQuality);
    // Finding the key means this is the second request, and the key moves from the list to the
    // cache. The cache takes ownership and deletes at once an entry costing more than its whole
    // limit, which is why `png` itself is returned, not the inserted array. The cost is the size
    // in bytes, at least 1.
    if (seenOnce.removeOne(key)) {
        encoded.insert(key, new QByteArray(png), qMax(1, png.size()));
    } else {
        seenOnce.append(key);
        if (seenOnce.size() > 64)
            seenOnce.removeFirst();
    }
    s_pngCacheBytes = encoded.totalCost();
    return png;
}

// An invalid QVariant stands for JSON null. Lists and maps are converted element by element, so a
// picture or point nested inside them is treated as at the top level.
QVariant jsonValue(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::Void:
    case QMetaType::Nullptr:
        return QVariant();
    case QMetaType::QVariantMap:
        return jsonObject(value.toMap());
    case QMetaType::QVariantHash:
        return jsonObject(value.toHash());
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList())
            list.append(jsonValue(item));
        return list;
    }
    case QMetaType::QStringList:
        return value;
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF p = value.toPointF();
        return QVariantMap{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}};
    }
    // name() gives "#rrggbb", so red is "#ff0000"; the alpha value is not carried over.
    case QMetaType::QColor:
        return value.value<QColor>().name();
    case QMetaType::QPixmap: {
        const QPixmap pixmap = value.value<QPixmap>();
        if (pixmap.isNull())
            return QVariant();
        const QByteArray png = pngBytes(pixmap);
        return QVariantMap{{QStringLiteral("width"), pixmap.width()},
                           {QStringLiteral("height"), pixmap.height()},
                           {QStringLiteral("png"), QString::fromLatin1(png.toBase64())}};
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // JSON has no NaN or infinity, so these become null. A float is widened to double.
        return std::isfinite(value.toDouble()) ? QVariant(value.toDouble()) : QVariant();
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
        return value;
    // Other types go out as text when they convert to it, else as null.
    default:
        return value.canConvert<QString>() ? QVariant(value.toString()) : QVariant();
    }
}

// `data` should hold only what JSON can express: resultResponse passes values through jsonValue
// first, errorResponse gives texts.
HttpResponse jsonResponse(int status, const QVariant& data)
{
    return HttpResponse(status, "application/json", JSON::serialize(data).toUtf8());
}

// A picture that is itself the result is written by hand, sparing the large base64 text the trip
// through QString and the serializer. The members must match those jsonValue gives a picture,
// which still serves pictures inside lists and maps.
HttpResponse resultResponse(const QVariant& value)
{
    if (value.userType() != QMetaType::QPixmap || value.value<QPixmap>().isNull())
        return jsonResponse(200, QVariantMap{{QStringLiteral("result"), jsonValue(value)}});
    // As JSON writes it: keys in order, no blanks.
    const QPixmap picture = value.value<QPixmap>();
    const QByteArray png = pngBytes(picture);
    QByteArray body;
    // Base64 takes 4 characters for every 3 bytes begun: 10 bytes need 16. The fixed text takes 40
    // of the 64, leaving 24 for the two numbers, so the body need not grow.
    body.reserve(64 + (png.size() + 2) / 3 * 4);
    body += "{\"result\":{\"height\":" + QByteArray::number(picture.height()) + ",\"png\":\"";
    // Base64 contains no quote or backslash, so it needs no escaping inside the JSON string.
    body += png.toBase64();
    body += "\",\"width\":" + QByteArray::number(picture.width()) + "}}";
    return HttpResponse(200, "application/json", body);
}

// Gives {"error":{"code":"E_BUSY","message":"..."}}, the shape shared by failures built here.
HttpResponse errorResponse(int status, const QByteArray& code, const QString& message)
{
    return jsonResponse(status, QVariantMap{{QStringLiteral("error"),
                                             QVariantMap{{QStringLiteral("code"), QString::fromLatin1(code)},
                                                         {QStringLiteral("message"), message}}}});
}

HttpResponse busyResponse(const QString& message)
{
    HttpResponse response = errorResponse(503, "E_BUSY", message);
    // Tells the client to wait one second before it tries again.
    response.addHeader("Retry-After", "1");
    return response;
}

}  // namespace ZefAppServer
