// Wiring a large circuit one connection at a time through the canvas's own connect
// calls, on a shown canvas: an RC ladder of N elements (each resistor joined to its
// neighbours, each capacitor to its resistor and to the one ground net). The view is
// scrolled (untimed) to each new rung, as a user wiring it sees the work; the rungs
// between the two timed windows go in through the model. A connection
// is the join and the event-loop turn after it, which repaints what changed. Prints the
// time per connection around N = 1,000 and 10,000 elements with the number of
// connections followed by a repaint, and the ratio of the second to the first. Target:
// under 2 ms per connection at 10,000 elements and a ratio under 2; fails only at ten
// times either, or when fewer than 90 % of the connections were repainted.
#include "EditorFixture.h"
#include "CanvasBench.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace EditorFixture;

class BenchWiring : public QObject
{
    Q_OBJECT

private slots:
    void wireOneByOne()
    {
        const double targetMs = 2.0, targetRatio = 2.0;
        const QList<int> marks = {1000, 10000};
        Bench b;
        b.canvas->setEditorSize(60000);
        CCircuitEditor* c = b.canvas.get();
        // The ladder at the canvas's own scale, each new rung centred before it is wired.
        c->resize(1024, 768);
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));
        c->zoomOne();
        PaintCounter counter;
        c->viewport()->installEventFilter(&counter);
        ICircuitElement* ground = b.place(QStringLiteral("ground.ece"), QPointF(-200, -200));
        QVERIFY(ground);
        QGraphicsItem* groundTerminal = b.terminalItem(ground, "ground");
        QVERIFY(groundTerminal);

        // Per mark: the connections made while the last tenth of its elements went in, in
        // whole rows of the ladder. The first capacitor of a row moves the ground net's
        // junction, so that the whole net is routed and repainted again: whole rows hold
        // such a connection at the ladder's own rate (the last tenth of 1,000 elements is
        // half a row, without one).
        QVector<double> perConnection;
        QElapsedTimer t;
        qint64 windowJoinNs = 0, windowLoopNs = 0;
        int windowConnections = 0, windowRepainted = 0, allConnections = 0, allRepainted = 0;
        ICircuitElement* previous = nullptr;
        auto connect = [&](QGraphicsItem* x, QGraphicsItem* y) {
            const int paintsBefore = counter.paints;
            t.start();
            const bool made = c->makeConnection(x, y);
            windowJoinNs += t.nsecsElapsed();
            t.start();
            QCoreApplication::processEvents();
            windowLoopNs += t.nsecsElapsed();
            const bool repainted = counter.paints > paintsBefore;
            ++windowConnections;
            ++allConnections;
            windowRepainted += repainted;
            allRepainted += repainted;
            return made;
        };
        const int columns = 100;
        const auto windowStart = [&](int mark) { return mark - std::max(mark / 10, 2 * columns); };
        // Between the windows the ladder is built through the model, routed once when the
        // next window starts (as an opened file is): only the windows are wired by hand.
        auto inWindow = [&](int count) {
            for (int mark : marks)
                if (count > windowStart(mark) - 2 && count <= mark)
                    return true;
            return count <= 2;
        };
        ICircuitNode* groundNet = nullptr;
        ICircuitNode* rungNet = nullptr; // the net of the last resistor's far end
        auto netOf = [&](ICircuitElementNode* terminal) -> ICircuitNode* {
            ICircuit* circuit = b.circuit();
            for (int i = circuit->nodeCount() - 1; i >= 0; --i) {
                ICircuitNode* n = circuit->node(i);
                for (int j = 0; j < n->elementNodeCount(); ++j)
                    if (n->elementNode(j) == terminal)
                        return n;
            }
            return nullptr;
        };
        int elements = 0;
        for (int k = 0; elements < marks.last(); ++k) {
            const QPointF at((k % columns) * 200, (k / columns) * 300);
            const bool byHand = inWindow(elements + 2);
            c->setInternalMove(!byHand);
            ICircuitElement* r = b.place(QStringLiteral("resistor.ece"), at);
            ICircuitElement* cap = b.place(QStringLiteral("capacitor.ece"), at + QPointF(100, 120));
            QVERIFY(r && cap);
            elements += 2;
            if (!byHand) {
                if (!rungNet)
                    rungNet = netOf(b.terminal(previous, "n"));
                if (!groundNet)
                    groundNet = netOf(b.terminal(ground, "ground"));
                QVERIFY(rungNet && groundNet);
                QVERIFY(b.solver->makeConnection(b.terminal(r, "p"), rungNet));
                QVERIFY(rungNet = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(cap, "p")));
                QVERIFY(b.solver->makeConnection(b.terminal(cap, "n"), groundNet));
                previous = r;
                continue;
            }
            rungNet = nullptr;
            c->centerOn(at + QPointF(0, 60)); // the rung and the end of the one before
            QCoreApplication::processEvents(); // the new elements drawn
            if (previous)
                QVERIFY(connect(b.terminalItem(r, "p"), b.terminalItem(previous, "n")));
            QVERIFY(connect(b.terminalItem(r, "n"), b.terminalItem(cap, "p")));
            QVERIFY(connect(b.terminalItem(cap, "n"), groundTerminal));
            previous = r;
            for (int mark : marks) {
                if (elements == windowStart(mark)) {
                    windowJoinNs = windowLoopNs = 0;
                    windowConnections = windowRepainted = 0;
                } else if (elements == mark) {
                    perConnection << (windowJoinNs + windowLoopNs) / 1e6 / windowConnections;
                    std::printf("bench_wiring: %5d elements: %.3f ms per connection, %d of the last %d connections "
                                "repainted: the join %.3f ms, the event-loop turn after it %.3f ms\n",
                                mark, perConnection.last(), windowRepainted, windowConnections,
                                windowJoinNs / 1e6 / windowConnections, windowLoopNs / 1e6 / windowConnections);
                    std::fflush(stdout);
                }
            }
        }
        QCOMPARE(b.circuit()->elementCount(), marks.last() + 1);
        QCOMPARE(b.circuit()->nodeCount(), marks.last() / 2 + 1); // a net per rung and the ground net
        const double ratio = perConnection.last() / perConnection.first();
        std::printf("bench_wiring: %.3f ms per connection at %d elements, join and repaint (target %.1f ms), %d of %d "
                    "connections repainted (at least 90 %%); ratio %d to %d: %.2f (target under %.0f)\n",
                    perConnection.last(), marks.last(), targetMs, allRepainted, allConnections, marks.last(),
                    marks.first(), ratio, targetRatio);
        std::fflush(stdout);
        QVERIFY2(allRepainted >= 0.9 * allConnections, "the connections were not repainted: the work was out of view");
        QVERIFY2(perConnection.last() < 10 * targetMs, "a connection is far above its target");
        QVERIFY2(ratio < 10 * targetRatio, "the time per connection grows far faster than its target allows");
    }
};

QTEST_MAIN(BenchWiring)
#include "bench_wiring.moc"
