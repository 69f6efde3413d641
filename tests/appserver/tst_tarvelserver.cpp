// The staged TarvelServer over HTTP: the protocol, its errors, limits and shut-down.
#include "RawHttp.h"
#include "ServerProcess.h"

#include <QImage>
#include <QRegularExpression>

#include <unistd.h>

// Checks the server's HTTP protocol against a small fake component, FakeWS, whose methods echo,
// wait, block or draw. Tests that need default settings and leave the server running share one
// process and one client; tests that set limits or stop the server start their own. Well-formed
// requests go through HttpClient, while partial, slow or malformed ones are written to sockets
// byte by byte. In the timing tests the limits are chosen so that one of them must act first, and
// the measured time then shows which one did.
class TestTarvelServer : public QObject
{
    Q_OBJECT

    // The server the table of errors goes to, with one client.
    std::unique_ptr<ServerProcess> m_shared;
    QString m_client;

private slots:
    void initTestCase();
    void cleanupTestCase() { m_shared.reset(); }
    void smoke();
    void errors_data();
    void errors();
    void largeBodyRefusedWhileOthersAreServed();
    void clientGoneDuringSlowCall();
    void queueOverflowGetsBusy();
    void idleClientsAreEnded();
    void terminateDuringCall();
    void refusesRemoteWithoutPermission();
    void stagedServerLoadsTheDesktopPlugins();
    void namesTheFolderItCannotMake();
    void otherSitesRefused_data();
    void otherSitesRefused();
    void headAnswersLikeGet();
    void acceptsAgainAtTheConnectionLimit();
    void clientKeptDuringItsOwnCall();
    void slowHeadsLeaveRoomForOthers();
    void requestsInProgressSurviveAHeldServer();
    void busyClientLeavesDeadlinesRunning_data();
    void busyClientLeavesDeadlinesRunning();
    void lateRequestsAnswered408();
    void stalledRequestsAnswered408BeforeIdleClose();
    void uploadHeldBackByACallIsForgiven();
    void otherLoopbackAddressAnswered();
    void requestBehindARefusalAnswered();
    void pictureRequestCallsNoOtherMethod();
};



void TestTarvelServer::initTestCase()
{
    m_shared = std::make_unique<ServerProcess>();
    QVERIFY(m_shared->install());
    QVERIFY(m_shared->start());
    // The connection is a temporary that is gone after this line, while the client's id stays in
    // use. A client is therefore known by its id and not by the connection that made it.
    m_client = HttpClient(m_shared->port).newClient();
    QVERIFY(!m_client.isEmpty());
}

// Goes once through the ordinary use of the protocol on a server of its own: start, listing, two
// clients, values of several types, pictures, the end of a client and shut-down. The error cases
// have their own table.
void TestTarvelServer::smoke()
{
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY2(server.start(), server.errors().constData());
    // The server was not given these folders by the test, so finding them after the start shows
    // that it makes them itself.
    QVERIFY(QFileInfo(server.root() + "/TarvelGUIProjects").isDir());
    QVERIFY(QFileInfo(server.root() + "/ZefAppServerGUIXML/ServerSideSimulation").isDir());
    HttpClient http(server.port);
    QVERIFY(http.connect());

    const HttpAnswer health = http.request("GET", "/api/v1/health");
    QCOMPARE(health.status, 200);
    QCOMPARE(health.json().value("status").toString(), QStringLiteral("ok"));
    const HttpAnswer components = http.request("GET", "/api/v1/components");
    QCOMPARE(components.json().value("components").toArray().first().toObject().value("name").toString(),
             QStringLiteral("FakeWS"));
    QVERIFY(components.body.contains("QString echo(QString text)"));

    const QString one = http.newClient();
    const QString two = http.newClient();
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(one).hasMatch(), qPrintable(one));
    QVERIFY(one != two);

    const HttpAnswer echo = http.call(one, "echo", "[\"h\\u00e9 \\\"x\\\"\"]");
    QCOMPARE(echo.status, 200);
    QCOMPARE(echo.json().value("result").toString(), QString::fromUtf8("hé \"x\""));
    // Both calls use the same connection and differ in the client id alone, so the component must
    // be told the caller of each single call.
    QCOMPARE(http.call(one, "whoAmI").json().value("result").toString(), one);
    QCOMPARE(http.call(two, "whoAmI").json().value("result").toString(), two);
    QCOMPARE(http.call(one, "point").json().value("result").toObject(), (QJsonObject{{"x", 1.5}, {"y", -2}}));
    QCOMPARE(http.call(one, "nullPicture").json().value("result"), QJsonValue(QJsonValue::Null));
    QCOMPARE(http.call(one, "forget").json().value("result"), QJsonValue(QJsonValue::Null));
    // The arguments cover an int, a double, a bool, a colour given by name and a list. The name
    // "blue" coming back as "#0000ff" shows that the text was turned into a colour before the
    // call.
    const QJsonObject described = http.call(one, "describe", "[2, 0.25, false, \"blue\", [\"p\"]]").json().value("result").toObject();
    QCOMPARE(described.value("colour").toString(), QStringLiteral("#0000ff"));
    QCOMPARE(described.value("count").toInt(), 2);

    const QJsonObject picture = http.call(one, "picture").json().value("result").toObject();
    QCOMPARE(picture.value("width").toInt(), 24);
    QCOMPARE(picture.value("height").toInt(), 16);
    // In a JSON answer the picture travels as base64 text beside its width and height. One pixel
    // is compared too, since a picture of the right size could have the wrong content.
    const QImage fromJson = QImage::fromData(QByteArray::fromBase64(picture.value("png").toString().toLatin1()), "PNG");
    QCOMPARE(fromJson.size(), QSize(24, 16));
    QCOMPARE(QColor(fromJson.pixel(2, 2)), QColor(200, 10, 20));

    const HttpAnswer png = http.request("GET", "/api/v1/picture?client=" + one.toLatin1() + "&component=FakeWS&method=picture");
    QCOMPARE(png.status, 200);
    QCOMPARE(png.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(QImage::fromData(png.body, "PNG").size(), QSize(24, 16));
    const HttpAnswer withArgs = http.request("GET", "/api/v1/picture?client=" + one.toLatin1()
                                                        + "&component=FakeWS&method=echo&args=%5B%22x%22%5D");
    // The arguments decode to ["x"] and echo is a method that can be called, but it gives text and
    // not a picture, so this route refuses it.
    QCOMPARE(withArgs.status, 400);
    // A method that returns an empty picture did not fail: the answer is 204, success without a
    // body, where the JSON call gave null.
    QCOMPARE(http.request("GET", "/api/v1/picture?client=" + one.toLatin1() + "&component=FakeWS&method=nullPicture").status, 204);

    // Ending a client runs the component's client end for it.
    QCOMPARE(http.request("DELETE", "/api/v1/clients/" + two.toLatin1()).status, 200);
    // The other client asks, because the ended one can no longer call. Ending it a second time
    // gives 404, just like an id that was never given out.
    QVERIFY(http.call(one, "forgottenClients").json().value("result").toArray().contains(two));
    QCOMPARE(http.call(two, "echo", "[\"x\"]").errorCode(), QStringLiteral("E_UNKNOWN_CLIENT"));
    QCOMPARE(http.request("DELETE", "/api/v1/clients/" + two.toLatin1()).status, 404);

    QCOMPARE(server.terminate(), 0);
}

// Each row is a request with the status, error code and part of the message expected for it. An
// empty message column matches whatever the server says, since any text contains the empty string.
void TestTarvelServer::errors_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");  // CLIENT stands for a client's id
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Builds a body that begins with a valid client id, so that the row's own mistake is the one
    // found. The rows about the client itself write their bodies out in full.
    auto call = [](const QByteArray& inner) { return QByteArray("{\"client\":\"CLIENT\",") + inner + "}"; };
    QTest::newRow("not JSON") << QByteArray("POST") << QByteArray("/api/v1/call") << QByteArray("{\"client\":") << 400
                              << "E_BAD_REQUEST" << "no JSON";
    QTest::newRow("not an object") << QByteArray("POST") << QByteArray("/api/v1/call") << QByteArray("[1]") << 400
                                   << "E_BAD_REQUEST" << "object";
    QTest::newRow("no method") << QByteArray("POST") << QByteArray("/api/v1/call") << call("\"component\":\"FakeWS\"")
                               << 400 << "E_BAD_REQUEST" << "\"method\"";
    QTest::newRow("args not a list") << QByteArray("POST") << QByteArray("/api/v1/call")
                                     << call("\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":\"x\"") << 400
                                     << "E_BAD_REQUEST" << "\"args\"";
    QTest::newRow("wrong type") << QByteArray("POST") << QByteArray("/api/v1/call")
                                << call("\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[1]") << 400
                                << "E_BAD_ARGUMENTS" << "parameter text of echo expects QString";
    // 1e12 is a valid JSON number but far above the int limit of 2,147,483,647. It must be refused
    // with the parameter's name, not cut down to some other waiting time.
    QTest::newRow("int out of range") << QByteArray("POST") << QByteArray("/api/v1/call")
                                      << call("\"component\":\"FakeWS\",\"method\":\"slow\",\"args\":[1e12]") << 400
                                      << "E_BAD_ARGUMENTS" << "ms";
    QTest::newRow("empty client") << QByteArray("POST") << QByteArray("/api/v1/call")
                                  << QByteArray("{\"client\":\"\",\"component\":\"FakeWS\",\"method\":\"whoAmI\"}")
                                  << 400 << "E_BAD_REQUEST" << "\"client\"";
    QTest::newRow("unknown client") << QByteArray("POST") << QByteArray("/api/v1/call")
                                    << QByteArray("{\"client\":\"00000000000000000000000000000000\",\"component\":\"FakeWS\",\"method\":\"echo\"}")
                                    << 404 << "E_UNKNOWN_CLIENT" << "";
    QTest::newRow("unknown component") << QByteArray("POST") << QByteArray("/api/v1/call")
                                       << call("\"component\":\"Other\",\"method\":\"echo\"") << 404
                                       << "E_UNKNOWN_COMPONENT" << "Other";
    // The slot exists in the component but is not offered over HTTP. The message lists the methods
    // that are, which tells the caller what to use.
    QTest::newRow("unknown method") << QByteArray("POST") << QByteArray("/api/v1/call")
                                    << call("\"component\":\"FakeWS\",\"method\":\"uncallableSlot\"") << 404
                                    << "E_UNKNOWN_METHOD" << "echo(QString), whoAmI()";
    // deleteLater is a slot that QObject gives to its subclasses. If it could be called by name, a
    // request could destroy the component under the server.
    QTest::newRow("deleteLater") << QByteArray("POST") << QByteArray("/api/v1/call")
                                 << call("\"component\":\"FakeWS\",\"method\":\"deleteLater\"") << 404
                                 << "E_UNKNOWN_METHOD" << "";
    // 70 * 1024 is 71,680 bytes, just above the limit of 65,536 that the message must name. The
    // content does not matter, as the size is refused before the blanks could be found to be no
    // JSON.
    QTest::newRow("too large") << QByteArray("POST") << QByteArray("/api/v1/call") << QByteArray(70 * 1024, ' ') << 413
                               << "E_TOO_LARGE" << "65536";
    QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/other") << QByteArray() << 404 << "E_NOT_FOUND"
                                  << "";
    QTest::newRow("wrong verb") << QByteArray("GET") << QByteArray("/api/v1/call") << QByteArray() << 405
                                << "E_BAD_REQUEST" << "";
    QTest::newRow("picture without method") << QByteArray("GET") << QByteArray("/api/v1/picture?client=CLIENT&component=FakeWS")
                                            << QByteArray() << 400 << "E_BAD_REQUEST" << "\"method\"";
    // %5B decodes to a lone "[", so the arguments are broken JSON although the query itself is
    // well formed.
    QTest::newRow("picture bad args") << QByteArray("GET")
                                      << QByteArray("/api/v1/picture?client=CLIENT&component=FakeWS&method=picture&args=%5B")
                                      << QByteArray() << 400 << "E_BAD_REQUEST" << "\"args\"";
}

void TestTarvelServer::errors()
{
    ServerProcess* server = m_shared.get();
    const QString& client = m_client;
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    HttpClient http(server->port);
    // The id is not known when the table is built, so it is put in here, in the body as well as in
    // the query of the target.
    body.replace("CLIENT", client.toLatin1());
    target.replace("CLIENT", client.toLatin1());
    const HttpAnswer answer = http.request(method, target, body.isEmpty() ? QByteArray() : body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.errorCode(), code);
    QVERIFY2(answer.errorMessage().contains(message), qPrintable(answer.errorMessage()));
    QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
    // The server goes on serving.
    QCOMPARE(HttpClient(server->port).call(client, "echo", "[\"ok\"]").status, 200);
}

void TestTarvelServer::largeBodyRefusedWhileOthersAreServed()
{
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY(server.start());
    HttpClient big(server.port);
    QVERIFY(big.connect());
    // The head announces 100,000,000 bytes but at most 8 MiB follow. The server therefore has to
    // refuse on what it has been told or has received so far, without waiting for the end of the
    // body.
    big.socket().write("POST /api/v1/call HTTP/1.1\r\n" + hostLine(server.port) + "Content-Type: application/json\r\n"
                       "Content-Length: 100000000\r\n\r\n");
    const QByteArray chunk(1 << 20, 'x');
    qint64 sent = 0;
    // The loop ends early if the server closes the connection. The short wait after each write
    // pushes the data out, so the other client is served while the upload is really under way.
    for (int i = 0; i < 8 && big.socket().state() == QAbstractSocket::ConnectedState; ++i) {
        sent += big.socket().write(chunk);
        big.socket().waitForBytesWritten(200);
    }
    HttpClient other(server.port);
    const QString id = other.newClient();
    // The other client gets its answer before the refusal is read, so an unread 413 on one
    // connection must not hold up another.
    QCOMPARE(other.call(id, "echo", "[\"meanwhile\"]").json().value("result").toString(), QStringLiteral("meanwhile"));
    const HttpAnswer refused = big.receive();
    QCOMPARE(refused.status, 413);
    QCOMPARE(refused.errorCode(), QStringLiteral("E_TOO_LARGE"));
    QVERIFY(sent < 100000000);
    QCOMPARE(server.terminate(), 0);
}

// A connection is dropped while its call runs. The call is not broken off: the next one for the
// same client waits for it, and afterwards the server reports that it is idle.
void TestTarvelServer::clientGoneDuringSlowCall()
{
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY(server.start());
    HttpClient first(server.port);
    const QString id = first.newClient();
    {
        HttpClient leaving(server.port);
        leaving.send("POST", "/api/v1/call",
                     "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"slow\",\"args\":[2000]}");
        // The pause makes sure the call has begun before the connection is cut; otherwise the call
        // might never be made and the count below would be 0.
        QTest::qWait(300);
        leaving.socket().abort();
    }
    QElapsedTimer timer;
    timer.start();
    const HttpAnswer next = first.call(id, "echo", "[\"next\"]");
    QCOMPARE(next.json().value("result").toString(), QStringLiteral("next"));
    // About 1,700 ms of the 2,000 ms call are left when the echo is sent, so an answer within a
    // second would mean that it ran beside the slow call or that the slow call was stopped.
    QVERIFY(timer.elapsed() > 1000);  // it waited for the running call
    QCOMPARE(first.call(id, "slowCallCount").json().value("result").toInt(), 1);
    QCOMPARE(first.request("GET", "/api/v1/health").json().value("busy").toBool(), false);
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::queueOverflowGetsBusy()
{
    ServerProcess server;
    QVERIFY(server.install());
    // The test opens 301 connections. With the limit at 400 they all find a place, so a refusal
    // can come from the queue of calls and not from the number of connections.
    QVERIFY(server.start({"--max-connections", "400"}));
    HttpClient runner(server.port);
    const QString id = runner.newClient();
    runner.send("POST", "/api/v1/call",
                "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"slow\",\"args\":[3000]}");
    // The slow call must already be running, not queued, when the others arrive. It also has to
    // last until all 300 are sent, since a call finished earlier would free places in the queue.
    QTest::qWait(200);
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int i = 0; i < 300; ++i) {
        clients.push_back(std::make_unique<HttpClient>(server.port));
        QVERIFY(clients.back()->connect());
        clients.back()->send("POST", "/api/v1/call",
                             "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"q\"]}");
    }
    int served = 0;
    int busy = 0;
    for (auto& client : clients) {
        const HttpAnswer answer = client->receive(20000);
        if (answer.status == 200) {
            ++served;
        } else if (answer.status == 503) {
            ++busy;
            QCOMPARE(answer.errorCode(), QStringLiteral("E_BUSY"));
            QCOMPARE(answer.header("Retry-After"), QByteArray("1"));
        }
    }
    QCOMPARE(runner.receive().json().value("result").toInt(), 3000);
    // The queue holds 256 calls besides the one running, so 300 - 256 = 44 are turned away. Those
    // answers carry Retry-After, which tells a client to come back after a second. An answer with
    // another status is counted on neither side and would break these sums.
    QCOMPARE(served, 256);
    QCOMPARE(busy, 44);
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::idleClientsAreEnded()
{
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY(server.start({"--client-idle", "600ms"}));
    HttpClient http(server.port);
    const QString idle = http.newClient();
    // Waiting twice the idle time leaves room for a check that does not run at the exact moment.
    // The client that asks is made afterwards, so it cannot have idled out itself.
    QTest::qWait(1200);
    const QString fresh = http.newClient();
    // The component must have been told of the end of the idle client, just as when a client is
    // ended by request.
    QVERIFY(http.call(fresh, "forgottenClients").json().value("result").toArray().contains(idle));
    QCOMPARE(http.call(idle, "echo", "[\"x\"]").errorCode(), QStringLiteral("E_UNKNOWN_CLIENT"));
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::terminateDuringCall()
{
    // The running call finishes, the queue gets 503, the program ends with 0.
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY(server.start());
    HttpClient running(server.port);
    const QString id = running.newClient();
    running.send("POST", "/api/v1/call",
                 "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"slow\",\"args\":[800]}");
    QTest::qWait(200);
    HttpClient waiting(server.port);
    waiting.send("POST", "/api/v1/call",
                 "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"w\"]}");
    // By now about 400 ms of the 800 ms call have passed and the echo is waiting behind it, so the
    // signal meets one running call and one queued call.
    QTest::qWait(200);
    ::kill(pid_t(server.pid()), SIGTERM);
    // The queued call is read first because its refusal need not wait for the running call. That
    // one must still give its full result of 800 before the process ends.
    QCOMPARE(waiting.receive().status, 503);
    QCOMPARE(running.receive().json().value("result").toInt(), 800);
    QVERIFY(server.process().waitForFinished(5000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
}

void TestTarvelServer::refusesRemoteWithoutPermission()
{
    ServerProcess server;
    QVERIFY(server.install());
    QProcess process;
    // Listening on all interfaces makes the server reachable from other machines, so it has to be
    // asked for with a second option. The refusal comes at the start with exit code 2 and names
    // that option.
    process.start(server.program(), {"--listen", "0.0.0.0:0"});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("--allow-remote"));
    // A size that cannot be read ends the program in the same way, rather than starting it with
    // some default the user did not ask for.
    process.start(server.program(), {"--max-body", "lots"});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
}

// A folder the installation cannot hold is named with the reason; the server goes on (its
// components take per-user folders).
void TestTarvelServer::namesTheFolderItCannotMake()
{
    ServerProcess server;
    QVERIFY(server.install());
    // A plain file takes the place of the folder, so creating anything beneath it must fail,
    // whatever rights the test runs with.
    QFile blocker(server.root() + "/ZefAppServerGUIXML");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString log = server.root() + "/errors.log";
    // QProcess applies the redirection when it starts the program, so it has to be set before
    // start(). Reading the file after the process has ended gives the complete output.
    server.process().setStandardErrorFile(log);
    QVERIFY2(server.start(), qPrintable(server.startFailure()));
    QCOMPARE(server.terminate(), 0);
    QFile errors(log);
    QVERIFY(errors.open(QIODevice::ReadOnly));
    const QByteArray said = errors.readAll();
    const QByteArray head = "TarvelServer: cannot create the folder " + QFile::encodeName(server.root())
                            + "/ZefAppServerGUIXML/ServerSideSimulation: ";
    const int at = said.indexOf(head);
    // The newline must come later than directly behind the head, so at least one character of
    // reason has to follow the colon.
    QVERIFY2(at >= 0 && said.indexOf('\n', at) > at + head.size(), (said + "|" + head).constData()); // with a reason
}

void TestTarvelServer::stagedServerLoadsTheDesktopPlugins()
{
    // server/plugins links to the desktop plug-ins relatively, so the tree can move.
    const QString folder = TARVEL_STAGE_DIR "/server/plugins/";
    const QStringList plugins{"zefservices", "partlexicon", "netmodel", "netlistrun", "studyplan"};
    for (const QString& plugin : plugins) {
        const QString link = folder + "lib" + plugin + ".so";
        // Looks at the desktop plug-in itself, not at the link, so a missing build is reported as
        // such and not as a broken link.
        if (!QFileInfo::exists(TARVEL_STAGE_DIR "/plugins/lib" + plugin + ".so"))
            QFAIL("the desktop plug-ins are not built");
        // readlink does not end its text with a zero. The array starts out filled with zeros and
        // one byte is held back, so the string is ended even if the target fills the rest.
        char target[512] = {};
        QVERIFY2(::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1) > 0, qPrintable(link));
        QCOMPARE(QString::fromLocal8Bit(target), "../../plugins/lib" + plugin + ".so");
        // readlink also succeeds on a link to nothing. exists() follows the link, so this is the
        // check that the target is really there.
        QVERIFY(QFileInfo(link).exists());
        // Its run path resolves from the link's folder: every library is found there,
        // not only because the program has loaded it already.
        QProcess ldd;
        ldd.start("ldd", {link});
        QVERIFY2(ldd.waitForFinished(20000) && ldd.exitCode() == 0, "ldd did not run");
        const QByteArray found = ldd.readAllStandardOutput();
        QVERIFY2(!found.contains("not found"), (link.toUtf8() + ":\n" + found).constData());
        // The path printed by ldd still holds "plugins/../lib", which shows that the library was
        // searched for from the server's plug-in folder and not from the desktop's, where the link
        // leads.
        QVERIFY2(found.contains("libZef2.so => " TARVEL_STAGE_DIR "/server/plugins/../lib/libZef2.so"),
                 (link.toUtf8() + ":\n" + found).constData());
    }
    QProcess process;
    // Port 0 lets the system choose a free port, so the test cannot collide with another server on
    // the machine.
    process.start(TARVEL_STAGE_DIR "/TarvelServer", {"--listen", "127.0.0.1:0"});
    QVERIFY(process.waitForReadyRead(20000));
    const QByteArray ready = process.readLine();
    QVERIFY2(ready.startsWith("TarvelServer listening on"), ready.constData());
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray errors = process.readAllStandardError();
    // A plug-in that fails to load does not stop the server, so the exit code alone would not show
    // it; the error output has to be searched as well.
    QVERIFY2(!errors.contains("refused") && !errors.contains("cannot"), errors.constData());
}

// The rows vary Host, Origin, Content-Type and the form of the target, the parts by which a server
// can tell its own users from pages of other sites. Some rows are accepted, so that the rules
// cannot simply refuse everything unusual.
void TestTarvelServer::otherSitesRefused_data()
{
    // PORT stands for the server's port, CLIENT for a client's id, LENGTH for the
    // body's length.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QByteArray call = "{\"client\":\"CLIENT\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"x\"]}";
    const QByteArray length = "Content-Length: LENGTH\r\n\r\n";
    QTest::newRow("page's plain-text call")
        << "POST /api/v1/call HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n"
               + length + call
        << 403 << "E_FORBIDDEN";
    // A page can send a plain-text POST to another site without asking first, so the refusal must
    // not rely on the browser. The row expects 403 and not 415: the foreign origin decides before
    // the content type.
    QTest::newRow("page's new client")
        << QByteArray("POST /api/v1/clients HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nOrigin: http://evil.example\r\n"
                      "Content-Type: text/plain\r\nContent-Length: 1\r\n\r\nx")
        << 403 << "E_FORBIDDEN";
    QTest::newRow("plain-text call") << "POST /api/v1/call HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Type: text/plain\r\n"
                                            + length + call
                                     << 415 << "E_UNSUPPORTED_TYPE";
    QTest::newRow("form new client")
        << QByteArray("POST /api/v1/clients HTTP/1.1\r\nHost: localhost:PORT\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1\r\n\r\nx")
        << 415 << "E_UNSUPPORTED_TYPE";
    // The connection reaches this machine, but the name in Host belongs to another site, as
    // happens when a foreign name is made to resolve to a local address. The name therefore has to
    // be checked, and the answer is 421.
    QTest::newRow("rebound name") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: evil.example:PORT\r\n\r\n") << 421
                                  << "E_WRONG_HOST";
    QTest::newRow("rebound call") << "POST /api/v1/call HTTP/1.1\r\nHost: evil.example:PORT\r\nContent-Type: application/json\r\n"
                                            + length + call
                                  << 421 << "E_WRONG_HOST";
    QTest::newRow("no Host") << QByteArray("GET /api/v1/health HTTP/1.1\r\n\r\n") << 400 << "";
    QTest::newRow("two Hosts") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nHost: evil.example\r\n\r\n")
                               << 400 << "E_BAD_REQUEST";
    QTest::newRow("two Origins") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n"
                                               "Origin: http://127.0.0.1:PORT\r\nOrigin: http://evil.example\r\n\r\n")
                                 << 400 << "E_BAD_REQUEST";
    // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
    // and the "e" of "evil" is one of them.
    QTest::newRow("control in Host") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1:PORT\x01" "evil\r\n\r\n")
                                     << 400 << "E_BAD_REQUEST";
    QTest::newRow("control in Origin")
        << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:PORT\x7f\r\n\r\n")
        << 400 << "E_BAD_REQUEST";
    QTest::newRow("absolute form") << QByteArray("GET http://127.0.0.1:PORT/api/v1/health HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n")
                                   << 200 << "";
    // The target is a full URL with its scheme in capitals. Schemes do not depend on case, so the
    // call must be accepted like one with a plain path.
    QTest::newRow("absolute form call")
        << "POST HTTP://localhost:PORT/api/v1/call HTTP/1.1\r\nHost: localhost:PORT\r\nContent-Type: application/json\r\n"
               + length + call
        << 200 << "";
    QTest::newRow("absolute form, other host")
        << QByteArray("GET http://evil.example:PORT/api/v1/health HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n") << 421
        << "E_WRONG_HOST";
    // Host and Origin name the local machine in two different ways, IPv6 and IPv4. Both count as
    // the server's own, so the two need not be equal as text.
    QTest::newRow("own page") << "POST /api/v1/call HTTP/1.1\r\nHost: [::1]:PORT\r\nOrigin: http://127.0.0.1:PORT\r\n"
                                 "Content-Type: application/json\r\n" + length + call
                              << 200 << "";
}

void TestTarvelServer::otherSitesRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, code);
    const quint16 port = m_shared->port;
    request.replace("PORT", QByteArray::number(port)).replace("CLIENT", m_client.toLatin1());
    // This replacement has to come last, because the client's id changes the body's length: the
    // echo call is 69 bytes with the word CLIENT and 95 with the 32 digits of an id. LENGTH itself
    // stands in the head, so filling it in does not change the count.
    request.replace("LENGTH", QByteArray::number(request.size() - request.indexOf("\r\n\r\n") - 4));
    HttpClient health(port);
    const int clients = health.request("GET", "/api/v1/health").json().value("clients").toInt();
    const QByteArray answer = rawExchange(port, request);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
    // Headers of this kind would allow a page of another site to read the answer, so none may
    // appear, not even on accepted requests.
    QVERIFY2(!answer.toLower().contains("access-control-"), answer.constData());
    if (!code.isEmpty()) {
        QVERIFY2(answer.contains("\"code\":\"" + code.toLatin1() + '"'), answer.constData());
        QVERIFY2(answer.contains("Content-Type: application/json"), answer.constData());
    }
    // The number of clients is unchanged, so a refused request for a new client did not make one
    // behind the error answer.
    QCOMPARE(health.request("GET", "/api/v1/health").json().value("clients").toInt(), clients);
}

void TestTarvelServer::headAnswersLikeGet()
{
    const quint16 port = m_shared->port;
    HttpClient get(port);
    const HttpAnswer full = get.request("GET", "/api/v1/components");
    QCOMPARE(full.status, 200);
    // A plain socket shows what really arrives. The answer to HEAD announces the length of a body
    // that must not follow, so it cannot be read like an ordinary answer.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    socket.write("HEAD /api/v1/components HTTP/1.1\r\n" + hostLine(port) + "\r\n");
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains("\r\n\r\n"), 5000);
    // Body bytes could arrive a moment after the head. The pause gives them time, so that the
    // check for the empty line at the end does not pass too early.
    QTest::qWait(200);
    received += socket.readAll();
    QVERIFY2(received.startsWith("HTTP/1.1 200"), received.constData());
    QVERIFY2(received.contains("Content-Length: " + QByteArray::number(full.body.size()) + "\r\n"), received.constData());
    QVERIFY2(received.endsWith("\r\n\r\n"), received.constData());  // no body
}

void TestTarvelServer::acceptsAgainAtTheConnectionLimit()
{
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY(server.start({"--max-connections", "4", "--idle-timeout", "1s"}));
    // The first round leaves the four connections open and waits for the idle timeout; the second
    // closes them. Both need all places free at their start, which is why the first round waits
    // until its connections have been closed by the server.
    for (bool closeThem : {false, true}) {
        // Keep-alive clients that made one call each hold every place.
        std::vector<std::unique_ptr<HttpClient>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<HttpClient>(server.port));
            QVERIFY(held.back()->connect());
            QCOMPARE(held.back()->request("GET", "/api/v1/health").status, 200);
        }
        if (closeThem)
            held.clear();
        QElapsedTimer timer;
        timer.start();
        // Left open, they idle out after 1 to 2 s; closed, the place is free at once.
        const QByteArray answer = rawExchange(server.port, "GET /api/v1/health HTTP/1.1\r\n" + hostLine(server.port) + "\r\n",
                                          closeThem ? 1000 : 4000);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"),
                 qPrintable(QStringLiteral("%1 after %2 ms: ").arg(closeThem ? "closed" : "idle").arg(timer.elapsed()) + answer));
        if (!closeThem)
            for (auto& client : held)
                QTRY_COMPARE_WITH_TIMEOUT(client->socket().state(), QAbstractSocket::UnconnectedState, 2000);
    }
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::clientKeptDuringItsOwnCall()
{
    // Idle for longer than the idle time only because its call ran so long.
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY(server.start({"--client-idle", "300ms"}));
    HttpClient http(server.port);
    const QString id = http.newClient();
    // The call lasts four times the idle time. If idleness were counted from the arrival of the
    // request, the client would be ended during or right after its own call and the echo would
    // fail.
    QCOMPARE(http.call(id, "slow", "[1200]").json().value("result").toInt(), 1200);
    const HttpAnswer after = http.call(id, "echo", "[\"still\"]");
    QCOMPARE(after.json().value("result").toString(), QStringLiteral("still"));
    QTest::qWait(900);  // then idle for real
    QCOMPARE(http.call(id, "echo", "[\"x\"]").errorCode(), QStringLiteral("E_UNKNOWN_CLIENT"));
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::slowHeadsLeaveRoomForOthers()
{
    // Every place taken by clients that send their heads a byte at a time, more often
    // than the idle time; those closed come back at once.
    ServerProcess server;
    QVERIFY(server.install());
    const int deadlineMs = 1500;
    // The idle timeout is longer than the whole dribble needs and is renewed by each byte, so only
    // the request deadline of 1.5 s can end these connections.
    QVERIFY2(server.start({"--max-connections", "8", "--idle-timeout", "5s", "--request-timeout",
                           QString::number(deadlineMs) + "ms"}),
             server.errors().constData());
    const quint16 port = server.port;
    // Twelve connections for eight places: four already wait when the health check comes, and it
    // has to get its turn behind them.
    std::vector<std::unique_ptr<QTcpSocket>> slow(12);
    QElapsedTimer firstCut;
    auto open = [&](std::unique_ptr<QTcpSocket>& socket) {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // Written before the connection stands; the socket keeps the bytes and sends them once
        // connected. The head stops inside a header line, so each later "x" lengthens that line
        // and the head never ends.
        socket->write("GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "X-Slow: ");
    };
    for (auto& socket : slow)
        open(socket);
    QElapsedTimer dribbling;
    dribbling.start();
    QTimer dribble;
    dribble.setInterval(300);
    QObject::connect(&dribble, &QTimer::timeout, [&] {
        for (auto& socket : slow) {
            // A connection cut by the server is replaced at once, so the pressure on the places
            // does not let up. The first cut starts firstCut, from which the time of that cut is
            // worked out later.
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                if (!firstCut.isValid())
                    firstCut.start();
                open(socket);
            } else {
                socket->write("x");
            }
        }
    });
    dribble.start();
    QTest::qWait(300);
    QElapsedTimer waited;
    waited.start();
    // Waits longer than the limit checked below, so a slow answer is reported with its time and
    // not just as missing.
    const QByteArray answer = rawExchange(port, "GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "\r\n", 6000);
    const qint64 ms = waited.elapsed();
    qInfo("health check waited %lld ms during slow heads (request deadline %d ms, target under %d ms)", ms, deadlineMs,
          deadlineMs + 1000);
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), qPrintable(QStringLiteral("after %1 ms: ").arg(ms) + answer));
    QVERIFY2(ms < deadlineMs + 2500, qPrintable(QString::number(ms)));
    QTRY_VERIFY_WITH_TIMEOUT(firstCut.isValid(), 2000);
    // The difference of the two clocks is the time from the start of the dribble to the first cut.
    // With 3,000 ms and 1,500 ms on them, the cut came after 1,500 ms. An early answer to the
    // health check alone would not prove that the deadline acted.
    QVERIFY2(dribbling.elapsed() - firstCut.elapsed() < deadlineMs + 1500, "the slow heads were not cut at their deadline");
    // Stopped before the sockets go, so that no further tick opens connections while the server is
    // being shut down.
    dribble.stop();
    slow.clear();
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::requestsInProgressSurviveAHeldServer()
{
    // A call holds the server's thread for three idle times. Meanwhile one client ends a
    // body it began before, another sends its second request on a kept-alive
    // connection: both are answered. A connection that stays silent still idles out.
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY2(server.start({"--idle-timeout", "1s"}), server.errors().constData());
    const quint16 port = server.port;
    HttpClient a(port), b(port), d(port), quiet(port);
    QVERIFY(a.connect() && b.connect() && d.connect() && quiet.connect());
    const QString id = a.newClient();
    QCOMPARE(d.request("GET", "/api/v1/health").status, 200);
    QCOMPARE(quiet.request("GET", "/api/v1/health").status, 200);
    const QByteArray body = "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"b\"]}";
    // The head and the first 20 bytes of the body are sent before the thread is held, so the
    // server knows of a request that is not complete.
    b.socket().write("POST /api/v1/call HTTP/1.1\r\n" + hostLine(port) + "Content-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(20));
    QVERIFY(b.socket().waitForBytesWritten(1000));
    QTest::qWait(200);
    a.send("POST", "/api/v1/call",
           "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"hold\",\"args\":[3000]}");
    QTest::qWait(700);
    // About 900 ms after its first part, so within the idle time of 1 s as the client sees it. The
    // server can read it only when the held call is over, about 3 s after it began, and must not
    // take its own delay for the client's silence.
    b.socket().write(body.mid(20));
    QVERIFY(b.socket().waitForBytesWritten(1000));
    d.send("GET", "/api/v1/health");
    // The held call is awaited first, as nothing else can be answered before it ends. The two
    // answers after it show that the overdue timeouts did not act before the waiting data was
    // read.
    QCOMPARE(a.receive().json().value("result").toInt(), 3000);
    const HttpAnswer late = b.receive();
    QVERIFY2(late.status == 200, late.headers.constData());
    QCOMPARE(late.json().value("result").toString(), QStringLiteral("b"));
    QCOMPARE(d.receive().status, 200);
    // This connection has had its answer and sends nothing more. Closing it shows that the
    // allowance for a held thread does not switch the idle timeout off.
    QTRY_COMPARE_WITH_TIMEOUT(quiet.socket().state(), QAbstractSocket::UnconnectedState, 4000);
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::busyClientLeavesDeadlinesRunning_data()
{
    QTest::addColumn<bool>("dribbling");
    QTest::newRow("silent peers") << false;
    QTest::newRow("slow-header peers") << true;
}

void TestTarvelServer::busyClientLeavesDeadlinesRunning()
{
    // One client holds the server's thread again and again (each call longer than a
    // beat may be late); every other place is taken by peers that send nothing, or
    // their heads a byte at a time. Their deadlines still run: a health check behind
    // them is answered within the deadline and about one held call.
    QFETCH(bool, dribbling);
    ServerProcess server;
    QVERIFY(server.install());
    // A held call is shorter than the deadline, but together the calls fill the time almost
    // without a gap. Timers in the server can run just briefly between two of them.
    const int deadlineMs = 1500, holdMs = 900;
    QVERIFY2(server.start({"--max-connections", "8", "--idle-timeout", "30s", "--request-timeout",
                           QString::number(deadlineMs) + "ms"}),
             server.errors().constData());
    const quint16 port = server.port;
    HttpClient busy(port);
    QVERIFY(busy.connect());
    const QString id = busy.newClient();
    QVERIFY(!id.isEmpty());
    const QByteArray hold = "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"hold\",\"args\":["
                            + QByteArray::number(holdMs) + "]}";
    auto sendHold = [&] {
        busy.socket().write("POST /api/v1/call HTTP/1.1\r\n" + hostLine(port) + "Content-Type: application/json\r\n"
                            "Content-Length: " + QByteArray::number(hold.size()) + "\r\n\r\n" + hold);
    };
    QByteArray busyBuffer;
    int holds = 0, busyFailed = 0;
    // Each answer sends the next call at once, so the thread is held again as soon as it is free.
    // The loop takes out all complete answers, since one read may bring more than one, and a
    // partial answer stays in the buffer.
    QObject::connect(&busy.socket(), &QTcpSocket::readyRead, [&] {
        busyBuffer += busy.socket().readAll();
        QByteArray head, body;
        while (takeAnswer(busyBuffer, &head, &body)) {
            ++holds;
            busyFailed += !head.startsWith("http/1.1 200");
            sendHold();
        }
    });
    sendHold();

    // Seven peers and the busy client fill the eight places, so the health check is served only
    // when a peer has been cut.
    std::vector<std::unique_ptr<QTcpSocket>> peers(7);
    auto open = [&](std::unique_ptr<QTcpSocket>& socket) {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (dribbling)
            socket->write("GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "X-Slow: ");
    };
    for (auto& socket : peers)
        open(socket);
    QTimer dribble;
    dribble.setInterval(300);
    QObject::connect(&dribble, &QTimer::timeout, [&] {
        for (auto& socket : peers) {
            // Applies to the slow-header row alone. There the cut peers come back and compete with
            // the health check for a place; silent peers stay away once they are cut.
            if (socket->state() == QAbstractSocket::UnconnectedState)
                open(socket);
            else
                socket->write("x");
        }
    });
    if (dribbling)
        dribble.start();
    QTest::qWait(300);  // every place taken; the first call holds the thread
    QElapsedTimer waited;
    waited.start();
    // A peer is due after 1,500 ms, and the thread may have been taken for 900 ms just before
    // that, which gives 2,400 ms. The check below adds 2.5 s for a slow machine.
    const int boundMs = deadlineMs + holdMs;
    const QByteArray answer = rawExchange(port, "GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "\r\n", boundMs + 2500);
    const qint64 ms = waited.elapsed();
    qInfo("health check behind a busy client and %s peers: %lld ms (deadline %d ms, held calls %d ms, bound %d ms)",
          dribbling ? "slow-header" : "silent", ms, deadlineMs, holdMs, boundMs);
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), qPrintable(QStringLiteral("after %1 ms: ").arg(ms) + answer));
    QVERIFY2(ms < boundMs + 2500, qPrintable(QString::number(ms)));
    // At least two held calls must have been answered, and all of them with 200. Otherwise the
    // quick health check might only show that the busy client was not busy.
    QVERIFY2(holds >= 2 && busyFailed == 0, qPrintable(QStringLiteral("%1 held calls, %2 failed").arg(holds).arg(busyFailed)));
    dribble.stop();
    peers.clear();
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::stalledRequestsAnswered408BeforeIdleClose()
{
    // The idle timeout is shorter than the request deadline: a head or a body that stops
    // coming gets 408 when the connection is closed for idleness, not a silent close.
    ServerProcess server;
    QVERIFY(server.install());
    // The order of the two limits is the point of this test: with 10 s for the request, a close
    // within 4 s can come only from the idle timeout.
    QVERIFY2(server.start({"--idle-timeout", "1s", "--request-timeout", "10s"}), server.errors().constData());
    const quint16 port = server.port;
    // One request stops inside a header line. The other has a complete head that promises 600
    // bytes, of which 3 are sent. Neither sends anything further.
    const QByteArray stalled[] = {
        "GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "X-Slow: x",
        "POST /api/v1/call HTTP/1.1\r\n" + hostLine(port) + "Content-Type: application/json\r\nContent-Length: 600\r\n\r\n[\"a",
    };
    for (const QByteArray& start : stalled) {
        QTcpSocket socket;
        ReceivedUntilClosed received(&socket);
        const QByteArray& got = received.got;
        QElapsedTimer clock;
        clock.start();
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        socket.write(start);
        QTRY_VERIFY_WITH_TIMEOUT(received.closed, 5000);
        QVERIFY2(got.startsWith("HTTP/1.1 408 Request Timeout\r\n") && got.contains("\"E_TIMEOUT\""),
                 (start.left(30) + ": " + got).constData());
        // The lower bound shows that the stalled request was given its idle time and not cut at
        // once. The 100 ms below the full second allow for clocks that do not agree exactly.
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::lateRequestsAnswered408()
{
    // A head, a body and a stalled body not received within the deadline: each gets
    // 408 with "Connection: close" before its connection is closed, not at once.
    ServerProcess server;
    QVERIFY(server.install());
    const int deadlineMs = 1000;
    // An idle timeout of 30 s cannot act within this test, so each close measured below comes from
    // the request deadline.
    QVERIFY2(server.start({"--idle-timeout", "30s", "--request-timeout", QString::number(deadlineMs) + "ms"}),
             server.errors().constData());
    const quint16 port = server.port;
    const QByteArray post = "POST /api/v1/call HTTP/1.1\r\n" + hostLine(port)
                            + "Content-Type: application/json\r\nContent-Length: 60000\r\n\r\n";
    // The first two keep sending but too slowly: 500 bytes every 100 ms would take 12 s for the
    // 60,000 announced. The third sends its beginning and then nothing, so progress or the lack of
    // it must make no difference.
    const struct {
        const char* name;
        QByteArray start;
        QByteArray more;  // sent every 100 ms
    } cases[] = {
        {"slow head", "GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "X-Slow: ", "x"},
        {"slow body", post + "[\"", QByteArray(500, 'a')},
        {"stalled body", post + "[\"aaaa", QByteArray()},
    };
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QVector<QByteArray> received(3);
    // -1 means still open. The wait below ends when all three have a time, and the times are kept
    // so that each case can be judged by itself.
    QVector<qint64> closedAt(3, -1);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket* socket = sockets.back().get();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, i, socket] { received[i] += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, [&, i, socket] {
            // Data can still be unread when the connection closes, so the rest is fetched here
            // too; the 408 arrives just before the close and could otherwise be missed.
            received[i] += socket->readAll();
            closedAt[i] = clock.elapsed();
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket->waitForConnected(2000));
        socket->write(cases[i].start);
    }
    QTimer more;
    more.setInterval(100);
    QObject::connect(&more, &QTimer::timeout, [&] {
        for (int i = 0; i < 3; ++i)
            if (received[i].isEmpty() && sockets[i]->state() == QAbstractSocket::ConnectedState && !cases[i].more.isEmpty())
                sockets[i]->write(cases[i].more);
    });
    more.start();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(closedAt.begin(), closedAt.end(), [](qint64 at) { return at >= 0; }),
                             deadlineMs + 5000);
    for (int i = 0; i < 3; ++i) {
        const QByteArray& answer = received[i];
        const QByteArray head = answer.left(answer.indexOf("\r\n\r\n")).toLower();
        QVERIFY2(answer.startsWith("HTTP/1.1 408 Request Timeout\r\n"), (QByteArray(cases[i].name) + ": " + answer).constData());
        QVERIFY2(head.contains("\r\nconnection: close"), cases[i].name);
        QVERIFY2(answer.contains("\"E_TIMEOUT\""), cases[i].name);
        QVERIFY2(closedAt[i] >= deadlineMs - 100, qPrintable(QStringLiteral("%1 closed after %2 ms").arg(cases[i].name).arg(closedAt[i])));
    }
    // A kept-alive connection idle after its answer is closed without a word: a client
    // sending its next request meanwhile would read a 408 as that request's answer.
    {
        QTcpSocket idle;
        QByteArray got;
        qint64 closed = -1;
        QObject::connect(&idle, &QTcpSocket::readyRead, [&] { got += idle.readAll(); });
        QObject::connect(&idle, &QTcpSocket::disconnected, [&] {
            got += idle.readAll();
            closed = clock.elapsed();
        });
        idle.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(idle.waitForConnected(2000));
        // The time is taken just before the request, as the shared clock has been running since
        // the first part of the test.
        const qint64 asked = clock.elapsed();
        idle.write("GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(closed >= 0, deadlineMs + 5000);
        QVERIFY2(got.startsWith("HTTP/1.1 200"), got.constData());
        // The close must come after about the deadline and without a second answer. The status
        // line was checked before, so this looks for a 408 appended to it.
        QVERIFY2(!got.contains("408"), got.constData());
        QVERIFY2(closed - asked >= deadlineMs - 100, qPrintable(QString::number(closed - asked)));
    }
    // The server goes on answering.
    QVERIFY(rawExchange(port, "GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "\r\n").startsWith("HTTP/1.1 200"));
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::uploadHeldBackByACallIsForgiven()
{
    // A client sends a 1 MB body as fast as it can while a call holds the server's
    // thread past the request deadline: its socket's buffer fills, so the spell is not
    // counted against it, and its call is answered.
    ServerProcess server;
    QVERIFY(server.install());
    const int deadlineMs = 2000, holdMs = 3000;
    // The body limit has to be raised above its default: the text has 1,048,576 characters and the
    // JSON around it adds a little, which fits in 2M.
    QVERIFY2(server.start({"--max-body", "2M", "--request-timeout", QString::number(deadlineMs) + "ms"}),
             server.errors().constData());
    const quint16 port = server.port;
    HttpClient a(port), b(port);
    QVERIFY(a.connect() && b.connect());
    const QString id = a.newClient();
    a.send("POST", "/api/v1/call",
           "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"hold\",\"args\":["
               + QByteArray::number(holdMs) + "]}");
    // The thread must be held before the upload starts, so that the server reads little or nothing
    // of it for almost 3 s, longer than the deadline of 2 s.
    QTest::qWait(100);
    const QByteArray text(1 << 20, 'u');
    b.send("POST", "/api/v1/call",
           "{\"client\":\"" + id.toLatin1() + "\",\"component\":\"FakeWS\",\"method\":\"echo\",\"args\":[\"" + text + "\"]}");
    QCOMPARE(a.receive().json().value("result").toInt(), holdMs);
    const HttpAnswer echoed = b.receive(deadlineMs + 5000);
    QVERIFY2(echoed.status == 200, echoed.headers.constData());
    // The length shows that the text came through whole; a body cut off at the deadline could not
    // have been answered as a call at all.
    QCOMPARE(echoed.json().value("result").toString().size(), text.size());
    QCOMPARE(server.terminate(), 0);
}

void TestTarvelServer::otherLoopbackAddressAnswered()
{
    ServerProcess server;
    QVERIFY(server.install());
    QVERIFY2(server.start({}, "127.0.0.2"), server.errors().constData());
    // The connection goes to the same address each time and only the Host header changes. The
    // address listened on and the usual loopback address are accepted. The one ending in 3 is
    // loopback as well but not the server's, so it gets 421.
    for (const QByteArray& host : {QByteArray("127.0.0.2"), QByteArray("127.0.0.1"), QByteArray("127.0.0.3")}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress("127.0.0.2"), server.port);
        QVERIFY(socket.waitForConnected(2000));
        socket.write("GET /api/v1/health HTTP/1.1\r\nHost: " + host + ':' + QByteArray::number(server.port) + "\r\n\r\n");
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).contains("\r\n\r\n"), 5000);
        const QByteArray expected = host == "127.0.0.3" ? "HTTP/1.1 421" : "HTTP/1.1 200";
        QVERIFY2(received.startsWith(expected), (host + ": " + received).constData());
    }
    QCOMPARE(server.terminate(), 0);
}

// A refused request still has its body on the connection. The server must read past it, or the
// body's bytes would be taken for the start of the next request. The three cases cover a body with
// a length refused for its type, one refused for its origin, and a chunked one, whose end is known
// only from its last chunk.
void TestTarvelServer::requestBehindARefusalAnswered()
{
    // Refusals with a body within the limit, each followed on the same connection.
    const quint16 port = m_shared->port;
    const QByteArray next = "GET /api/v1/health HTTP/1.1\r\n" + hostLine(port) + "\r\n";
    const QByteArray refused[] = {
        "POST /api/v1/call HTTP/1.1\r\n" + hostLine(port) + "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello",
        "POST /api/v1/call HTTP/1.1\r\n" + hostLine(port)
            + "Origin: http://evil.example\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
        "POST /api/v1/call HTTP/1.1\r\n" + hostLine(port)
            + "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    };
    const QByteArray statuses[] = {"415", "403", "415"};
    for (int i = 0; i < 3; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        // Both requests go out in one write, so the second is already waiting when the first is
        // refused.
        socket.write(refused[i] + next);
        QByteArray buffer, head, body;
        // Reads the next complete answer into head and body, with 5 s in all for each call. The
        // buffer lives outside, because one read may bring both answers and the second must be
        // kept for the next call.
        auto next = [&] {
            QElapsedTimer timer;
            timer.start();
            while (!takeAnswer(buffer, &head, &body)) {
                if (timer.elapsed() > 5000 || !socket.waitForReadyRead(int(5000 - timer.elapsed())))
                    return false;
                buffer += socket.readAll();
            }
            return true;
        };
        QVERIFY(next());
        QVERIFY2(head.startsWith("http/1.1 " + statuses[i]), head.constData());
        QVERIFY2(next(), qPrintable(QStringLiteral("no answer behind the %1").arg(QLatin1String(statuses[i]))));
        QVERIFY2(head.startsWith("http/1.1 200"), head.constData());
        // The body of the health check must come too, so that the second answer belongs to the
        // second request and is not another reply to the rest of the first.
        QVERIFY(body.contains("\"status\":\"ok\""));
    }
}

void TestTarvelServer::pictureRequestCallsNoOtherMethod()
{
    HttpClient http(m_shared->port);
    const QString id = http.newClient();
    const HttpAnswer answer =
        http.request("GET", "/api/v1/picture?client=" + id.toLatin1() + "&component=FakeWS&method=forget");
    // A GET for a picture must not set off a method that does something else. The status alone
    // would not tell whether the method ran before the refusal, so the client's id is also looked
    // for in the component's list.
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.errorCode(), QStringLiteral("E_BAD_REQUEST"));
    QVERIFY(!http.call(id, "forgottenClients").json().value("result").toVariant().toStringList().contains(id));
    // The same client and component with a real picture method succeed, so the 400 was due to the
    // method and to nothing else in the request.
    QCOMPARE(http.request("GET", "/api/v1/picture?client=" + id.toLatin1() + "&component=FakeWS&method=picture").status, 200);
}

QTEST_GUILESS_MAIN(TestTarvelServer)
#include "tst_tarvelserver.moc"
