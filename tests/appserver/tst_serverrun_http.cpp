// The staged TarvelServer over HTTP: each demo solved on the server by the engine,
// its log, output columns and plot, and its output file against a desktop run of the
// same project in this process; the element queries; a client that goes away during
// a run.
#include "ServerRunSupport.h"
#include <OddFiles.h>

#include <QImage>

#include <cmath>
#include <functional>

namespace
{
// Thresholds instead of an exact colour also accept the blended pixels at the edge of a line. Pure
// blue (0, 0, 255) passes, while white and grey fail because their red and green are as high as
// their blue.
bool isBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110 && qAlpha(p) > 100; }

using Check = std::function<bool(const QVector<double>& t, const QVector<double>& v)>;

// The expected curves of the demos (as the desktop's end-to-end test checks them).
bool rcLowpass(const QVector<double>& t, const QVector<double>& v)
{
    // The charging curve 1 - exp(-t / 1 ms), with an absolute tolerance of 0.005: at t = 1 ms a
    // value from about 0.627 to 0.637 passes. The return line then demands rows, and that they
    // reach 5 ms, so a run cut short cannot pass on its good beginning.
    for (int i = 0; i < t.size(); ++i)
        if (std::abs(v[i] - (1 - std::exp(-t[i] / 1e-3))) > 0.005)
            return false;
    return !t.isEmpty() && t.last() >= 5e-3 - 1e-9;
}
bool diodeBridge(const QVector<double>& t, const QVector<double>& v)
{
    // Start values beyond any real sample, so the first row replaces top. The low point counts
    // from 20 ms on, which leaves the start from zero out of it. If no row came that late, lateLow
    // would stay at 1e300 and fail the upper bound of 10.
    double top = -1e300, lateLow = 1e300;
    for (int i = 0; i < t.size(); ++i) {
        top = qMax(top, v[i]);
        if (t[i] > 0.02)
            lateLow = qMin(lateLow, v[i]);
    }
    return 10 < top && top < 11 && 8.3 < lateLow && lateLow < 10 && t.last() >= 0.1 - 1e-9;
}
bool powerResistor(const QVector<double>& t, const QVector<double>& v)
{
    // Heating from 25 towards 75 with a time constant of 10 s: at t = 10 s about 56.6 is expected.
    // The tolerance is half a percent of the final 75, so 0.375 either way.
    for (int i = 0; i < t.size(); ++i)
        if (std::abs(v[i] - (25 + 50 * (1 - std::exp(-t[i] / 10)))) > 0.005 * 75)
            return false;
    return !t.isEmpty() && t.last() >= 50 - 1e-6;
}
bool digitalCounter(const QVector<double>& t, const QVector<double>& v)
{
    int steady = 0;
    double top = -1;
    for (int i = 0; i < t.size(); ++i) {
        top = qMax(top, v[i]);
        // Counts change in the middle of a millisecond, so samples within 0.1 ms of that point are
        // left out. At 2.3 ms the expected count is int(2.8) = 2, at 2.7 ms int(3.2) = 3, and at
        // 16 ms the modulo brings it back to 0.
        if (std::abs(std::fmod(t[i] * 1e3, 1.0) - 0.5) > 0.1) {
            ++steady;
            if (std::abs(v[i] - int(t[i] * 1e3 + 0.5) % 16) >= 1e-6)
                return false;
        }
    }
    // More than 100 samples must have been compared, so a nearly empty file cannot pass, and this
    // test comes first so that last() is not reached without rows. The top of 15 shows the counter
    // using its whole range, and a last value of 4 fits an end at 20 ms, since 20 % 16 = 4.
    return steady > 100 && top == 15 && v.last() == 4;
}
} // namespace

// Solves projects on the staged server and holds the results against two references: expected
// curves and a desktop run in this process. One server and one connection are shared by the tests
// on demos, subcircuits and element queries, with a new client for each so that no loaded project
// carries over. The tests that drop a client or stop the server start their own, with a scripted
// engine whose pace and child processes they choose. Output files are read directly from the run
// directories, next to what the HTTP calls report.
class TestServerRunHttp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home, m_desktopRoot, m_desktopRun;
    // The members are destroyed in reverse order: first the connection, then the server, and last
    // the directories it works in.
    ServerProcess m_server;
    std::unique_ptr<HttpClient> m_http;

    QJsonValue call(const QString& client, const QString& method, const QByteArray& args = "[]",
                    const QString& component = "CircuitFileWS")
    {
        // Gives just the "result" member. An error answer has none, so the caller sees an
        // undefined value that converts to false or to something empty, and its next check fails.
        return m_http->call(client, method, args, component).json().value("result");
    }
    QImage picture(const QString& client, const QString& component, const QString& method, const QByteArray& args)
    {
        // The JSON arguments must be percent-encoded to fit in a query: they hold quotes, and the
        // '#' of a colour such as "#ffffff" would otherwise begin the fragment and cut the query
        // off.
        const HttpAnswer a = m_http->request("GET", "/api/v1/picture?client=" + client.toUtf8() + "&component=" +
                                                        component.toUtf8() + "&method=" + method.toUtf8() + "&args=" +
                                                        QUrl::toPercentEncoding(QString::fromUtf8(args)));
        // An answer other than 200 becomes a null image, whose size matches no expected one, so
        // callers need not look at the status.
        return a.status == 200 ? QImage::fromData(a.body, "PNG") : QImage();
    }

    // The server with the fake engine copied into dir, in that mode, with one more
    // variable of its script set to value; empty on success, else why not.
    static QString startWithFakeEngine(ServerProcess& server, const QString& dir, const QByteArray& mode,
                                       const char* variable, const QString& value)
    {
        const QString engine = dir + "/fake_engine.sh";
        // The copy needs the execute permission to be started as a program. Since copying onto an
        // existing file fails, each caller passes a fresh directory.
        if (!QFile::copy(TARVEL_SOURCE_DIR "/tests/circuitfile/fake_engine.sh", engine) ||
            !QFile::setPermissions(engine, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
            return QStringLiteral("the fake engine could not be copied");
        // The script gets its settings through the environment: set here in the test process, they
        // are inherited by the server when it starts and by the engine from there. They are
        // removed again right after the start, also when it failed, so that a server started later
        // does not inherit them.
        qputenv("FAKE_ENGINE_MODE", mode);
        qputenv(variable, value.toLocal8Bit());
        const QString why = ServerRun::startServer(server, engine);
        qunsetenv("FAKE_ENGINE_MODE");
        qunsetenv(variable);
        return why;
    }

private slots:
    void initTestCase()
    {
        const QString why = ServerRun::setUp(m_home.path(), m_desktopRoot.path(), m_desktopRun.path(), m_server);
        if (!why.isEmpty())
            QFAIL(qPrintable(why));
        m_http = std::make_unique<HttpClient>(m_server.port);
        // One connection serves the whole class. The tests using it wait for each answer before
        // they send again, so answers cannot be mixed up.
        QVERIFY(m_http->connect());
    }

    // What a client reads to call the components: each method with its parameters' names.
    void componentsListing()
    {
        QMap<QString, QStringList> methods;
        const QJsonArray components = m_http->request("GET", "/api/v1/components").json().value("components").toArray();
        // Collects the signatures by component name. The checks below compare whole strings, so a
        // changed type, parameter name or order fails, while further methods do no harm. On
        // failure the full list is printed.
        for (const QJsonValue& c : components)
            for (const QJsonValue& m : c.toObject().value("methods").toArray())
                methods[c.toObject().value("name").toString()] << m.toString();
        const QStringList project = methods.value("CircuitFileWS");
        for (const char* m : {"bool loadFile(QString circuitFile)", "QPixmap circuitDiagram()",
                              "QString elementProperties(int index)",
                              "QPixmap plotGraph(QString fileName, QString yAxisColumnName, QString xAxisColumnName, "
                              "QColor backgroundColor)"})
            QVERIFY2(project.contains(m), qPrintable(project.join('\n')));
        const QStringList lexicon = methods.value("ElementDescDictWS");
        for (const char* m : {"QStringList elementDescCategories()", "QStringList elementDescList(QString category)",
                              "QPixmap elementDescSymbol(QString elementName)"})
            QVERIFY2(lexicon.contains(m), qPrintable(lexicon.join('\n')));
    }

    void demos_data()
    {
        QTest::addColumn<QString>("demo");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("columns");
        // An index into the checks array in demos(). A row added here needs its function at the
        // same position there.
        QTest::addColumn<int>("check");
        QTest::newRow("rc_lowpass") << "rc_lowpass" << "rc_trns.dat" << QStringList{"time", "vout"} << 0;
        QTest::newRow("diode_bridge") << "diode_bridge" << "bridge_trns.dat" << QStringList{"time", "vout"} << 1;
        QTest::newRow("power_resistor_thermal") << "power_resistor_thermal" << "heat_trns.dat"
                                                << QStringList{"time", "tj"} << 2;
        QTest::newRow("digital_counter") << "digital_counter" << "counter_trns.dat" << QStringList{"time", "count"} << 3;
    }
    void demos()
    {
        QFETCH(QString, demo);
        QFETCH(QString, output);
        QFETCH(QStringList, columns);
        QFETCH(int, check);
        const QString project = demo + ".trvproj";
        const QString client = m_http->newClient();
        QVERIFY(call(client, "loadFile", ServerRun::arg(project)).toBool());
        // The summary is asked for before solverOutput, so it has to come from loading alone.
        QVERIFY(call(client, "nativeCircuitFile").toString().startsWith("<code>"));

        const QString log = call(client, "solverOutput").toString();
        // The three parts show that the log holds the start, the engine's own closing message and
        // the end of the run. The check asks that they are present, not in which order.
        for (const char* part : {"Started\n", "TARVEL: Program completed", "Finished\n"})
            QVERIFY2(log.contains(part), qPrintable(log));
        const QJsonObject files = call(client, "outputVariables").toObject();
        QStringList first;
        for (const QJsonValue& c : files.value(output).toArray())
            first << c.toString();
        // Time must be the first column, because the rows below are read with their time at index
        // 0. The other column may stand anywhere and is looked up by name.
        QVERIFY2(first.value(0) == columns.at(0) && first.contains(columns.at(1)), qPrintable(first.join(',')));

        const QByteArray plotArgs = "[\"" + output.toUtf8() + "\",\"" + columns.at(1).toUtf8() + "\",\"" +
                                    columns.at(0).toUtf8() + "\",\"#ffffff\"]";
        const QImage plot = picture(client, "CircuitFileWS", "plotGraph", plotArgs);
        QCOMPARE(plot.size(), QSize(600, 400));
        int blue = 0;
        // A picture of the right size could still be empty, so pixels in the curve's blue are
        // counted. More than 100 of the 240,000 are demanded, far fewer than a curve across the
        // 600 pixels of width would leave.
        for (int x = 0; x < plot.width(); ++x)
            for (int y = 0; y < plot.height(); ++y)
                blue += isBlue(plot.pixel(x, y));
        QVERIFY2(blue > 100, qPrintable(QString::number(blue)));
        plot.save(QStringLiteral(TARVEL_STAGE_DIR "/../server-plot-%1.png").arg(demo));

        // The same rows as a desktop run, values within 1e-12 relative.
        const QString serverFile = ServerRun::serverRunDirectory(m_server, project) + "/" + output;
        QVERIFY(ServerRun::desktopRun(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/") + project));
        const QList<QVector<double>> server = ServerRun::rows(serverFile);
        const QList<QVector<double>> desktop = ServerRun::rows(m_desktopRun.path() + "/" + output);
        QVERIFY(server.size() > 10);
        // Equal row counts come first, because the loop below indexes both lists with the same r.
        QCOMPARE(server.size(), desktop.size());
        const int yColumn = first.indexOf(columns.at(1));
        QVector<double> t, v;
        for (int r = 0; r < server.size(); ++r) {
            QCOMPARE(server[r].size(), desktop[r].size());
            for (int c = 0; c < server[r].size(); ++c) {
                const double a = server[r][c], b = desktop[r][c];
                // The tolerance scales with the larger magnitude: for values near 10 it is 1e-11.
                // Two zeros pass because the comparison is "less or equal", and a NaN on either
                // side fails.
                QVERIFY2(std::abs(a - b) <= 1e-12 * qMax(std::abs(a), std::abs(b)),
                         qPrintable(QString("row %1 column %2: %3 and %4").arg(r).arg(c).arg(a).arg(b)));
            }
            // Rows may be too short for the wanted column; these are left out of the curve, though
            // they were compared with the desktop's like the others.
            if (server[r].size() > yColumn) {
                t << server[r][0];
                v << server[r][yColumn];
            }
        }
        const Check checks[] = {rcLowpass, diodeBridge, powerResistor, digitalCounter};
        QVERIFY2(checks[check](t, v), qPrintable(demo));
        call(client, "closeFile");
    }

    // A project placing two elements of the installation's subcircuit library (the
    // diode bridge's diodes in X1 and X2 of leg.subckt) runs on the server with the
    // desktop's rows; one saved while their D3_a connections were lost is refused,
    // naming the element.
    void subcircuitProject()
    {
        const QString client = m_http->newClient();
        QVERIFY(call(client, "loadFile", ServerRun::arg("legs.trvproj")).toBool());
        const QString log = call(client, "solverOutput").toString();
        QVERIFY2(log.contains("TARVEL: Program completed"), qPrintable(log));
        const QString serverFile = ServerRun::serverRunDirectory(m_server, "legs.trvproj") + "/bridge_trns.dat";
        QVERIFY(ServerRun::desktopRun(ServerRun::subcircuitFixtures() + "/legs.trvproj"));
        const QList<QVector<double>> server = ServerRun::rows(serverFile);
        const QList<QVector<double>> desktop = ServerRun::rows(m_desktopRun.path() + "/bridge_trns.dat");
        QVERIFY(server.size() > 10);
        // Here the values must be equal to the last bit, with no tolerance as in the demos.
        QCOMPARE(server, desktop);
        QVector<double> t, v;
        const QJsonArray columns = call(client, "outputVariables").toObject().value("bridge_trns.dat").toArray();
        int vout = -1;
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).toString() == "vout")
                vout = c;
        // -1 would mean that the column is missing, and 0 would make it the first column, from
        // which the time is read below.
        QVERIFY(vout > 0);
        for (const QVector<double>& row : server)
            if (row.size() > vout) {
                t << row[0];
                v << row[vout];
            }
        QVERIFY(diodeBridge(t, v));
        call(client, "closeFile");

        // A second client takes the refused project. The reason is fetched with loadError in a
        // separate call, so it has to be kept for that client after loadFile has returned false.
        const QString kept = m_http->newClient();
        QVERIFY(!call(kept, "loadFile", ServerRun::arg("legs_kept.trvproj")).toBool());
        const QString error = call(kept, "loadError").toString();
        QVERIFY2(error.contains("element X1 (leg.subckt) cannot be run: its saved connections to D3_a"), qPrintable(error));
    }

    void elementQueries()
    {
        const QString client = m_http->newClient();
        QStringList categories;
        for (const QJsonValue& c : call(client, "elementDescCategories", "[]", "ElementDescDictWS").toArray())
            categories << c.toString();
        // The comparison is exact, order included, so a new category in the installation has to be
        // entered here too.
        QCOMPARE(categories, QStringList({"dce", "ece", "gce", "gme", "tce", "xce"}));
        QStringList resistors;
        for (const QJsonValue& c : call(client, "elementDescList", ServerRun::arg("ece"), "ElementDescDictWS").toArray())
            resistors << c.toString();
        QVERIFY(resistors.contains("resistor.ece"));

        QFile library(TARVEL_SOURCE_DIR "/data/elements/ece.lib");
        QVERIFY(library.open(QIODevice::ReadOnly));
        const QByteArray bytes = library.readAll();
        const int from = bytes.indexOf("ece name=resistor ");
        // The 7 is the length of "endece\n", so the cut ends behind the closing line. The search
        // for it begins at the resistor's own start and cannot find the end of an earlier element.
        // The server must give this text unchanged.
        const int to = bytes.indexOf("endece\n", from) + 7;
        QVERIFY(from >= 0 && to > from);
        QCOMPARE(call(client, "elementDescInfo", ServerRun::arg("resistor.ece"), "ElementDescDictWS").toString(),
                 QString::fromLatin1(bytes.mid(from, to - from)));

        const QImage symbol = picture(client, "ElementDescDictWS", "elementDescSymbol", ServerRun::arg("resistor.ece"));
        QVERIFY(!symbol.isNull());
        QVERIFY(symbol.size() != QSize(50, 50)); // not the no-symbol picture
        // A transparent picture would pass the size check, so at least one pixel has to be
        // visible.
        int drawn = 0;
        for (int x = 0; x < symbol.width(); ++x)
            for (int y = 0; y < symbol.height(); ++y)
                drawn += qAlpha(symbol.pixel(x, y)) > 0;
        QVERIFY(drawn > 0);
    }

    // A client that goes away while its run is under way: others are answered, the run
    // completes, and the next client of the project reads the same log from that run.
    void aClientLeavingDuringTheRun()
    {
        QTemporaryDir dir;
        const QString count = dir.path() + "/runs";
        ServerProcess server;
        // The slow mode keeps the run going long enough for a client to leave in the middle. The
        // count file gets a line from the script for its runs, which is how the number of runs is
        // checked at the end.
        const QString why = startWithFakeEngine(server, dir.path(), "slow", "FAKE_ENGINE_COUNT", count);
        QVERIFY2(why.isEmpty(), qPrintable(why));

        HttpClient leaving(server.port), other(server.port);
        QVERIFY(leaving.connect() && other.connect());
        const QString a = leaving.newClient(), b = other.newClient();
        QVERIFY(leaving.call(a, "loadFile", ServerRun::arg("rc_lowpass.trvproj"), "CircuitFileWS").json().value("result").toBool());
        leaving.send("POST", "/api/v1/call",
                     "{\"client\":\"" + a.toUtf8() + "\",\"component\":\"CircuitFileWS\",\"method\":\"solverOutput\"}");
        // The pause lets the request arrive and the run begin. Without it, abort() could drop the
        // connection before the server had read the call, and there would be no run to leave.
        QTest::qWait(300);
        leaving.socket().abort();

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(other.request("GET", "/api/v1/health").status, 200);
        QCOMPARE(other.call(b, "loadFile", ServerRun::arg("rc_lowpass.trvproj"), "CircuitFileWS").json().value("result").toBool(),
                 true);
        const QString log = other.call(b, "solverOutput", "[]", "CircuitFileWS").json().value("result").toString();
        QVERIFY2(log.contains("Started\n") && log.contains("TARVEL: Program completed") && log.endsWith("Finished\n"),
                 qPrintable(log));
        // The time covers the health check, the load and the wait for the run already under way.
        QVERIFY(timer.elapsed() < 15000);
        QFile runs(count);
        QVERIFY(runs.open(QIODevice::ReadOnly));
        // Exactly one line means that the engine was started once: the second client was given the
        // log of the first one's run instead of starting another.
        QCOMPARE(runs.readAll(), QByteArray("run\n"));
        QCOMPARE(server.terminate(), 0);
    }

    // The server told to stop, or killed, during a run, or the engine ending and leaving
    // children: no process of the run lives 2 s later, those in a session of their own
    // included; stopped, the waiting call is answered with an error at once.
    void noEngineOutlivesTheServer_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("terminated") << "terminated";
        QTest::newRow("killed") << "killed";
        QTest::newRow("engine ends") << "engine ends";
    }
    void noEngineOutlivesTheServer()
    {
        QFETCH(QString, end);
        QTemporaryDir dir;
        const QString children = dir.path() + "/children";
        ServerProcess server;
        // In the "leave" mode the engine ends by itself while its children stay behind; in the
        // "tree" mode it is still running with them when the server is ended from outside.
        const QString why = startWithFakeEngine(server, dir.path(), end == "engine ends" ? "leave" : "tree",
                                                "FAKE_ENGINE_CHILDREN", children);
        QVERIFY2(why.isEmpty(), qPrintable(why));

        HttpClient http(server.port);
        QVERIFY(http.connect());
        const QString a = http.newClient();
        QVERIFY(http.call(a, "loadFile", ServerRun::arg("rc_lowpass.trvproj"), "CircuitFileWS").json().value("result").toBool());
        http.send("POST", "/api/v1/call",
                  "{\"client\":\"" + a.toUtf8() + "\",\"component\":\"CircuitFileWS\",\"method\":\"solverOutput\"}");
        // The process ids are collected once the script has written three of them, and before
        // anything is ended. Ending the server earlier could miss children not yet started, and
        // the last check would then pass on an incomplete list.
        QTRY_VERIFY_WITH_TIMEOUT(ZefTest::processIdsIn(children).size() == 3, 10000);
        const QList<qint64> tree = ZefTest::processIdsIn(children);
        QElapsedTimer timer;
        timer.start();
        if (end == "killed") {
            // kill() sends SIGKILL, which a process cannot catch, so the server has no chance to
            // tidy up and the run's processes must end without its help.
            server.process().kill();
            QVERIFY(server.process().waitForFinished(5000));
        } else if (end == "terminated") {
            ::kill(pid_t(server.pid()), SIGTERM);
            // The answer to the waiting call is read before the end of the process is awaited: it
            // must be sent on the still open connection, and the server must then finish normally
            // with code 0.
            const HttpAnswer answer = http.receive(5000);
            QCOMPARE(answer.status, 503);
            QCOMPARE(answer.errorCode(), QStringLiteral("E_BUSY"));
            QVERIFY(server.process().waitForFinished(5000));
            QCOMPARE(server.process().exitCode(), 0);
        } else {
            const HttpAnswer answer = http.receive(10000);
            QCOMPARE(answer.status, 200);
            QVERIFY(answer.json().value("result").toString().contains("TARVEL: Program completed"));
            // The engine's own running time does not count here. The clock starts again when the
            // answer has arrived, because that is when the children left behind become due.
            timer.restart();
        }
        QTRY_VERIFY_WITH_TIMEOUT(ZefTest::livingProcesses(tree).isEmpty(), 2000);
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        // In the other two cases the server has already ended, so it is stopped here just for this
        // one.
        if (end == "engine ends")
            QCOMPARE(server.terminate(), 0);
    }

    void cleanupTestCase()
    {
        if (m_server.port)
            QCOMPARE(m_server.terminate(), 0);
    }
};

ZEFTEST_MAIN(TestServerRunHttp)
#include "tst_serverrun_http.moc"
