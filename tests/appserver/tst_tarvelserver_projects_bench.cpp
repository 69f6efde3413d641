// 50 concurrent clients against the staged TarvelServer, each opening one of the demos
// and asking for its summaries: latency per call (p50, p95, max), the server's peak
// resident memory, and its growth over 1,000 open and close cycles of one project.
#include "ServerProcess.h"

#include <TestSupport.h>

#include <algorithm>

namespace
{
// The position in this list is the caller's step, and the name is also the key for its latencies.
// Steps 0, 1 and 5 are written out as numbers in Caller::request(), and 0 and 1 again in the
// answer handler, so inserting or moving an entry means changing those too.
const QStringList methods = {"clients", "loadFile", "solveBlocks", "nativeCircuitFile", "circuitProperties",
                             "elementProperties", "closeFile"};

// Content-Length counts bytes and comes from the body itself; an empty body gives 0. No Connection
// header is sent, so under HTTP/1.1 the connection stays open for the next call.
QByteArray post(quint16 port, const QByteArray& target, const QByteArray& body)
{
    return "POST " + target + " HTTP/1.1\r\n" + hostLine(port) + "Content-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The parts are joined without escaping: args must already be a JSON array such as [0], and client
// and method must hold no quotes or backslashes.
QByteArray callBody(const QByteArray& client, const QString& method, const QByteArray& args)
{
    return "{\"client\":\"" + client + "\",\"component\":\"CircuitFileWS\",\"method\":\"" + method.toLatin1() +
           "\",\"args\":" + args + "}";
}

// One keep-alive connection walking through the calls of one client.
struct Caller : KeepAliveCaller {
    // Empty until the answer to step 0 brings the id; every later request carries it.
    QByteArray client;
    QString demo;
    int step = 0;

    // Builds the request for the current step only; the answer handler moves the step on. The port
    // comes from the socket's peer, so the socket has to be connected by now.
    QByteArray request() const
    {
        switch (step) {
        case 0: return post(socket.peerPort(), "/api/v1/clients", "");
        case 1: return post(socket.peerPort(), "/api/v1/call", callBody(client, "loadFile", "[\"" + demo.toLatin1() + "\"]"));
        // This call needs an argument, so it cannot go through the default branch with its empty
        // list.
        case 5: return post(socket.peerPort(), "/api/v1/call", callBody(client, "elementProperties", "[0]"));
        // Covers steps 2, 3, 4 and 6. The answer handler ends the caller once step reaches the
        // list's size, which keeps at() in range.
        default: return post(socket.peerPort(), "/api/v1/call", callBody(client, methods.at(step), "[]"));
        }
    }
};

// One keep-alive connection: a client, one demo, then its diagram again and again.
struct DiagramCaller : KeepAliveCaller {
    // Filled from the answer to step 0, as in Caller.
    QByteArray client;
    QString demo;
    int step = 0;  // 0 new client, 1 load, then diagrams

    QByteArray request() const
    {
        if (step == 0)
            return post(socket.peerPort(), "/api/v1/clients", "");
        if (step == 1)
            return post(socket.peerPort(), "/api/v1/call", callBody(client, "loadFile", "[\"" + demo.toLatin1() + "\"]"));
        // Each step from 2 on sends the same request; the step then only counts the diagrams asked
        // for.
        return post(socket.peerPort(), "/api/v1/call", callBody(client, "circuitDiagram", "[]"));
    }
};

// Starts the server on fresh copies of the demos and stops at the first thing that fails. The
// copies are made once the server runs, so a caller may load them only after this has returned
// true.
bool startWithDemos(ServerProcess& server, const QStringList& arguments = {})
{
    if (!server.installStagedPlugins())
        return false;
    // Each load logs a line or two; an unread pipe would stop the server once full.
    server.process().setStandardErrorFile(QProcess::nullDevice());
    // QProcess applies the redirection when it starts a process, so it has to be set before this
    // call.
    if (!server.start(arguments))
        return false;
    const QDir examples(TARVEL_SOURCE_DIR "/data/examples");
    // QFile::copy does not overwrite: a demo already in the folder under the same name makes this
    // return false.
    for (const QString& demo : examples.entryList({"*.trvproj"}))
        if (!QFile::copy(examples.filePath(demo), server.root() + "/TarvelGUIProjects/" + demo))
            return false;
    return true;
}

// The first figure of /proc/loadavg, for the figures printed.
QByteArray loadAverage()
{
    QFile file("/proc/loadavg");
    // Gives "?" where the file cannot be opened, so the figure is simply absent and the benchmark
    // goes on.
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0) : QByteArray("?");
}

// Open and close cycles of one project; the count of answers that were not 200.
int cycle(quint16 port, const QString& client, int cycles)
{
    // Each comparison below adds 0 or 1, so the result lies between 0 and twice the number of
    // cycles.
    int failed = 0;
    std::unique_ptr<HttpClient> http;
    for (int i = 0; i < cycles; ++i) {
        // Makes the first connection and replaces one that has been closed during a long run. The
        // client id travels in the request body, so the same client goes on over the new
        // connection.
        if (!http || http->socket().state() != QAbstractSocket::ConnectedState) {
            http = std::make_unique<HttpClient>(port);
            http->connect();
        }
        failed += http->call(client, "loadFile", "[\"rc_lowpass.trvproj\"]", "CircuitFileWS").status != 200;
        failed += http->call(client, "closeFile", "[]", "CircuitFileWS").status != 200;
    }
    return failed;
}
} // namespace

class TestTarvelServerProjectsBench : public QObject
{
    Q_OBJECT

private slots:
    void diagramClients();
    void idleConnections();
    void manyDiagrams();
    void concurrentProjectClients()
    {
        const int clients = 50;
        ServerProcess server;
        QVERIFY(server.installStagedPlugins());
        // Each load logs a line or two; an unread pipe would stop the server once full.
        server.process().setStandardErrorFile(QProcess::nullDevice());
        QVERIFY(server.start());
        const QDir examples(TARVEL_SOURCE_DIR "/data/examples");
        const QStringList demos = examples.entryList({"*.trvproj"});
        // The demos are dealt out by i % 4, so of 50 clients the first two demos get 13 each and
        // the last two 12 each.
        QCOMPARE(demos.size(), 4);
        for (const QString& demo : demos)
            QVERIFY(QFile::copy(examples.filePath(demo), server.root() + "/TarvelGUIProjects/" + demo));

        std::vector<std::unique_ptr<Caller>> callers;
        // One list per method: a load and a small query differ too much for a common quantile to
        // say anything.
        QHash<QString, QVector<qint64>> latencies;
        for (int i = 0; i < clients; ++i) {
            callers.push_back(std::make_unique<Caller>());
            callers.back()->demo = demos.at(i % demos.size());
        }
        KeepAliveRun run;
        run.request = [](KeepAliveCaller* c) { return static_cast<Caller*>(c)->request(); };
        run.answered = [&](KeepAliveCaller* k, const QByteArray&, const QByteArray& body, qint64 us) {
            auto* c = static_cast<Caller*>(k);
            // Filed under the step just answered, so this has to come before the step is raised
            // below.
            latencies[methods.at(c->step)].append(us);
            const QJsonObject answer = QJsonDocument::fromJson(body).object();
            // A refused load still comes with status 200, so the body has to be looked at. Without
            // this the later calls would be timed on a client that has no project.
            if (c->step == 1 && !answer.value("result").toBool())
                ++c->failed;
            // Has to be stored before the next request is built, since that request carries the
            // id.
            if (c->step == 0)
                c->client = answer.value("client").toString().toLatin1();
            // With seven entries, the answer to closeFile at step 6 raises the step to 7 and ends
            // this connection.
            return ++c->step < methods.size();
        };
        int running = 0;
        const qint64 wallMs = run.run(callers, server.port, &running);
        // Taken before the open and close cycles, so the peak belongs to the 50 clients alone.
        const qint64 rss = ZefTest::statusKb("VmHWM:", server.pid());
        QCOMPARE(running, 0);
        QCOMPARE(failedCalls(callers), 0);

        qInfo("%d clients, one demo each, in %lld ms", clients, wallMs);
        double worstP95 = 0;
        for (const QString& m : methods) {
            QVector<qint64>& l = latencies[m];
            const double p50 = quantileMs(l, 0.5), p95 = quantileMs(l, 0.95);
            // The check at the end uses the slowest method: p95 values of 120 ms for one and 3 ms
            // for the rest give 120.
            worstP95 = qMax(worstP95, p95);
            qInfo("  %-18s p50 %7.2f ms, p95 %7.2f ms, max %7.2f ms", qPrintable(m), p50, p95, l.last() / 1000.0);
        }
        qInfo("server peak RSS %lld kB (targets: p95 < 200 ms, RSS < 300 MB)", rss);

        HttpClient http(server.port);
        QVERIFY(http.connect());
        const QString client = http.newClient();
        // Memory taken once and kept, such as caches and allocator pools, is in place after these
        // cycles and does not count as growth.
        QCOMPARE(cycle(server.port, client, 20), 0); // warm
        // The variable can shorten or lengthen the run. Unset, not a number, zero and negative all
        // fall back to 1000.
        const int cycles = qEnvironmentVariableIntValue("TARVEL_BENCH_CYCLES") > 0 ? qEnvironmentVariableIntValue("TARVEL_BENCH_CYCLES") : 1000;
        QElapsedTimer cycleTime;
        cycleTime.start();
        // VmRSS is the present size. The peak used above could not show growth that stays below an
        // earlier high point.
        const qint64 before = ZefTest::statusKb("VmRSS:", server.pid());
        QCOMPARE(cycle(server.port, client, cycles), 0);
        const qint64 after = ZefTest::statusKb("VmRSS:", server.pid());
        // The growth is only printed; the checks below cover latency and peak memory.
        qInfo("RSS over %d open and close cycles (%lld ms): %lld kB to %lld kB, growth %lld kB (target < 20 MB)", cycles,
              cycleTime.elapsed(), before, after, after - before);
        QVERIFY2(worstP95 < 2000, "ten times the target");
        QVERIFY2(rss < 3000 * 1024, "ten times the target");
        QCOMPARE(server.terminate(), 0);
    }
};

void TestTarvelServerProjectsBench::diagramClients()
{
    // Each client loads a demo (clients of one demo share its project) and asks for its
    // diagram again and again, the first calls while other projects still load.
    const int diagrams = 20;
    const double targetMs = 20;
    // Each client count gets its own server, so the second round does not profit from projects or
    // diagrams left by the first.
    for (const int clients : {10, 50}) {
        ServerProcess server;
        QVERIFY(startWithDemos(server));
        const QStringList demos = QDir(TARVEL_SOURCE_DIR "/data/examples").entryList({"*.trvproj"});
        std::vector<std::unique_ptr<DiagramCaller>> callers;
        for (int i = 0; i < clients; ++i) {
            callers.push_back(std::make_unique<DiagramCaller>());
            callers.back()->demo = demos.at(i % demos.size());
        }
        QVector<qint64> latencies;
        KeepAliveRun run;
        run.request = [](KeepAliveCaller* c) { return static_cast<DiagramCaller*>(c)->request(); };
        run.answered = [&](KeepAliveCaller* k, const QByteArray&, const QByteArray& body, qint64 us) {
            auto* c = static_cast<DiagramCaller*>(k);
            const QJsonObject answer = QJsonDocument::fromJson(body).object();
            // Steps 0 and 1 are kept out of the latencies, so the quantiles describe diagrams
            // only: 200 of them for 10 clients and 1,000 for 50.
            if (c->step == 0)
                c->client = answer.value("client").toString().toLatin1();
            else if (c->step == 1 && !answer.value("result").toBool())
                ++c->failed;
            else if (c->step > 1) {
                latencies.append(us);
                // An answer without a picture counts as a failure even if its status is fine;
                // otherwise quick empty answers would improve the figures.
                if (answer.value("result").toObject().value("png").toString().isEmpty())
                    ++c->failed;
            }
            // Two steps of setup plus 20 diagrams: the answer at step 21 raises the step to 22 and
            // ends the connection.
            return ++c->step < 2 + diagrams;
        };
        int running = 0;
        const qint64 wallMs = run.run(callers, server.port, &running);
        QCOMPARE(running, 0);
        QCOMPARE(failedCalls(callers), 0);
        const double p50 = quantileMs(latencies, 0.5), p95 = quantileMs(latencies, 0.95);
        // A p95 of 35 ms prints MISSED and still passes, because the check below fails only from
        // 200 ms on. The load average is printed to help judge such a result.
        qInfo("%d clients x %d circuitDiagram calls in %lld ms: p95 %.2f ms (target < %.0f ms: %s), p50 %.2f ms, "
              "max %.2f ms, load %s",
              clients, diagrams, wallMs, p95, targetMs, p95 < targetMs ? "met" : "MISSED", p50,
              latencies.last() / 1000.0, loadAverage().constData());
        QVERIFY2(p95 < 10 * targetMs, "ten times the target");
        QCOMPARE(server.terminate(), 0);
    }
}

void TestTarvelServerProjectsBench::idleConnections()
{
    // 200 idle connections held while a client works; then 300 idle and half-sent
    // ones, past the limit of 256, and a new client waiting for a place.
    ServerProcess server;
    // The late client at the end depends on this timeout: places come free only when the server
    // drops connections that stay idle.
    QVERIFY(startWithDemos(server, {"--idle-timeout", "2s"}));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Adds to the sockets already held. Every second one sends the start of a request without the
    // blank line that ends the headers, so the server is left waiting for the rest; 200 sockets
    // make 100 of each kind.
    auto hold = [&](int count) {
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, server.port);
            if (i % 2)
                held.back()->write("GET /api/v1/health HTTP/1.1\r\nHost: 127");
        }
        // Waiting starts only after all sockets have begun to connect, so they come up side by
        // side and not one after the other.
        for (auto& socket : held)
            socket->waitForConnected(2000);
    };
    hold(200);
    HttpClient http(server.port);
    QVERIFY(http.connect());
    const QString client = http.newClient();
    QVERIFY(http.call(client, "loadFile", "[\"rc_lowpass.trvproj\"]", "CircuitFileWS").json().value("result").toBool());
    QVector<qint64> latencies;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QCOMPARE(http.call(client, "circuitDiagramMap", "[]", "CircuitFileWS").status, 200);
        // Nanoseconds to microseconds, the unit the other benchmarks also hand to quantileMs.
        latencies.append(t.nsecsElapsed() / 1000);
    }
    const double p95 = quantileMs(latencies, 0.95);
    qInfo("with 200 idle connections held: circuitDiagramMap p50 %.2f ms, p95 %.2f ms (target: p95 < 50 ms)",
          quantileMs(latencies, 0.5), p95);
    // Destroying the sockets closes their connections, and the pause below gives the server time
    // to notice. Without it, old connections could still take up places when the next 300 arrive.
    held.clear();
    http.socket().abort();  // its place too: every place goes to the held ones
    QTest::qWait(200);
    hold(300);
    QElapsedTimer waited;
    // Started before the connection is made, so any time spent waiting for a place counts.
    waited.start();
    HttpClient late(server.port);
    QVERIFY(late.connect());
    late.send("GET", "/api/v1/health");
    // The wait is as long as the limit checked below, so a server that frees no place ends the
    // test instead of hanging it.
    const HttpAnswer answer = late.receive(30000);
    QCOMPARE(answer.status, 200);
    const qint64 ms = waited.elapsed();
    qInfo("300 idle and half-sent connections at the limit of 256: a new client answered after %lld ms "
          "(target: < 3000 ms, the idle timeout of 2 s and 1 s)", ms);
    QVERIFY2(p95 < 500, "ten times the target");
    QVERIFY2(ms < 30000, "ten times the target");
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServerProjectsBench::manyDiagrams()
{
    // 200 projects (the demos under new names) opened in turn by 20 clients that keep
    // them, each diagram asked for twice: the server's memory after 20 and after 200.
    ServerProcess server;
    QVERIFY(startWithDemos(server));
    const QStringList demos = QDir(TARVEL_SOURCE_DIR "/data/examples").entryList({"*.trvproj"});
    const int projects = 200, clients = 20;
    // Gives p0 to p199; p5, for example, is a copy of the demo at index 1. Distinct names make
    // them separate projects although only a few contents exist.
    for (int i = 0; i < projects; ++i)
        QVERIFY(QFile::copy(QString(TARVEL_SOURCE_DIR "/data/examples/") + demos.at(i % demos.size()),
                            server.root() + QStringLiteral("/TarvelGUIProjects/p%1.trvproj").arg(i)));
    HttpClient http(server.port);
    QVERIFY(http.connect());
    QStringList ids;
    for (int c = 0; c < clients; ++c)
        ids << http.newClient();
    qint64 warm = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < projects; ++i) {
        // Client 0 opens p0, then p20, p40 and so on. It never calls closeFile; each load takes
        // the place of its previous project, so 20 are held at a time.
        const QString& id = ids.at(i % clients);
        QVERIFY(http.call(id, "loadFile", "[\"p" + QByteArray::number(i) + ".trvproj\"]", "CircuitFileWS")
                    .json().value("result").toBool());
        for (int twice = 0; twice < 2; ++twice)
            QCOMPARE(http.request("GET", "/api/v1/picture?client=" + id.toLatin1()
                                             + "&component=CircuitFileWS&method=circuitDiagram").status, 200);
        // After i = 19 each client holds its first project. The reading at the end also has 20
        // projects open, so the difference shows what the 180 replaced ones left behind.
        if (i == clients - 1)
            warm = ZefTest::statusKb("VmRSS:", server.pid());
    }
    const qint64 after = ZefTest::statusKb("VmRSS:", server.pid());
    qInfo("%d diagrams (%d projects held at a time) in %lld ms: server RSS %lld kB after %d, %lld kB after %d, "
          "growth %lld kB (target < 100 MB)",
          projects, clients, timer.elapsed(), warm, clients, after, projects, after - warm);
    QVERIFY2(after - warm < 1000 * 1024, "ten times the target");
    QCOMPARE(server.terminate(), 0);
}

QTEST_GUILESS_MAIN(TestTarvelServerProjectsBench)
#include "tst_tarvelserver_projects_bench.moc"
