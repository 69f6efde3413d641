#pragma once
#include <HttpDaemon.h>

#include <memory>

class QFile;

// A SUCCESS reply whose result's "base64" holds the bytes, made piece by piece as the
// client reads: a result of hundreds of megabytes is never built as one JSON text.
ZefAppServer::HttpResponse streamedBase64(const QByteArray& bytes);
// The same for the first `size` bytes of an open file, read as the client reads: a
// reader holds one piece (StreamPiece bytes and their Base64) at a time. A file that
// turns out shorter breaks the reply off.
ZefAppServer::HttpResponse streamedBase64(const std::shared_ptr<QFile>& file, qint64 size);

constexpr qint64 StreamPiece = 16 * 1024 * 3;
