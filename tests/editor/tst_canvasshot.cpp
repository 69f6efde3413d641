// A small circuit of the shipped library drawn with its wires on the grid, saved as a
// picture (CANVAS_SHOT names the file). On an X display (xcb) the picture is taken
// from the screen, as the user sees it.
#include "EditorFixture.h"

#include <QImage>

using namespace EditorFixture;

class TestCanvasShot : public QObject
{
    Q_OBJECT

private slots:
    void smallCircuitOnTheGrid()
    {
        Bench b;
        CCircuitEditor* canvas = b.canvas.get();
        canvas->setWindowTitle(QStringLiteral("Canvas"));
        canvas->setGeometry(0, 0, 900, 600);
        canvas->setDarkGridColorPercent(115);
        ICircuitElement* v = b.place("vsrc_dc.ece", QPointF(0, 0));
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, -120));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(240, 0));
        ICircuitElement* g = b.place("ground.ece", QPointF(120, 140));
        QVERIFY(v && r && c && g);
        c->containerObject()->setProperty("Rotation", 1);
        QVERIFY(b.solver->makeConnection(b.terminal(v, "p"), b.terminal(r, "p")));
        QVERIFY(b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p")));
        ICircuitNode* ground = b.solver->makeConnection(b.terminal(c, "n"), b.terminal(g, "ground"));
        QVERIFY(ground && b.solver->makeConnection(b.terminal(v, "n"), ground));
        QCOMPARE(b.canvas->nodeItems().count(), 3);
        for (CCircuitEditorNodeItem* n : b.canvas->nodeItems()) {
            QVERIFY(!n->internalShape().isEmpty());
            // Every wire corner lies on the grid.
            const QPainterPath p = n->internalShape();
            for (int i = 0; i < p.elementCount(); ++i)
                QCOMPARE(canvas->snapToGrid(QPointF(p.elementAt(i).x, p.elementAt(i).y)),
                         QPointF(p.elementAt(i).x, p.elementAt(i).y));
        }
        const QImage shot = EditorFixture::shootCanvas(canvas);
        QVERIFY(!shot.isNull());
        // Not blank: grid, symbols and blue wires are all there.
        int blue = 0, dark = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor px = shot.pixelColor(x, y);
                if (px.blue() > 150 && px.red() < 100 && px.green() < 100)
                    ++blue;
                else if (px.lightness() < 80)
                    ++dark;
            }
        QVERIFY2(blue > 50, "no wires in the picture");
        QVERIFY2(dark > 50, "no symbols in the picture");
        const QString out = qEnvironmentVariable("CANVAS_SHOT");
        if (!out.isEmpty())
            QVERIFY(shot.save(out));
    }
};

QTEST_MAIN(TestCanvasShot)
#include "tst_canvasshot.moc"
