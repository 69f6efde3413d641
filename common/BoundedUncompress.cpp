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

    QByteArray result(int(declared), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(bytes + 4);
    stream.avail_in = uInt(data.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(result.data());
    stream.avail_out = uInt(declared);
    int rc = inflate(&stream, Z_FINISH);
    // A stream that ends exactly at the declared length; with room left over it is
    // short, with none left and no end it holds more than declared.
    const bool ok = rc == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!ok)
        return false;
    *out = result;
    return true;
}
} // namespace BoundedUncompress
