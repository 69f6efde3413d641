/*
 * Builds a SUCCESS reply as a stream of three parts: a fixed JSON prefix, the Base64 of a byte
 * source and a fixed suffix, its length known before a byte is read. The reader callback finds the
 * part its position lies in and asks the Source for raw bytes only when that position falls
 * outside the piece last encoded. The two public functions differ in their Source: bytes in memory
 * or an open file.
 */
#include "StreamedBase64.h"

#include <QFile>

#include <cstring>

namespace
{
// Fills `to` with `size` bytes from `from`; false when they cannot be had.
using Source = std::function<bool(qint64 from, char* to, qint64 size)>;

ZefAppServer::HttpResponse streamed(qint64 size, const Source& source)
{
    static const QByteArray prefix = R"({"code":"SUCCESS","result":{"base64":")";
    static const QByteArray suffix = R"("}})";
    // Each group of three bytes, a partial last one too, becomes four characters: size 4 gives 8,
    // size 0 gives 0.
    const qint64 encoded = (size + 2) / 3 * 4;
    const qint64 length = prefix.size() + encoded + suffix.size();
    // the piece last encoded: a client's reads rarely meet piece borders
    struct Piece
    {
        qint64 start = -1; // in the Base64 text
        QByteArray raw;
        QByteArray text;
    };
    auto last = std::make_shared<Piece>();
    ZefAppServer::HttpResponse reply(200, "application/json", QByteArray());
    reply.setStream(length, [size, encoded, source, last](qint64 at, char* buffer, qint64 max) -> qint64 {
        qint64 n = 0;
        const auto copy = [&](const char* from, qint64 count) {
            std::memcpy(buffer + n, from, size_t(count));
            n += count;
        };
        while (n < max) {
            const qint64 pos = at + n;
            if (pos < prefix.size()) {
                copy(prefix.constData() + pos, qMin<qint64>(prefix.size() - pos, max - n));
            } else if (pos - prefix.size() < encoded) {
                const qint64 inText = pos - prefix.size();
                // Rounds down to a piece border of 65536 characters: inText 70000 gives start
                // 65536, raw offset 49152 and skip 4464. A full piece is a multiple of 3 bytes, so
                // padding can stand only at the very end.
                const qint64 start = inText / (StreamPiece / 3 * 4) * (StreamPiece / 3 * 4);
                if (last->start != start) {
                    const qint64 from = start / 4 * 3;
                    const qint64 count = qMin(StreamPiece, size - from);
                    last->raw.resize(int(count));
                    if (!source(from, last->raw.data(), count)) {
                        // The piece is forgotten so that a later call reads it again. Characters
                        // already copied go out first; -1 is for a call that has none.
                        last->start = -1;
                        return n > 0 ? n : -1;
                    }
                    last->text = last->raw.toBase64();
                    last->start = start;
                }
                const qint64 skip = inText - start;
                copy(last->text.constData() + skip, qMin<qint64>(last->text.size() - skip, max - n));
            } else {
                const qint64 s = pos - prefix.size() - encoded;
                if (s >= suffix.size())
                    break;
                copy(suffix.constData() + s, qMin<qint64>(suffix.size() - s, max - n));
            }
        }
        return n;
    });
    return reply;
}
} // namespace

ZefAppServer::HttpResponse streamedBase64(const QByteArray& bytes)
{
    return streamed(bytes.size(), [bytes](qint64 from, char* to, qint64 count) {
        std::memcpy(to, bytes.constData() + from, size_t(count));
        return true;
    });
}

ZefAppServer::HttpResponse streamedBase64(const std::shared_ptr<QFile>& file, qint64 size)
{
    return streamed(size, [file](qint64 from, char* to, qint64 count) {
        return file->seek(from) && file->read(to, count) == count;
    });
}
