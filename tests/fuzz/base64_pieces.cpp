// A result's Base64 decoded piece by piece: whatever the text and the piece size, what
// is written is what stays in the front of the bytes, and Base64 that decodes whole
// decodes the same in pieces, up to its first zero byte.
#include "FuzzSupport.h"
#include <Base64Pieces.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int piece = 4 * (1 + data[0] % 8);
    const QByteArray text = FuzzSupport::bytes(data + 1, size - 1);
    QByteArray bytes = text;
    QByteArray written;
    const Base64Pieces::Result result = Base64Pieces::decode(bytes, piece, [&](const char* d, qint64 n) {
        written.append(d, int(n));
        return true;
    });
    if (written != bytes || bytes.size() > text.size() * 3 / 4 + 3)
        std::abort();
    const auto whole = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (whole && !text.left(text.size() - 4).contains('=')) {
        QByteArray expected = *whole;
        if (expected.contains('\0'))
            expected.truncate(expected.indexOf('\0'));
        if (result != Base64Pieces::Result::Done || bytes != expected)
            std::abort();
    }
    // a refusal stops at once
    QByteArray again = text;
    int calls = 0;
    if (Base64Pieces::decode(again, piece, [&](const char*, qint64) { return ++calls > 1; })
            == Base64Pieces::Result::WriteRefused
        && calls != 1)
        std::abort();
    return 0;
}
