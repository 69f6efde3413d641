// The reading of a web-service reply: any body, and a status picked by the first byte
// when it is a digit (3 gives a redirect). A first byte 'G', 'D' or 'I' makes the rest
// a body in that content coding (gzip, deflate, identity), the next byte the size of
// the pieces it arrives in: decoded piece by piece, it gives what it gives decoded at
// once, never past the limit.
#include <ReplyDecoding.h>
#include <WebServiceCall.h>

#include <cstdint>
#include <cstdlib>

namespace
{
const qint64 Limit = 1 << 20;

// Decoded as a call does: pieces of input, a room of at most a few kB at a time.
bool decodeInPieces(ReplyDecoding::Coding coding, const QByteArray& input, int piece, QByteArray* out)
{
    ReplyDecoding decoding(coding);
    QByteArray pending;
    ReplyDecoding::Status status = ReplyDecoding::More;
    for (int at = 0; at < input.size() || status == ReplyDecoding::Full;) {
        if (status != ReplyDecoding::Full) {
            pending += input.mid(at, piece);
            at += piece;
        }
        const int before = out->size();
        status = decoding.decode(&pending, out, qMin<qint64>(4096 + piece * 7, Limit + 1 - out->size()));
        if (status == ReplyDecoding::Broken || out->size() > Limit)
            return false;
        if (status == ReplyDecoding::Full && out->size() == before)
            abort(); // room given and none used: it would never end
    }
    status = decoding.decode(&pending, out, 0);
    return status == ReplyDecoding::Ended || (coding == ReplyDecoding::Identity && status == ReplyDecoding::More);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    int status = 200;
    if (!bytes.isEmpty() && bytes.at(0) >= '1' && bytes.at(0) <= '5') {
        status = (bytes.at(0) - '0') * 100 + 2;
        bytes.remove(0, 1);
    }
    if (bytes.size() >= 2 && (bytes.at(0) == 'G' || bytes.at(0) == 'D' || bytes.at(0) == 'I')) {
        const auto coding = bytes.at(0) == 'G'   ? ReplyDecoding::Gzip
                            : bytes.at(0) == 'D' ? ReplyDecoding::Deflate
                                                 : ReplyDecoding::Identity;
        const int piece = 1 + quint8(bytes.at(1));
        bytes.remove(0, 2);
        QByteArray whole, pieces;
        const bool ok = ReplyDecoding::decodeAll(coding, bytes, &whole, Limit);
        const bool okInPieces = decodeInPieces(coding, bytes, piece, &pieces);
        if (ok != okInPieces || whole.size() > Limit || (ok && whole != pieces))
            abort();
        if (!ok)
            return 0;
        bytes = whole;
    }
    const WebServiceCall::Outcome outcome = WebServiceCall::interpretReply(status, bytes.left(40), bytes);
    const bool failed = !outcome.error.code.isEmpty();
    // a failure never carries a result; a redirect is always a failure
    if (failed && !outcome.result.isEmpty())
        abort();
    if (status / 100 == 3 && outcome.error.code != QLatin1String("E_NETWORK"))
        abort();
    if (outcome.error.code == QLatin1String("SUCCESS"))
        abort();
    return 0;
}
