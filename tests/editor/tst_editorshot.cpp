// The editor as the user sees it: a small circuit on the canvas with the output-variable
// panel beside it, listing the variables picked on the circuit. EDITOR_SHOT names the
// picture's file; on an X display (xcb) the picture is taken from the screen.
#include "EditorFixture.h"

#include "COutputVariablesWidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSplitter>

using namespace EditorFixture;

// The one test slot builds the circuit through the fixture and judges the rendered picture by
// counting coloured pixels, so it needs no reference image and tolerates small drawing
// differences.
class TestEditorShot : public QObject
{
    Q_OBJECT

private slots:
    void circuitWithItsOutputVariables()
    {
        Bench b;
        QSplitter window;
        window.setWindowTitle(QStringLiteral("Circuit Editor"));
        window.setGeometry(0, 0, 1000, 600);
        CCircuitEditor* canvas = b.canvas.get();
        auto* panel = new COutputVariablesWidget;
        panel->setXmlUtils(&b.xml);
        panel->setCircuitEditor(canvas);
        window.addWidget(canvas);
        window.addWidget(panel);
        window.setSizes({720, 280});

        ICircuitElement* v = b.place("vsrc_dc.ece", QPointF(0, 0));
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, -120));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(240, 0));
        ICircuitElement* g = b.place("ground.ece", QPointF(120, 140));
        QVERIFY(v && r && c && g);
        c->containerObject()->setProperty("Rotation", 1);
        QVERIFY(b.solver->makeConnection(b.terminal(v, "p"), b.terminal(r, "p")));
        ICircuitNode* out = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        QVERIFY(out);
        out->setNodeName(QStringLiteral("out"));
        // The returned node is passed as an end of the next connection, so the source's "n"
        // terminal joins this same net, giving three terminals on it.
        ICircuitNode* ground = b.solver->makeConnection(b.terminal(c, "n"), b.terminal(g, "ground"));
        QVERIFY(ground && b.solver->makeConnection(b.terminal(v, "n"), ground));
        QVERIFY(b.circuit()->addOutputVariable(out));
        QVERIFY(b.circuit()->addOutputVariable(r, b.terminal(r, "p")));
        // The panel got its editor before any variable was added, and nothing here refreshes it,
        // so two rows show that it follows the circuit.
        QCOMPARE(panel->outVarsList()->topLevelItemCount(), 2);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // scale() multiplies the view's current transform, so the order of these two calls
        // matters.
        canvas->zoomOne();
        canvas->scale(1.5, 1.5);
        canvas->centerOn(canvas->graphicsScene()->itemsBoundingRect().center());
        // Keeps the event loop running so that pending repaints are done before the picture is
        // taken.
        QTest::qWait(300);

        QImage shot;
        // Window id 0 grabs the whole screen, which is then cropped to the window's rectangle.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shot = window.screen()->grabWindow(0).toImage().copy(window.geometry());
        else
            shot = window.grab().toImage();
        QVERIFY(!shot.isNull());
        // Wires on the canvas side, the panel's rows on the other.
        const int split = canvas->width();
        int blue = 0, panelInk = 0;
        // Steps of 2 both ways sample a quarter of the pixels, so 50 hits stand for roughly 200
        // real ones.
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor px = shot.pixelColor(x, y);
                // The 10-pixel margin keeps the splitter handle out of the ink count: with a split
                // of 720, sampling starts at x = 732.
                if (x < split && px.blue() > 150 && px.red() < 100 && px.green() < 100)
                    ++blue;
                else if (x > split + 10 && px.lightness() < 100)
                    ++panelInk;
            }
        QVERIFY2(blue > 50, "no wires in the picture");
        QVERIFY2(panelInk > 50, "the panel shows nothing");
        // An unset variable reads as empty, and then the picture is checked but not saved.
        const QString file = qEnvironmentVariable("EDITOR_SHOT");
        if (!file.isEmpty())
            QVERIFY(shot.save(file));
        window.hide();
        // The window is declared after the bench and so destroyed first; as a splitter deletes its
        // children, a canvas left inside would be deleted twice.
        canvas->setParent(nullptr); // the bench deletes its canvas itself
        delete panel;
    }
};

QTEST_MAIN(TestEditorShot)
#include "tst_editorshot.moc"
