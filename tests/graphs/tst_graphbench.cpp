// Timing of a long run: a 1,000,000-point output file read and drawn, the
// reduced curve and a plain Qwt curve of the same points side by side.
#include "CGraphDisplayWidget.h"
#include "SolverOutputFile.h"
#include "TarvelCurve.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <cmath>

class TestGraphBench : public QObject
{
    Q_OBJECT

private slots:
    void millionPoints()
    {
        const int count = 1000000;
        QTemporaryDir dir;
        const QString path = dir.filePath("long.dat");
        {
            QByteArray bytes;
            bytes.reserve(count * 40);
            for (int i = 0; i < count; ++i) {
                const double t = i * 1e-7;
                const double v = std::sin(t * 2e5) + 0.05 * std::sin(t * 7.3e6);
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
        auto replotMs = [&]() {
            w.plotWidget()->replot(); // warm-up
            QElapsedTimer t;
            t.start();
            const int rounds = 3;
            for (int i = 0; i < rounds; ++i)
                w.plotWidget()->replot();
            return double(t.elapsed()) / rounds;
        };
        const double reducedMs = replotMs();
        reduced->setVisible(false);
        const double emptyMs = replotMs();

        // The same points as plain Qwt samples.
        QwtPlotCurve plain;
        plain.setSamples(columns.at(0), columns.at(1));
        plain.setPen(reduced->pen());
        plain.attach(w.plotWidget());
        const double plainMs = replotMs();
        plain.detach();

        const double ratio = plainMs / qMax(reducedMs, 0.01);
        qInfo("read %d points: %lld ms (target < 300 ms); drawing them into a window: %lld ms", count, readMs,
              graphMs);
        qInfo("replot: reduced %.1f ms (target < 50 ms), plain Qwt %.1f ms, %.1fx faster (target >= 20x); "
              "the plot without curves %.1f ms",
              reducedMs, plainMs, ratio, emptyMs);
        QVERIFY2(readMs < 3000, "reading is far above its target");
        QVERIFY2(reducedMs < 500, "the reduced replot is far above its target");
        QVERIFY2(ratio > 2.0, "the reduced replot is hardly faster than plain Qwt");
    }
};

QTEST_MAIN(TestGraphBench)
#include "tst_graphbench.moc"
