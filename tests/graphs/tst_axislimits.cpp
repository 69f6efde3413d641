// The axis limits dialog: its fields, and the bounds and ticks it applies to a
// graph window's plot on linear and logarithmic scales.
#include "CAxisLimitsDialog.h"
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetData.h"
#include "GraphFixtures.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <cmath>

using namespace GraphFixtures;
using Ticks = QList<double>;
using Fill = QMap<QString, QString>; // a field's name -> its text

// Each test builds its own window with open(), which gives known ticks, drives the dialog through
// run() and reads the outcome back with div(). Only the folder for the data file is shared.
class TestAxisLimits : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A window of one curve on the left axis (and one on the right when asked),
    // its X axis 0..10 with major ticks every 2 and minor ticks every 1.
    void open(CGraphDisplayWidget& w, bool right = false)
    {
        const QString path = ZefTest::writeFile(m_dir.path(), "out.dat", "0 1 5\n10 3 6\n");
        AxisInfo x = column(0);
        w.setWindowTitle("run : time, vout");
        w.graph(path, x, "time", {column(1, "vout")}, {"vout"}, right ? QList<AxisInfo>{column(2, "i")} : QList<AxisInfo>{},
                right ? QStringList{"i"} : QStringList{});
        // Set after graph(), so that the expected numbers do not depend on the divisions the plot
        // picks for the data. The right axis gets one even without a curve, which lets
        // acceptedLinear() check that it is left alone.
        setDiv(w, QwtPlot::xBottom, 0, 10, 2);
        setDiv(w, QwtPlot::yLeft, 0, 4, 1);
        setDiv(w, QwtPlot::yRight, 5, 6, 0.5);
    }
    // Puts major ticks at every step and minor ticks at every half step, so minor ticks also lie
    // on the major ones. From 0 to 4 by 1 the majors are 0, 1, 2, 3, 4 and the minors 0, 0.5, 1
    // and so on up to 4. The 1e-9 keeps the last tick when repeated adding lands slightly above
    // hi.
    static void setDiv(CGraphDisplayWidget& w, int axis, double lo, double hi, double step)
    {
        Ticks major, minor;
        for (double t = lo; t <= hi + 1e-9; t += step)
            major << t;
        for (double t = lo; t <= hi + 1e-9; t += step / 2)
            minor << t;
        // The empty list is the medium ticks, which stand between minor and major in this
        // constructor.
        w.plotWidget()->setAxisScaleDiv(axis, QwtScaleDiv(lo, hi, minor, {}, major));
    }
    static QwtScaleDiv div(CGraphDisplayWidget& w, int axis) { return w.plotWidget()->axisScaleDiv(axis); }

    // Runs the dialog: fills the fields given (name → text) and answers it.
    static QMap<QString, QLineEdit*> run(CGraphDisplayWidget& w, const QMap<QString, QString>& fill, bool accept,
                                         QString* title = nullptr, QMap<QString, QString>* shown = nullptr)
    {
        ZefTest::ScriptedResponder r;
        r.dialogResults << (accept ? QDialog::Accepted : QDialog::Rejected);
        QMap<QString, QLineEdit*> edits;
        // Has to be in place before the action is triggered, as the dialog is opened and answered
        // within that call.
        r.onDialog = [&](QDialog* dialog) {
            if (title)
                *title = dialog->windowTitle();
            for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
                // Noted before any new text is set, so this is what the dialog itself showed. A
                // disabled field is marked: an empty one reads "(off)".
                if (shown)
                    shown->insert(e->objectName(), e->isEnabled() ? e->text() : "(off)" + e->text());
                if (fill.contains(e->objectName()))
                    e->setText(fill.value(e->objectName()));
            }
        };
        w.action("Axis Limits")->trigger();
        return edits;
    }

private slots:
    void extendTicks_data()
    {
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<Ticks>("expected");
        // The step of 2 is carried on until the bounds are covered: -2 and -4 reach past -3, and
        // 12 and 14 reach past 13.
        QTest::newRow("widened both ways") << Ticks{0, 2, 4, 6, 8, 10} << -3.0 << 13.0 << true
                                           << Ticks{-4, -2, 0, 2, 4, 6, 8, 10, 12, 14};
        // A bound that falls on a tick needs none beyond it: -2 is added, -4 is not.
        QTest::newRow("on a tick") << Ticks{0, 2, 4} << -2.0 << 4.0 << true << Ticks{-2, 0, 2, 4};
        QTest::newRow("narrowed: kept") << Ticks{0, 2, 4, 6} << 1.0 << 5.0 << true << Ticks{0, 2, 4, 6};
        QTest::newRow("one tick") << Ticks{3} << -10.0 << 10.0 << true << Ticks{3};
        // The first two ticks are equal, so adding their distance would never reach a bound; the
        // list stays as it is.
        QTest::newRow("step 0") << Ticks{1, 1, 2} << -10.0 << 10.0 << true << Ticks{1, 1, 2};
        // The empty list stands for the 1000 ticks from 0 to 999, which the test checks by count
        // and last value.
        QTest::newRow("1000 ticks fit") << Ticks{0, 1} << 0.0 << 999.0 << true << Ticks();
        // One tick more than fits: the answer is false and the list must come back unchanged, not
        // half extended.
        QTest::newRow("1001 ticks do not") << Ticks{0, 1} << 0.0 << 1000.0 << false << Ticks{0, 1};
        QTest::newRow("huge range") << Ticks{0, 1} << -1e300 << 1e300 << false << Ticks{0, 1};
        QTest::newRow("infinite") << Ticks{0, 1} << 0.0 << double(INFINITY) << false << Ticks{0, 1};
    }
    void extendTicks()
    {
        QFETCH(Ticks, ticks);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(bool, fits);
        QFETCH(Ticks, expected);
        QCOMPARE(AxisLimits::extendTicks(ticks, min, max), fits);
        if (expected.isEmpty()) {
            QCOMPARE(ticks.size(), 1000);
            QCOMPARE(ticks.last(), 999.0);
        } else {
            QCOMPARE(ticks, expected);
        }
    }

    void fields()
    {
        // Without a curve on the right, that axis's two fields must be disabled and empty; with
        // one they show its bounds.
        for (bool right : {false, true}) {
            CGraphDisplayWidget w;
            open(w, right);
            QString title;
            QMap<QString, QString> shown;
            run(w, {}, false, &title, &shown);
            QCOMPARE(title, QString("run : time, vout - Axis Limits Dialog"));
            QCOMPARE(shown.value("txtXMin"), QString("0.000000000"));
            QCOMPARE(shown.value("txtXMax"), QString("10.000000000"));
            QCOMPARE(shown.value("txtYLeftMin"), QString("0.000000000"));
            QCOMPARE(shown.value("txtYLeftMax"), QString("4.000000000"));
            QCOMPARE(shown.value("txtYRightMin"), right ? QString("5.000000000") : QString("(off)"));
            QCOMPARE(shown.value("txtYRightMax"), right ? QString("6.000000000") : QString("(off)"));
        }
    }

    void acceptedLinear()
    {
        CGraphDisplayWidget w;
        open(w);
        const QwtScaleDiv rightBefore = div(w, QwtPlot::yRight);
        // On X the ticks are carried on by 2 to -4 and 14, and those outside -3 to 13 are dropped,
        // leaving -2 to 12. The minor step is 1, so -3 and 13 themselves stay. On Y the old ticks
        // 3 and 4 fall away above 2.5.
        run(w, {{"txtXMin", "-3"}, {"txtXMax", "13"}, {"txtYLeftMin", "-0.5"}, {"txtYLeftMax", "2.5e0"}}, true);
        const QwtScaleDiv x = div(w, QwtPlot::xBottom);
        QCOMPARE(x.lowerBound(), -3.0);
        QCOMPARE(x.upperBound(), 13.0);
        QCOMPARE(x.ticks(QwtScaleDiv::MajorTick), Ticks({-2, 0, 2, 4, 6, 8, 10, 12})); // none beyond the bounds
        QCOMPARE(x.ticks(QwtScaleDiv::MinorTick).first(), -3.0);
        QCOMPARE(x.ticks(QwtScaleDiv::MinorTick).last(), 13.0);
        const QwtScaleDiv y = div(w, QwtPlot::yLeft);
        QCOMPARE(y.lowerBound(), -0.5);
        QCOMPARE(y.upperBound(), 2.5);
        QCOMPARE(y.ticks(QwtScaleDiv::MajorTick), Ticks({0, 1, 2}));
        // No curves on the right: its limits read (0, 0), its axis stays.
        CGraphDisplayWidgetData* d = w.data();
        QVERIFY(d->yRightAxisLimits.valid);
        QCOMPARE(d->yRightAxisLimits.min, 0.0);
        QCOMPARE(d->yRightAxisLimits.max, 0.0);
        QVERIFY(div(w, QwtPlot::yRight) == rightBefore);
        QCOMPARE(d->xAxisLimits.min, -3.0);
        QCOMPARE(d->yLeftAxisLimits.max, 2.5);
    }

    void acceptedUnchangedWritesTheShownBounds()
    {
        CGraphDisplayWidget w;
        open(w);
        // The fields show nine decimals, and accepting writes back what they show: 0.1234567891234
        // becomes 0.123456789 although nothing was typed.
        w.plotWidget()->setAxisScaleDiv(QwtPlot::xBottom, QwtScaleDiv(0.1234567891234, 10, {}, {}, {0, 5, 10}));
        run(w, {}, true);
        QCOMPARE(div(w, QwtPlot::xBottom).lowerBound(), 0.123456789);
    }

    void rightAxisTicksFollow()
    {
        CGraphDisplayWidget w;
        open(w, true);
        // The major step is 0.5: from 5 and 6 it goes down to 4 and up to 7, as 7.5 would lie
        // beyond 7.2.
        run(w, {{"txtYRightMin", "4"}, {"txtYRightMax", "7.2"}}, true);
        const QwtScaleDiv r = div(w, QwtPlot::yRight);
        QCOMPARE(r.lowerBound(), 4.0);
        QCOMPARE(r.upperBound(), 7.2);
        QCOMPARE(r.ticks(QwtScaleDiv::MajorTick), Ticks({4, 4.5, 5, 5.5, 6, 6.5, 7}));
    }

    void logScaleKeepsTicks_data()
    {
        QTest::addColumn<bool>("logX");
        QTest::newRow("log X") << true;
        QTest::newRow("log Y") << false;
    }
    void logScaleKeepsTicks()
    {
        QFETCH(bool, logX);
        CGraphDisplayWidget w;
        open(w);
        if (logX)
            w.setXAxisScale(IGraphWindow::LogScale);
        else
            w.setYLeftAxisScale(IGraphWindow::LogScale);
        // The divisions from open() start at 0, which has no logarithm, so both axes get ranges
        // that start at 1.
        setDiv(w, QwtPlot::xBottom, 1, 10, 3);
        setDiv(w, QwtPlot::yLeft, 1, 4, 1);
        const Ticks xTicks = div(w, QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
        const Ticks yTicks = div(w, QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick);
        // Both axes are checked in both rows: one logarithmic axis is enough for the linear one to
        // keep its ticks too. X still has 1, 4, 7 and 10 although its bound moves to 100.
        run(w, {{"txtXMin", "0.5"}, {"txtXMax", "100"}, {"txtYLeftMin", "0.1"}, {"txtYLeftMax", "9"}}, true);
        QCOMPARE(div(w, QwtPlot::xBottom).upperBound(), 100.0);
        QCOMPARE(div(w, QwtPlot::yLeft).lowerBound(), 0.1);
        QCOMPARE(div(w, QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick), xTicks);
        QCOMPARE(div(w, QwtPlot::yLeft).ticks(QwtScaleDiv::MajorTick), yTicks);
    }

    void cancelledChangesNothing()
    {
        CGraphDisplayWidget w;
        open(w);
        const QwtScaleDiv before = div(w, QwtPlot::xBottom);
        const SAxisRange limits = w.data()->xAxisLimits;
        // The field is filled before the dialog is rejected, so this shows that typed text is
        // dropped.
        run(w, {{"txtXMin", "-100"}}, false);
        QVERIFY(div(w, QwtPlot::xBottom) == before);
        QCOMPARE(w.data()->xAxisLimits.min, limits.min);
        QCOMPARE(w.data()->xAxisLimits.valid, limits.valid);
    }

    void tooManyTicksDivideAgain()
    {
        CGraphDisplayWidget w;
        open(w);
        // With a major step of 2 this range would need about five million ticks, far over the 1000
        // allowed. The bounds must still be applied, with a fresh division of a few ticks.
        run(w, {{"txtXMin", "0"}, {"txtXMax", "1e7"}}, true);
        const QwtScaleDiv x = div(w, QwtPlot::xBottom);
        QCOMPARE(x.upperBound(), 1e7);
        QVERIFY(x.ticks(QwtScaleDiv::MajorTick).size() <= 20);
        QVERIFY(x.ticks(QwtScaleDiv::MajorTick).size() >= 2);
        QVERIFY(x.ticks(QwtScaleDiv::MinorTick).size() <= AxisLimits::MaxTicks);
    }

    // Every label drawn lies inside its axis widget, which clips what it paints: with
    // ticks kept or added beyond the new bounds the end labels were cut in half.
    void endLabelsDrawnWhole_data()
    {
        QTest::addColumn<Fill>("limits");
        // The bounds lie just outside the end ticks, so labels sit almost at the ends of the axis,
        // where they are the first to be cut.
        QTest::newRow("widened a little") << Fill{{"txtXMin", "-0.001"}, {"txtXMax", "10.001"},
                                                  {"txtYLeftMin", "-0.001"}, {"txtYLeftMax", "4.001"}};
        // Here ticks inside the old range, 2 and 8 on X, come to lie at the new ends.
        QTest::newRow("narrowed") << Fill{{"txtXMin", "1.999"}, {"txtXMax", "8.001"},
                                          {"txtYLeftMin", "0.999"}, {"txtYLeftMax", "3.001"}};
        QTest::newRow("wide labels") << Fill{{"txtXMin", "-100000.001"}, {"txtXMax", "1000000.001"},
                                             {"txtYLeftMin", "-0.001"}, {"txtYLeftMax", "1000000.001"}};
    }
    void endLabelsDrawnWhole()
    {
        QFETCH(Fill, limits);
        CGraphDisplayWidget w;
        w.resize(400, 300);
        open(w);
        w.show();
        // The label positions are only meaningful once the window has its real size and layout.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        run(w, limits, true);
        // Lets the layout changes caused by the new limits take effect before measuring.
        QApplication::processEvents();
        QwtPlot* plot = w.plotWidget();
        for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
            const QwtScaleWidget* scale = plot->axisWidget(axis);
            const QwtScaleDraw* draw = scale->scaleDraw();
            const QwtScaleDiv& shown = draw->scaleDiv();
            int drawn = 0;
            for (double v : shown.ticks(QwtScaleDiv::MajorTick)) {
                // Ticks outside the bounds get no label, so there is nothing to measure.
                if (!shown.contains(v))
                    continue;
                ++drawn;
                const QRect label = draw->boundingLabelRect(scale->font(), v);
                QVERIFY2(scale->rect().contains(label),
                         qPrintable(QString("axis %1: label %2 at (%3,%4 %5x%6) outside its widget (%7x%8)")
                                        .arg(axis).arg(v).arg(label.x()).arg(label.y()).arg(label.width())
                                        .arg(label.height()).arg(scale->width()).arg(scale->height())));
            }
            // Without this the test would pass when no label was checked at all.
            QVERIFY(drawn >= 2);
        }
    }

    void nonFiniteLimitsIgnored_data()
    {
        QTest::addColumn<QString>("text");
        // Larger than the largest double, which is about 1.8e308.
        QTest::newRow("overflow") << "1e999";
        QTest::newRow("inf") << "inf";
        QTest::newRow("nan") << "nan";
    }
    void nonFiniteLimitsIgnored()
    {
        QFETCH(QString, text);
        CGraphDisplayWidget w;
        open(w);
        const QwtScaleDiv before = div(w, QwtPlot::xBottom);
        // One bad bound leaves the whole X axis as it was, even though its minimum is valid, while
        // the left axis still takes its new maximum of 3.
        run(w, {{"txtXMin", "0"}, {"txtXMax", text}, {"txtYLeftMax", "3"}}, true);
        QVERIFY(div(w, QwtPlot::xBottom) == before);
        QCOMPARE(div(w, QwtPlot::yLeft).upperBound(), 3.0);
    }
};

ZEFTEST_MAIN(TestAxisLimits)
#include "tst_axislimits.moc"
