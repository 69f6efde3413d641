// The symbol designer and its two dialogs as the user sees them: a box with a picture
// and three ports, and each dialog as the designer opens it. DESIGNER_SHOT_DIR names
// the folder of the pictures; on an X display (xcb) they are taken from the screen.
#include "DesignerFixture.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

using namespace EditorFixture;
using namespace DesignerFixture;

namespace
{
// The 200 ms let painting and the window system catch up. On xcb the whole screen is grabbed and
// cut to frameGeometry(), so the window frame is in the picture; elsewhere the widget paints
// itself and the frame is missing.
QImage shotOf(QWidget* w)
{
    QTest::qWait(200);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return w->screen()->grabWindow(0).toImage().copy(w->frameGeometry());
    return w->grab().toImage();
}

// With the variable unset or empty nothing is written, so the test also runs where nobody wants
// the pictures.
void keep(const QImage& shot, const char* name)
{
    const QString dir = qEnvironmentVariable("DESIGNER_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(shot.save(QDir(dir).filePath(QLatin1String(name))));
}

// Looks at every second pixel in both directions, one in four. The limits below count these
// samples: 200 of them stand for about 800 pixels.
int pixelsLike(const QImage& shot, const std::function<bool(const QColor&)>& like)
{
    int n = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            n += like(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}
} // namespace

class TestDesignerShot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startServices()); }

    void designerAndDialogs()
    {
        Bench b;
        ICircuitElement* r1 = b.place(QStringLiteral("resistor.ece"), QPointF(0, 0));
        ICircuitElement* r2 = b.place(QStringLiteral("resistor.ece"), QPointF(300, 0));
        CSubCircuitEditor designer;
        designer.setWindowTitle(QStringLiteral("Symbol Designer"));
        designer.setGeometry(0, 0, 520, 420);
        designer.setCircuitEditor(b.canvas.get());
        // The size is set before the ports are dropped, because the drop points are chosen for the
        // sides of this box.
        designer.setSubCircuitItemSize(qMakePair(8, 6));

        QImage picture(96, 64, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        {
            // The block ends the painter before the image is turned into a pixmap; an image should
            // not be read while a painter is still active on it.
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, 0, 96, 64);
            g.setColorAt(0, QColor(0xf4, 0xa2, 0x61));
            g.setColorAt(1, QColor(0x2a, 0x6f, 0x97));
            p.setBrush(g);
            p.setPen(QPen(QColor(0x12, 0x2b, 0x45), 3));
            p.drawEllipse(QRectF(8, 6, 80, 52));
        }
        designer.subCircuitItem()->setPixmap(QPixmap::fromImage(picture));
        QWidget source;
        // Three drops: on the right, on the left and, as y runs downwards, at the top. Each has to
        // be accepted and leaves one port, hence the count of 3.
        QVERIFY(drop(designer.scene(), QPointF(39, -10), payloadOf(r1->elementNode(QStringLiteral("p"))), &source));
        QVERIFY(drop(designer.scene(), QPointF(-41, 10), payloadOf(r1->elementNode(QStringLiteral("n"))), &source));
        QVERIFY(drop(designer.scene(), QPointF(0, -29), payloadOf(r2->elementNode(QStringLiteral("p"))), &source));
        QCOMPARE(designer.subCircuitItem()->subCircuitNodeItems().size(), 3);

        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // Comes after the window is up, since fitting needs the final size of the view.
        designer.zoomFit();
        const QImage shot = shotOf(&designer);
        QVERIFY(!shot.isNull());
        keep(shot, "designer.png");
        // Counts exact cyan, so blended pixels at the edges are left out.
        QVERIFY2(pixelsLike(shot, [](const QColor& c) { return c == QColor(Qt::cyan); }) > 200, "no symbol box");
        // Finds the warm end of the gradient: its first colour has red 244 and blue 97 and passes.
        // Its last, with red 42, does not, and neither does the cyan box with red 0.
        QVERIFY2(pixelsLike(shot, [](const QColor& c) { return c.red() > 150 && c.red() > c.blue() + 40; })
                     > 20,
                 "no picture in the box");

        ZefTest::ScriptedResponder answers;
        QList<QImage> dialogs;
        // A dialog that was not exposed adds no picture, so the count of 2 below proves that both
        // really came up.
        answers.onDialog = [&](QDialog* d) {
            d->show();
            if (QTest::qWaitForWindowExposed(d))
                dialogs << shotOf(d);
            d->hide();
        };
        designer.showPixmapDialog();
        designer.showResizeDialog();
        QCOMPARE(dialogs.size(), 2);
        // Counts dark samples such as text; a form that shows nothing but its light background
        // would stay below the limit.
        for (const QImage& d : dialogs)
            QVERIFY2(pixelsLike(d, [](const QColor& c) { return c.lightness() < 80; }) > 50, "an empty dialog");
        // The pictures stand in the order of the two calls above, the picture dialog first.
        keep(dialogs.value(0), "designer-pixmap-dialog.png");
        keep(dialogs.value(1), "designer-size-dialog.png");
    }
};

ZEFTEST_MAIN(TestDesignerShot)
#include "tst_designershot.moc"
