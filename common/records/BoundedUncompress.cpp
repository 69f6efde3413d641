#include "BoundedUncompress.h"

#include <zlib.h>

namespace BoundedUncompress
{
const quint32 MaxSize = 64u * 1024u * 1024u;

bool uncompress(const QByteArray& data, QByteArray* out, quint32 maxSize)
{
    out->clear();
    if (data.size() < 4)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint32 declared = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
                             quint32(bytes[3]);
    if (declared > maxSize)
        return false;
    // Nothing compressed is written as the header alone.
    if (declared == 0 && data.size() == 4)
        return true;

    // One byte of room past the declared length: a stream that fills it holds more.
    QByteArray result(int(declared) + 1, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(bytes + 4);
    stream.avail_in = uInt(data.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(result.data());
    stream.avail_out = uInt(declared) + 1;
    const int rc = inflate(&stream, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && stream.total_out == declared;
    inflateEnd(&stream);
    if (!ok)
        return false;
    result.resize(int(declared));
    *out = result;
    return true;
}
} // namespace BoundedUncompress
