#pragma once
// The PNG encodings of pictures a component already holds, so that a picture handed out
// again and again is not encoded anew. By the picture's cache key, which changes
// whenever its pixels do.
#include "Zef/Export.h"

#include <QByteArray>

class QPixmap;

namespace Zef
{
// The PNG quality (as QImageWriter takes it) of a quick encoding: the lowest zlib level
// but one, for pictures encoded once and sent, and for pictures mostly of one colour.
constexpr int QuickPngQuality = 80;

// Registers png as the encoding of picture until it is forgotten; the bytes are shared,
// not copied.
ZEF_EXPORT void setPictureEncoding(const QPixmap& picture, const QByteArray& png);
ZEF_EXPORT void forgetPictureEncoding(qint64 cacheKey);
// The registered encoding of picture, or a null array.
ZEF_EXPORT QByteArray pictureEncoding(const QPixmap& picture);
} // namespace Zef
