// Wiring a large circuit one connection at a time through the canvas's own connect
// calls: an RC ladder of N elements (each resistor joined to its neighbours, each
// capacitor to its resistor and to the one ground net). Prints the time per connection
// around N = 1,000, 5,000 and 10,000 elements and the ratio of the last to the first.
// Target: under 2 ms per connection at 10,000 elements and a ratio under 2; fails only
// far above.
#include "EditorFixture.h"

#include <QElapsedTimer>

using namespace EditorFixture;

class BenchWiring : public QObject
{
    Q_OBJECT

private slots:
    void wireOneByOne()
    {
        const double targetMs = 2.0, targetRatio = 2.0;
        const QList<int> marks = {1000, 5000, 10000};
        Bench b;
        b.canvas->setEditorSize(60000);
        CCircuitEditor* c = b.canvas.get();
        ICircuitElement* ground = b.place(QStringLiteral("ground.ece"), QPointF(-200, -200));
        QVERIFY(ground);
        QGraphicsItem* groundTerminal = b.terminalItem(ground, "ground");
        QVERIFY(groundTerminal);

        // Per mark: the connections made while the last tenth of its elements went in.
        // The event-loop turn after each connection is timed apart: the scene then looks
        // at every top-level item once for what to repaint, whatever was changed.
        QVector<double> perConnection;
        QElapsedTimer t;
        qint64 windowNs = 0, totalNs = 0, windowLoopNs = 0;
        int windowConnections = 0, connections = 0, elements = 0;
        ICircuitElement* previous = nullptr;
        auto connect = [&](QGraphicsItem* x, QGraphicsItem* y) {
            t.start();
            const bool made = c->makeConnection(x, y);
            const qint64 ns = t.nsecsElapsed();
            t.start();
            QCoreApplication::processEvents();
            windowLoopNs += t.nsecsElapsed();
            totalNs += ns;
            windowNs += ns;
            ++windowConnections;
            ++connections;
            return made;
        };
        const int columns = 100;
        for (int k = 0; elements < marks.last(); ++k) {
            const QPointF at((k % columns) * 200, (k / columns) * 300);
            ICircuitElement* r = b.place(QStringLiteral("resistor.ece"), at);
            ICircuitElement* cap = b.place(QStringLiteral("capacitor.ece"), at + QPointF(100, 120));
            QVERIFY(r && cap);
            elements += 2;
            if (previous)
                QVERIFY(connect(b.terminalItem(r, "p"), b.terminalItem(previous, "n")));
            QVERIFY(connect(b.terminalItem(r, "n"), b.terminalItem(cap, "p")));
            QVERIFY(connect(b.terminalItem(cap, "n"), groundTerminal));
            previous = r;
            for (int mark : marks) {
                if (elements == mark - mark / 10) {
                    windowNs = windowLoopNs = 0;
                    windowConnections = 0;
                } else if (elements == mark) {
                    perConnection << windowNs / 1e6 / windowConnections;
                    std::printf("bench_wiring: %5d elements: %.3f ms per connection (the last %d), %.3f ms on "
                                "average over %d; the event-loop turn after one %.3f ms\n",
                                mark, perConnection.last(), windowConnections, totalNs / 1e6 / connections,
                                connections, windowLoopNs / 1e6 / windowConnections);
                    std::fflush(stdout);
                }
            }
        }
        QCOMPARE(b.circuit()->elementCount(), marks.last() + 1);
        QCOMPARE(b.circuit()->nodeCount(), marks.last() / 2 + 1); // a net per rung and the ground net
        const double ratio = perConnection.last() / perConnection.first();
        std::printf("bench_wiring: %.3f ms per connection at %d elements (target %.1f ms); ratio %d to %d: %.2f "
                    "(target under %.0f)\n",
                    perConnection.last(), marks.last(), targetMs, marks.last(), marks.first(), ratio, targetRatio);
        std::fflush(stdout);
        QVERIFY2(perConnection.last() < 10 * targetMs, "a connection is far above its target");
    }
};

QTEST_MAIN(BenchWiring)
#include "bench_wiring.moc"
