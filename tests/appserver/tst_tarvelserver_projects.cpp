// The staged TarvelServer with the server project plug-in: refused and broken projects
// give false and a reason over HTTP while another client's calls keep being answered.
#include "ServerProcess.h"

#include <TestSupport.h>

class TestTarvelServerProjects : public QObject
{
    Q_OBJECT

    static QByteArray arg(const QString& text)
    {
        return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    }

private slots:
    void refusalsOverHttp()
    {
        ServerProcess server;
        QVERIFY(server.installStagedPlugins());
        QVERIFY(QFile::exists(server.root() + "/server/plugins/libsrvproject.so"));
        QVERIFY2(server.start(), server.errors().constData());
        const QString projects = server.root() + "/TarvelGUIProjects";
        QVERIFY(QFile::copy(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj", projects + "/rc.trvproj"));
        // Both elements are left open, so the parser runs into the end of the document.
        ZefTest::writeFile(projects, "broken.trvproj", "<!DOCTYPE TarvelGUIProject><TarvelGUIProject><a>");
        QTemporaryDir outside;
        // The link's own path lies inside the projects folder and only its target is elsewhere, so
        // a check of the name alone would not catch it. The temporary folder is removed with its
        // object, which therefore has to live until the loop is done.
        QVERIFY(QFile::link(ZefTest::writeFile(outside.path(), "x.trvproj", "<TarvelGUIProject/>"), projects + "/out.trvproj"));

        HttpClient http(server.port);
        QVERIFY(http.connect());
        const QString good = http.newClient();
        // Both clients share one connection; it is the id passed with each call that tells them
        // apart.
        const QString bad = http.newClient();
        QVERIFY(!good.isEmpty() && !bad.isEmpty());
        QCOMPARE(http.call(good, "loadFile", arg("rc.trvproj"), "CircuitFileWS").json().value("result").toBool(), true);
        // Each pair is a file name and a part of the reason expected for it. The first reason
        // stops at "column", so the exact column is left open. "a/../../b" enters a, returns to
        // the projects folder and then climbs one level above it. The NUL is added as a QChar
        // because a plain literal would end there.
        const QList<QPair<QString, QString>> cases = {
            {"broken.trvproj", "not a TarvelGUI project file: Premature end of document. at line 1, column"},
            {"../x", "leaves the projects folder"},
            {"/abs/x.trvproj", "absolute path"},
            {"a/../../b", "leaves the projects folder"},
            {QString("a") + QChar(0) + "b", "NUL"},
            {"out.trvproj", "lies outside the projects folder"},
        };
        for (const auto& c : cases) {
            const HttpAnswer load = http.call(bad, "loadFile", arg(c.first), "CircuitFileWS");
            // A refusal is still an answered call: the status is 200 and the result is false. The
            // reason has to be fetched by a second call under the same client id.
            QCOMPARE(load.status, 200);
            QCOMPARE(load.json().value("result").toBool(), false);
            const QString why = http.call(bad, "loadError", "[]", "CircuitFileWS").json().value("result").toString();
            QVERIFY2(why.contains(c.second), qPrintable(c.first + ": " + why));
            // Asked after every refusal, so a case that disturbs the other client's open project
            // fails in its own round.
            const QString blocks = http.call(good, "solveBlocks", "[]", "CircuitFileWS").json().value("result").toString();
            QVERIFY(blocks.contains("Transient Simulation"));
        }
        QCOMPARE(server.terminate(), 0);
    }

    // The project stays open under its name when its file goes: the same name opens it
    // again for its client and for a second one; only once every client let go is it
    // looked for anew.
    void projectKeptWhenItsFileGoes()
    {
        ServerProcess server;
        QVERIFY(server.installStagedPlugins());
        QVERIFY2(server.start(), server.errors().constData());
        const QString projects = server.root() + "/TarvelGUIProjects";
        QVERIFY(QFile::copy(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj", projects + "/gone.trvproj"));
        HttpClient http(server.port);
        QVERIFY(http.connect());
        const QString a = http.newClient();
        const QString b = http.newClient();
        // A missing result reads as false or as an empty string in the checks below, so an
        // expected false does not tell a refused load from an answer without a result.
        auto result = [&](const QString& client, const QString& method, const QByteArray& args = "[]") {
            return http.call(client, method, args, "CircuitFileWS").json().value("result");
        };
        QCOMPARE(result(a, "loadFile", arg("gone.trvproj")).toBool(), true);
        // Kept as the reference: later answers must equal this text, which shows that the whole
        // project is still there and not just its name.
        const QString blocks = result(a, "solveBlocks").toString();
        QVERIFY(blocks.contains("Transient Simulation"));
        QVERIFY(QFile::remove(projects + "/gone.trvproj"));
        QCOMPARE(result(a, "loadFile", arg("gone.trvproj")).toBool(), true);
        QCOMPARE(result(a, "solveBlocks").toString(), blocks);
        QCOMPARE(result(b, "loadFile", arg("gone.trvproj")).toBool(), true);
        QCOMPARE(result(b, "solveBlocks").toString(), blocks);
        // Another spelling of the name is resolved, and finds no file.
        QCOMPARE(result(b, "loadFile", arg("./gone.trvproj")).toBool(), false);
        // Client b makes no closeFile call. The load expected to fail next can only do so if b's
        // failed load above has already given up its hold, leaving a as the last one.
        result(a, "closeFile");
        QCOMPARE(result(a, "loadFile", arg("gone.trvproj")).toBool(), false);
        // The failed load leaves the client without a project, so the summary is empty and not the
        // earlier text.
        QCOMPARE(result(a, "solveBlocks").toString(), QString());
        QCOMPARE(server.terminate(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTarvelServerProjects)
#include "tst_tarvelserver_projects.moc"
