#pragma once
#include <HttpDaemon.h>

// A SUCCESS reply whose result's "base64" holds the bytes, made piece by piece as the
// client reads: a result of hundreds of megabytes is never built as one JSON text.
ZefAppServer::HttpResponse streamedBase64(const QByteArray& bytes);
