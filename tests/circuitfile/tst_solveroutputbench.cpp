// Relays 100,000 lines of engine output into the solver output pane and measures the
// whole run and the longest time the event loop was kept from its timers.
#include "CCircuitFile.h"
#include "CCircuitFileIOComponent.h"
#include "CSolverOutputPane.h"
#include "RunFixtures.h"

#include <TestSupport.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSolverOutputBench : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home, m_run;

private slots:
    void relayLines()
    {
        const int lines = 100000;
        const double targetMs = 50;
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("FAKE_ENGINE_MODE", "lines");
        qputenv("FAKE_ENGINE_LINES", QByteArray::number(lines));
        QVERIFY(RunFixtures::installEngine(m_home.filePath("tarvel_fixed/exec/runtrvcpp_fixed")));
        auto* comp = qobject_cast<CCircuitFileIOComponent*>(CCircuitFileIOComponent::CreateInstance());
        comp->setCircuitFilePath(m_run.path());
        WriterFakes::Scene scene;
        scene.element(QStringLiteral("resistor"), QStringLiteral("R1")); // an empty circuit is not run
        comp->circuitFile()->setCircuit(scene.circuit);
        auto* pane = qobject_cast<CSolverOutputPane*>(comp->fetchWidget("solverOutput"));
        pane->resize(900, 400);
        pane->show();
        // the first paint of text in the process loads the fonts: done before, as at start-up
        pane->appendEntry(QStringLiteral("warm-up"));
        pane->flush();
        pane->repaint();
        QTest::qWait(50);

        QSignalSpy finished(comp, SIGNAL(solverFinished(bool, QString)));
        QSignalSpy relayed(comp, SIGNAL(solverStandardOutput(QString)));
        QElapsedTimer beat, total;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, [&] {
            longest = qMax(longest, beat.restart());
        });
        // starting blocks by design (writing the file, waiting for the engine to start);
        // the relay is measured from then on
        total.start();
        QVERIFY(comp->runSolver());
        const qint64 startMs = total.elapsed();
        beat.start();
        ticker.start();
        QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0; }, 60000));
        // until the pane has shown everything
        QVERIFY(QTest::qWaitFor([&] { return !pane->hasPending(); }, 60000));
        ticker.stop();
        const qint64 totalMs = total.elapsed();

        QCOMPARE(finished.at(0).at(0).toBool(), true);
        const QString text = pane->paneText();
        // the note of dropped lines stands on a line of its own, under what the run pinned
        const int note = text.indexOf(QStringLiteral("earlier lines were dropped]"));
        QVERIFY(note > 0);
        QCOMPARE(text.at(text.lastIndexOf(QLatin1Char('\n'), note) + 1), QLatin1Char('['));
        QVERIFY(text.contains(QStringLiteral("engine line %1\n").arg(lines)));
        QVERIFY(text.endsWith("\nFinished"));
        QVERIFY(pane->document()->blockCount() <= CSolverOutputPane::MaximumLines + 1);
        qInfo("relayed %d lines in %d chunks: total %lld ms (start %lld ms), longest event-loop block while "
              "relaying %lld ms (target %.0f ms), pane keeps %d lines",
              lines, int(relayed.count()), totalMs, startMs, longest, targetMs, pane->document()->blockCount());
        QVERIFY2(longest < 10 * targetMs, "the event loop was blocked far beyond the target");
        delete pane;
        delete comp;
    }
};

ZEFTEST_MAIN(TestSolverOutputBench)
#include "tst_solveroutputbench.moc"
