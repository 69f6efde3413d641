// The circuit preview as a second view of the canvas's 5,000-element scene: zoomFit()
// followed by a repaint, as when the wizard's page is resized. Prints median and worst
// time. Target: one frame (16 ms); fails only far above it.
#include "BenchScene.h"

#include "CCircuitPreview.h"

#include <TestSupport.h>

#include <QElapsedTimer>

#include <algorithm>

using namespace EditorFixture;

class BenchPreview : public QObject
{
    Q_OBJECT

private slots:
    void fitAndRepaint()
    {
        const double target = 16.0;
        Bench b;
        b.canvas->resize(1280, 800);
        b.canvas->setEditorSize(40000);
        const BenchScene large(b);
        QCOMPARE(large.wires, 5000);

        CCircuitPreview preview;
        preview.setScene(b.canvas->graphicsScene());
        preview.setCircuitEditor(b.canvas.get());
        preview.resize(600, 400);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.zoomFit();
        preview.viewport()->repaint(); // the first one fills the caches

        QVector<double> fits, totals;
        QElapsedTimer t;
        for (int i = 0; i < 20; ++i) {
            t.start();
            preview.zoomFit();
            fits << t.nsecsElapsed() / 1e6;
            preview.viewport()->repaint();
            totals << t.nsecsElapsed() / 1e6;
        }
        std::sort(fits.begin(), fits.end());
        std::sort(totals.begin(), totals.end());
        printf("preview benchmark: %d elements, %d wires\n", b.canvas->elementItems().count(), large.wires);
        printf("  zoomFit:            median %.2f ms, worst %.2f ms\n", fits.at(fits.size() / 2), fits.last());
        printf("  zoomFit and repaint: median %.2f ms, worst %.2f ms (target %.0f ms)\n",
               totals.at(totals.size() / 2), totals.last(), target);
        fflush(stdout);
        QVERIFY2(totals.at(totals.size() / 2) < 10 * target, "fitting and repainting is far above one frame");
    }
};

ZEFTEST_MAIN(BenchPreview)
#include "bench_preview.moc"
