// Canvas at scale: 5,000 elements and 5,000 wires; a group of 500 elements dragged
// with the selection rectangle at fit zoom and at 1:1, each move timed with the
// event-loop turn after it that paints its frame; repaints at both zooms. Prints median
// and worst time per move with its frame and per repaint, how many moves were
// repainted, and the peak memory. Target: one frame (16 ms) each; fails only far above
// it, or when a move was not repainted.
#include "BenchScene.h"
#include "CanvasBench.h"

#include "CanvasHelperItems.h"
#include "CCircuitEditorSelection.h"
#include "CClipboard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

using namespace EditorFixture;

namespace
{
// A median below this prints as met; the checks fail only from ten times it, 160 ms.
const double TargetMs = 16.0;

struct Figures
{
    double median;
    double worst;
};

// Sorts its own copy, so the caller's times keep their order. With an even count the upper of the
// two middle values is the median: of 60 moves the 31st, of 3 rounds the second. The list must not
// be empty.
Figures figures(QVector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.last()};
}

// Reads the peak resident memory of the whole process, so it includes whatever ran before in the
// same run. From a line such as "VmHWM:  51200 kB" the label is cut off and the first word, 51200,
// is the result; -1 means the file or the line was not there.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace

// Resistors in rows of 100, each row one chain, wired once at the end, on a shown
// canvas fitted to them.
static void showChains(Bench& b, int elements)
{
    CCircuitEditor* c = b.canvas.get();
    c->resize(1024, 768);
    c->show();
    // A failed check in this helper only returns from the helper, so its callers ask
    // QTest::currentTestFailed() before they go on.
    QVERIFY(QTest::qWaitForWindowExposed(c));
    c->setEditorSize(200000);
    c->setInternalMove(true);
    ICircuitElement* previous = nullptr;
    for (int i = 0; i < elements; ++i) {
        ICircuitElement* e = b.place("resistor.ece", QPointF((i % 100) * 150, (i / 100) * 120));
        QVERIFY(e);
        // The first element of a row is not joined to the last of the row before: element 100
        // starts a new chain. A row of 100 thus has 99 connections, and 10,000 elements have
        // 9,900.
        if (previous && i % 100)
            QVERIFY(b.solver->makeConnection(b.terminal(previous, "n"), b.terminal(e, "p")));
        previous = e;
    }
    c->setInternalMove(false);
    c->zoomFit();
    QCoreApplication::processEvents();
}

// Each test builds a bench of its own and prints its figures before it checks the limits, so a run
// that fails a limit still shows what was measured. The limits are judged by medians or single
// timings of whole steps; worst times are only printed.
class BenchCanvas : public QObject
{
    Q_OBJECT

private slots:
    void dragAndRepaint()
    {
        Bench b;
        b.canvas->resize(1280, 800);
        b.canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.canvas.get()));
        b.canvas->setEditorSize(40000);

        // 5,000 resistors in chains, 5,000 wires.
        QElapsedTimer build;
        build.start();
        const BenchScene large(b);
        const QVector<ICircuitElement*>& grid = large.grid;
        const int columns = BenchScene::Columns, wires = large.wires;
        const qint64 buildMs = build.elapsed();
        QCOMPARE(b.canvas->nodeItems().count(), 5000);
        QVERIFY(b.canvas->elementItems().count() >= 5000);

        // The group: the first five rows (500 elements with their wires).
        QList<QGraphicsItem*> group;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < columns; ++col)
                group << b.item(grid[row * columns + col]);
        // The node items of the whole canvas go in, not just those of the five rows; the count
        // below therefore looks at element items alone.
        for (CCircuitEditorNodeItem* n : b.canvas->nodeItems())
            group << n;
        CSelectionRectangleItem* rect = b.canvas->showSelectionRectangle(QRectF(-7100, -3100, 15200, 700));
        rect->setItemList(group);
        int grouped = 0;
        for (QGraphicsItem* i : rect->itemList())
            grouped += i->type() == CCircuitEditorElementItem::Type;
        QCOMPARE(grouped, 500);

        QGraphicsScene* scene = b.canvas->graphicsScene();
        PaintCounter counter;
        // A graphics view gets its paint events at the viewport, so a filter on the canvas itself
        // would not see the frames.
        b.canvas->viewport()->installEventFilter(&counter);
        QElapsedTimer t;
        // 60 moves of the group from the rectangle's centre, each with its frame: the
        // move event and the event-loop turn after it. Counts the moves repainted.
        int repainted = 0, moved = 0;
        // Drags the group once and gives the figures of its moves; it is run at both zooms, and
        // the repainted and moved counters add up over both runs to 120 moves.
        auto drag = [&]() {
            QPointF at = b.canvas->snapToGrid(rect->sceneBoundingRect().center());
            auto send = [&](QEvent::Type type) {
                QGraphicsSceneMouseEvent e(type);
                e.setScenePos(at);
                e.setButton(Qt::LeftButton);
                e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
                scene->sendEvent(rect, &e);
            };
            rect->setItemList(group);
            // Paints what is still pending before the press, so that the first move is not charged
            // for it.
            QCoreApplication::processEvents();
            send(QEvent::GraphicsSceneMousePress);
            QVector<double> moves;
            for (int i = 0; i < 60; ++i) {
                // Each step goes 10 right and every second one also 10 down, so one drag of 60
                // moves shifts the group by 600 and 300.
                at += QPointF(10, i % 2 ? 10 : 0);
                const int paintsBefore = counter.paints;
                t.start();
                send(QEvent::GraphicsSceneMouseMove);
                // Updates of the view are queued, so without this turn only the handling of the
                // move would be timed and the frame would fall outside the clock.
                QCoreApplication::processEvents();
                moves << t.nsecsElapsed() / 1e6;
                // Several paint events in one turn still count as one repainted move.
                repainted += counter.paints > paintsBefore;
                ++moved;
            }
            send(QEvent::GraphicsSceneMouseRelease);
            QCoreApplication::processEvents();
            return figures(moves);
        };
        b.canvas->zoomFit();
        const Figures moveFit = drag();
        // The first element starts at x -7000 and should now be near -6400; the limit of -6500
        // leaves 100 for snapping. After the second drag it should be near -5800, with the limit
        // at -5900. Without these checks a drag that moved nothing could pass as a fast one.
        QVERIFY(b.item(grid[0])->pos().x() > -7000 + 500);
        b.canvas->zoomOne();
        // At 1:1 the view shows only a part of the scene, so the group has to be brought into it;
        // moved out of sight, it need not cause any paint and the repaint check would fail.
        b.canvas->centerOn(rect->sceneBoundingRect().center());
        const Figures moveOne = drag();
        QVERIFY(b.item(grid[0])->pos().x() > -7000 + 1100);

        auto repaints = [&](int count) {
            QVector<double> ms;
            b.canvas->viewport()->repaint(); // the first one fills the caches
            for (int i = 0; i < count; ++i) {
                t.start();
                // Unlike update(), repaint() paints before it returns, so no event-loop turn is
                // needed inside the clock.
                b.canvas->viewport()->repaint();
                ms << t.nsecsElapsed() / 1e6;
            }
            return figures(ms);
        };
        b.canvas->zoomFit();
        const Figures fit = repaints(20);
        b.canvas->zoomOne();
        b.canvas->centerOn(0, 0);
        const Figures one = repaints(20);

        printf("canvas benchmark: %d elements, %d wires built in %lld ms\n", b.canvas->elementItems().count(),
               wires, buildMs);
        auto line = [](const char* what, const Figures& f) {
            printf("  %-30s median %.2f ms, worst %.2f ms (target %.0f ms) %s\n", what, f.median, f.worst, TargetMs,
                   f.median < TargetMs ? "met" : "MISSED");
        };
        line("drag of 500 at fit, per move:", moveFit);
        line("drag of 500 at 1:1, per move:", moveOne);
        printf("  moves repainted: %d of %d\n", repainted, moved);
        line("repaint at fit:", fit);
        line("repaint at 1:1:", one);
        printf("  peak memory: %ld kB, load %s\n", peakKb(), qPrintable(loadAverage()));
        fflush(stdout);
        QVERIFY2(repainted == moved, "a move of the group was not repainted");
        QVERIFY2(moveFit.median < 10 * TargetMs, "moving the group at fit is far above one frame");
        QVERIFY2(moveOne.median < 10 * TargetMs, "moving the group at 1:1 is far above one frame");
        QVERIFY2(fit.median < 10 * TargetMs, "repainting at fit is far above one frame");
        QVERIFY2(one.median < 10 * TargetMs, "repainting at 1:1 is far above one frame");
    }

    // 5,000 chained elements; 100 of them (a row) and 1,000 (ten rows) taken with the
    // rectangle, copied and pasted beside the rest, three times each. Prints the median
    // times in processor time (wall time beside them) with the load. Target: 100 ms per
    // step at 1,000, linear (10 ms at 100).
    void selectCopyPaste()
    {
        Bench b;
        CClipboard board;
        b.canvas->setClipboard(&board);
        b.canvas->resize(1280, 800);
        b.canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.canvas.get()));
        b.canvas->setEditorSize(40000);
        ICircuitElement* previous = nullptr;
        for (int i = 0; i < 5000; ++i) {
            // Puts the drawing between x -7000 and 7850 and y -3000 and 2880; the selection bounds
            // and the paste places below are worked out from these numbers.
            ICircuitElement* e = b.place("resistor.ece", QPointF((i % 100) * 150 - 7000, (i / 100) * 120 - 3000));
            if (previous && i % 100)
                b.solver->makeConnection(b.terminal(previous, "n"), b.terminal(e, "p"));
            previous = e;
        }
        b.canvas->zoomFit();
        QCoreApplication::processEvents();
        CCircuitEditor* c = b.canvas.get();
        // Sends the event through the viewport in whole pixels, as a real mouse would, with
        // Control held. On a release the list of buttons still down is empty, which is how Qt
        // reports it.
        auto mouse = [c](QEvent::Type type, const QPointF& scene) {
            const QPoint vp = c->mapFromScene(scene);
            QMouseEvent e(type, vp, c->viewport()->mapToGlobal(vp), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ControlModifier);
            QApplication::sendEvent(c->viewport(), &e);
        };
        struct Step
        {
            QVector<double> cpu, wall;
        };
        QElapsedTimer t;
        // Runs one step and adds its processor and wall time to the lists, so the three rounds of
        // a step end up together for the median.
        auto timed = [&](Step& step, const std::function<void()>& call) {
            t.start();
            const double cpu = threadMs();
            call();
            step.cpu << threadMs() - cpu;
            step.wall << t.nsecsElapsed() / 1e6;
        };
        // Gathered over both sizes and checked once at the end, so that one slow step does not
        // hide the figures of the others.
        bool farAbove = false;
        // Counts the rows used below the drawing, 150 apart, with one left free after each paste.
        // The small pastes go to rows 0, 2 and 4, the large ones to 6, 17 and 28, so no paste
        // begins at the place of another.
        int pasteRow = 0;
        for (int rows : {1, 10}) {
            const int selected = rows * 100;
            const double target = selected / 10.0;
            Step select, copy, paste;
            for (int round = 0; round < 3; ++round) {
                timed(select, [&]() {
                    mouse(QEvent::MouseButtonPress, QPointF(-7100, -3100));
                    // The lower edge runs halfway between two rows: for ten rows it is at -1860,
                    // below the tenth at -1920 and above the eleventh at -1800.
                    mouse(QEvent::MouseMove, QPointF(8100, -3000 + (rows - 1) * 120 + 60));
                    mouse(QEvent::MouseButtonRelease, QPointF(8100, -3000 + (rows - 1) * 120 + 60));
                });
                // Makes sure that the copy works on the intended number; the copy itself is
                // checked only through what the paste adds.
                QCOMPARE(c->groupSelection()->elementList().size(), selected);
                timed(copy, [c]() { c->copy(); });
                const int before = b.circuit()->elementCount();
                timed(paste, [&]() { c->paste(QPointF(-7000, 4000 + pasteRow * 150)); });
                pasteRow += rows + 1;
                // Pasted elements stay, so the drawing grows from round to round: the ten-row
                // rounds begin with 5,300 elements, and 8,300 are there at the end.
                QCOMPARE(b.circuit()->elementCount(), before + selected);
            }
            auto line = [&](const char* what, const Step& s) {
                const double cpu = figures(s.cpu).median;
                std::printf("canvas clipboard: %-6s %4d of 5,000+ elements: %7.1f ms processor, %7.1f ms wall "
                            "(target %.0f ms) %s\n",
                            what, selected, cpu, figures(s.wall).median, target, cpu < target ? "met" : "MISSED");
                farAbove = farAbove || cpu >= 10 * target;
            };
            line("select", select);
            line("copy", copy);
            line("paste", paste);
        }
        std::printf("canvas clipboard: load %s\n", qPrintable(loadAverage()));
        fflush(stdout);
        QVERIFY2(!farAbove, "a clipboard step is far above its target");
    }

    // Deleting the last ten rows (1,000 elements) of a large drawing with the Delete key,
    // then closing the project part, at two sizes: the deletion should not grow with the
    // drawing, the close only linearly.
    void deleteAndClose_data()
    {
        // These two sizes also serve the test that destroys the canvas.
        QTest::addColumn<int>("elements");
        QTest::newRow("10,000 elements") << 10000;
        QTest::newRow("40,000 elements") << 40000;
    }
    void deleteAndClose()
    {
        QFETCH(int, elements);
        const int deleted = 1000;
        // The close: 15 ms per 1,000 elements.
        const double deleteTarget = 100, closeTarget = 15.0 * elements / 1000;
        Bench b;
        CCircuitEditor* c = b.canvas.get();
        showChains(b, elements);
        if (QTest::currentTestFailed())
            return;
        auto mouse = [c](QEvent::Type type, const QPointF& scene) {
            const QPoint vp = c->mapFromScene(scene);
            QMouseEvent e(type, vp, c->viewport()->mapToGlobal(vp), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ControlModifier);
            QApplication::sendEvent(c->viewport(), &e);
        };
        const int rows = elements / 100;
        // The rectangle begins half a row above the first row to go. With 10,000 elements it runs
        // from y 10740 to 12000: row 90 at 10800 is inside, row 89 at 10680 is not.
        const double top = (rows - deleted / 100) * 120 - 60, bottom = rows * 120;
        mouse(QEvent::MouseButtonPress, QPointF(-100, top));
        mouse(QEvent::MouseMove, QPointF(100 * 150, bottom));
        mouse(QEvent::MouseButtonRelease, QPointF(100 * 150, bottom));
        QCOMPARE(c->groupSelection()->elementList().size(), deleted);
        QElapsedTimer t;
        t.start();
        double cpu = threadMs();
        QTest::keyClick(c->viewport(), Qt::Key_Delete);
        // Objects given to deleteLater() are freed here, inside the measured time; otherwise their
        // cost would fall on a later step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double deleteMs = threadMs() - cpu, deleteWall = t.nsecsElapsed() / 1e6;
        QCOMPARE(b.circuit()->elementCount(), elements - deleted);
        // Undo brings the deleted back, redo deletes them again.
        cpu = threadMs();
        c->undo();
        const double undoMs = threadMs() - cpu;
        QCOMPARE(b.circuit()->elementCount(), elements);
        cpu = threadMs();
        // Besides being timed, this puts the drawing back to the state after the deletion, from
        // which the close is measured.
        c->redo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double redoMs = threadMs() - cpu;
        QCOMPARE(b.circuit()->elementCount(), elements - deleted);
        // The slower of the two decides whether the target is met.
        std::printf("canvas teardown: undo and redo the deletion: %7.1f and %7.1f ms processor (target %.0f ms) %s\n",
                    undoMs, redoMs, deleteTarget, qMax(undoMs, redoMs) < deleteTarget ? "met" : "MISSED");
        t.start();
        cpu = threadMs();
        // The close has to succeed and leave no element, which the count after it confirms; a
        // close that gave up early would otherwise look fast.
        QVERIFY(c->closeProjectPart());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double closeMs = threadMs() - cpu, closeWall = t.nsecsElapsed() / 1e6;
        QCOMPARE(b.circuit()->elementCount(), 0);
        std::printf("canvas teardown: delete %d of %5d elements:   %7.1f ms processor, %7.1f ms wall (target %.0f ms) "
                    "%s\n",
                    deleted, elements, deleteMs, deleteWall, deleteTarget, deleteMs < deleteTarget ? "met" : "MISSED");
        std::printf("canvas teardown: close the remaining %5d: %7.1f ms processor, %7.1f ms wall (target %.0f ms) "
                    "%s; load %s\n",
                    elements - deleted, closeMs, closeWall, closeTarget, closeMs < closeTarget ? "met" : "MISSED",
                    qPrintable(loadAverage()));
        fflush(stdout);
        QVERIFY2(deleteMs < 10 * deleteTarget && closeMs < 10 * closeTarget && undoMs < 10 * deleteTarget &&
                     redoMs < 10 * deleteTarget,
                 "a teardown step is far above its target");
    }

    // The canvas destroyed with its drawing, as the program's end destroys it after its
    // window closed, at two sizes: 15 ms per 1,000 elements.
    void destroyCanvas_data() { deleteAndClose_data(); }
    void destroyCanvas()
    {
        QFETCH(int, elements);
        const double target = 15.0 * elements / 1000;
        Bench b;
        showChains(b, elements);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(b.canvas->elementItems().count(), elements);
        // Emptied before the clock starts, so that dropping the commands is not counted as part of
        // destroying the canvas.
        b.canvas->undoStack()->clear();
        QElapsedTimer t;
        t.start();
        const double cpu = threadMs();
        // The solver and its full circuit are still alive and bound here, unlike in the fixture's
        // own teardown, which unbinds the canvas and clears the circuit first. That makes this the
        // costly path the test is after.
        b.canvas.reset();
        const double ms = threadMs() - cpu, wall = t.nsecsElapsed() / 1e6;
        // The bench's destructor uses the canvas without asking whether there is one, so an empty
        // one has to take its place.
        b.canvas.reset(new CCircuitEditor); // for the fixture's end
        std::printf("canvas teardown: destroy the canvas of %5d:   %7.1f ms processor, %7.1f ms wall (target %.0f ms) "
                    "%s; load %s\n",
                    elements, ms, wall, target, ms < target ? "met" : "MISSED", qPrintable(loadAverage()));
        fflush(stdout);
        QVERIFY2(ms < 10 * target, "destroying the canvas is far above its target");
    }
};

// Makes the QApplication that the widgets need and runs the private slots; a test name on the
// command line runs that one alone.
QTEST_MAIN(BenchCanvas)
#include "bench_canvas.moc"
