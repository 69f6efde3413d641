// Timing of a large circuit: 10,000 two-terminal elements in a ring of 10,000 nodes,
// built and cleared; and of one element with 200,000 terminals, each joined to a
// terminal of a small element; and an RC ladder whose capacitors share one ground
// net, that net renamed and the ladder closed at two sizes. Prints the times, targets
// and the peak memory; fails only far above the targets.
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

using namespace CircuitFixtures;

// Times the building, renaming and clearing of three circuit shapes and fails a test once a time
// reaches ten times its target. The tests call CreateInstance before constructing a local solver,
// make elements from a fake description, add them to the solver's circuit, join terminals with
// makeConnection and finally time clearCircuit. Count checks between the timed steps confirm that
// the work was really done. Results are printed before they are judged, so a failing run still
// shows its figures. The memory reader serves the ring test alone.
static qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    // No check uses the result, so a platform without /proc loses just the memory figures and the
    // test still runs.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // For key "VmRSS:" and a line holding that key, padding and "1234 kB", mid drops the key,
    // trimmed drops the padding and the first piece of the split is 1234.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class TestCircuitBench : public QObject
{
    Q_OBJECT

private slots:
    void buildAndClear()
    {
        auto* comp = static_cast<CCircuitSolverComponent*>(CCircuitSolverComponent::CreateInstance());
        QScopedPointer<FakeDesc> desc(twoTerminal());
        desc->st.setValue("value", "1k");
        desc->rp.setValue("tc", "0");
        // Declared after the description, so it is destroyed before it and the description stays
        // valid while the solver cleans up.
        CCircuitSolver solver;
        ICircuit* circuit = solver.circuit();
        const int count = 10000;
        const qint64 rssBefore = statusKb("VmRSS:");
        // Three rounds; the best one counts (a shared machine only ever slows a round down).
        qint64 bestBuild = -1, bestClear = -1;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            QList<CCircuitElement*> elements;
            elements.reserve(count);
            for (int i = 0; i < count; ++i)
                elements.append(makeElement(&solver, desc.data()));
            // The readings run on from timer.start, so later phases are differences. With readings
            // of 20, 30 and 70 ms, making took 20, adding 10 and connecting 40.
            const qint64 makeMs = timer.elapsed();
            for (CCircuitElement* e : qAsConst(elements))
                circuit->addElement(e);
            const qint64 addMs = timer.elapsed() - makeMs;
            // The modulo joins the last element, 9999, back to element 0. A terminal is used once
            // in the ring, so a join always makes a new node and 20,000 terminals give 10,000
            // nodes.
            for (int i = 0; i < count; ++i)
                QVERIFY(solver.makeConnection(
                    elements.at(i)->elementNode("n"), elements.at((i + 1) % count)->elementNode("p")));
            const qint64 buildMs = timer.elapsed();
            QCOMPARE(circuit->elementCount(), count);
            QCOMPARE(circuit->nodeCount(), count);
            const qint64 peakBuilt = statusKb("VmHWM:");

            // Restarting here keeps the count checks and the reading of the status file out of the
            // clearing time.
            timer.restart();
            circuit->clearCircuit();
            const qint64 clearMs = timer.elapsed();
            QCOMPARE(circuit->elementCount() + circuit->nodeCount(), 0);
            // The component must accept this name once the circuit is empty; a name still held by
            // a cleared node would make the rounds differ.
            QVERIFY(comp->validateName("e$0"));

            qInfo("build %d elements + %d nodes: %lld ms (target < 100 ms)", count, count, buildMs);
            qInfo("  (making elements %lld ms, adding them %lld ms, connecting %lld ms)", makeMs, addMs,
                buildMs - makeMs - addMs);
            qInfo("clear: %lld ms (target < 50 ms)", clearMs);
            // VmHWM is the peak of the whole process and does not fall after a clear, so the first
            // round is the one whose peak can be set against rssBefore.
            if (round == 0)
                qInfo("memory: RSS before %lld kB, peak %lld kB (%lld kB for the circuit)", rssBefore,
                    peakBuilt, peakBuilt - rssBefore);
            // A value of -1 means no round has been recorded. Without this test qMin would keep -1
            // and the limit at the end would pass whatever the times were.
            bestBuild = bestBuild < 0 ? buildMs : qMin(bestBuild, buildMs);
            bestClear = bestClear < 0 ? clearMs : qMin(bestClear, clearMs);
        }
        qInfo("best of three: build %lld ms (target < 100 ms), clear %lld ms (target < 50 ms)", bestBuild,
            bestClear);
        QVERIFY2(bestBuild < 1000 && bestClear < 500, "ten times the target");
    }

    // An RC ladder of 5,000 and 50,000 elements (each capacitor on the one ground net):
    // renaming the ground net and closing the ladder. Targets at 50,000: rename under
    // 0.5 s, closing under 1 s (a tenth of that at 5,000).
    void ladderRenameAndClose()
    {
        CCircuitSolverComponent::CreateInstance();
        QScopedPointer<FakeDesc> desc(twoTerminal());
        const double renameTargetMs = 500, closeTargetMs = 1000;
        struct Sizes { int elements; qint64 renameMs, closeMs; };
        // Keep the sizes ascending: the code after the loop takes first() as the base and last()
        // as the full size to which the targets belong.
        QVector<Sizes> runs{{5000, 0, 0}, {50000, 0, 0}};
        // Taken by reference so that the measured times stay in runs for the report.
        for (Sizes& run : runs) {
            CCircuitSolver solver;
            ICircuit* circuit = solver.circuit();
            const int stages = run.elements / 2;
            QList<CCircuitElement*> r, c;
            for (int i = 0; i < stages; ++i) {
                r << makeElement(&solver, desc.data(), false);
                c << makeElement(&solver, desc.data(), false);
                circuit->addElement(r.last());
                circuit->addElement(c.last());
            }
            // These two terminals create the ground net, which is why the loop below joins
            // capacitors to it from index 2 onward.
            ICircuitNode* ground = solver.makeConnection(c.at(0)->elementNode("n"), c.at(1)->elementNode("n"));
            for (int i = 0; i < stages; ++i) {
                QVERIFY(solver.makeConnection(r.at(i)->elementNode("n"), c.at(i)->elementNode("p")));
                // Node i holds r[i].n, c[i].p and r[i + 1].p. The last stage has no following
                // resistor, and r[0].p stays unconnected as the ladder's input.
                if (i + 1 < stages)
                    QVERIFY(solver.makeConnection(r.at(i + 1)->elementNode("p"), c.at(i)->elementNode("p")));
                if (i > 1)
                    QVERIFY(solver.makeConnection(c.at(i)->elementNode("n"), ground));
            }
            // Two terminals came from the first join and stages - 2 from the loop, so 5,000
            // elements give 2 + 2,498 = 2,500.
            QCOMPARE(ground->elementNodeCount(), stages);
            QElapsedTimer timer;
            timer.start();
            ground->setNodeName(QStringLiteral("gnd"));
            run.renameMs = timer.elapsed();
            // Read without running the event loop, so the terminal joined last must already show
            // the new name when setNodeName returns.
            QCOMPARE(nodeValue(c.last()->elementNode("n")), QStringLiteral("gnd"));
            timer.restart();
            circuit->clearCircuit();
            run.closeMs = timer.elapsed();
            QCOMPARE(circuit->elementCount(), 0);
        }
        const double scale = double(runs.first().elements) / runs.last().elements;
        for (const Sizes& run : qAsConst(runs)) {
            // The targets shrink with the size: 5,000 / 50,000 is 0.1, which gives 50 ms for the
            // rename and 100 ms for closing.
            const double share = double(run.elements) / runs.last().elements;
            qInfo("RC ladder of %d elements (ground net of %d terminals): rename %lld ms (target < %.0f ms), "
                  "closing %lld ms (target < %.0f ms)",
                  run.elements, run.elements / 2, run.renameMs, renameTargetMs * share, run.closeMs,
                  closeTargetMs * share);
        }
        // The small run can finish in under a millisecond, so qMax keeps the divisor at 1 or more.
        // The linear figure printed is 1 / 0.1 = 10.
        qInfo("50,000 / 5,000 elements: rename x%.1f, closing x%.1f; linear is x%.0f",
              double(runs.last().renameMs) / qMax<qint64>(1, runs.first().renameMs),
              double(runs.last().closeMs) / qMax<qint64>(1, runs.first().closeMs), 1 / scale);
        QVERIFY2(runs.last().renameMs < 10 * renameTargetMs && runs.last().closeMs < 10 * closeTargetMs,
                 "ten times the target");
    }

    // Cost linear in terminals: making, connecting and clearing one element with very
    // many terminals.
    void manyTerminals()
    {
        CCircuitSolverComponent::CreateInstance();
        // An unset or non-numeric variable reads as 0, so those cases and negative numbers fall
        // back to 200,000.
        const int count = qEnvironmentVariableIntValue("CIRCUIT_BENCH_TERMINALS") > 0
            ? qEnvironmentVariableIntValue("CIRCUIT_BENCH_TERMINALS")
            : 200000;
        FakeDesc big;
        big.m_name = QStringLiteral("Bus");
        for (int i = 0; i < count; ++i)
            big.pins.append({QStringLiteral("t%1").arg(i), QStringLiteral("e"), {0, 0}});
        QScopedPointer<FakeDesc> small(twoTerminal());
        CCircuitSolver solver;
        ICircuit* circuit = solver.circuit();
        QElapsedTimer timer;
        timer.start();
        CCircuitElement* bus = makeElement(&solver, &big);
        circuit->addElement(bus);
        const qint64 makeMs = timer.elapsed();
        CCircuitElement* other = makeElement(&solver, small.data());
        circuit->addElement(other);
        // This join creates the node from the small element's terminal and t0. The loop adds t1
        // onward to that same node, so it ends with count + 1 terminals.
        ICircuitNode* node = solver.makeConnection(other->elementNode("p"), bus->elementNode("t0"));
        QVERIFY(node);
        // The lookup by name is part of the timed work, so a lookup that slows down with the
        // number of terminals shows up here.
        for (int i = 1; i < count; ++i)
            QVERIFY(solver.makeConnection(bus->elementNode(QStringLiteral("t%1").arg(i)), node));
        QCOMPARE(node->elementNodeCount(), count + 1);
        // Covers everything since makeMs was read, including the making of the small element.
        const qint64 connectMs = timer.elapsed() - makeMs;
        timer.restart();
        circuit->clearCircuit();
        const qint64 clearMs = timer.elapsed();
        QCOMPARE(circuit->elementCount(), 0);
        qInfo("%d terminals: making %lld ms, connecting %lld ms, clearing %lld ms (target < 2000 ms each)", count,
              makeMs, connectMs, clearMs);
        QVERIFY2(makeMs < 20000 && connectMs < 20000 && clearMs < 20000, "ten times the target");
    }
};

QTEST_MAIN(TestCircuitBench)
#include "tst_circuitbench.moc"
