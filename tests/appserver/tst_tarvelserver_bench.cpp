// 50 keep-alive clients with 200 echo calls each against the staged TarvelServer:
// latency per call (p50, p95, max) and the server's peak resident memory.
#include "ServerProcess.h"

#include <TestSupport.h>

#include <algorithm>

namespace
{

// One keep-alive connection with a number of calls left.
struct Caller : KeepAliveCaller {
    // Set to the number of calls before the run and lowered once per answer, so a connection is
    // done when it reaches 0.
    int left = 0;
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
        // Body and request are built once, because every connection sends the same bytes under the
        // same client id. What runs in parallel is therefore 50 connections, not 50 server-side
        // clients.
        const QByteArray body = "{\"client\":\"" + id.toLatin1()
                                + "\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"benchmark text\"]}";
        const QByteArray request = "POST /api/v1/call HTTP/1.1\r\n" + hostLine(server.port) + "Content-Type: application/json\r\n"
                                   "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;

        std::vector<std::unique_ptr<Caller>> callers;
        QVector<qint64> latencies;
        latencies.reserve(clients * calls);
        for (int i = 0; i < clients; ++i) {
            callers.push_back(std::make_unique<Caller>());
            callers.back()->left = calls;
        }
        KeepAliveRun run;
        run.request = [&](KeepAliveCaller*) { return request; };
        run.answered = [&](KeepAliveCaller* c, const QByteArray&, const QByteArray&, qint64 us) {
            latencies.append(us);
            // The decrement comes before the comparison: starting from 200, the 200th answer
            // brings left to 0 and returns false. Each connection thus adds 200 latencies, which
            // fills the 10,000 places reserved above.
            return --static_cast<Caller*>(c)->left > 0;
        };
        int running = 0;
        const qint64 wallMs = run.run(callers, server.port, &running);
        // VmHWM is the peak, not the present size, and has to be read while the process still
        // runs, so this stays ahead of terminate().
        const qint64 rss = ZefTest::statusKb("VmHWM:", server.pid());
        QCOMPARE(running, 0);
        QCOMPARE(failedCalls(callers), 0);

        const double p50 = quantileMs(latencies, 0.5), p95 = quantileMs(latencies, 0.95);
        qInfo("%d clients x %d echo calls in %lld ms: p50 %.2f ms, p95 %.2f ms (target < 20 ms), max %.2f ms", clients,
              calls, wallMs, p50, p95, latencies.last() / 1000.0);
        qInfo("server peak RSS %lld kB (target < 150 MB)", rss);
        // The figures are printed before these checks, so a run that fails here still shows them.
        QVERIFY2(p95 < 200, "ten times the target");
        QVERIFY2(rss < 1500 * 1024, "ten times the target");
        QCOMPARE(server.terminate(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTarvelServerBench)
#include "tst_tarvelserver_bench.moc"
