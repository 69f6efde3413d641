// What a call holds of a large reply: the peak memory of compressed bombs and of a
// good compressed result near the cap, and of 64 MiB replies at the usual cap (a long
// plain string, a long string with escapes, many short strings). Target: the cap
// plus a fixed margin, MarginMb, for coded and plain bodies; for JSON text besides
// long plain strings (at most MaximumTextSize) six times the text besides (the text,
// the parser's document and the values parsed, strings in UTF-16).
#include "CodedReplyServer.h"
#include "PeakMemory.h"
#include "TestSupport.h"

#include <WebServiceCall.h>

#include <QSignalSpy>
#include <QtTest>

namespace
{
// In MiB, added to a cap: with a cap of 64 MiB the target is 64 + 48 = 112.
constexpr qint64 MarginMb = 48;

// Answers with a body of at most size bytes: prefix, whole units again and again,
// suffix; made as it is sent.
class TextReplyServer : public QTcpServer
{
public:
    // The size is rounded down to whole units: for 100 bytes asked, a prefix of 43, a suffix of 3
    // and a unit of 5, (100 - 46) / 5 gives 10 units and a body of 96 bytes. Content-Length needs
    // this exact number before the body is sent.
    TextReplyServer(qint64 size, const QByteArray& prefix, const QByteArray& unit, const QByteArray& suffix)
        : m_size(prefix.size() + (size - prefix.size() - suffix.size()) / unit.size() * unit.size() + suffix.size()),
          m_prefix(prefix), m_suffix(suffix)
    {
        while (m_units.size() < (1 << 20))
            m_units += unit;
        // Cuts the buffer at a unit's end, so that buffers written one after another join into
        // unbroken units; a unit of 5 bytes gives 1048575 bytes.
        m_units.truncate((1 << 20) / unit.size() * unit.size());
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            // Stays -1 until the head is written, which keeps more() idle; from then on a further
            // readyRead starts no second answer.
            auto sent = std::make_shared<qint64>(-1);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, sent] {
                *request += socket->readAll();
                if (*sent >= 0 || !request->contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(m_size) + "\r\n\r\n" + m_prefix);
                *sent = m_prefix.size();
                more(socket, *sent);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, sent] { more(socket, *sent); });
        });
    }

private:
    // Tops up the socket's queue while it holds less than 2 MiB, and runs again on bytesWritten as
    // the queue drains. The server shares the process with the measured call, so a body queued
    // whole would count in the peak.
    void more(QTcpSocket* socket, qint64& sent)
    {
        const qint64 middle = m_size - m_suffix.size();
        while (sent >= 0 && sent < m_size && socket->bytesToWrite() < (2 << 20)) {
            if (sent < middle) {
                // The last write may be shorter, but what is left before the suffix is a whole
                // number of units too, so it still ends on one.
                const int n = int(qMin<qint64>(m_units.size(), middle - sent));
                socket->write(m_units.constData(), n);
                sent += n;
            } else {
                socket->write(m_suffix);
                // Ends the loop and makes later bytesWritten calls do nothing;
                // disconnectFromHost() still sends what is queued before it closes.
                sent = m_size;
                socket->disconnectFromHost();
            }
        }
    }
    qint64 m_size;
    QByteArray m_prefix, m_suffix, m_units;
};

// The call's end and what it cost.
struct Outcome
{
    QString error;
    ZefTest::Cost cost;
};
// The server must be listening already, since its port goes into the URL. Resetting the peak here
// leaves out what building the server took.
Outcome run(QTcpServer& server, qint64 cap)
{
    resetPeak();
    WebServiceCall call;
    // The call lives on the stack and is read after it has finished, so it must not delete itself.
    call.setAutoDelete(false);
    call.setUrl(QUrl(QString("http://127.0.0.1:%1/api").arg(server.serverPort())));
    call.setMethodName("solverVersion");
    call.setMaximumReplySize(cap);
    Outcome outcome;
    outcome.cost = ZefTest::costOf([&] {
        QSignalSpy finished(&call, &WebServiceCall::finished);
        call.go();
        // If the call has already ended inside go(), no further signal comes and wait() would last
        // its full 120 seconds.
        if (call.isBusy())
            finished.wait(120000);
        if (call.isBusy())
            outcome.error = "no end";
        else if (call.hasError())
            outcome.error = call.errorString();
        else if (call.result().isEmpty())
            outcome.error = "no result";
    });
    return outcome;
}
} // namespace

// Each row of peaks_data() describes a reply and a cap; peaks() starts the matching server, makes
// one call through run() and checks the memory it took.
class BenchWebServiceReply : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QSKIP("benchmarks mean nothing under the sanitizers");
    }

    void peaks_data()
    {
        const qint64 usual = WebServiceCall::DefaultMaximumReplySize, result = WebServiceCall::ResultMaximumReplySize;
        QTest::addColumn<int>("coding"); // -1: none, a 64 MiB text of the unit
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("targetMb");
        const qint64 text = WebServiceCall::MaximumTextSize >> 20;
        const qint64 endless = CodedReplyServer::Endless;
        QTest::newRow("gzip bomb, usual cap") << int(CodedReplyServer::Gzip) << endless << QByteArray() << usual
                                              << (usual >> 20) + MarginMb;
        QTest::newRow("deflate bomb, result cap") << int(CodedReplyServer::Zlib) << endless << QByteArray() << result
                                                  << (result >> 20) + MarginMb;
        QTest::newRow("gzip, 1 MiB under the result cap") << int(CodedReplyServer::Gzip) << result - (1 << 20)
                                                          << QByteArray() << result << (result >> 20) + MarginMb;
        QTest::newRow("64 MiB, a plain string") << -1 << usual << QByteArray("A") << usual
                                                << (usual >> 20) + MarginMb;
        QTest::newRow("64 MiB, a string with escapes") << -1 << usual << QByteArray("abc\\\"") << usual
                                                       << 6 * text + MarginMb;
        QTest::newRow("64 MiB, short strings") << -1 << usual << QByteArray("\"abcdefghijklmnopqrstuvwxyz\",") << usual
                                               << 6 * text + MarginMb;
    }
    void peaks()
    {
        QFETCH(int, coding);
        QFETCH(qint64, size);
        QFETCH(QByteArray, unit);
        QFETCH(qint64, cap);
        QFETCH(qint64, targetMb);
        std::unique_ptr<QTcpServer> server;
        if (coding >= 0) {
            server.reset(new CodedReplyServer(CodedReplyServer::Coding(coding), size));
        } else {
            // A unit that ends in a comma is a list element; the closing "z" follows the last
            // comma so that the JSON stays valid.
            const bool list = unit.endsWith(',');
            server.reset(new TextReplyServer(size, list ? "{\"code\":\"SUCCESS\",\"result\":{\"names\":["
                                                        : "{\"code\":\"SUCCESS\",\"result\":{\"solver_name\":\"",
                                             unit, list ? "\"z\"]}}" : "\"}}"));
        }
        QVERIFY(server->listen(QHostAddress::LocalHost));
        const Outcome outcome = run(*server, cap);
        const qint64 peakMb = outcome.cost.peakKb >> 10;
        qInfo("%s: peak +%lld MB, target %lld MB; %lld ms (%s), load %s", QTest::currentDataTag(), peakMb, targetMb,
              outcome.cost.ms, outcome.error.isEmpty() ? "result" : qPrintable(outcome.error.left(60)),
              qPrintable(ZefTest::readFile("/proc/loadavg").trimmed()));
        // An error counts as an end, so a call that refuses a bomb passes here; one still busy
        // after the wait fails.
        QVERIFY2(outcome.error != "no end", "the call did not end");
        // The target itself is just printed; the check fails at ten times it, so a target of 112
        // fails from 1120. A negative peak is not judged.
        if (outcome.cost.peakKb >= 0)
            QVERIFY2(peakMb < 10 * targetMb, qPrintable(QString("%1 MB").arg(peakMb)));
    }
};

QTEST_GUILESS_MAIN(BenchWebServiceReply)
#include "bench_webservicereply.moc"
