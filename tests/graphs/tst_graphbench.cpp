// Timing of a long run: an output file of 100,000 and of 1,000,000 points read and
// drawn, the reduced curve and a plain Qwt curve of the same points side by side.
// Prints each figure beside its target and whether it was met on one line; fails only
// far from the targets (ten times).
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
#include <cstdio>

class TestGraphBench : public QObject
{
    Q_OBJECT

private slots:
    void longRun_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("100,000 points") << 100000;
        QTest::newRow("1,000,000 points") << 1000000;
    }
    void longRun()
    {
        QFETCH(int, count);
        // Targets for a million points; the read scales with the count.
        const double readTargetMs = 300.0 * count / 1000000, replotTargetMs = 50.0, ratioTarget = 20.0;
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
        // The speed-up over plain Qwt has its target at a million points only.
        const bool full = count >= 1000000;
        const auto met = [](bool yes) { return yes ? "met" : "MISSED"; };
        const QByteArray ratioNote = full ? QByteArray("target >= ") + QByteArray::number(ratioTarget) + "x: "
                                                + met(ratio >= ratioTarget)
                                          : QByteArray("no target below a million points");
        std::printf("graph bench: %d points: read %lld ms (target < %.0f ms: %s); reduced replot %.1f ms (target < %.0f "
                    "ms: %s); %.1fx faster than plain Qwt's %.1f ms (%s); drawn into a window in %lld ms, the plot "
                    "without curves %.1f ms\n",
                    count, readMs, readTargetMs, met(readMs < readTargetMs), reducedMs, replotTargetMs,
                    met(reducedMs < replotTargetMs), ratio, plainMs, ratioNote.constData(), graphMs, emptyMs);
        std::fflush(stdout);
        QVERIFY2(readMs < 10 * readTargetMs, "reading is far above its target");
        QVERIFY2(reducedMs < 10 * replotTargetMs, "the reduced replot is far above its target");
        QVERIFY2(!full || ratio > ratioTarget / 10, "the reduced replot is hardly faster than plain Qwt");
    }
};

QTEST_MAIN(TestGraphBench)
#include "tst_graphbench.moc"
