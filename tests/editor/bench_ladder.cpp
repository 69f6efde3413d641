// The canvas steps a user of a large drawing waits for, on an RC ladder of 10,000 and
// 50,000 elements (each capacitor on the one ground net) fitted to a shown canvas: the
// first paste of 100 elements after the drawing was made and the program was idle (and
// a second one), Zoom to Fit, select all with the rectangle (drawn with Ctrl held),
// copy 1,000 and 100 elements, move a selected group one grid step with an arrow key,
// connections made with the view zoomed out to 0.3, and Delete of 1,000 elements (half
// of them on the ground net) with its undo and redo. Each step that changes the picture
// is timed with the event-loop turn after it that paints its frame. Prints each figure
// in processor time (wall time beside it) with its target and the load. Targets at
// 50,000: the lower of the fastest peer's figure and 100 ms; the steps that walk the
// whole drawing (fit, select all, the group move) scale down linearly at 10,000, and a
// connection is 2 ms at 10,000. Fails only at ten times a target, or when a step was
// not repainted.
#include "EditorFixture.h"
#include "CanvasBench.h"

#include "CanvasHelperItems.h"
#include "CCircuitEditorSelection.h"
#include "CClipboard.h"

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
        // The peer's figures at 50,000 where they are below 100 ms.
        const double scale = elements / 50000.0;
        const double fitTarget = 61 * scale, selectTarget = 230 * scale, moveTarget = 100 * scale;
        const double copyTarget = 6.4, copySmallTarget = 2.6, pasteTarget = 10, deleteTarget = 274, undoTarget = 720,
                     redoTarget = 510, wireTarget = 2.0 * elements / 10000;
        const int rungs = elements / 2;
        Bench b;
        CClipboard board;
        b.canvas->setClipboard(&board);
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

        // Processor time of a step that paints nothing.
        auto cpuOf = [](const std::function<void()>& step) {
            const double cpu = threadMs();
            step();
            return threadMs() - cpu;
        };
        // Rungs from..to (each a resistor and its capacitor) in the rectangle.
        auto rungBand = [&](int from, int count) {
            const QPointF a = rungAt(from) + QPointF(-60, -60), z = rungAt(from + count - 1) + QPointF(160, 200);
            band(QRectF(a, z));
            QCoreApplication::processEvents();
            return c->groupSelection()->elementList().size();
        };

        // The first paste after the drawing was made, and a second one, over the ladder
        // in view; both undone.
        const int rowsOfLadder = (rungs + columns - 1) / columns;
        QCOMPARE(rungBand(0, 50), 100);
        c->copy();
        // As after an open, the node states are taken while the program is idle (the
        // user selects and copies meanwhile): their processor time is printed.
        const double idleStart = threadMs();
        for (int turn = 0; turn < 100000 && c->nodeStateLog()->isFilling(); ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double idleMs = threadMs() - idleStart;
        QVERIFY(!c->nodeStateLog()->isFilling());
        const int placed = b.circuit()->elementCount();
        const double firstPaste = timed([&]() { c->paste(QPointF(columns * 50, rowsOfLadder * 100)); });
        const double secondPaste = timed([&]() { c->paste(QPointF(columns * 100, rowsOfLadder * 200)); });
        QCOMPARE(b.circuit()->elementCount(), placed + 200);
        c->undo();
        c->undo();
        QCOMPARE(b.circuit()->elementCount(), placed);
        c->scene()->clearSelection();
        const int w0 = wall.size();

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
        // Copy 1,000 (five rows) and 100 elements.
        QVector<double> copies, smallCopies;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rungBand(0, 500), 1000);
            copies << cpuOf([c]() { c->copy(); });
            QCOMPARE(rungBand(1000, 50), 100);
            smallCopies << cpuOf([c]() { c->copy(); });
        }
        c->scene()->clearSelection();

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

        // Delete of the first five rows with the key, its undo and its redo.
        c->zoomFit();
        QCoreApplication::processEvents();
        const int before = b.circuit()->elementCount();
        QCOMPARE(rungBand(0, 500), 1000);
        const double deleted = timed([&]() {
            QTest::keyClick(c->viewport(), Qt::Key_Delete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QCOMPARE(b.circuit()->elementCount(), before - 1000);
        const double undone = timed([c]() { c->undo(); });
        QCOMPARE(b.circuit()->elementCount(), before);
        QCOMPARE(groundNet->elementNodeCount(), rungs + 11);
        const double redone = timed([c]() {
            c->redo();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QCOMPARE(b.circuit()->elementCount(), before - 1000);

        const double fit = median(fits), select = median(selects), move = median(moves), wire = median(wires);
        const double copy = median(copies), smallCopy = median(smallCopies);
        // The wall times in the order taken: the pastes, the fits, the selections, the
        // moves, the connections, the delete with its undo and redo.
        auto wallOf = [&](int from, int count) { return median(wall.mid(from, count)); };
        const int w1 = w0 + fits.size(), w2 = w1 + selects.size(), w3 = w2 + moves.size(), w4 = w3 + wires.size();
        bool farAbove = false;
        auto line = [&](const char* what, double ms, double wallMs, double target) {
            std::printf("  %-44s %9.2f ms processor, %9.2f ms wall (target %.1f ms) %s\n", what, ms, wallMs, target,
                        ms <= target ? "met" : "MISSED");
            farAbove = farAbove || ms >= 10 * target;
        };
        std::printf("bench_ladder: %d elements, ground net of %d terminals, built and fitted in %lld ms, load %s\n",
                    elements, rungs + 1, buildMs, qPrintable(loadAverage()));
        line("the first paste of 100 and its frame", firstPaste, wall.at(0), pasteTarget);
        line("a second paste of 100 and its frame", secondPaste, wall.at(1), pasteTarget);
        std::printf("  %-44s %9.2f ms processor, in slices while idle\n",
                    "(node states taken after the drawing was made)", idleMs);
        line("Zoom to Fit and its frame", fit, wallOf(w0, fits.size()), fitTarget);
        line("select all with the rectangle and its frame", select, wallOf(w1, selects.size()), selectTarget);
        line("copy 1,000", copy, copy, copyTarget);
        line("copy 100", smallCopy, smallCopy, copySmallTarget);
        line("move a fifth one grid step and its frame", move, wallOf(w2, moves.size()), moveTarget);
        line("a connection at scale 0.3 and its frame", wire, wallOf(w3, wires.size()), wireTarget);
        line("Delete 1,000 and its frame", deleted, wall.at(w4), deleteTarget);
        line("undo of that Delete and its frame", undone, wall.at(w4 + 1), undoTarget);
        line("redo of that Delete and its frame", redone, wall.at(w4 + 2), redoTarget);
        std::fflush(stdout);
        QVERIFY2(allRepainted, "a step was not repainted");
        QVERIFY2(!farAbove, "a step is far above its target");
    }
};

QTEST_MAIN(BenchLadder)
#include "bench_ladder.moc"
