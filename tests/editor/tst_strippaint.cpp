// A region of strips far apart (a copied group's rectangle and the group pasted far from
// it) is repainted strip by strip: what the screen shows afterwards is what a whole
// repaint of the canvas draws, far out and close in.
#include "CanvasUser.h"

#include <QPaintEvent>
#include <QScreen>

using namespace EditorFixture;

namespace
{
// The paint events of the viewport, with the rectangles of the largest region seen.
class PaintRegions : public QObject
{
public:
    int paints = 0;
    int mostRects = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            mostRects = qMax(mostRects, static_cast<QPaintEvent*>(e)->region().rectCount());
        }
        return false;
    }
};
} // namespace

class TestStripPaint : public QObject
{
    Q_OBJECT

private slots:
    void stripsDrawAsTheWhole_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("target"); // the rung the group is pasted at
        QTest::newRow("fitted, to the right") << 0.0 << 38;
        QTest::newRow("fitted, below") << 0.0 << 50;
        QTest::newRow("at 0.5, to the right") << 0.5 << 38;
    }
    void stripsDrawAsTheWhole()
    {
        QFETCH(double, zoom);
        QFETCH(int, target);
        Bench b;
        CClipboard board;
        b.canvas->setClipboard(&board);
        CCircuitEditor* c = b.canvas.get();
        Ladder ladder;
        ladder.columns = 10;
        QVERIFY(ladder.buildShown(b, 60));
        if (zoom > 0) {
            c->zoomOne();
            c->scale(zoom, zoom);
            c->centerOn(ladder.rungPlace(25));
            Bench::settle();
        }
        // Two rungs taken with the rectangle at the left, pasted far to the right below.
        const QRectF band(ladder.rungPlace(20) + QPointF(-60, -60), ladder.rungPlace(21) + QPointF(160, 200));
        CanvasUser::drag(c, band.topLeft(), band.bottomRight(), Qt::ControlModifier);
        Bench::settle();
        c->copy();
        PaintRegions regions;
        c->viewport()->installEventFilter(&regions);
        c->paste(ladder.rungPlace(target) + QPointF(0, 150));
        QTRY_VERIFY(regions.paints > 0);
        QVERIFY2(regions.mostRects > 1, "the repaint was not of strips");
        const QRect viewport(c->viewport()->mapTo(c, QPoint()), c->viewport()->size());
        const QImage shown = c->screen()->grabWindow(c->winId()).toImage().copy(viewport).convertToFormat(QImage::Format_RGB32);
        const QImage whole = c->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), whole.size());
        QVERIFY2(shown == whole, "a strip was painted unlike the whole");
    }
};

QTEST_MAIN(TestStripPaint)
#include "tst_strippaint.moc"
