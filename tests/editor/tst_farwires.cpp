// Far out, the view draws the wires of every net in one pass under the items
// (CanvasFarWires.h): what it shows is what the nets draw themselves, pixel for pixel,
// with a net and elements selected, after a group moved with a key and after a delete;
// and the screen then holds what a whole repaint draws.
#include "CanvasBench.h"
#include "CanvasUser.h"

#include "CanvasFarWires.h"

#include <QScreen>

using namespace EditorFixture;

namespace
{
QImage drawn(CCircuitEditor* c, bool byView)
{
    CanvasFarWires::setDrawnByView(byView);
    const QImage image = c->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    CanvasFarWires::setDrawnByView(true);
    return image;
}

QImage shown(CCircuitEditor* c)
{
    const QRect viewport(c->viewport()->mapTo(c, QPoint()), c->viewport()->size());
    return c->screen()->grabWindow(c->winId()).toImage().copy(viewport).convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestFarWires : public QObject
{
    Q_OBJECT

private slots:
    void viewDrawsAsTheNets_data()
    {
        QTest::addColumn<double>("zoom"); // 0: fitted
        QTest::addColumn<int>("rungs");
        // Fitted, the rail's runs lie over each other: their pixels are counted.
        QTest::newRow("fitted, 400 rungs") << 0.0 << 400;
        QTest::newRow("at 0.3") << 0.3 << 60; // a selected pen is wider than a pixel: stroked
        QTest::newRow("at 0.07") << 0.07 << 60;
    }
    void viewDrawsAsTheNets()
    {
        QFETCH(double, zoom);
        QFETCH(int, rungs);
        Bench b;
        CCircuitEditor* c = b.canvas.get();
        Ladder ladder;
        ladder.columns = 10;
        QVERIFY(ladder.buildShown(b, rungs));
        if (zoom > 0) {
            c->zoomOne();
            c->scale(zoom, zoom);
            c->centerOn(ladder.rungPlace(25));
            Bench::settle();
        }
        // Rungs 20 to 29 in the rectangle, and the ground net selected: darker and wider.
        const QRectF band(ladder.rungPlace(20) + QPointF(-60, -60), ladder.rungPlace(29) + QPointF(160, 200));
        CanvasUser::drag(c, band.topLeft(), band.bottomRight(), Qt::ControlModifier);
        c->nodeItem(ladder.groundNet)->setSelected(true);
        Bench::settle();
        const int frames = CanvasFarWires::framesDrawn();
        const QImage byView = drawn(c, true);
        QVERIFY2(CanvasFarWires::framesDrawn() > frames, "the view did not draw the wires");
        QVERIFY2(byView == drawn(c, false), "the view drew the wires unlike the nets");

        PaintCounter counter;
        c->viewport()->installEventFilter(&counter);
        const auto check = [&](const char* what) {
            QTRY_VERIFY(counter.paints > 0);
            Bench::settle();
            QVERIFY2(shown(c) == drawn(c, false), what);
            counter.paints = 0;
        };
        QTest::keyClick(c->viewport(), Qt::Key_Right);
        check("after the group moved, the screen differs from a whole repaint");
        QTest::keyClick(c->viewport(), Qt::Key_Delete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        check("after the delete, the screen differs from a whole repaint");
        c->undo();
        check("after the undo, the screen differs from a whole repaint");
    }
};

QTEST_MAIN(TestFarWires)
#include "tst_farwires.moc"
