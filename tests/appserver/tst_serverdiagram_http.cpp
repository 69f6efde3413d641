// The staged TarvelServer with the server project plug-in: every demo opened by a
// client over HTTP gives its summaries, a diagram picture of the announced size and an
// image map with an area per element and an outline per node.
#include "ServerProcess.h"

#include <TestSupport.h>

#include <QDomDocument>
#include <QImage>
#include <QUrlQuery>

// Runs the staged server as a separate process and talks to it as an HTTP client would, taking the
// expected counts from the project files themselves. The first test walks the example projects
// through load, summaries, picture and image map on one server, with a new client for each. The
// second builds a project with two elements very far apart and measures load time, picture size
// and the growth of the server's memory. Both tests end the server themselves and require exit
// code 0.
class TestServerDiagramHttp : public QObject
{
    Q_OBJECT

    static QByteArray arg(const QString& text) { return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact); }

private slots:
    void everyDemoOverHttp()
    {
        ServerProcess server;
        QVERIFY(server.installStagedPlugins());
        QVERIFY2(server.start(), server.errors().constData());
        const QString projects = server.root() + "/TarvelGUIProjects";
        QVERIFY(QDir().mkpath(projects));
        const QDir examples(TARVEL_SOURCE_DIR "/data/examples");
        const QStringList demos = examples.entryList({"*.trvproj"});
        QVERIFY(!demos.isEmpty());
        HttpClient http(server.port);
        QVERIFY(http.connect());
        for (const QString& demo : demos) {
            // The copy goes into the folder of the running server, so a project added after the
            // start has to be found by loadFile. QFile::copy fails when the target exists, which
            // the fresh installation of this test rules out.
            QVERIFY(QFile::copy(examples.filePath(demo), projects + "/" + demo));
            QDomDocument doc;
            QFile file(examples.filePath(demo));
            QVERIFY(file.open(QIODevice::ReadOnly) && doc.setContent(&file));
            // The expected numbers come straight from the XML, independent of the server's own
            // reading. Parts with another ID are skipped, and elementsByTagName also finds
            // elements nested deeper in the part.
            int elements = 0, nodes = 0;
            for (QDomElement part = doc.documentElement().firstChildElement("ProjectPart"); !part.isNull();
                 part = part.nextSiblingElement("ProjectPart"))
                if (part.attribute("ID") == "TarvelCircuit") {
                    elements += part.elementsByTagName("CircuitElement").count();
                    nodes += part.elementsByTagName("CircuitNode").count();
                }

            const QString client = http.newClient();
            // Binds this demo's client and the component, so the calls below read as method and
            // arguments. A failed call has no "result" member and gives an undefined value, which
            // turns into false, an empty string or 0 in the checks.
            auto result = [&](const QString& method, const QByteArray& args = "[]") {
                return http.call(client, method, args, "CircuitFileWS").json().value("result");
            };
            QVERIFY2(result("loadFile", arg(demo)).toBool(), qPrintable(demo));
            QVERIFY2(result("circuitProperties").toString().contains("<table"), qPrintable(demo));
            QVERIFY2(!result("nativeCircuitFile").toString().isEmpty(), qPrintable(demo));

            QUrlQuery query;
            query.addQueryItem("client", client);
            query.addQueryItem("component", "CircuitFileWS");
            query.addQueryItem("method", "circuitDiagram");
            query.addQueryItem("args", "[]");
            // The picture route takes its call from the query string instead of a JSON body. Its
            // answer is the bare PNG, so status and content type are checked before the body is
            // decoded.
            const HttpAnswer png = http.request("GET", "/api/v1/picture?" + query.toString(QUrl::FullyEncoded).toLatin1());
            QCOMPARE(png.status, 200);
            QCOMPARE(png.header("Content-Type"), QByteArray("image/png"));
            const QImage image = QImage::fromData(png.body, "PNG");
            QVERIFY(!image.isNull());
            // The announced width and height are asked for in separate calls after the picture was
            // drawn. A page lays out its image map by them, so they must equal the size of the
            // decoded picture exactly.
            QCOMPARE(image.width(), result("circuitDiagramWidth").toInt());
            QCOMPARE(image.height(), result("circuitDiagramHeight").toInt());

            const QJsonObject map = result("circuitDiagramMap").toObject();
            int areas = 0, outlines = 0;
            // The first letter of a key tells elements (E) from nodes (N); other keys are passed
            // over. An element has exactly 10 comma-separated numbers and a node at least 8. A
            // project with 5 elements and 4 nodes must therefore end with areas 5 and outlines 4.
            for (auto it = map.begin(); it != map.end(); ++it) {
                const QStringList numbers = it.value().toString().split(',');
                if (it.key().startsWith('E')) {
                    QCOMPARE(numbers.size(), 10);
                    ++areas;
                } else if (it.key().startsWith('N')) {
                    QVERIFY2(numbers.size() >= 8, qPrintable(demo + " " + it.key()));
                    ++outlines;
                }
            }
            QCOMPARE(areas, elements);
            QCOMPARE(outlines, nodes);
            QFile saved(TARVEL_STAGE_DIR "/../server-diagram-" + QFileInfo(demo).completeBaseName() + ".png");
            QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(png.body) == png.body.size());
        }
        QCOMPARE(server.terminate(), 0);
    }

    // Two resistors 30,000 px apart: the load is short, the picture bounded in pixels and
    // the server's memory grows by little more than it.
    void farApartProject()
    {
        ServerProcess server;
        QVERIFY(server.installStagedPlugins());
        QVERIFY2(server.start(), server.errors().constData());
        QByteArray project = "<?xml version=\"1.0\"?>\n<!DOCTYPE TarvelGUIProject>\n<TarvelGUIProject>\n"
                             "<ProjectPart ID=\"TarvelCircuit\" Title=\"far\">\n";
        // Element 0 lies at 0,0 and element 1 at 30000,30000. Drawn at one pixel per unit, that
        // would be at least 900 million pixels, against the 4,194,304 allowed below.
        for (int i = 0; i < 2; ++i)
            project += "<CircuitElement ElementType=\"resistor.ece\" ID=\"" + QByteArray::number(i) + "\" X=\""
                       + QByteArray::number(i * 30000) + "\" Y=\"" + QByteArray::number(i * 30000)
                       + "\"><Property Name=\"Caption\" Value=\"R" + QByteArray::number(i) + "\"/></CircuitElement>\n";
        project += "</ProjectPart>\n</TarvelGUIProject>\n";
        ZefTest::writeFile(server.root() + "/TarvelGUIProjects", "far.trvproj", project);
        HttpClient http(server.port);
        QVERIFY(http.connect());
        const QString client = http.newClient();
        auto result = [&](const QString& method, const QByteArray& args = "[]") {
            return http.call(client, method, args, "CircuitFileWS").json().value("result");
        };
        QCOMPARE(result("solveBlocks").toString(), QString());  // the plug-in's first call done
        // The baseline is read after a first call has been answered, so the memory which that call
        // costs is not charged to loading and drawing this project.
        const qint64 before = ZefTest::statusKb("VmRSS:", server.pid());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(result("loadFile", arg("far.trvproj")).toBool());
        const qint64 loadMs = timer.elapsed();
        const HttpAnswer png = http.request("GET", "/api/v1/picture?client=" + client.toLatin1()
                                                       + "&component=CircuitFileWS&method=circuitDiagram");
        QCOMPARE(png.status, 200);
        const QImage image = QImage::fromData(png.body, "PNG");
        const qint64 after = ZefTest::statusKb("VmRSS:", server.pid());
        qInfo("far-apart project: loaded in %lld ms, diagram %dx%d, server RSS %lld kB to %lld kB (+%lld kB); "
              "targets: under 2 s, 4 Mi pixels, +64 MB",
              loadMs, image.width(), image.height(), before, after, after - before);
        QVERIFY(!image.isNull());
        // The limit is on the area, not on a side: 2048 by 2048 is just allowed. The product is
        // formed in qint64 because an int would overflow for a square picture with sides above
        // 46,340.
        QVERIFY2(qint64(image.width()) * image.height() <= 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
        const QStringList corners = result("circuitDiagramMap").toObject().value("E1").toString().split(',');
        QCOMPARE(corners.size(), 10);
        // Numbers 4 and 5 of the far element are taken as x and y and must lie inside the picture,
        // so the map has to be scaled down together with the drawing.
        QVERIFY(corners.at(4).toInt() < image.width() && corners.at(5).toInt() < image.height());
        // VmRSS is in kB, so 128 * 1024 stands for 128 MB. The printed targets are tighter than
        // the limits that fail the test, which leaves room for a loaded machine.
        QVERIFY2(after - before < 128 * 1024, "twice the target");
        QVERIFY2(loadMs < 20000, "ten times the target");
        QCOMPARE(server.terminate(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServerDiagramHttp)
#include "tst_serverdiagram_http.moc"
