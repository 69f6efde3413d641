/*
 * Turns coded reply bytes into plain ones with zlib, one call at a time. coding() picks the
 * variant from the header; each decode() then consumes input from the front and appends output,
 * while the zlib state, the end mark and the held-output flag carry over to the next call.
 * decodeAll() runs the same steps once over a whole body.
 */
#include "ReplyDecoding.h"

#include <zlib.h>

#include <cstring>
#include <new>

const QByteArray ReplyDecoding::AcceptEncoding = QByteArrayLiteral("gzip, deflate");

struct ReplyDecoding::Stream
{
    z_stream z;
    bool started = false; // inflateInit done
    bool raw = false;     // deflate without the zlib wrapper
    ~Stream()
    {
        if (started)
            inflateEnd(&z);
    }
};

ReplyDecoding::Coding ReplyDecoding::coding(const QByteArray& header)
{
    const QByteArray name = header.trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        return Identity;
    if (name == "gzip" || name == "x-gzip")
        return Gzip;
    if (name == "deflate")
        return Deflate;
    // A list such as "gzip, deflate" matches no single name and ends here too.
    return Unsupported;
}

ReplyDecoding::ReplyDecoding(Coding coding) : m_coding(coding), m_stream(new Stream)
{
    // Null allocation hooks make zlib use its own allocator.
    std::memset(&m_stream->z, 0, sizeof(z_stream));
}

ReplyDecoding::~ReplyDecoding() = default;

ReplyDecoding::Status ReplyDecoding::decode(QByteArray* input, QByteArray* out, qint64 room)
{
    if (m_coding == Unsupported)
        return Broken;
    if (m_coding == Identity) {
        const int n = int(qMin<qint64>(room, input->size()));
        out->append(input->constData(), n);
        input->remove(0, n);
        return input->isEmpty() ? More : Full;
    }
    Stream& s = *m_stream;
    // Checked before the room, so a caller can ask with empty input and a room of 0 whether the
    // stream was complete.
    if (m_ended)
        return input->isEmpty() ? Ended : Broken; // bytes after the end
    if (!s.started) {
        if (m_coding == Deflate && input->size() < 2)
            return More;
        // "deflate" is meant to be the zlib form; some services send the raw stream
        const int b0 = quint8(input->at(0)), b1 = m_coding == Deflate ? quint8(input->at(1)) : 0;
        // A zlib header has 8 in the low four bits of its first byte and is a multiple of 31 as a
        // 16-bit number: 0x78 0x9c is 30876, or 31 * 996.
        s.raw = m_coding == Deflate && !((b0 & 0x0f) == 8 && (b0 * 256 + b1) % 31 == 0);
        // zlib takes 16 added to the window bits as the gzip wrapper and a negative value as raw
        // deflate.
        const int bits = m_coding == Gzip ? 16 + MAX_WBITS : s.raw ? -MAX_WBITS : MAX_WBITS;
        if (inflateInit2(&s.z, bits) != Z_OK)
            throw std::bad_alloc();
        s.started = true;
    }
    Status status = More;
    int used = 0;
    for (;;) {
        // Used-up input alone does not end the loop, as zlib may still hold output from the last
        // step.
        if (used >= input->size() && !m_held)
            break;
        if (room <= 0) {
            status = Full;
            break;
        }
        const int had = out->size();
        // into the capacity there is, else 1 MiB more at a time
        const int step = int(qMin<qint64>(room, qMax(out->capacity() - had, 1 << 20)));
        out->resize(had + step);
        s.z.next_in = reinterpret_cast<Bytef*>(input->data() + used);
        s.z.avail_in = uInt(input->size() - used);
        s.z.next_out = reinterpret_cast<Bytef*>(out->data() + had);
        s.z.avail_out = uInt(step);
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        const int produced = step - int(s.z.avail_out);
        used = input->size() - int(s.z.avail_in);
        out->resize(had + produced);
        room -= produced;
        m_held = s.z.avail_out == 0; // zlib may hold more output
        if (rc == Z_STREAM_END) {
            m_held = false;
            if (m_coding == Gzip && used < input->size()) {
                inflateReset(&s.z); // another member follows
                continue;
            }
            m_ended = true;
            status = used < input->size() ? Broken : Ended;
            break;
        }
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        // No progress with room left means the input ran out; with no room left the loop goes on
        // for more.
        if (rc == Z_BUF_ERROR && s.z.avail_out > 0)
            break; // needs more input
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            status = Broken;
            break;
        }
    }
    input->remove(0, used);
    return status;
}

bool ReplyDecoding::decodeAll(Coding coding, QByteArray input, QByteArray* out, qint64 maxSize)
{
    ReplyDecoding decoding(coding);
    out->clear();
    // The extra byte shows an excess: with maxSize 100, a body of 100 bytes can reach its end
    // within 101, while a longer one fills 101 and is refused.
    const Status status = decoding.decode(&input, out, maxSize + 1);
    // Identity has no end mark, so More is its normal finish; for a coded body it means the stream
    // was cut short.
    const bool ok = (status == Ended || (status == More && coding == Identity)) && out->size() <= maxSize;
    if (!ok)
        out->clear();
    return ok;
}
