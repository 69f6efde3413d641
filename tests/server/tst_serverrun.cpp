// A server project's one solver run with the scripted fake engine: the log, the run
// directory, the output files and columns, and the plot pictures, called by name as
// the application server calls them.
#include "CircuitFile.h"
#include "CircuitFileWSComponent.h"
#include "CircuitGraphs.h"
#include "TestSupport.h"

#include <IComponentPlugin.h>
#include <Zef/ApplicationServer.h>
#include <Zef/Application.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

using Zef::ApplicationServer;

namespace
{
// A pixel counts as blue only when it is strongly so. White fails on its red, black fails on its
// blue, and a half-and-half blend of pure blue with white, about (128, 128, 255), fails too, so
// faint edge pixels of a line are left out.
bool isBlue(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 110 && qAlpha(p) > 100; }

// Blue pixels in columns [from, to] of the picture.
int bluePixels(const QImage& image, int from = 0, int to = -1)
{
    // A negative end stands for the last column, so bluePixels(image) counts the whole picture.
    if (to < 0)
        to = image.width() - 1;
    int n = 0;
    // Both ends are clamped to the picture, so pixel() is not asked for a column outside it. A
    // range whose start lies past its end gives 0.
    for (int x = qMax(0, from); x <= qMin(to, image.width() - 1); ++x)
        for (int y = 0; y < image.height(); ++y)
            n += isBlue(image.pixel(x, y));
    return n;
}
} // namespace

// All tests share one application server, made in initTestCase, and act as its client "A". A test
// opens a project of its own through openFresh(), asks the service for a log, columns or a picture
// through call(), and then looks at the answer and at the files in the run directory. What a test
// changes for the others, such as the engine file, the time limit and the open project, is put
// right in cleanup(). FAKE_ENGINE_MODE is not reset there, so a test that needs a run sets it
// first.
class TestServerRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // HOME points here for the whole test run.
    QTemporaryDir m_home;
    QString m_projects;
    ApplicationServer* m_server = nullptr;
    // Counted up by openFresh(), so that no two projects of one base name share a file name.
    int m_projectNumber = 0;

    // Calls a method of the service as client "A". A refused call only leaves a warning in the
    // test output and its value is returned as it is, so the caller has to check the value.
    QVariant call(const QString& method, const QVariantList& args = {})
    {
        const ApplicationServer::Result r = m_server->call(QStringLiteral("A"), QStringLiteral("CircuitFileWS"), method, args);
        if (r.status != ApplicationServer::Ok)
            qWarning("%s: %s", qPrintable(method), qPrintable(r.message));
        return r.value;
    }
    QString engine() const { return m_root.path() + "/engine/runtrvcpp_fixed"; }
    // Puts the executable copy of the fake engine script in place. It can be called again at any
    // time: cleanup() does so after every test.
    bool installEngine()
    {
        QDir().mkpath(QFileInfo(engine()).absolutePath());
        // QFile::copy does not overwrite, so an engine already there has to go first. On the first
        // call there is nothing to remove, and the result is ignored.
        QFile::remove(engine());
        // The owner's execute bit is set here, so starting the engine does not depend on the mode
        // of the script in the source tree.
        return QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/tests/circuitfile/fake_engine.sh"), engine()) &&
               QFile::setPermissions(engine(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A fresh copy of the RC demo (output block rc_trns.dat: time, vout) opened by the
    // client "A", its run directory emptied; the project's run object.
    CircuitGraphs* openFresh(const QString& base = QStringLiteral("rc"))
    {
        // For example "rc-1.trvproj", then "rc-2.trvproj".
        const QString name = QStringLiteral("%1-%2.trvproj").arg(base).arg(++m_projectNumber);
        QFile demo(QStringLiteral(TARVEL_SOURCE_DIR "/data/examples/rc_lowpass.trvproj"));
        if (!demo.open(QIODevice::ReadOnly))
            return nullptr;
        // a title beyond ASCII: the solver input is written in Latin-1
        ZefTest::writeFile(m_projects, name, QString::fromUtf8(demo.readAll()).replace("RC low-pass", "RC \u00b5s").toUtf8());
        // This makes the project the client's open one. The later calls, such as solverOutput,
        // name no project and work on it.
        if (!call("loadFile", {name}).toBool())
            return nullptr;
        CircuitGraphs* graphs = CircuitGraphs::of(CircuitFile::GetCircuitFile(name));
        // The path may hold a directory or, when a test has blocked it, a plain file. One of the
        // two lines clears either case, and it is no error when nothing is there.
        QDir(graphs->runDirectory()).removeRecursively();
        QFile::remove(graphs->runDirectory());
        return graphs;
    }
    // Runs the fresh project with the engine in that mode, then puts the output file
    // rc_trns.dat in its run directory.
    CircuitGraphs* ranWithOutput(const QByteArray& output)
    {
        // The run has to come before the file is written, because a run removes old results. The
        // finished run is kept, so a later plot() reads this file instead of starting the engine
        // again. Null means that the project did not open or the run did not finish.
        qputenv("FAKE_ENGINE_MODE", "ok");
        CircuitGraphs* graphs = openFresh();
        if (!graphs || !call("solverOutput").toString().endsWith("Finished\n"))
            return nullptr;
        ZefTest::writeFile(graphs->runDirectory(), "rc_trns.dat", output);
        return graphs;
    }
    // Note the order: the Y column goes before the X column in the service call. When the answer
    // holds no pixmap, the image is null, which is how the tests recognise a refused plot.
    QImage plot(const QString& file = "rc_trns.dat", const QString& y = "vout", const QString& x = "time")
    {
        return call("plotGraph", {file, y, x, QStringLiteral("#ffffff")}).value<QPixmap>().toImage();
    }

private slots:
    void initTestCase()
    {
        // Set ahead of every other step, so that whatever looks up HOME from here on finds the
        // temporary directory.
        qputenv("HOME", m_home.path().toLocal8Bit());
        // The component is registered by hand with its factory and meta-object, before the server
        // that is to offer it is created.
        IComponentPlugin::registerComponentInfo(QStringLiteral("CircuitFileWSComponent"),
                                                &CircuitFileWSComponent::CreateInstance,
                                                &CircuitFileWSComponent::staticMetaObject);
        QString missing;
        // Without the plugins no test can work. A failure in initTestCase makes Qt Test skip all
        // test functions, and the message names the library.
        if (!ZefTest::loadStagedPlugins(m_root.path(),
                                        {"libzefservices.so", "libpartlexicon.so", "libnetmodel.so", "libnetlistrun.so",
                                         "libstudyplan.so"},
                                        &missing))
            QFAIL(qPrintable(missing + " is not built"));
        m_projects = CircuitFile::projectsFolder();
        QVERIFY(QDir().mkpath(m_projects));
        QVERIFY(QDir().mkpath(ServerSideSimulationRoot()));
        QVERIFY(installEngine());
        m_server = new ApplicationServer({QStringLiteral("CircuitFileWS")}, this);
        QVERIFY(m_server->core(QStringLiteral("CircuitFileWS")));
    }

    // Runs after every test function and after every data row, also when the test failed, so each
    // one starts from the same state.
    void cleanup()
    {
        call("closeFile");
        // deleteLater() takes effect only when its event is delivered. No event loop runs between
        // the tests, so the events are sent by hand and the closed project's objects are gone
        // before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The "no engine" row of theLog deletes the engine.
        QVERIFY(installEngine());
        // The limit of 1 from the hanging engine's test must not reach the runs of later tests.
        CircuitFileWSComponent::instance()->setRunTimeLimit(0);
    }

    // The expected names are written out, so a change in how they are made shows up here. Slash
    // and dot both become an underscore, which turns "a/b.c" and "a.b/c" into the same "a_b_c";
    // the hash of the full name keeps their folders apart.
    void theRunDirectory_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("directory");
        QTest::newRow("demo") << "rc_lowpass.trvproj" << "rc_lowpass_trvproj-c915e0d9";
        QTest::newRow("a/b.c") << "a/b.c" << "a_b_c-c0620514";
        QTest::newRow("a.b/c") << "a.b/c" << "a_b_c-fc7cd9c4";
        // A file name of 250 characters still gives a folder name a file system takes.
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(QString(250, 'p').toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
        // The readable part is cut to 200 characters. With the dash and eight hash digits that
        // makes 209, below the usual limit of 255 for a file name.
        QTest::newRow("long") << QString(250, 'p') << QString(200, 'p') + '-' + hash;
    }
    void theRunDirectory()
    {
        QFETCH(QString, project);
        QFETCH(QString, directory);
        QCOMPARE(CircuitGraphs::runDirectoryName(project), directory);
        QVERIFY(ServerSideSimulationRoot().endsWith("/ZefAppServerGUIXML/ServerSideSimulation/"));
    }

    // The log of one run per engine outcome; a second request answers the same log
    // without a second run.
    void theLog_data()
    {
        // Each of the parts has to occur somewhere in the log, and the log has to finish with the
        // end text.
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("engine");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("end");
        QTest::newRow("ok") << QByteArray("ok") << true << QStringList{"Started\n", "Reading tmp.in", "TARVEL: Program completed\n"}
                            << "Finished\n";
        QTest::newRow("error output") << QByteArray("stderr") << true << QStringList{"Started\n", "WARNING: bad value\n"}
                                      << "Finished\n";
        QTest::newRow("crash") << QByteArray("crash") << true << QStringList{"Started\n", "Solving\n", "ERROR: Crashed\n"}
                               << "";
        // When the process cannot be started, the error is the whole log, without a "Started" line
        // before it.
        QTest::newRow("no engine") << QByteArray("ok") << false << QStringList{} << "ERROR: Failed to start\n";
    }
    void theLog()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, engine);
        QFETCH(QStringList, parts);
        QFETCH(QString, end);
        qputenv("FAKE_ENGINE_MODE", mode);
        // The engine must be gone before the first request, since that request starts the run.
        if (!engine)
            QVERIFY(QFile::remove(this->engine()));
        CircuitGraphs* graphs = openFresh();
        QVERIFY(graphs);
        // The counter is static and goes on over all projects, so only the difference to this
        // value says anything about the present test.
        const int runs = CircuitGraphs::runsStarted();
        const QString log = call("solverOutput").toString();
        QCOMPARE(CircuitGraphs::runsStarted(), runs + 1);
        for (const QString& part : parts)
            QVERIFY2(log.contains(part), qPrintable(log));
        QVERIFY2(log.endsWith(end), qPrintable(log));
        if (!engine)
            QCOMPARE(log, end);
        // The second request has to bring the stored log while the counter stays where the first
        // one left it.
        QCOMPARE(call("solverOutput").toString(), log);
        QCOMPARE(CircuitGraphs::runsStarted(), runs + 1);
        // The input written is the project's solver input in Latin-1.
        QFile input(graphs->runDirectory() + "/tmp.in");
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray written = input.readAll();
        // The micro sign is the single byte B5 in Latin-1 but the two bytes C2 B5 in UTF-8, so
        // this line fails if the input is written in the wrong encoding.
        QVERIFY(written.contains("title: RC \xb5s\n"));
        QCOMPARE(written, graphs->circuitFile()->nativeCircuitFilePlain().toLatin1());
    }

    void aHangingEngineIsStoppedAtTheLimit()
    {
        qputenv("FAKE_ENGINE_MODE", "hang");
        // Set before the run starts; cleanup() takes it back.
        CircuitFileWSComponent::instance()->setRunTimeLimit(1);
        QVERIFY(openFresh());
        // Started after the project is open, so only the run itself is measured. The bound of 4000
        // ms leaves room for a slow machine.
        QElapsedTimer timer;
        timer.start();
        const QString log = call("solverOutput").toString();
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(log.contains("Started\n") && log.endsWith("ERROR: Timedout\n"), qPrintable(log));
        // A run that timed out keeps its log like a finished one, and the second request answers
        // it.
        QCOMPARE(call("solverOutput").toString(), log);
    }

    // No run directory (a file in its place): the log says so, and the run is tried
    // again once the directory can be made.
    void anUnusableRunDirectoryIsTriedAgain()
    {
        qputenv("FAKE_ENGINE_MODE", "ok");
        CircuitGraphs* graphs = openFresh();
        QVERIFY(graphs);
        // openFresh() has cleared this path, so a file can take the place of the directory.
        const QString blocker = graphs->runDirectory();
        ZefTest::writeFile(QFileInfo(blocker).absolutePath(), QFileInfo(blocker).fileName(), "x");
        const int runs = CircuitGraphs::runsStarted();
        const QString log = call("solverOutput").toString();
        // The message shows the path in its cleaned form, so the expected text has to use the same
        // form.
        QCOMPARE(log, "ERROR: The folder " + QDir::cleanPath(blocker) + " cannot be made: a file of that name is in the way.\n");
        // The engine was never started, so the counter must not move.
        QCOMPARE(CircuitGraphs::runsStarted(), runs);
        QVERIFY(QFile::remove(blocker));
        // The same open project runs now without being loaded again: a failure to make the
        // directory is not kept as the run's final log.
        QVERIFY(call("solverOutput").toString().endsWith("Finished\n"));
        QCOMPARE(CircuitGraphs::runsStarted(), runs + 1);
    }

    // A project whose name is as long as a file name can be runs like any other.
    void aLongNamedProjectRuns()
    {
        qputenv("FAKE_ENGINE_MODE", "ok");
        // The file name is 243 letters, a dash, the number and the eight characters of ".trvproj".
        // That is 252 plus the digits of the number, so up to three digits stay within 255.
        CircuitGraphs* graphs = openFresh(QString(243, 'q'));
        QVERIFY(graphs);
        QVERIFY2(call("solverOutput").toString().endsWith("Finished\n"), qPrintable(call("solverOutput").toString()));
        // The input file shows that the run directory, whose name is shortened, was really made
        // and used.
        QVERIFY(QFileInfo(graphs->runDirectory() + "/tmp.in").isFile());
    }

    // The server stopping stops the engine (and what it started) at once; the call ends
    // with the reason in the log.
    void aRunStoppedByTheServer()
    {
        qputenv("FAKE_ENGINE_MODE", "hang");
        QTemporaryDir dir;
        const QString pidFile = dir.path() + "/pid";
        // The fake engine gets the name of a file for its process id, which is read below to see
        // whether the process is gone.
        qputenv("FAKE_ENGINE_PID", pidFile.toLocal8Bit());
        QVERIFY(openFresh());
        // The timer fires in this same thread while the call below is waiting, so the call has to
        // process events during a run. stopRuns() answers true because a run is going on.
        QTimer::singleShot(300, [] { QVERIFY(CircuitFileWSComponent::instance()->stopRuns()); });
        QElapsedTimer timer;
        timer.start();
        const QString log = call("solverOutput").toString();
        // Unset before the checks, because a failing check leaves the function at once and the
        // variable would stay for later tests.
        qunsetenv("FAKE_ENGINE_PID");
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(log.endsWith("ERROR: the server stops: the run was stopped\n"), qPrintable(log));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        // Text that is no number gives 0. Without this check the next one would look for /proc/0,
        // which does not exist, and would pass without proving anything.
        QVERIFY(pid > 0);
        // A process that was killed but not waited for still has its entry in /proc as a zombie,
        // so a missing entry proves both steps.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));  // killed and reaped
        QVERIFY(!CircuitFileWSComponent::instance()->stopRuns());  // nothing runs now
    }

    // Results of an earlier run are gone before the engine starts: this one writes none.
    void oldResultsAreRemovedBeforeARun()
    {
        qputenv("FAKE_ENGINE_MODE", "ok");
        CircuitGraphs* graphs = openFresh();
        QVERIFY(graphs);
        // openFresh() removed the directory, so it has to be made before old files can be put in
        // it.
        QVERIFY(QDir().mkpath(graphs->runDirectory()));
        // The old file holds two good points. If it survived the run, the plot below would
        // succeed.
        const QString stale = ZefTest::writeFile(graphs->runDirectory(), "rc_trns.dat", "0 1\n1 2\n");
        ZefTest::writeFile(graphs->runDirectory(), "tmp.in", "old input");
        // No run was asked for before, so the plot request has to start it.
        QVERIFY(plot().isNull());
        QVERIFY(!QFile::exists(stale));
    }

    void theOutputColumns()
    {
        qputenv("FAKE_ENGINE_MODE", "ok");
        QVERIFY(openFresh());
        // Maps each output file to its column names in file order. No solverOutput call is needed
        // first.
        const QVariantMap columns = call("outputVariables").toMap();
        QCOMPARE(columns.value("rc_trns.dat").toStringList(), QStringList({"time", "vout", "iR"}));
    }

    // An entry of "ends" is the index after a segment's last point. In the first row, 2 and 4 mean
    // that points 0 and 1 form one segment and points 2 and 3 the next.
    void thePoints_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QList<int>>("ends");
        QTest::newRow("two sweeps") << QByteArray("0 1\n1 2\n\n0 3\n1 4\n") << QVector<double>{1, 2, 3, 4} << QList<int>{2, 4};
        // Several blank lines in a row make one break, and blank lines at the start or the end
        // make no empty segment.
        QTest::newRow("blank lines around") << QByteArray("\n  \n0 1\n\n\n1 2\n\n") << QVector<double>{1, 2}
                                            << QList<int>{1, 2};
        // The point is kept with its X value whether Y is absent or not a number, so the three
        // lines stay one segment.
        QTest::newRow("missing y is 0") << QByteArray("0 1\n1\n2 x\n") << QVector<double>{1, 0, 0} << QList<int>{3};
        QTest::newRow("no data lines") << QByteArray("\n \n") << QVector<double>{} << QList<int>{};
    }
    void thePoints()
    {
        QFETCH(QByteArray, file);
        QFETCH(QVector<double>, y);
        QFETCH(QList<int>, ends);
        QTemporaryDir dir;
        // The last two arguments are the column numbers of X and Y, counted from 0.
        const CircuitGraphs::Points points = CircuitGraphs::readPoints(ZefTest::writeFile(dir.path(), "o.dat", file), 0, 1);
        QCOMPARE(points.y, y);
        QCOMPARE(points.x.size(), y.size());
        QCOMPARE(points.segmentEnds, ends);
    }

    // Two sweeps are two polylines: nothing is drawn between the end of the first and
    // the start of the second. Asked before outputVariables, which it fills itself.
    void separateSegments()
    {
        // X runs from 0 to 3 and the gap lies between 1 and 2, so the middle third of the drawn
        // width has to stay empty.
        CircuitGraphs* graphs = ranWithOutput("0 0\n1 0\n\n2 1\n3 1\n");
        QVERIFY(graphs);
        const QImage image = plot();
        // Kept for looking at by eye; the test does not depend on the save.
        image.save(QStringLiteral(TARVEL_STAGE_DIR "/../server-plot-segments.png"));
        QCOMPARE(image.size(), QSize(600, 400));
        // Finds the first and the last column with blue in them, which are the ends of the drawn
        // data whatever room the axes take.
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (bluePixels(image, x, x) > 0) {
                right = x;
                if (left < 0)
                    left = x;
            }
        // The width has to be well above the margins used below, or the ranges would shrink to
        // nothing and the check of the gap would pass without looking at a pixel.
        QVERIFY(left >= 0 && right - left > 100);
        // Ten columns on each side of a border are left out for the thickness of the line. With
        // left 60 and right 560, a third is 166: the first line is looked for in 60 to 216, the
        // gap in 236 to 384 and the second line in 404 to 560.
        const int third = (right - left) / 3;
        QVERIFY(bluePixels(image, left, left + third - 10) > 50);
        QVERIFY(bluePixels(image, right - third + 10, right) > 50);
        QCOMPARE(bluePixels(image, left + third + 10, right - third - 10), 0);
    }

    // The X axis's last label ("0.005", wider than the room right of the canvas) stays
    // inside the picture: nothing dark in its last four columns (a cut label reaches them).
    void labelsInsideThePicture()
    {
        QVERIFY(ranWithOutput("0 0\n0.0025 0.5\n0.005 1\n"));
        const QImage image = plot();
        QCOMPARE(image.size(), QSize(600, 400));
        int edge = 0;
        for (int x = image.width() - 4; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                edge += qGray(image.pixel(x, y)) < 100;
        QCOMPARE(edge, 0);
    }

    void anEmptyOutputFileGivesAxesOnly()
    {
        // A file without data lines is no error: the picture is drawn, only without a curve.
        QVERIFY(ranWithOutput("\n"));
        const QImage image = plot();
        QCOMPARE(image.size(), QSize(600, 400));
        QCOMPARE(bluePixels(image), 0);
        int dark = 0; // titles, ticks and labels
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                dark += qGray(image.pixel(x, y)) < 100;
        // Keeps an all-white picture from passing as an empty plot.
        QVERIFY(dark > 200);
    }

    // Each row has one thing wrong, in the file name or in the column.
    void refusedPlots_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("y");
        QTest::newRow("outside the run directory") << "../out.dat" << "vout";
        QTest::newRow("not an output file") << "other.dat" << "vout";
        QTest::newRow("not a column") << "rc_trns.dat" << "vin";
    }
    void refusedPlots()
    {
        QFETCH(QString, file);
        QFETCH(QString, y);
        CircuitGraphs* graphs = ranWithOutput("0 1\n1 2\n");
        QVERIFY(graphs);
        // Both files exist and hold points that could be plotted, so a refusal comes from the name
        // asked for and not from a missing file.
        ZefTest::writeFile(QFileInfo(graphs->runDirectory()).absolutePath(), "out.dat", "0 1\n1 2\n");
        ZefTest::writeFile(graphs->runDirectory(), "other.dat", "0 1\n1 2\n");
        QVERIFY(plot(file, y).isNull());
        // The proper request still works after the refused one, which also shows that the project
        // and its output were in order.
        QVERIFY(!plot().isNull());
    }

    void aHugeOutputFileGivesNoPlot()
    {
        CircuitGraphs* graphs = ranWithOutput("0 1\n1 2\n");
        QVERIFY(graphs);
        QFile file(graphs->runDirectory() + "/rc_trns.dat");
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(CircuitGraphs::MaxOutputFileSize + 1)); // sparse
        // Qt Test also fails the test when the announced warning does not come, so this checks the
        // message as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rc_trns.dat is larger than"));
        QVERIFY(plot().isNull());
    }

    // X is named first here, while plotGraph takes Y first.
    void theTitle() { QCOMPARE(CircuitGraphs::plotTitle("time", "vout"), QStringLiteral("time vs vout")); }
};

ZEFTEST_MAIN(TestServerRun)
#include "tst_serverrun.moc"
