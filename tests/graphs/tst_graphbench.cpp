// Timing of a long run: an output file of 100,000 and of 1,000,000 points read and
// drawn; the replot of the reduced curve (with the same scales, and drawn anew) beside
// the plot without curves and beside a plain Qwt curve of the same points and pen, all
// in one process with one allocator.
// Prints each figure beside its target and whether it was met on one line; fails only
// far from the targets (ten times).
#include "CGraphDisplayWidget.h"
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
        reduced->setVisible(false);
        const double emptyMs = replotMs();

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
        std::fflush(stdout);
        QVERIFY2(readMs < 10 * readTargetMs, "reading is far above its target");
        // Below two milliseconds the plot without curves is scheduling noise on a
        // loaded machine.
        QVERIFY2(reducedMs < 10 * emptyRatioTarget * qMax(emptyMs, 2.0), "the replot is far above the plot without curves");
        QVERIFY2(!full || ratio > ratioTarget / 10, "the reduced replot is hardly faster than plain Qwt");
    }
};

QTEST_MAIN(TestGraphBench)
#include "tst_graphbench.moc"
