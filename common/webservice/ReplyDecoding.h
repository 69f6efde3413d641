#pragma once
// The content coding of a reply body undone as the bytes come: identity, gzip or
// deflate (zlib or raw), never more decoded than the room it is given.
#include <QByteArray>

#include <memory>

class ReplyDecoding
{
public:
    enum Coding { Identity, Gzip, Deflate, Unsupported };
    // The coding named by a Content-Encoding header (empty: Identity).
    static Coding coding(const QByteArray& header);
    // What may be asked for: the codings this class undoes.
    static const QByteArray AcceptEncoding;

    enum Status
    {
        More,   // all input taken, more may come
        Ended,  // the coded stream is complete
        Full,   // the room is used up with input left
        Broken  // the bytes are no stream of the coding
    };

    explicit ReplyDecoding(Coding coding);
    ~ReplyDecoding();
    ReplyDecoding(const ReplyDecoding&) = delete;
    ReplyDecoding& operator=(const ReplyDecoding&) = delete;

    // Decodes from *input, taking what it used from its front, to the end of *out,
    // which grows by at most `room` bytes (its capacity is used where it has some; a
    // failed allocation throws std::bad_alloc).
    Status decode(QByteArray* input, QByteArray* out, qint64 room);
    Coding codingInUse() const { return m_coding; }

    // A whole body decoded; false when broken or past maxSize decoded bytes.
    static bool decodeAll(Coding coding, QByteArray input, QByteArray* out, qint64 maxSize);

private:
    struct Stream;
    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
    bool m_ended = false;
    bool m_held = false; // the last step filled its room: output may be waiting
};
