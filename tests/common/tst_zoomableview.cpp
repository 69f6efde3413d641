// The zoomable view: steps, fit mode across resizes, wheel and drag panning.
#include <CZoomableGraphicsView.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

namespace
{
// Sends a vertical wheel turn straight to the viewport, where a scroll area receives its input;
// the event is handled before the call returns. 120 is one notch of a common mouse wheel.
void wheel(QWidget* viewport, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF at(50, 50);
    QWheelEvent ev(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &ev);
}

// button is the one that changed and buttons those held afterwards: a move passes NoButton as the
// first, a release leaves the released one out of the second.
void mouse(QWidget* viewport, QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, pos, viewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &ev);
}

// A view that may not pan in its left half.
class HalfPanView : public CZoomableGraphicsView
{
public:
    // In a view 300 wide the border is at 150, so a press at x 200 may pan and one at x 20 may
    // not.
    bool canBeginPan(const QPoint& pos) const override { return pos.x() >= width() / 2; }
};
} // namespace

// The scene is shared by all tests and only read after initTestCase; the views are locals, so it
// outlives them.
class TestZoomableView : public QObject
{
    Q_OBJECT

    QGraphicsScene m_scene;

private slots:
    void initTestCase()
    {
        // Far larger than the drawing and the views: at 1:1 there is room to scroll both ways, and
        // fitting the scene rather than its items would give a clearly different scale.
        m_scene.setSceneRect(-1000, -1000, 2000, 2000);
        m_scene.addRect(QRectF(0, 0, 400, 200));
    }

    void stepsAndWheel_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("scale");
        QTest::newRow("up zooms in") << 120 << 1.1;
        // Only a positive delta zooms in; zero takes the same way as a negative one.
        QTest::newRow("zero zooms out") << 0 << 0.9;
        QTest::newRow("down zooms out") << -120 << 0.9;
    }
    void stepsAndWheel()
    {
        QFETCH(int, delta);
        QFETCH(double, scale);
        CZoomableGraphicsView view;
        view.setScene(&m_scene);
        view.resize(300, 300);
        // A new view starts in fit mode, so this sets a known scale of 1 for the step to multiply.
        view.zoomOne();
        wheel(view.viewport(), delta);
        QCOMPARE(view.transform().m11(), scale);
        QCOMPARE(view.transform().m22(), scale);
        QVERIFY(!view.isFitMode());
        view.zoomOne();
        QVERIFY(view.transform().isIdentity());
    }

    void controlWheelScrolls()
    {
        CZoomableGraphicsView view;
        view.setScene(&m_scene);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.zoomOne();
        const int before = view.verticalScrollBar()->value();
        // With Control held the same turn moves the scroll bar and leaves the scale alone.
        wheel(view.viewport(), -120, Qt::ControlModifier);
        QVERIFY(view.transform().isIdentity());
        QVERIFY(view.verticalScrollBar()->value() != before);
    }

    void fitModeFollowsResizes()
    {
        CZoomableGraphicsView view;
        view.setScene(&m_scene);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.isFitMode());
        view.zoomFit();
        const double fitted = view.transform().m11();
        // The width decides: 300 / 400 is 0.75, less what the frame takes. Fitting the 2000 wide
        // scene rectangle would give about 0.15.
        QVERIFY(fitted > 0.5 && fitted < 0.8); // 400 wide into about 300
        QCOMPARE(view.transform().m22(), fitted);

        // A manual step leaves fit mode, so the following resize must keep the scale.
        view.zoomIn();
        const double zoomed = view.transform().m11();
        view.resize(600, 600);
        QCoreApplication::processEvents();
        QCOMPARE(view.transform().m11(), zoomed);

        view.zoomFit();
        view.resize(300, 300);
        QCoreApplication::processEvents();
        QVERIFY(qAbs(view.transform().m11() - fitted) < 1e-9);
        view.resize(600, 600);
        QCoreApplication::processEvents();
        // Twice the size gives about twice the scale; 1.5 leaves room for the frame's share.
        QVERIFY(view.transform().m11() > fitted * 1.5);
    }

    void boundingRectWithoutScene()
    {
        CZoomableGraphicsView view;
        view.setSceneRect(1, 2, 3, 4);
        QCOMPARE(view.boundingRect(), QRectF(1, 2, 3, 4));
        view.setScene(&m_scene);
        // With a scene set, its items decide, although the rectangle given to the view is still in
        // place.
        QCOMPARE(view.boundingRect(), m_scene.itemsBoundingRect());
    }

    void dragPans()
    {
        HalfPanView view;
        view.setScene(&m_scene);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.zoomOne();
        QScrollBar* h = view.horizontalScrollBar();
        QScrollBar* v = view.verticalScrollBar();
        const int h0 = h->value(), v0 = v->value();
        mouse(view.viewport(), QEvent::MouseButtonPress, QPoint(200, 100), Qt::RightButton, Qt::RightButton);
        QVERIFY(view.isPanning());
        mouse(view.viewport(), QEvent::MouseMove, QPoint(180, 130), Qt::NoButton, Qt::RightButton);
        // The content follows the pointer, so the bars move against it: 20 to the left adds 20, 30
        // down takes 30 away.
        QCOMPARE(h->value(), h0 + 20);
        QCOMPARE(v->value(), v0 - 30);
        mouse(view.viewport(), QEvent::MouseMove, QPoint(170, 130), Qt::NoButton, Qt::RightButton);
        // Ten more to the left make 30 since the press; a step counted twice would show here.
        QCOMPARE(h->value(), h0 + 30);
        mouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(170, 130), Qt::RightButton, Qt::NoButton);
        QVERIFY(!view.isPanning());
        // After the release a move must not scroll, however far it goes.
        mouse(view.viewport(), QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
        QCOMPARE(h->value(), h0 + 30);

        // Where canBeginPan says no, the press goes to the view and nothing pans.
        mouse(view.viewport(), QEvent::MouseButtonPress, QPoint(20, 100), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!view.isPanning());
        mouse(view.viewport(), QEvent::MouseMove, QPoint(60, 140), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(h->value(), h0 + 30);
        mouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(60, 140), Qt::LeftButton, Qt::NoButton);
    }

    // Framed: centred at 1:1 when the drawing fits, smaller when not, again on each
    // resize; a user's scroll, zoom or press ends it, and in fit mode it fits.
    void frameFollowsResizesUntilTheUserActs_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("scroll bar") << "scroll";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("press") << "press";
        QTest::newRow("zoom one") << "zoomOne";
    }
    void frameFollowsResizesUntilTheUserActs()
    {
        QFETCH(QString, act);
        CZoomableGraphicsView view;
        view.setScene(&m_scene);
        // Needed before framing: in fit mode frameContent would not start it, as the end of this
        // test shows.
        view.zoomOne();
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRectF drawing(0, 0, 400, 200);
        // Allows two viewport pixels of rounding, turned into scene units by the scale: at 0.5
        // that is 4 units.
        const auto centred = [&] {
            const QPointF c = view.mapToScene(view.viewport()->rect().center());
            return qAbs(c.x() - drawing.center().x()) <= 2 / view.transform().m11() &&
                   qAbs(c.y() - drawing.center().y()) <= 2 / view.transform().m11();
        };
        const auto wholeShown = [&] {
            return view.mapToScene(view.viewport()->rect()).boundingRect().contains(drawing);
        };
        view.frameContent();
        QVERIFY(view.isFrameMode());
        QVERIFY(!view.isFitMode());
        QCOMPARE(view.transform().m11(), 1.0); // fits: not enlarged
        QVERIFY(centred());
        // 250 / 400 is 0.625 and 160 / 200 is 0.8, so the width sets the scale, and it falls below
        // 1.
        view.resize(250, 160);
        QTRY_VERIFY(view.transform().m11() < 1.0);
        QVERIFY(wholeShown());
        QVERIFY(centred());
        view.resize(900, 700);
        QTRY_COMPARE(view.transform().m11(), 1.0);
        QVERIFY(centred());
        // 60 / 400 would be 0.15, below the least scale, so the limit applies and the drawing is
        // cut off.
        view.resize(60, 60); // a quarter at the least: then centred, in part
        QTRY_COMPARE(view.transform().m11(), CZoomableGraphicsView::MinFrameScale);
        QVERIFY(centred());

        view.resize(300, 200);
        QTRY_VERIFY(view.transform().m11() < 1.0);
        // This ends framing, so each branch below starts it again before its own act.
        view.zoomOne(); // at 1:1 the drawing overflows, so the view can scroll
        if (act == "scroll") {
            view.frameContent();
            view.zoomIn(); // larger than the view: scroll bars
            // triggerAction emits actionTriggered as a user's click does; setValue would not.
            view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (act == "wheel") {
            view.frameContent();
            wheel(view.viewport(), 120);
        } else if (act == "press") {
            view.frameContent();
            mouse(view.viewport(), QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
            mouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        } else {
            view.frameContent();
            view.zoomOne();
        }
        QVERIFY(!view.isFrameMode());
        // Taken after the act. After the press, for example, it is still the scale framed for 300
        // x 200, at most 0.75, which framing would raise to 1 at 800 x 600.
        const QTransform kept = view.transform();
        view.resize(800, 600);
        QTRY_COMPARE(view.size(), QSize(800, 600));
        QCoreApplication::processEvents();
        QCOMPARE(view.transform(), kept);

        view.zoomFit(); // fit mode wins over framing
        view.frameContent();
        QVERIFY(view.isFitMode());
        QVERIFY(!view.isFrameMode());
    }
};

// Widgets are shown here, so a full QApplication is needed.
QTEST_MAIN(TestZoomableView)
#include "tst_zoomableview.moc"
