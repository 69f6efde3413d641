#include "Base64Pieces.h"

#include <cstring>

namespace Base64Pieces
{
Result decode(QByteArray& bytes, int piece, const std::function<bool(const char*, qint64)>& write)
{
    piece = qMax(4, piece / 4 * 4);
    // line breaks (the MIME form) are left out, in place
    if (bytes.contains('\n') || bytes.contains('\r')) {
        char* const text = bytes.data();
        int to = 0;
        for (int from = 0; from < bytes.size(); ++from)
            if (text[from] != '\n' && text[from] != '\r')
                text[to++] = text[from];
        bytes.truncate(to);
    }
    char* const data = bytes.data();
    const int size = bytes.size();
    int decodedSize = 0;
    Result result = Result::Done;
    for (int at = 0; at < size; at += piece) {
        const int n = qMin(piece, size - at);
        const QByteArray text = QByteArray::fromRawData(data + at, n);
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        // padding only at the very end
        if (!decoded || (at + n < size && text.contains('='))) {
            result = Result::NotBase64;
            break;
        }
        QByteArray& out = decoded.decoded;
        const int zero = out.indexOf('\0');
        if (zero >= 0)
            out.truncate(zero);
        if (!write(out.constData(), out.size())) {
            result = Result::WriteRefused;
            break;
        }
        // what is decoded is shorter than what it came from: the front is free
        std::memmove(data + decodedSize, out.constData(), size_t(out.size()));
        decodedSize += out.size();
        if (zero >= 0)
            break;
    }
    bytes.truncate(decodedSize);
    return result;
}
} // namespace Base64Pieces
