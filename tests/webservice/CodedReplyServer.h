#pragma once
// A loopback server that answers each request with a compressed body of a result in
// Base64, made as it is sent and never held whole: the same deflate block of 16 MiB
// of 'A' again and again, with the gzip or zlib frame around them (checksums
// combined, not computed over the body). A bomb never ends its stream: a few MB
// that decode to GiB. The body goes chunked, then the connection closes.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <zlib.h>

#include <memory>

class CodedReplyServer : public QTcpServer
{
public:
    enum Coding { Gzip, Zlib, RawDeflate };
    static constexpr qint64 Endless = -1;
    static constexpr int Block = 16 << 20;

    // size: of the decoded body, or Endless (stopped after 8 GiB); cut: the stream's end
    // left out; name: the Content-Encoding sent (empty: the coding's own).
    CodedReplyServer(Coding coding, qint64 size, bool cut = false, const QByteArray& name = QByteArray())
        : m_coding(coding), m_size(size), m_cut(cut),
          m_name(!name.isEmpty() ? name : coding == Gzip ? QByteArray("gzip") : QByteArray("deflate"))
    {
        static const QByteArray block = raw(QByteArray(Block, 'A'), false);
        m_block = block;
        if (size != Endless)
            m_blockCheck = checksum(start(), QByteArray(Block, 'A'));
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            auto state = std::make_shared<Sending>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, state] {
                *request += socket->readAll();
                if (state->started || !request->contains("\r\n\r\n"))
                    return;
                state->started = true;
                m_request = *request;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + m_name
                              + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                more(socket, *state);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, state] { more(socket, *state); });
        });
    }
    qint64 sent() const { return m_sent; }
    QByteArray request() const { return m_request; }
    static QByteArray prefix() { return R"({"code":"SUCCESS","result":{"base64":")"; }
    static QByteArray suffix() { return R"("}})"; }

private:
    struct Sending
    {
        bool started = false;
        bool done = false;
        bool headed = false; // the frame's head and the prefix are out
        qint64 blocks = 0; // of 'A' sent
        uLong check = 0;   // of what the stream holds so far
    };

    // A raw deflate stream of data, ended or flushed so that another may follow.
    static QByteArray raw(const QByteArray& data, bool last)
    {
        z_stream z {};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        out.truncate(int(z.total_out));
        deflateEnd(&z);
        return out;
    }
    uLong checksum(uLong check, const QByteArray& data) const
    {
        const auto* bytes = reinterpret_cast<const Bytef*>(data.constData());
        return m_coding == Gzip ? crc32(check, bytes, uInt(data.size())) : adler32(check, bytes, uInt(data.size()));
    }
    uLong start() const { return m_coding == Gzip ? crc32(0, nullptr, 0) : adler32(0, nullptr, 0); }
    uLong combine(uLong a, uLong b, qint64 length) const
    {
        return m_coding == Gzip ? crc32_combine(a, b, z_off_t(length)) : adler32_combine(a, b, z_off_t(length));
    }

    void more(QTcpSocket* socket, Sending& state)
    {
        if (!state.started || state.done)
            return;
        const qint64 as = m_size == Endless ? (qint64(8) << 30) : m_size - prefix().size() - suffix().size();
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
            QByteArray piece;
            if (!state.headed) {
                state.headed = true;
                static const char gzipHead[] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};
                if (m_coding == Gzip)
                    piece = QByteArray(gzipHead, 10);
                else if (m_coding == Zlib)
                    piece = QByteArray("\x78\xda", 2);
                piece += raw(prefix(), false);
                state.check = checksum(start(), prefix());
            }
            if ((state.blocks + 1) * Block <= as) {
                piece += m_block;
                ++state.blocks;
                if (m_size != Endless)
                    state.check = combine(state.check, m_blockCheck, Block);
            } else {
                state.done = true;
                if (!m_cut && m_size != Endless) {
                    const QByteArray tail = QByteArray(int(as - state.blocks * Block), 'A') + suffix();
                    piece += raw(tail, true);
                    state.check = combine(state.check, checksum(start(), tail), tail.size());
                    char trailer[8];
                    if (m_coding == Gzip) {
                        qToLittleEndian(quint32(state.check), trailer);
                        qToLittleEndian(quint32(quint64(m_size)), trailer + 4);
                        piece += QByteArray(trailer, 8);
                    } else if (m_coding == Zlib) {
                        qToBigEndian(quint32(state.check), trailer);
                        piece += QByteArray(trailer, 4);
                    }
                }
            }
            m_sent += piece.size();
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            if (state.done) {
                socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
        }
    }

    Coding m_coding;
    qint64 m_size;
    bool m_cut;
    QByteArray m_name;
    QByteArray m_block;
    uLong m_blockCheck = 0;
    QByteArray m_request;
    qint64 m_sent = 0;
};
