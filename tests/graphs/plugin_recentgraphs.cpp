// The installed runner and graph system together: after a solver run, the recent
// graphs menu's first entry is the run's "tmp.in" in the runner's run directory.
#include "RunnableCircuit.h"
#include "TestSupport.h"

#include <ICircuitSolverProcess.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The plugins are loaded once and serve all rows, so what a row sets on the runner stays for the
// next. The row with an empty directory relies on the runner's initial folder and therefore has to
// stay first.
class TestRecentGraphsPlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root, m_home;
    ICircuitSolverProcess* m_run = nullptr;
    QMenu* m_recent = nullptr;

private slots:
    void initTestCase()
    {
        // A missing engine or plugin fails the test; it is not skipped.
        const QString engine = QStringLiteral(TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed");
        if (!QFileInfo(engine).isExecutable())
            QFAIL("the solver engine is not built");
        QString missing;
        if (!ZefTest::loadStagedPlugins(m_root.path(),
                                        {"libnetlistrun.so", "libnetmodel.so", "libpartlexicon.so",
                                         "libzefservices.so", "libplotdesk.so"},
                                        &missing))
            QFAIL(qPrintable(missing + " is not built"));
        // From here on, a lookup of HOME finds an empty folder of the test and not the user's own.
        qputenv("HOME", m_home.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(m_root.filePath("engine")));
        QVERIFY(QFile::link(engine, m_root.filePath("engine/runtrvcpp_fixed")));
        m_run = ZEF_FIND_FIRST(ICircuitSolverProcess);
        Zef::AbstractComponent* graphs =
            Zef::ComponentFactory::instance()->findComponent(QStringLiteral("CGraphSystemComponent"));
        QVERIFY(m_run && graphs);
        QAction* recent = graphs->fetchAction(QStringLiteral("CGraphSystemComponent.recentGraphs"));
        QVERIFY(recent && recent->menu());
        m_recent = recent->menu();
        QVERIFY(ZefTest::addRunnableCircuit()); // an empty circuit is not run
    }

    void lastRunIsTheFirstEntry_data()
    {
        QTest::addColumn<QString>("runDirectory"); // empty: as the description sets it
        QTest::addColumn<QString>("expected");     // below the installation
        QTest::newRow("the installation's Output") << QString() << "Output/run-*";
        QTest::newRow("another folder") << m_root.filePath("runs/elsewhere") << "runs/elsewhere";
        // The test changes into "cwd" below the root, so "." has to lead to "cwd/tmp.in" there.
        QTest::newRow("relative to the working directory") << "." << "cwd";
    }

    void lastRunIsTheFirstEntry()
    {
        QFETCH(QString, runDirectory);
        QFETCH(QString, expected);
        QVERIFY(QDir().mkpath(m_root.filePath("cwd")));
        const QString before = QDir::currentPath();
        QDir::setCurrent(m_root.filePath("cwd"));
        QObject* runner = m_run->containerObject();
        if (!runDirectory.isEmpty())
            runner->setProperty("CircuitFilePath", runDirectory);
        QString tmpIn = m_root.filePath(expected + "/tmp.in");
        // "run-*" is only a marker and is never expanded: the folder's real name is read from the
        // runner's property.
        if (expected.endsWith("/run-*")) {
            // this program instance's own run folder below the installation's Output
            const QFileInfo folder(runner->property("CircuitFilePath").toString());
            QCOMPARE(folder.absolutePath(), m_root.filePath("Output"));
            QVERIFY(folder.fileName().startsWith("run-"));
            tmpIn = folder.absoluteFilePath() + "/tmp.in";
        }
        // A file left behind would enable the menu entry too early and pass the size check without
        // a new run.
        QFile::remove(tmpIn);

        // The menu is never opened here, so its signal is sent by hand to have the entries brought
        // up to date.
        QMetaObject::invokeMethod(m_recent, "aboutToShow");
        // In later rows a run has already taken place, but in another directory; the entry must
        // still be disabled.
        QVERIFY(!m_recent->actions().first()->isEnabled()); // no run yet

        // Connected before the run starts, so that a quick finish is not missed.
        QSignalSpy finished(runner, SIGNAL(solverFinished(bool, QString)));
        QVERIFY(m_run->runSolver());
        // wait() sees only signals that arrive while it waits; count() covers a run that had
        // finished before.
        QVERIFY(finished.wait(30000) || finished.count());
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(QFileInfo(tmpIn).size() > 0);

        QMetaObject::invokeMethod(m_recent, "aboutToShow");
        QAction* last = m_recent->actions().first();
        QCOMPARE(last->text(), QString("Last opened graph (tmp.in)"));
        QVERIFY(last->isEnabled());
        // Canonical paths make "." and links compare equal. They are empty for a missing file,
        // which the size check above rules out for the expected one.
        QCOMPARE(QFileInfo(last->property("GraphFile").toString()).canonicalFilePath(),
                 QFileInfo(tmpIn).canonicalFilePath());
        QDir::setCurrent(before);
    }

    // Runs inside qExec(), so the components go while the application object in main() still
    // exists.
    void cleanupTestCase() { Zef::ComponentFactory::instance()->destroyAllComponents(); }
};

int main(int argc, char** argv)
{
    Zef::Application app(argc, argv);
    TestRecentGraphsPlugin test;
    return QTest::qExec(&test, argc, argv);
}

#include "plugin_recentgraphs.moc"
