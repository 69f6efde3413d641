/*
 * Reads a JSON body from a file without holding its long texts. parse scans the bytes once and
 * copies them to a skeleton in memory, in which a long string value of the top object shrinks to
 * "" while its file range is noted. JSON::parse then checks and reads the skeleton, and the ranges
 * are put in place of the empty strings as BodyText. decodeBase64 later reads such a range again.
 * Both passes share readPieces and Escapes, and they use the same QFile and its position, so two
 * reads of one body must not overlap.
 */
#include "SpooledBody.h"

#include <Zef/JSON.h>

#include <QFile>
#include <QHash>

#include <array>
#include <cctype>
#include <cstring>

namespace
{
// The escapes of a JSON string, one byte at a time.
struct Escapes
{
    enum Step
    {
        Char,    // *out is the character
        Pending, // a part of an escape
        Quote,   // the string's end
        Bad
    };
    // The state lasts between calls, so an escape may be split across two pieces of the file.
    int state = 0; // 0: plain, 1: after the backslash, 2..5: in the digits of \u
    unsigned code = 0;

    Step feed(char c, unsigned* out)
    {
        const uchar u = uchar(c);
        if (state == 0) {
            if (c == '\\') {
                state = 1;
                return Pending;
            }
            if (c == '"')
                return Quote;
            *out = u;
            return u < 0x20 ? Bad : Char;
        }
        if (state == 1) {
            // The two arrays run in parallel: the position of the escape letter in the first picks
            // its character in the second.
            static const char from[] = "\"\\/bfnrt";
            static const char to[] = "\"\\/\b\f\n\r\t";
            if (c == 'u') {
                state = 2;
                code = 0;
                return Pending;
            }
            // strchr would find the terminator for a zero byte, so that is ruled out first.
            const char* at = c ? std::strchr(from, c) : nullptr;
            if (!at)
                return Bad;
            state = 0;
            *out = uchar(to[at - from]);
            return Char;
        }
        const int digit = QByteArray("0123456789abcdef").indexOf(char(std::tolower(u)));
        if (digit < 0 || c == 0)
            return Bad;
        code = code * 16 + unsigned(digit);
        if (++state < 6)
            return Pending;
        state = 0;
        *out = code;
        return Char;
    }
};

bool plainChar(unsigned c) { return c != 0 && c != '\n' && c != '\r'; }

// Reads the file from `at` for `size` bytes (to its end when negative), a piece at a time.
template <typename Take>
bool readPieces(QFile* file, qint64 at, qint64 size, Take take)
{
    if (!file->seek(at))
        return false;
    // Seeks once and then reads on from the file's position, so take must not move it. With
    // nothing left the loop is skipped and the result is true.
    qint64 left = size < 0 ? file->size() - at : size;
    // one buffer for every piece: a piece of memory in use, none let go per piece
    const int chunk = int(qMin(left, SpooledBody::Piece));
    QByteArray piece;
    piece.reserve(chunk);
    while (left > 0) {
        piece.resize(int(qMin<qint64>(left, chunk)));
        // A read may give fewer bytes than asked for, so the count goes by what came. End of file
        // before the wanted size is a failure.
        const qint64 got = file->read(piece.data(), piece.size());
        if (got <= 0)
            return false;
        piece.resize(int(got));
        left -= got;
        if (!take(piece))
            return false;
    }
    return true;
}

// Decodes whole groups of four Base64 characters (no padding) into `to`; false at a
// character of no group.
bool decodeGroups(const char* text, int size, QByteArray* to)
{
    // Built once, at the first call. Characters outside the alphabet, the padding sign among them,
    // stay at -1.
    static const auto table = [] {
        std::array<qint8, 256> t;
        t.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[uchar(alphabet[i])] = qint8(i);
        return t;
    }();
    // size has to be a multiple of four, as the loop reads four characters at a time. "TWFu" has
    // the values 19, 22, 5 and 46, which join to 0x4d616e, the bytes "Man".
    to->resize(size / 4 * 3);
    char* out = to->data();
    for (int i = 0; i < size; i += 4) {
        unsigned group = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = table[uchar(text[i + k])];
            if (v < 0)
                return false;
            group = group << 6 | unsigned(v);
        }
        *out++ = char(group >> 16);
        *out++ = char(group >> 8);
        *out++ = char(group);
    }
    return true;
}
} // namespace

namespace SpooledBody
{
bool parse(const std::shared_ptr<QFile>& file, QVariantMap* params, QString* why)
{
    const QString notJson = QStringLiteral("The request's body is no JSON object");
    QByteArray held;        // the body but for its long text values, each left as ""
    QHash<QByteArray, BodyText> texts; // by the key as sent
    QByteArray key;         // the last key at the top, as sent
    int depth = 0;
    bool topObject = false;
    bool expectKey = false;
    bool inString = false;
    bool topValue = false;  // the string is a value of the top object
    bool isKey = false;
    bool spilled = false;
    qint64 start = 0;       // of the string's text, in the file
    int heldStart = 0;      // of the string's text, in `held`
    BodyText text;
    Escapes escapes;
    qint64 pos = 0;
    bool tooMuch = false;
    const bool read = readPieces(file.get(), 0, -1, [&](const QByteArray& piece) {
        for (const char c : piece) {
            // Reading began at offset 0, so pos counts file bytes, and at is the offset of this
            // one.
            const qint64 at = pos++;
            if (inString) {
                unsigned out = 0;
                const Escapes::Step step = escapes.feed(c, &out);
                if (step == Escapes::Bad)
                    return false;
                if (step == Escapes::Char && !plainChar(out))
                    text.plain = false;
                if (step != Escapes::Quote) {
                    if (!spilled)
                        held.append(c);
                    // The length is counted in bytes as sent, escapes included: 65536 are still
                    // held, and one more spills the text. Truncating to heldStart leaves only the
                    // opening quote, and the closing one is added at the string's end. A 70 KiB
                    // value of "a" thus leaves {"a":""}.
                    if (topValue && !spilled && at + 1 - start > HeldText) {
                        spilled = true;
                        held.truncate(heldStart);
                    }
                    continue;
                }
                inString = false;
                if (spilled) {
                    text.at = start;
                    text.size = at - start;
                    texts.insert(key, text);
                } else if (isKey) {
                    // The closing quote is not in held yet, so it is added here. The key keeps its
                    // quotes and escapes and is decoded after the scan.
                    key = held.mid(heldStart - 1) + '"';
                } else if (topValue) {
                    // A short text sent later under the same key drops the range noted before, so
                    // the long text is not put over it at the end.
                    texts.remove(key);
                }
                held.append(c);
                continue;
            }
            held.append(c);
            if (held.size() > MaxHeld) {
                tooMuch = true;
                return false;
            }
            switch (c) {
            case '"':
                inString = true;
                // At depth 1 of an object the last comma or colon tells a key from a value.
                // Strings deeper down or in a top array are neither, and stay in held.
                isKey = depth == 1 && topObject && expectKey;
                topValue = depth == 1 && topObject && !expectKey;
                spilled = false;
                start = at + 1;
                heldStart = held.size();
                text = BodyText{file, 0, 0, true};
                escapes = Escapes();
                break;
            case '{':
            case '[':
                if (++depth == 1) {
                    topObject = c == '{';
                    expectKey = true;
                }
                break;
            case '}':
            case ']':
                --depth;
                break;
            case ':':
                if (depth == 1)
                    expectKey = false;
                break;
            case ',':
                if (depth == 1)
                    expectKey = true;
                break;
            default:
                break;
            }
        }
        return true;
    });
    if (!read || inString) {
        *why = tooMuch ? QStringLiteral("The request's body holds more than %1 bytes besides its long text values").arg(MaxHeld)
                       : notJson;
        return false;
    }
    // An empty map can mean a failed parse or a real empty object, so the skeleton is compared
    // first, before it is moved away. "{ }" counts as empty too.
    const bool empty = held.simplified().replace(' ', QByteArray()) == "{}";
    *params = JSON::parse(std::move(held));
    if (params->isEmpty() && !empty) {
        *why = notJson;
        return false;
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QVariantMap named = JSON::parse("{" + it.key() + ":0}");
        const QString name = named.isEmpty() ? QString() : named.firstKey();
        // a text that finds no place is refused, not taken as empty
        if (params->value(name) != QVariant(QString())) {
            *why = notJson;
            return false;
        }
        params->insert(name, QVariant::fromValue(it.value()));
    }
    return true;
}

bool isText(const QVariant& value) { return value.type() == QVariant::String || isBodyText(value); }

// Rounds up to whole groups of four, three bytes each: 5 characters give 6. Escapes and padding
// are counted like other characters, so the real size can be lower.
qint64 decodedBound(const QVariant& value)
{
    const qint64 size = isBodyText(value) ? value.value<BodyText>().size : value.toString().size();
    return (size + 3) / 4 * 3;
}

Decoding decodeBase64(const QVariant& value, const Zef::PieceWriter& write)
{
    const auto decode = [](const QByteArray& text, QByteArray* bytes) {
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        *bytes = *decoded;
        return bool(decoded);
    };
    QByteArray bytes;
    if (!isBodyText(value)) {
        // A short value is decoded in one go. An empty text still calls the writer, with zero
        // bytes.
        if (value.type() != QVariant::String || !decode(value.toString().toLatin1(), &bytes))
            return Decoding::NotBase64;
        return write(bytes.constData(), bytes.size()) ? Decoding::Done : Decoding::WriteFailed;
    }
    const BodyText text = value.value<BodyText>();
    QByteArray pending; // Base64 characters not yet decoded
    // Fewer than Piece characters stay behind after a piece, and the next adds at most Piece, so
    // twice that is enough room.
    pending.reserve(2 * int(Piece));
    bytes.reserve(int(Piece));
    Escapes escapes;
    Decoding failed = Decoding::Done;
    // Decodes what is pending and passes it to the writer. Before the last call only whole groups
    // go, and the 0 to 3 characters left over wait for the next piece: of 262145 pending, 262144
    // become 196608 bytes and one stays.
    const auto flush = [&](bool last) {
        const int count = last ? pending.size() : pending.size() / 4 * 4;
        // padding ends the text: only its last piece may have it
        if (!(last ? decode(pending, &bytes) : decodeGroups(pending.constData(), count, &bytes))) {
            failed = Decoding::NotBase64;
            return false;
        }
        pending.remove(0, count);
        if (!write(bytes.constData(), bytes.size())) {
            failed = Decoding::WriteFailed;
            return false;
        }
        return true;
    };
    const bool read = readPieces(text.file.get(), text.at, text.size, [&](const QByteArray& piece) {
        for (const char c : piece) {
            unsigned out = 0;
            // Base64 text may hold escapes, as a slash can be sent as \/, so the bytes go through
            // the same decoder as in parse.
            const Escapes::Step step = escapes.feed(c, &out);
            if (step == Escapes::Pending)
                continue;
            if (step != Escapes::Char || out > 0x7f) {
                failed = Decoding::NotBase64;
                return false;
            }
            pending.append(char(out));
        }
        return pending.size() < Piece || flush(false);
    });
    // A callback that fails makes readPieces return false as well, so its own reason is looked at
    // first. Otherwise a refused write would be reported as NotBase64.
    if (failed != Decoding::Done)
        return failed;
    if (!read || escapes.state != 0)
        return Decoding::NotBase64;
    return flush(true) ? Decoding::Done : failed;
}
} // namespace SpooledBody
