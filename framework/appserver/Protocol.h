#pragma once

// The application server's HTTP/1.1 JSON protocol (docs/appserver.md): requests decoded
// from bytes, results and errors encoded as JSON.

#include "HttpDaemon.h"

#include <QString>
#include <QVariant>

class QPixmap;

namespace ZefAppServer {

struct ApiRequest {
    enum Kind { Invalid, Health, Components, NewClient, EndClient, Call, Picture };
    Kind kind = Invalid;
    QString client;
    QString component;
    QString method;
    QVariantList args;  // JSON values: strings, numbers, booleans, null, lists, maps
    // When Invalid: the answer.
    int status = 400;
    QByteArray code;
    QString message;
};

// Decodes a request; every input gives a request or an error (kind Invalid).
ApiRequest decodeRequest(const HttpRequest& http);

// A fresh client identifier: 128 random bits as 32 hexadecimal digits.
QString newClientId();
bool isClientId(const QString& text);

// A call's value as JSON data: maps become objects, QPointF {"x","y"}, a QPixmap
// {"width","height","png":base64} or null when it is null, a QColor "#rrggbb".
QVariant jsonValue(const QVariant& value);
// The picture as PNG: the encoding its component made known (Zef::setPictureEncoding),
// else a new one. The encoding of a picture asked for a second time is kept while it is
// asked for again, so a picture handed out many times is encoded twice at most (at a
// quick compression level).
QByteArray pngBytes(const QPixmap& pixmap);
// The most the kept encodings take, and what they take now.
constexpr int PngCacheBytes = 32 * 1024 * 1024;
qint64 pngCacheBytes();

HttpResponse jsonResponse(int status, const QVariant& data);
// 200 with {"result":value} (value as by jsonValue). A picture's is written directly,
// the same text: its Base64 needs no escaping.
HttpResponse resultResponse(const QVariant& value);
HttpResponse errorResponse(int status, const QByteArray& code, const QString& message);
// 503 E_BUSY with Retry-After.
HttpResponse busyResponse(const QString& message);

}  // namespace ZefAppServer
