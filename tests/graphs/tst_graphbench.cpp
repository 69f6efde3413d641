// Timing of a long run: an output file of 100,000 and of 1,000,000 points read and
// drawn; the replot of the reduced curve (with the same scales, drawn anew, and after a
// pan or a zoom) beside the plot without curves and beside a plain Qwt curve of the same points and pen, all
// in one process with one allocator.
// Prints each figure beside its target and whether it was met on one line; fails only
// far from the targets (ten times).
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetData.h"
#include "SolverOutputFile.h"
#include "TarvelCurve.h"

#include <BenchSupport.h>

#include <QElapsedTimer>
#include <QFile>
#include <qwt_scale_map.h>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_zoomer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

class TestGraphBench : public QObject
{
    Q_OBJECT

private slots:
    void longRun_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("dense");
        // Smooth: a few periods per thousand pixels. Dense: a period every few pixel
        // columns, so that the line fills most of the canvas.
        QTest::newRow("100,000 points, smooth") << 100000 << false;
        QTest::newRow("1,000,000 points, smooth") << 1000000 << false;
        QTest::newRow("100,000 points, dense") << 100000 << true;
        QTest::newRow("1,000,000 points, dense") << 1000000 << true;
    }
    void longRun()
    {
        QFETCH(int, count);
        QFETCH(bool, dense);
        // Targets for a million points; the read scales with the count.
        const double readTargetMs = 300.0 * count / 1000000, emptyRatioTarget = 2.0, ratioTarget = 20.0;
        QTemporaryDir dir;
        const QString path = dir.filePath("long.dat");
        {
            QByteArray bytes;
            bytes.reserve(count * 40);
            for (int i = 0; i < count; ++i) {
                const double t = i * 1e-7;
                const double v = dense ? std::sin(t * 2e5) + 0.05 * std::sin(t * 7.3e6)
                                       : std::sin(t * 2e8 / count) + 0.05 * std::sin(t * 7.3e9 / count);
                bytes += QByteArray::number(t, 'e', 6) + ' ' + QByteArray::number(v, 'e', 6) + ' '
                         + QByteArray::number(v * 0.5, 'e', 6) + '\n';
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }

        // Reading: the whole file, its lines and the values of two columns (the
        // best of three reads).
        QElapsedTimer timer;
        SolverOutputFile file;
        qint64 readMs = -1;
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            QVERIFY(file.load(path, {0, 1}));
            const qint64 ms = timer.elapsed();
            qInfo("  read %d: %lld ms", i + 1, ms);
            readMs = readMs < 0 ? ms : qMin(readMs, ms);
        }
        const QVector<QVector<double>> columns = file.columns();
        QCOMPARE(file.dataLineCount(), count);

        CGraphDisplayWidget w;
        AxisInfo x;
        AxisInfo y;
        y.column = 1;
        timer.restart();
        w.graph(path, x, "time", {y}, {"v"}, {}, {});
        const qint64 graphMs = timer.elapsed();
        QCOMPARE(w.curveCount(), 1);
        auto* reduced = static_cast<TarvelCurve*>(w.curve(0));
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* canvas = qobject_cast<QwtPlotCanvas*>(w.plotWidget()->canvas());
        QVERIFY(canvas);
        canvas->setPaintAttribute(QwtPlotCanvas::ImmediatePaint, true);
        PaintCounter paints(canvas);
        // The median of several replots, each painting the canvas (counted) before
        // replot() returns.
        auto replotMs = [&]() {
            w.plotWidget()->replot(); // warm-up
            QVector<double> times;
            for (int i = 0; i < 7; ++i) {
                const int before = paints.count;
                QElapsedTimer t;
                t.start();
                w.plotWidget()->replot();
                times.append(t.nsecsElapsed() / 1e6);
                if (paints.count != before + 1)
                    qFatal("a replot painted the canvas %d times", paints.count - before);
            }
            std::sort(times.begin(), times.end());
            return times.at(times.size() / 2);
        };
        timer.restart();
        w.plotWidget()->replot();
        const double firstMs = timer.nsecsElapsed() / 1e6;
        const double reducedMs = replotMs();
        QVERIFY(reduced->layerKept());
        // The reduced line alone, without painting it (what a replot reads of the
        // points).
        double lineMs = 0;
        {
            const QwtScaleMap xMap = w.plotWidget()->canvasMap(QwtPlot::xBottom);
            const QwtScaleMap yMap = w.plotWidget()->canvasMap(QwtPlot::yLeft);
            const auto run = reduced->runs().first();
            QVector<double> times;
            for (int i = 0; i < 7; ++i) {
                QElapsedTimer t;
                t.start();
                QVERIFY(!reduced->reducedPolyline(xMap, yMap, run.first, run.second, true).isEmpty());
                times.append(t.nsecsElapsed() / 1e6);
            }
            std::sort(times.begin(), times.end());
            lineMs = times.at(times.size() / 2);
        }
        // Each replot drawing the line anew (as after a zoom or pan step).
        reduced->setLayerKept(false);
        const double drawnMs = replotMs();
        reduced->setLayerKept(true);

        // Replots after a view change, as the panner and the zoomer make them: the
        // scales set anew, then one replot. Each step shows another view: a pan by a
        // few percent of the width, or a zoom to a half, a tenth, a hundredth and back.
        const QRectF base = w.data()->zoomer->zoomBase();
        enum ViewChange { Pan, Zoom };
        auto viewChangeMs = [&](ViewChange change) {
            QVector<double> times;
            for (int i = 0; i < 8; ++i) {
                QRectF view = base;
                if (change == Pan) {
                    view.translate(base.width() * 0.013 * (i + 1) * (i % 2 ? -1 : 1), 0);
                } else {
                    const double scales[] = {0.5, 0.1, 0.01, 1.0};
                    const double scale = scales[i % 4];
                    const double centre = base.left() + base.width() * (0.3 + 0.05 * i);
                    view = QRectF(centre - base.width() * scale / 2, base.top() + base.height() * (1 - scale) / 2,
                                  base.width() * scale, base.height() * scale);
                }
                QwtPlot* plot = w.plotWidget();
                plot->setAxisScale(QwtPlot::xBottom, view.left(), view.right());
                plot->setAxisScale(QwtPlot::yLeft, view.top(), view.bottom());
                const int before = paints.count;
                QElapsedTimer t;
                t.start();
                plot->replot();
                if (i > 0) // the first is a warm-up
                    times.append(t.nsecsElapsed() / 1e6);
                if (paints.count != before + 1)
                    qFatal("a replot painted the canvas %d times", paints.count - before);
            }
            w.data()->zoomer->zoom(base);
            std::sort(times.begin(), times.end());
            return times.at(times.size() / 2);
        };
        // Before: the columns drawn in the order of their points.
        reduced->setColumnPathShortened(false);
        const double panBeforeMs = viewChangeMs(Pan), zoomBeforeMs = viewChangeMs(Zoom);
        reduced->setColumnPathShortened(true);
        const double panMs = viewChangeMs(Pan), zoomMs = viewChangeMs(Zoom);

        reduced->setVisible(false);
        const double emptyMs = replotMs();
        const double emptyPanMs = viewChangeMs(Pan), emptyZoomMs = viewChangeMs(Zoom);

        // The same points as plain Qwt samples.
        QwtPlotCurve plain;
        plain.setSamples(columns.at(0), columns.at(1));
        plain.setPen(reduced->pen());
        plain.attach(w.plotWidget());
        const double plainMs = replotMs();
        plain.detach();

        const auto met = [](bool yes) { return yes ? "met" : "MISSED"; };
        const double emptyRatio = reducedMs / qMax(emptyMs, 0.01);
        const double ratio = plainMs / qMax(reducedMs, 0.01);
        // The speed-up over plain Qwt has its target at a million points only: at
        // fewer, plain Qwt's walk costs little more than the plot itself.
        const bool full = count >= 1000000;
        const QByteArray ratioNote = full ? QByteArray("target >= ") + QByteArray::number(ratioTarget) + "x: "
                                                + met(ratio >= ratioTarget)
                                          : QByteArray("no target below a million points");
        std::printf("graph bench: %d points, %s: replot %.2f ms (drawn anew %.2f ms, its line read in %.2f ms), %.2fx the plot without curves' %.2f ms (target <= "
                    "%.0fx: %s); plain Qwt %.1f ms, %.0fx slower (%s); read %lld ms (target < "
                    "%.0f ms: %s); first replot %.1f ms, drawn into a window in %lld ms; load %s\n",
                    count, dense ? "dense" : "smooth", reducedMs, drawnMs, lineMs, emptyRatio, emptyMs, emptyRatioTarget, met(emptyRatio <= emptyRatioTarget),
                    plainMs, ratio, ratioNote.constData(), readMs, readTargetMs,
                    met(readMs < readTargetMs), firstMs, graphMs, ZefTest::loadAverage().constData());
        auto viewLine = [&](const char* change, double ms, double beforeMs, double emptyViewMs) {
            const double r = ms / qMax(emptyViewMs, 0.01);
            std::printf("graph bench: %d points, %s: replot after a %s %.2f ms (before %.2f ms), %.2fx the plot "
                        "without curves' %.2f ms after the same %s (target <= %.0fx: %s); load %s\n",
                        count, dense ? "dense" : "smooth", change, ms, beforeMs, r, emptyViewMs, change,
                        emptyRatioTarget, met(r <= emptyRatioTarget), ZefTest::loadAverage().constData());
        };
        viewLine("pan", panMs, panBeforeMs, emptyPanMs);
        viewLine("zoom", zoomMs, zoomBeforeMs, emptyZoomMs);
        std::fflush(stdout);
        QVERIFY2(panMs < 10 * emptyRatioTarget * qMax(emptyPanMs, 2.0), "a replot after a pan is far above the plot without curves");
        QVERIFY2(zoomMs < 10 * emptyRatioTarget * qMax(emptyZoomMs, 2.0), "a replot after a zoom is far above the plot without curves");
        QVERIFY2(readMs < 10 * readTargetMs, "reading is far above its target");
        // Below two milliseconds the plot without curves is scheduling noise on a
        // loaded machine.
        QVERIFY2(reducedMs < 10 * emptyRatioTarget * qMax(emptyMs, 2.0), "the replot is far above the plot without curves");
        QVERIFY2(!full || ratio > ratioTarget / 10, "the reduced replot is hardly faster than plain Qwt");
    }
};

QTEST_MAIN(TestGraphBench)
#include "tst_graphbench.moc"
