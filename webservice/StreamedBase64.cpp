#include "StreamedBase64.h"

#include <cstring>

ZefAppServer::HttpResponse streamedBase64(const QByteArray& bytes)
{
    static const QByteArray prefix = R"({"code":"SUCCESS","result":{"base64":")";
    static const QByteArray suffix = R"("}})";
    const qint64 encoded = (qint64(bytes.size()) + 2) / 3 * 4;
    const qint64 length = prefix.size() + encoded + suffix.size();
    ZefAppServer::HttpResponse reply(200, "application/json", QByteArray());
    reply.setStream(length, [bytes, encoded](qint64 at, char* buffer, qint64 max) -> qint64 {
        qint64 n = 0;
        const auto copy = [&](const char* from, qint64 size) {
            std::memcpy(buffer + n, from, size_t(size));
            n += size;
        };
        while (n < max) {
            const qint64 pos = at + n;
            if (pos < prefix.size()) {
                copy(prefix.constData() + pos, qMin<qint64>(prefix.size() - pos, max - n));
            } else if (pos - prefix.size() < encoded) {
                constexpr qint64 Groups = 16 * 1024; // of 3 bytes, per piece
                const qint64 group = (pos - prefix.size()) / 4;
                const qint64 from = group * 3;
                const QByteArray piece =
                    QByteArray::fromRawData(bytes.constData() + from, int(qMin<qint64>(Groups * 3, bytes.size() - from)))
                        .toBase64();
                const qint64 skip = pos - prefix.size() - group * 4;
                copy(piece.constData() + skip, qMin<qint64>(piece.size() - skip, max - n));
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
