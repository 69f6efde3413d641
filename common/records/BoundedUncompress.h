#pragma once
// Decompression of the qCompress form (a 4-byte big-endian length, then a zlib
// stream) that never produces more than the declared length, and refuses a declared
// length above a limit.
#include <QByteArray>

namespace BoundedUncompress
{
// Largest declared length accepted: 64 MiB.
extern const quint32 MaxSize;

// The decompressed bytes in *out; false (and *out empty) when the data is shorter
// than its header, declares more than maxSize, is not a complete zlib stream, or
// decompresses to more or fewer bytes than declared.
bool uncompress(const QByteArray& data, QByteArray* out, quint32 maxSize = MaxSize);
} // namespace BoundedUncompress
