// The canvas steps a user of a large drawing waits for, on an RC ladder of 10,000 and
// 50,000 elements (each capacitor on the one ground net) fitted to a shown canvas: Zoom
// to Fit, select all with the rectangle (drawn with Ctrl held), move a selected group
// one grid step with an arrow key, each timed with the event-loop turn after it that
// paints its frame; and connections made with the view zoomed out to 0.3. Prints each
// figure in processor time (wall time beside it) with its target and the load. Targets
// grow linearly: 100 ms per step at 50,000, 2 ms per connection at 10,000. Fails only at
// ten times a target, or when a step was not repainted.
#include "EditorFixture.h"
#include "CanvasBench.h"

#include "CanvasHelperItems.h"
#include "CCircuitEditorSelection.h"

#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>

using namespace EditorFixture;

namespace
{
const int columns = 100;

double median(QVector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}
} // namespace

class BenchLadder : public QObject
{
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<int>("elements");
        QTest::newRow("10,000 elements") << 10000;
        QTest::newRow("50,000 elements") << 50000;
    }
    void steps()
    {
        QFETCH(int, elements);
        const double stepTarget = 100.0 * elements / 50000, wireTarget = 2.0 * elements / 10000;
        const int rungs = elements / 2;
        Bench b;
        CCircuitEditor* c = b.canvas.get();
        c->setEditorSize(200000);
        c->resize(1024, 768);
        c->show();
        QVERIFY(QTest::qWaitForWindowExposed(c));

        // The ladder, routed once at the end as an opened file is.
        QElapsedTimer build;
        build.start();
        Ladder ladder;
        c->setInternalMove(true);
        QVERIFY(ladder.build(b, rungs));
        ICircuitElement* ground = ladder.ground;
        ICircuitNode* groundNet = ladder.groundNet;
        auto rungAt = [&](int k) { return ladder.rungPlace(k); };
        c->setInternalMove(false);
        QCOMPARE(groundNet->elementNodeCount(), rungs + 1);
        c->zoomFit();
        QCoreApplication::processEvents();
        const qint64 buildMs = build.elapsed();

        PaintCounter counter;
        c->viewport()->installEventFilter(&counter);
        QElapsedTimer t;
        bool allRepainted = true;
        // A step and the event-loop turn after it, which paints its frame.
        QVector<double> wall;
        auto timed = [&](const std::function<void()>& step) {
            const int before = counter.paints;
            t.start();
            const double cpu = threadMs();
            step();
            QCoreApplication::processEvents();
            const double ms = threadMs() - cpu;
            wall << t.nsecsElapsed() / 1e6;
            allRepainted = allRepainted && counter.paints > before;
            return ms;
        };
        auto mouse = [c](QEvent::Type type, const QPointF& scene) {
            const QPoint vp = c->mapFromScene(scene);
            QMouseEvent e(type, vp, c->viewport()->mapToGlobal(vp), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ControlModifier);
            QApplication::sendEvent(c->viewport(), &e);
        };
        auto band = [&](const QRectF& r) {
            mouse(QEvent::MouseButtonPress, r.topLeft());
            mouse(QEvent::MouseMove, r.bottomRight());
            mouse(QEvent::MouseButtonRelease, r.bottomRight());
        };

        // Zoom to Fit from the canvas's own scale.
        QVector<double> fits;
        for (int i = 0; i < 3; ++i) {
            c->zoomOne();
            QCoreApplication::processEvents();
            fits << timed([c]() { c->zoomFit(); });
        }
        // Select all with the rectangle, from outside the ladder's top left corner.
        const QRectF all = c->graphicsScene()->itemsBoundingRect().adjusted(-60, -60, 60, 60);
        QVector<double> selects;
        for (int i = 0; i < 3; ++i) {
            selects << timed([&]() { band(all); });
            QCOMPARE(c->groupSelection()->elementList().size(), elements + 1);
        }
        // A group, the first fifth of the rows, moved right and back by one grid step.
        const int rows = (rungs + columns - 1) / columns;
        const QRectF group(-100, -60, columns * 200 + 100, (rows / 5) * 300);
        band(group);
        QCoreApplication::processEvents();
        QCOMPARE(c->groupSelection()->elementList().size(), 2 * columns * (rows / 5));
        CSelectionRectangleItem* rect = c->selectionRectangle();
        QVERIFY(rect && rect->hasFocus());
        ICircuitElement* first = b.circuit()->element(1);
        const QPointF start = b.item(first)->pos();
        QVector<double> moves;
        for (int i = 0; i < 4; ++i)
            moves << timed([&]() { QTest::keyClick(c->viewport(), i % 2 ? Qt::Key_Left : Qt::Key_Right); });
        QCOMPARE(b.item(first)->pos(), start);
        c->scene()->clearSelection();
        if (rect)
            rect->hide();

        // Connections at 0.3: new rungs beyond the last, each capacitor to the ground net.
        c->zoomOne();
        c->scale(0.3, 0.3);
        QVector<double> wires;
        for (int k = rungs; k < rungs + 10; ++k) {
            ICircuitElement* r = b.place(QStringLiteral("resistor.ece"), rungAt(k));
            ICircuitElement* cap = b.place(QStringLiteral("capacitor.ece"), ladder.capacitorPlace(k));
            QVERIFY(r && cap);
            c->centerOn(rungAt(k));
            QCoreApplication::processEvents();
            wires << timed([&]() { QVERIFY(c->makeConnection(b.terminalItem(r, "n"), b.terminalItem(cap, "p"))); });
            wires << timed([&]() {
                QVERIFY(c->makeConnection(b.terminalItem(cap, "n"), b.terminalItem(ground, "ground")));
            });
        }
        QCOMPARE(groundNet->elementNodeCount(), rungs + 11);

        const double fit = median(fits), select = median(selects), move = median(moves), wire = median(wires);
        // The wall times in the order taken: the fits, the selections, the moves, the connections.
        auto wallOf = [&](int from, int count) { return median(wall.mid(from, count)); };
        const int w0 = fits.size(), w1 = w0 + selects.size(), w2 = w1 + moves.size();
        auto line = [](const char* what, double ms, double wallMs, double target) {
            std::printf("  %-44s %9.2f ms processor, %9.2f ms wall (target %.0f ms) %s\n", what, ms, wallMs, target,
                        ms < target ? "met" : "MISSED");
        };
        std::printf("bench_ladder: %d elements, ground net of %d terminals, built and fitted in %lld ms, load %s\n",
                    elements, rungs + 1, buildMs, qPrintable(loadAverage()));
        line("Zoom to Fit and its frame", fit, wallOf(0, w0), stepTarget);
        line("select all with the rectangle and its frame", select, wallOf(w0, selects.size()), stepTarget);
        line("move a fifth one grid step and its frame", move, wallOf(w1, moves.size()), stepTarget);
        std::printf("  %-44s %9.3f ms processor, %9.3f ms wall (target %.0f ms) %s\n",
                    "a connection at scale 0.3 and its frame", wire, wallOf(w2, wires.size()), wireTarget,
                    wire < wireTarget ? "met" : "MISSED");
        std::fflush(stdout);
        QVERIFY2(allRepainted, "a step was not repainted");
        QVERIFY2(fit < 10 * stepTarget, "Zoom to Fit is far above its target");
        QVERIFY2(select < 10 * stepTarget, "selecting all is far above its target");
        QVERIFY2(move < 10 * stepTarget, "moving the group is far above its target");
        QVERIFY2(wire < 10 * wireTarget, "a connection zoomed out is far above its target");
    }
};

QTEST_MAIN(BenchLadder)
#include "bench_ladder.moc"
