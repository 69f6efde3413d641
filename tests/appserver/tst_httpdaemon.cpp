/*
 * Drives HttpDaemon over real loopback connections and checks what it answers, what it refuses and
 * when it closes. EchoHandler plays the application: it either fills the response at once or
 * returns false, after which the answer goes to the daemon under the request's ticket. Delayed
 * answers come from Qt timers, so a test that waits for one must keep the event loop turning.
 * Ordinary requests go through QNetworkAccessManager; raw sockets serve where the exact bytes, a
 * cut request or the close matter.
 */
#include "RawHttp.h"

#include <HttpDaemon.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using namespace ZefAppServer;

namespace {

// The byte depends only on its offset, so any block can be made or checked alone: offset 0 gives
// a, 25 gives z, 26 gives a again, and 70000 gives i, as 70000 % 26 is 8. Offsets must not be
// negative.
char patternByte(qint64 at)
{
    return char('a' + at % 26);
}

// Echoes the request; paths below /later are answered from the event loop. A path
// .../stream/<length>[/<break>] streams <length> pattern bytes, broken off after <break>.
class EchoHandler : public HttpHandler {
public:
    // Not owned. It is set after construction, because the daemon's constructor needs the handler
    // first. The delayed paths use it, so it must be set before such a request comes; tests
    // without them leave it null.
    HttpDaemon* daemon = nullptr;
    // Tickets of echo requests left open by returning false. Delayed streams are not entered here.
    QList<quint64> kept;
    QHash<QByteArray, quint64> keptByPath; // requests come in over several connections, in any order
    // Tickets that the daemon reported through requestDropped.
    QList<quint64> dropped;
    // Lets streamsReplies check that the daemon asks for nothing past the declared length.
    qint64 furthestAsked = 0;  // offset + max of every read

    // For /stream/200000/70000 the text after the 8 characters of "/stream/" splits into 200000,
    // the declared length, and 70000, the break. Without a second part the break is -1, which
    // means none.
    HttpResponse streamed(const QByteArray& path)
    {
        const QList<QByteArray> parts = path.mid(path.indexOf("/stream/") + 8).split('/');
        const qint64 breakAfter = parts.size() > 1 ? parts[1].toLongLong() : -1;
        // This body must give way to the stream. If it were sent, streamsReplies would find bytes
        // that do not fit the pattern or the length.
        HttpResponse response(200, "text/plain", "unsent");
        // Called with an offset and the room in the buffer, it returns how many bytes it wrote.
        // The function keeps this, so the handler must outlive every response made here.
        response.setStream(parts[0].toLongLong(), [this, breakAfter](qint64 at, char* buffer, qint64 max) -> qint64 {
            furthestAsked = qMax(furthestAsked, at + max);
            // Returning 0 before the declared length is reached is what breaks the reply off.
            if (breakAfter >= 0 && at >= breakAfter)
                return 0;
            // The last block before a break is shortened: with a break at 70000, a read of 32768
            // bytes at 65536 would give 4464.
            const qint64 n = breakAfter >= 0 ? qMin(max, breakAfter - at) : max;
            for (qint64 i = 0; i < n; ++i)
                buffer[i] = patternByte(at + i);
            return n;
        });
        return response;
    }

    // Returning true means that *response is filled and goes out now. Returning false leaves the
    // request pending under its ticket until daemon->answer() is called or the daemon stops.
    bool handleRequest(quint64 ticket, const HttpRequest& request, HttpResponse* response) override
    {
        if (request.path.contains("/stream/")) {
            const HttpResponse answer = streamed(request.path);
            if (!request.path.startsWith("/later")) {
                *response = answer;
                return true;
            }
            // The answer is captured by value because it is needed after this call has returned.
            // With the daemon as context object, the timer does nothing once the daemon is gone.
            QTimer::singleShot(50, daemon, [this, ticket, answer] { daemon->answer(ticket, answer); });
            return false;
        }
        QByteArray text = request.method + ' ' + request.path;
        for (const auto& item : request.query)
            text += ' ' + item.first + '=' + item.second;
        // The name is asked for in capitals while fetch() sends X-Probe, so the echo also shows
        // that header lookup ignores case.
        text += " x-probe=" + request.header("X-PROBE") + " body=" + request.body;
        // The file part appears only when the body was handed over in a file, which lets
        // keepsLargeBodiesInAFile tell the two ways apart.
        if (request.bodyFile)
            text += " file=" + request.bodyFile->readAll();
        if (request.path.startsWith("/later")) {
            kept.append(ticket);
            keptByPath.insert(request.path, ticket);
            // Only this path answers itself. Other echo paths below /later stay pending until the
            // test answers them or stops the daemon.
            if (request.path == "/later/timer")
                QTimer::singleShot(50, daemon, [this, ticket, text] {
                    daemon->answer(ticket, HttpResponse(202, "text/plain", text));
                });
            return false;
        }
        *response = HttpResponse(200, "text/plain", text);
        // Marks an answer given directly by the handler. The daemon's own refusals lack it, so
        // tests can tell whether a request got this far.
        response->addHeader("X-Answer", "yes");
        return true;
    }
    void requestDropped(quint64 ticket) override { dropped.append(ticket); }
};

// A file that cannot be opened gives an empty array, so callers that depend on the content must
// check it.
QByteArray readFile(const QString& name)
{
    QFile file(QStringLiteral(TARVEL_TEST_DATA_DIR "/data/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Host line of a request to the daemon on port.
QByteArray hostLine(quint16 port)
{
    // The port has to be there: the daemon answers 421 to a Host that names its address without
    // the port.
    return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}

// The status stays 0 when no HTTP answer came.
struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray answerHeader;
};

// Sends one request and waits in a local event loop, in which timers and other events go on being
// handled. After 5 seconds it gives up, and a reply without a status line by then yields status 0.
Reply fetch(QNetworkAccessManager& manager, const QByteArray& method, const QUrl& url, const QByteArray& body = {},
            bool ignoreTls = false)
{
    QNetworkRequest request(url);
    request.setRawHeader("X-Probe", "p1");
    // The daemon refuses a body that is not declared as JSON with 415, so the type is set whenever
    // there is a body.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    // Must be called before the loop below runs, since the TLS errors are raised during the
    // handshake.
    if (ignoreTls)
        reply->ignoreSslErrors();
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timeout still outstanding when fetch() returns
    // is discarded with it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->rawHeader("X-Answer")};
    delete reply;
    return result;
}

}  // namespace

// Each slot builds its own handler and daemon, so nothing carries over between slots or rows. The
// handler is declared first and thus destroyed last, since the daemon holds a pointer to it.
class TestHttpDaemon : public QObject {
    Q_OBJECT
private slots:
    void answersOnTheEventLoop_data();
    void answersOnTheEventLoop();
    void answersLater();
    void streamsReplies_data();
    void streamsReplies();
    void refusesLargeBodyUnread();
    void keepsLargeBodiesInAFile_data();
    void keepsLargeBodiesInAFile();
    void stopAnswersKeptRequests();
    void servesTls();
    void answersCutTlsRequests_data();
    void answersCutTlsRequests();
    void refusesBusyPort();
    void refusesOtherSites_data();
    void refusesOtherSites();
    void acceptsAgainAfterTheLimit_data();
    void acceptsAgainAfterTheLimit();
};

void TestHttpDaemon::answersOnTheEventLoop_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected");
    // Query values arrive decoded: %20z is echoed as a space and z.
    QTest::newRow("get with query") << QByteArray("GET") << "/a/b?x=1&y=%20z" << QByteArray() << 200
                                    << QByteArray("GET /a/b x=1 y= z x-probe=p1 body=");
    QTest::newRow("post body") << QByteArray("POST") << "/p" << QByteArray("{\"k\":1}") << 200
                               << QByteArray("POST /p x-probe=p1 body={\"k\":1}");
    QTest::newRow("delete") << QByteArray("DELETE") << "/c/1" << QByteArray() << 200
                            << QByteArray("DELETE /c/1 x-probe=p1 body=");
    // Status 202 is given only by the timer's answer, so it shows that the reply took the delayed
    // way.
    QTest::newRow("answered later") << QByteArray("POST") << "/later/timer" << QByteArray("b") << 202
                                    << QByteArray("POST /later/timer x-probe=p1 body=b");
}

void TestHttpDaemon::answersOnTheEventLoop()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, expected);
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    handler.daemon = &daemon;
    QVERIFY(daemon.start({}));
    // Default options name no fixed port here, so the one really bound has to be read back before
    // a URL can be built.
    QVERIFY(daemon.port() != 0);
    QNetworkAccessManager manager;
    const Reply reply =
        fetch(manager, method, QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(daemon.port()).arg(url)), body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, expected);
    // Once the reply has arrived no ticket may be left open, for the delayed row as well.
    QCOMPARE(daemon.pendingCount(), 0);
}

void TestHttpDaemon::answersLater()
{
    // Several kept requests answered out of order over keep-alive connections.
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    handler.daemon = &daemon;
    QVERIFY(daemon.start({}));
    QNetworkAccessManager manager;
    QList<QNetworkReply*> replies;
    for (int i = 0; i < 3; ++i)
        replies.append(manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/later/%2").arg(daemon.port()).arg(i)))));
    // All three requests must be pending at the same time before any is answered, otherwise the
    // order below would prove nothing.
    QTRY_COMPARE(daemon.pendingCount(), 3);
    // A ticket that was never given out is refused with false and must not disturb the three that
    // are waiting.
    QVERIFY(!daemon.answer(999999, {}));
    for (int i = 2; i >= 0; --i) {
        // Looked up by path, because the order in which requests arrive over separate connections
        // is not fixed.
        const quint64 ticket = handler.keptByPath.value("/later/" + QByteArray::number(i));
        QVERIFY(daemon.isPending(ticket));
        QVERIFY(daemon.answer(ticket, HttpResponse(200, "text/plain", QByteArray::number(i))));
        QVERIFY(!daemon.isPending(ticket));
    }
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY(replies[i]->isFinished());
        // Each body is the request's own number, so an answer sent to the wrong connection would
        // show.
        QCOMPARE(replies[i]->readAll(), QByteArray::number(i));
    }
    qDeleteAll(replies);
    // A request that was answered must not be reported as dropped as well.
    QVERIFY(handler.dropped.isEmpty());
}

void TestHttpDaemon::streamsReplies_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("declared");
    QTest::addColumn<int>("sent");
    QTest::newRow("several blocks") << QByteArray("/stream/200000") << 200000 << 200000;
    QTest::newRow("broken off in the second block") << QByteArray("/stream/200000/70000") << 200000 << 70000;
    // The very first read returns 0, yet the head must still go out with the declared 5000.
    QTest::newRow("broken off at once") << QByteArray("/stream/5000/0") << 5000 << 0;
    QTest::newRow("empty") << QByteArray("/stream/0") << 0 << 0;
    QTest::newRow("answered later") << QByteArray("/later/stream/100000") << 100000 << 100000;
}

// Uses a raw socket so that the declared length and the bytes that really came can be compared
// separately.
void TestHttpDaemon::streamsReplies()
{
    QFETCH(QByteArray, path);
    QFETCH(int, declared);
    QFETCH(int, sent);
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    handler.daemon = &daemon;
    QVERIFY(daemon.start({}));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, daemon.port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET " + path + " HTTP/1.1\r\n" + hostLine(daemon.port()) + "\r\n");
    // Kept open by the server unless the reply breaks off.
    QByteArray received;
    // Done when the connection has ended or the whole declared body is there. The 4 is the blank
    // line after the head: with the head ending at 100 and 5000 declared, 5104 bytes are needed.
    const auto complete = [&] {
        received += socket.readAll();
        const int end = received.indexOf("\r\n\r\n");
        return socket.state() != QAbstractSocket::ConnectedState
               || (end >= 0 && received.size() - end - 4 >= declared);
    };
    QTRY_VERIFY_WITH_TIMEOUT(complete(), 10000);
    // Picks up what came in between the last read and the change of state.
    received += socket.readAll();
    const int end = received.indexOf("\r\n\r\n");
    QVERIFY(end > 0);
    const QByteArray head = received.left(end);
    QVERIFY2(head.startsWith("HTTP/1.1 200"), head.constData());
    QVERIFY2(head.contains("\r\nContent-Length: " + QByteArray::number(declared)), head.constData());
    const QByteArray body = received.mid(end + 4);
    QCOMPARE(body.size(), sent);
    for (int i = 0; i < body.size(); ++i)
        QCOMPARE(body.at(i), patternByte(i));
    // A reply that falls short must end with a close, since the client would otherwise go on
    // waiting for the remaining bytes.
    if (sent < declared)
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(handler.furthestAsked <= declared);
    QCOMPARE(daemon.pendingCount(), 0);
}

void TestHttpDaemon::refusesLargeBodyUnread()
{
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.maxBody = 1000;
    QVERIFY(daemon.start(options));
    // Declared too large: answered before any of the body is sent.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, daemon.port());
    QVERIFY(socket.waitForConnected(2000));
    // Only the head is sent, so a daemon that waited for the body before judging it would never
    // answer here.
    socket.write("POST /x HTTP/1.1\r\n" + hostLine(daemon.port())
                 + "Content-Type: application/json\r\nContent-Length: 100000000\r\n\r\n");
    QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState);
    QVERIFY(socket.readAll().startsWith("HTTP/1.1 413"));
    // Chunked past the limit: refused with the answer too, and the body never reaches the handler.
    QTcpSocket chunked;
    chunked.connectToHost(QHostAddress::LocalHost, daemon.port());
    QVERIFY(chunked.waitForConnected(2000));
    chunked.write("POST /x HTTP/1.1\r\n" + hostLine(daemon.port())
                  + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // 258 is hexadecimal for 600. The total passes 1000 within the second chunk, and the closing
    // zero chunk is never sent, so the refusal cannot depend on a finished body.
    for (int i = 0; i < 3; ++i)
        chunked.write("258\r\n" + QByteArray(600, 'a') + "\r\n");
    ReceivedUntilClosed answer(&chunked);
    QTRY_VERIFY(answer.closed);
    QVERIFY2(answer.got.startsWith("HTTP/1.1 413") && answer.got.contains("over 1000 bytes"), answer.got.constData());
    QCOMPARE(handler.kept.size() + handler.dropped.size(), 0);
    // At the limit: served.
    QNetworkAccessManager manager;
    // Exactly 1000 bytes are still within the limit, and the X-Answer header shows that the
    // handler served them.
    const Reply reply = fetch(manager, "POST", QUrl(QStringLiteral("http://127.0.0.1:%1/ok").arg(daemon.port())),
                              QByteArray(1000, 'b'));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.answerHeader, QByteArray("yes"));
}

void TestHttpDaemon::keepsLargeBodiesInAFile_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("inFile");
    // The sizes lie on either side of the 2000 bytes that the test allows in memory.
    QTest::newRow("length, held") << false << 1000 << false;
    QTest::newRow("length, in a file") << false << 5000 << true;
    QTest::newRow("chunks, in a file") << true << 5000 << true;
}

void TestHttpDaemon::keepsLargeBodiesInAFile()
{
    // A body over bodyInMemory is handed over in a file that the folder no longer lists.
    QFETCH(bool, chunked);
    QFETCH(int, size);
    QFETCH(bool, inFile);
    QTemporaryDir folder;
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.bodyFolder = folder.path() + QStringLiteral("/bodies");
    options.bodyInMemory = 2000;
    QVERIFY(daemon.start(options));
    QByteArray body;
    for (int i = 0; i < size; ++i)
        body += patternByte(i);
    // Asks for the connection to end with this answer, so nothing but one reply is received.
    QByteArray request = "POST /p HTTP/1.1\r\n" + hostLine(daemon.port()) + "Content-Type: application/json\r\nConnection: close\r\n";
    // Chunk sizes are written in hexadecimal: 1500 is 5dc and the remaining 3500 is dac. The first
    // chunk is below the 2000 bytes held in memory and the second crosses it, so the beginning
    // already received must reach the file too, in order.
    if (chunked)
        request += "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(1500, 16) + "\r\n" + body.left(1500) + "\r\n"
                   + QByteArray::number(size - 1500, 16) + "\r\n" + body.mid(1500) + "\r\n0\r\n\r\n";
    else
        request += "Content-Length: " + QByteArray::number(size) + "\r\n\r\n" + body;
    const QByteArray answer = rawExchange(daemon.port(), request);
    const QByteArray text = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    // With a file the in-memory body is empty, so the echo reads "body=" followed at once by "
    // file=" and the content. No X-Probe header was sent, hence the empty value.
    QCOMPARE(text, "POST /p x-probe= body=" + (inFile ? " file=" + body : body));
    QCOMPARE(QDir(options.bodyFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestHttpDaemon::stopAnswersKeptRequests()
{
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    handler.daemon = &daemon;
    QVERIFY(daemon.start({}));
    QNetworkAccessManager manager;
    // This path has no timer, so the request is still open when stop() is called.
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/later/x").arg(daemon.port()))));
    QTRY_COMPARE(daemon.pendingCount(), 1);
    daemon.stop();
    QVERIFY(!daemon.isRunning());
    QTRY_VERIFY(reply->isFinished());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The client may read the 503 or see its connection end first; either counts, as long as the
    // request is not left hanging.
    QVERIFY2(status == 503 || reply->error() != QNetworkReply::NoError, QByteArray::number(status).constData());
    delete reply;
    QCOMPARE(daemon.pendingCount(), 0);
}

void TestHttpDaemon::servesTls()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt finds no TLS library on this machine");
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.tlsCertPem = readFile("localhost-cert.pem");
    options.tlsKeyPem = readFile("localhost-key.pem");
    // An unreadable key file would give an empty key, so this is caught before the daemon starts.
    QVERIFY(!options.tlsKeyPem.isEmpty());
    QString error;
    QVERIFY2(daemon.start(options, &error), qPrintable(error));
    QVERIFY(daemon.isTls());
    QNetworkAccessManager manager;
    const Reply reply = fetch(manager, "GET", QUrl(QStringLiteral("https://127.0.0.1:%1/s?q=1").arg(daemon.port())),
                              {}, true);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("GET /s q=1 x-probe=p1 body="));
}

void TestHttpDaemon::answersCutTlsRequests_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("words");
    // Carries neither a length nor an encoding; the rows append one or the other. The Host gets
    // its port in the test, once the port is known.
    const QByteArray post = "POST /s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    QTest::newRow("stalled head") << QByteArray("GET /s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: x")
                                  << QByteArray("408 Request Timeout") << QByteArray("within 600 ms");
    // 600 bytes are declared and 3 are sent, so the request can never complete.
    QTest::newRow("stalled body") << post + "Content-Length: 600\r\n\r\n[\"a" << QByteArray("408 Request Timeout")
                                  << QByteArray("within 600 ms");
    // The chunk declares hexadecimal 10000, which is 65536 bytes. The 3000 sent already exceed the
    // limit of 2000, so the refusal has to come in the middle of a chunk.
    QTest::newRow("chunks over the limit") << post + "Transfer-Encoding: chunked\r\n\r\n10000\r\n" + QByteArray(3000, 'a')
                                           << QByteArray("413 Content Too Large") << QByteArray("over 2000 bytes");
}

void TestHttpDaemon::answersCutTlsRequests()
{
    // Over TLS too a request cut by the deadline, or by the body's limit while it comes,
    // gets its answer before the close.
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt finds no TLS library on this machine");
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, words);
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.tlsCertPem = readFile("localhost-cert.pem");
    options.tlsKeyPem = readFile("localhost-key.pem");
    // Far shorter than the idle timeout of 30 seconds, so a close within the 5 seconds waited
    // below cannot be put down to idling.
    options.requestTimeoutMs = 600;
    options.maxBody = 2000;
    options.idleTimeoutSeconds = 30;
    QString error;
    QVERIFY2(daemon.start(options, &error), qPrintable(error));
    // Without the port the daemon would refuse the Host, and the deadline or limit would not be
    // what is tested.
    start.replace("127.0.0.1", "127.0.0.1:" + QByteArray::number(daemon.port()));
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Attached before connecting, so that neither early bytes nor the close can be missed.
    ReceivedUntilClosed received(&socket);
    const QByteArray& got = received.got;
    QElapsedTimer clock;
    clock.start();
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), daemon.port());
    QTRY_VERIFY(socket.isEncrypted());
    socket.write(start);
    QTRY_VERIFY_WITH_TIMEOUT(received.closed, 5000);
    QVERIFY2(got.startsWith("HTTP/1.1 " + status + "\r\n") && got.contains(words), got.constData());
    QVERIFY2(got.toLower().contains("\r\nconnection: close\r\n"), got.constData());
    // The clock started before the connection, so the measured time includes the daemon's whole
    // wait. Accepting 500 instead of 600 leaves room for timer inaccuracy, while an immediate 408
    // still fails.
    if (status.startsWith("408"))
        QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
    // the daemon goes on serving
    QNetworkAccessManager manager;
    const Reply reply = fetch(manager, "GET", QUrl(QStringLiteral("https://127.0.0.1:%1/s").arg(daemon.port())), {}, true);
    QCOMPARE(reply.status, 200);
}

void TestHttpDaemon::refusesBusyPort()
{
    EchoHandler handler;
    HttpDaemon first(&handler);
    QVERIFY(first.start({}));
    HttpDaemon second(&handler);
    HttpDaemon::Options options;
    // The first daemon is still listening on this port, so the second start must fail, name the
    // port in its error and leave the daemon not running.
    options.port = first.port();
    QString error;
    QVERIFY(!second.start(options, &error));
    QVERIFY(error.contains(QString::number(first.port())));
    QVERIFY(!second.isRunning());
}

void TestHttpDaemon::refusesOtherSites_data()
{
    // PORT stands for the daemon's port.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray host = "Host: 127.0.0.1:PORT\r\n";
    const QByteArray json = "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    QTest::newRow("own address") << "POST /p HTTP/1.1\r\n" + host + json << 200;
    // Host names are compared without regard to case.
    QTest::newRow("localhost") << QByteArray("GET /p HTTP/1.1\r\nHost: LocalHost:PORT\r\n\r\n") << 200;
    QTest::newRow("ipv6 loopback") << QByteArray("GET /p HTTP/1.1\r\nHost: [::1]:PORT\r\n\r\n") << 200;
    // Accepted only because the test puts sim.example into hostNames.
    QTest::newRow("named host") << QByteArray("GET /p HTTP/1.1\r\nHost: sim.example:PORT\r\n\r\n") << 200;
    QTest::newRow("own origin") << "POST /p HTTP/1.1\r\n" + host + "Origin: http://localhost:PORT\r\n" + json << 200;
    QTest::newRow("json with charset")
        << "POST /p HTTP/1.1\r\n" + host + "Content-Type: application/JSON; charset=utf-8\r\nContent-Length: 2\r\n\r\n{}"
        << 200;
    // HTTP/1.0 does not require a Host header, so its absence is accepted here, while the HTTP/1.1
    // row without one expects 400.
    QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET /p HTTP/1.0\r\n\r\n") << 200;
    QTest::newRow("other host") << QByteArray("GET /p HTTP/1.1\r\nHost: evil.example:PORT\r\n\r\n") << 421;
    QTest::newRow("own address, other port") << QByteArray("GET /p HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n") << 421;
    // Without a port, Host means port 80 for plain HTTP, which is not where this daemon listens.
    QTest::newRow("no port") << QByteArray("GET /p HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 421;
    QTest::newRow("no Host") << QByteArray("GET /p HTTP/1.1\r\n\r\n") << 400;
    // The Host is right, so the 403 comes from the Origin alone.
    QTest::newRow("other origin") << "GET /p HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n" << 403;
    QTest::newRow("null origin") << "GET /p HTTP/1.1\r\n" + host + "Origin: null\r\n\r\n" << 403;
    // The scheme is part of an origin. This daemon speaks plain HTTP, so the same address under
    // https counts as another site.
    QTest::newRow("https origin") << "GET /p HTTP/1.1\r\n" + host + "Origin: https://127.0.0.1:PORT\r\n\r\n" << 403;
    // Browsers let a page post plain text or forms to another site without asking that site first,
    // but not JSON. This is why the declared type decides and not the content, which is valid JSON
    // here.
    QTest::newRow("text body") << "POST /p HTTP/1.1\r\n" + host + "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}"
                               << 415;
    QTest::newRow("form body")
        << "POST /p HTTP/1.1\r\n" + host + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1"
        << 415;
    QTest::newRow("body without type") << "POST /p HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}" << 415;
    // A chunked body has no Content-Length, so the type check must not depend on one.
    QTest::newRow("chunked text") << "POST /p HTTP/1.1\r\n" + host
                                         + "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"
                                  << 415;
}

void TestHttpDaemon::refusesOtherSites()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.hostNames = QStringList{"sim.example"};
    QVERIFY(daemon.start(options));
    request.replace("PORT", QByteArray::number(daemon.port()));
    const QByteArray head = rawExchange(daemon.port(), request);
    // The status line may carry either version, because one row asks with HTTP/1.0.
    QVERIFY2(head.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' ')
                 || head.startsWith("HTTP/1.0 " + QByteArray::number(status) + ' '),
             head.constData());
    // Even accepted requests get no header that would allow pages of other sites to read the
    // answer.
    QVERIFY2(!head.toLower().contains("access-control-"), head.constData());
    // The handler must run for the accepted rows and for no other.
    QCOMPARE(head.contains("X-Answer: yes"), status == 200);
}

void TestHttpDaemon::acceptsAgainAfterTheLimit_data()
{
    QTest::addColumn<QByteArray>("sent");  // by each of the connections holding the limit
    QTest::addColumn<bool>("closed");      // false: left open until they time out
    // Three states of a connection, silent, cut within the head, and answered but kept alive, are
    // each combined with both ways of ending: six rows.
    for (bool closed : {true, false}) {
        const char* how = closed ? "closed" : "timed out";
        QTest::newRow(qPrintable(QStringLiteral("idle, %1").arg(how))) << QByteArray() << closed;
        QTest::newRow(qPrintable(QStringLiteral("half-sent, %1").arg(how)))
            << QByteArray("GET /p HTTP/1.1\r\nHost: 12") << closed;
        QTest::newRow(qPrintable(QStringLiteral("keep-alive, %1").arg(how)))
            << QByteArray("GET /p HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n") << closed;
    }
}

void TestHttpDaemon::acceptsAgainAfterTheLimit()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, closed);
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.maxConnections = 4;
    options.idleTimeoutSeconds = 1;
    QVERIFY(daemon.start(options));
    sent.replace("PORT", QByteArray::number(daemon.port()));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Four connections use up maxConnections, so the request made further down finds no free
    // place.
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, daemon.port());
        QVERIFY(held.back()->waitForConnected(2000));
        held.back()->write(sent);
    }
    // Only the keep-alive rows end in a complete head. Waiting for their answers makes sure that
    // these connections are idle again, and not in the middle of a request.
    if (sent.endsWith("\r\n\r\n"))  // each answered and kept open
        for (auto& socket : held)
            QTRY_VERIFY_WITH_TIMEOUT(socket->bytesAvailable() > 0, 2000);
    // Turns the event loop for a moment so that the daemon can take in the held connections and
    // what they sent.
    QTest::qWait(100);
    const QByteArray request = "GET /p HTTP/1.1\r\n" + hostLine(daemon.port()) + "\r\n";
    if (closed) {
        // Taken by the library while every place is held: the request waits.
        for (auto& socket : held)
            socket->abort();
        QElapsedTimer timer;
        timer.start();
        const QByteArray head = rawExchange(daemon.port(), request, 1000);
        QVERIFY2(head.startsWith("HTTP/1.1 200"), qPrintable("no answer within 1 s: " + head));
        // The answer must follow from the freed places, not from a much later timeout.
        QVERIFY(timer.elapsed() < 1100);
    } else {
        // The held connections idle out after 1 to 2 s; then the waiting one is answered.
        QElapsedTimer timer;
        timer.start();
        // 4 seconds leave room for the idle timeout plus the answer.
        const QByteArray head = rawExchange(daemon.port(), request, 4000);
        QVERIFY2(head.startsWith("HTTP/1.1 200"), qPrintable(QStringLiteral("after %1 ms: ").arg(timer.elapsed()) + head));
        // The places must have been freed by really closing the held connections, which their own
        // ends now see.
        for (auto& socket : held)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 2000);
    }
}

// Sockets and timers need an application object but no display, so the variant without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestHttpDaemon)
#include "tst_httpdaemon.moc"

