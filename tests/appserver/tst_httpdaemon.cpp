#include <HttpDaemon.h>

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace ZefAppServer;

namespace {

char patternByte(qint64 at)
{
    return char('a' + at % 26);
}

// Echoes the request; paths below /later are answered from the event loop. A path
// .../stream/<length>[/<break>] streams <length> pattern bytes, broken off after <break>.
class EchoHandler : public HttpHandler {
public:
    HttpDaemon* daemon = nullptr;
    QList<quint64> kept;
    QList<quint64> dropped;
    qint64 furthestAsked = 0;  // offset + max of every read

    HttpResponse streamed(const QByteArray& path)
    {
        const QList<QByteArray> parts = path.mid(path.indexOf("/stream/") + 8).split('/');
        const qint64 breakAfter = parts.size() > 1 ? parts[1].toLongLong() : -1;
        HttpResponse response(200, "text/plain", "unsent");
        response.setStream(parts[0].toLongLong(), [this, breakAfter](qint64 at, char* buffer, qint64 max) -> qint64 {
            furthestAsked = qMax(furthestAsked, at + max);
            if (breakAfter >= 0 && at >= breakAfter)
                return 0;
            const qint64 n = breakAfter >= 0 ? qMin(max, breakAfter - at) : max;
            for (qint64 i = 0; i < n; ++i)
                buffer[i] = patternByte(at + i);
            return n;
        });
        return response;
    }

    bool handleRequest(quint64 ticket, const HttpRequest& request, HttpResponse* response) override
    {
        if (request.path.contains("/stream/")) {
            const HttpResponse answer = streamed(request.path);
            if (!request.path.startsWith("/later")) {
                *response = answer;
                return true;
            }
            QTimer::singleShot(50, daemon, [this, ticket, answer] { daemon->answer(ticket, answer); });
            return false;
        }
        QByteArray text = request.method + ' ' + request.path;
        for (const auto& item : request.query)
            text += ' ' + item.first + '=' + item.second;
        text += " x-probe=" + request.header("X-PROBE") + " body=" + request.body;
        if (request.path.startsWith("/later")) {
            kept.append(ticket);
            if (request.path == "/later/timer")
                QTimer::singleShot(50, daemon, [this, ticket, text] {
                    daemon->answer(ticket, HttpResponse(202, "text/plain", text));
                });
            return false;
        }
        *response = HttpResponse(200, "text/plain", text);
        response->addHeader("X-Answer", "yes");
        return true;
    }
    void requestDropped(quint64 ticket) override { dropped.append(ticket); }
};

QByteArray readFile(const QString& name)
{
    QFile file(QStringLiteral(TARVEL_TEST_DATA_DIR "/data/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray answerHeader;
};

Reply fetch(QNetworkAccessManager& manager, const QByteArray& method, const QUrl& url, const QByteArray& body = {},
            bool ignoreTls = false)
{
    QNetworkRequest request(url);
    request.setRawHeader("X-Probe", "p1");
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    if (ignoreTls)
        reply->ignoreSslErrors();
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->rawHeader("X-Answer")};
    delete reply;
    return result;
}

}  // namespace

class TestHttpDaemon : public QObject {
    Q_OBJECT
private slots:
    void answersOnTheEventLoop_data();
    void answersOnTheEventLoop();
    void answersLater();
    void streamsReplies_data();
    void streamsReplies();
    void refusesLargeBodyUnread();
    void stopAnswersKeptRequests();
    void servesTls();
    void refusesBusyPort();
};

void TestHttpDaemon::answersOnTheEventLoop_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("get with query") << QByteArray("GET") << "/a/b?x=1&y=%20z" << QByteArray() << 200
                                    << QByteArray("GET /a/b x=1 y= z x-probe=p1 body=");
    QTest::newRow("post body") << QByteArray("POST") << "/p" << QByteArray("{\"k\":1}") << 200
                               << QByteArray("POST /p x-probe=p1 body={\"k\":1}");
    QTest::newRow("delete") << QByteArray("DELETE") << "/c/1" << QByteArray() << 200
                            << QByteArray("DELETE /c/1 x-probe=p1 body=");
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
    QVERIFY(daemon.port() != 0);
    QNetworkAccessManager manager;
    const Reply reply =
        fetch(manager, method, QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(daemon.port()).arg(url)), body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.body, expected);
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
    QTRY_COMPARE(daemon.pendingCount(), 3);
    QVERIFY(!daemon.answer(999999, {}));
    for (int i = 2; i >= 0; --i) {
        QVERIFY(daemon.isPending(handler.kept[i]));
        QVERIFY(daemon.answer(handler.kept[i], HttpResponse(200, "text/plain", QByteArray::number(i))));
        QVERIFY(!daemon.isPending(handler.kept[i]));
    }
    for (int i = 0; i < 3; ++i) {
        QTRY_VERIFY(replies[i]->isFinished());
        QCOMPARE(replies[i]->readAll(), QByteArray::number(i));
    }
    qDeleteAll(replies);
    QVERIFY(handler.dropped.isEmpty());
}

void TestHttpDaemon::streamsReplies_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("declared");
    QTest::addColumn<int>("sent");
    QTest::newRow("several blocks") << QByteArray("/stream/200000") << 200000 << 200000;
    QTest::newRow("broken off in the second block") << QByteArray("/stream/200000/70000") << 200000 << 70000;
    QTest::newRow("broken off at once") << QByteArray("/stream/5000/0") << 5000 << 0;
    QTest::newRow("empty") << QByteArray("/stream/0") << 0 << 0;
    QTest::newRow("answered later") << QByteArray("/later/stream/100000") << 100000 << 100000;
}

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
    socket.write("GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
    // Kept open by the server unless the reply breaks off.
    QByteArray received;
    const auto complete = [&] {
        received += socket.readAll();
        const int end = received.indexOf("\r\n\r\n");
        return socket.state() != QAbstractSocket::ConnectedState
               || (end >= 0 && received.size() - end - 4 >= declared);
    };
    QTRY_VERIFY_WITH_TIMEOUT(complete(), 10000);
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
    socket.write("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 100000000\r\n\r\n");
    QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState);
    QVERIFY(socket.readAll().startsWith("HTTP/1.1 413"));
    // Chunked past the limit: refused too, and the body never reaches the handler.
    QTcpSocket chunked;
    chunked.connectToHost(QHostAddress::LocalHost, daemon.port());
    QVERIFY(chunked.waitForConnected(2000));
    chunked.write("POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < 3; ++i)
        chunked.write("258\r\n" + QByteArray(600, 'a') + "\r\n");
    QTRY_VERIFY(chunked.bytesAvailable() > 0 || chunked.state() != QAbstractSocket::ConnectedState);
    const QByteArray answer = chunked.readAll();
    QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 413"), answer.constData());
    // At the limit: served.
    QNetworkAccessManager manager;
    const Reply reply = fetch(manager, "POST", QUrl(QStringLiteral("http://127.0.0.1:%1/ok").arg(daemon.port())),
                              QByteArray(1000, 'b'));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.answerHeader, QByteArray("yes"));
}

void TestHttpDaemon::stopAnswersKeptRequests()
{
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    handler.daemon = &daemon;
    QVERIFY(daemon.start({}));
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/later/x").arg(daemon.port()))));
    QTRY_COMPARE(daemon.pendingCount(), 1);
    daemon.stop();
    QVERIFY(!daemon.isRunning());
    QTRY_VERIFY(reply->isFinished());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QVERIFY2(status == 503 || reply->error() != QNetworkReply::NoError, QByteArray::number(status).constData());
    delete reply;
    QCOMPARE(daemon.pendingCount(), 0);
}

void TestHttpDaemon::servesTls()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt has no TLS here");
    EchoHandler handler;
    HttpDaemon daemon(&handler);
    HttpDaemon::Options options;
    options.tlsCertPem = readFile("localhost-cert.pem");
    options.tlsKeyPem = readFile("localhost-key.pem");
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

void TestHttpDaemon::refusesBusyPort()
{
    EchoHandler handler;
    HttpDaemon first(&handler);
    QVERIFY(first.start({}));
    HttpDaemon second(&handler);
    HttpDaemon::Options options;
    options.port = first.port();
    QString error;
    QVERIFY(!second.start(options, &error));
    QVERIFY(error.contains(QString::number(first.port())));
    QVERIFY(!second.isRunning());
}

QTEST_GUILESS_MAIN(TestHttpDaemon)
#include "tst_httpdaemon.moc"
