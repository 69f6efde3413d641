// 50 keep-alive clients with 200 echo calls each against the staged TarvelServer:
// latency per call (p50, p95, max) and the server's peak resident memory.
#include "ServerProcess.h"

#include <TestSupport.h>

#include <algorithm>

namespace
{

// One keep-alive connection sending the next call when the last answer is complete.
struct Caller {
    QTcpSocket socket;
    QByteArray buffer;
    QByteArray request;
    QElapsedTimer sent;
    int left = 0;
    int failed = 0;
};

} // namespace

class TestTarvelServerBench : public QObject
{
    Q_OBJECT

private slots:
    void concurrentEchoCalls()
    {
        const int clients = 50;
        const int calls = 200;
        ServerProcess server;
        QVERIFY(server.install());
        QVERIFY(server.start());
        const QString id = HttpClient(server.port).newClient();
        const QByteArray body = "{\"client\":\"" + id.toLatin1()
                                + "\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"benchmark text\"]}";
        const QByteArray request = "POST /api/v1/call HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;

        std::vector<std::unique_ptr<Caller>> callers;
        QVector<qint64> latencies;
        latencies.reserve(clients * calls);
        int running = clients;
        QEventLoop loop;
        for (int i = 0; i < clients; ++i) {
            callers.push_back(std::make_unique<Caller>());
            Caller* c = callers.back().get();
            c->left = calls;
            c->request = request;
            connect(&c->socket, &QTcpSocket::readyRead, &loop, [&, c] {
                c->buffer += c->socket.readAll();
                QByteArray head, body;
                if (!takeAnswer(c->buffer, &head, &body))
                    return;
                latencies.append(c->sent.nsecsElapsed() / 1000);
                if (!head.startsWith("http/1.1 200"))
                    ++c->failed;
                if (--c->left > 0) {
                    c->sent.start();
                    c->socket.write(c->request);
                } else if (--running == 0) {
                    loop.quit();
                }
            });
            connect(&c->socket, &QTcpSocket::connected, &loop, [c] {
                c->sent.start();
                c->socket.write(c->request);
            });
            c->socket.connectToHost(QHostAddress::LocalHost, server.port);
        }
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 wallMs = wall.elapsed();
        const qint64 rss = ZefTest::statusKb("VmHWM:", server.pid());
        QCOMPARE(running, 0);
        int failed = 0;
        for (const auto& c : callers)
            failed += c->failed;
        QCOMPARE(failed, 0);

        std::sort(latencies.begin(), latencies.end());
        auto at = [&](double q) { return latencies.at(qMin(latencies.size() - 1, int(q * latencies.size()))) / 1000.0; };
        qInfo("%d clients x %d echo calls in %lld ms: p50 %.2f ms, p95 %.2f ms (target < 20 ms), max %.2f ms", clients,
              calls, wallMs, at(0.5), at(0.95), latencies.last() / 1000.0);
        qInfo("server peak RSS %lld kB (target < 150 MB)", rss);
        QVERIFY2(at(0.95) < 200, "ten times the target");
        QVERIFY2(rss < 1500 * 1024, "ten times the target");
        QCOMPARE(server.terminate(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTarvelServerBench)
#include "tst_tarvelserver_bench.moc"
