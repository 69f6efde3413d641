// The mean and min/max evaluators, their result dialog and what every evaluator
// answers through its interface.
#include "CCurveEvaluators.h"
#include "CEvaluatedCurveDisplayDialog.h"
#include "CPostProcessorCurveEvaluator.h"
#include "EvaluatorFixtures.h"

#include <QTextEdit>
#include <cmath>
#include <numeric>
#include <QtTest>
#include <qwt_plot.h>

// The evaluators run on a FakeGraphWindow filled by the test, while a ScriptedResponder answers
// and records what they show. run() turns each result dialog into a plain Shown record, so an
// accepted curve is checked by its texts, points and colours. For a refused curve run() gives an
// empty list, and the message is read from the responder instead. Two tests stand apart: one uses
// the dialog directly, the other calls the evaluators through their common interface.
class TestCurveEvaluators : public QObject
{
    Q_OBJECT

    // Runs the evaluator; the dialog shown, its title, description and curves
    // are caught before it is answered.
    struct Shown
    {
        QString title;
        QString text;
        // The three lists run in step: index 0 is the copy of the window's curve, and the level
        // lines follow.
        QStringList curveTitles;
        QList<QVector<QPointF>> curvePoints;
        QList<QColor> colors;
    };
    // process() comes back only after its dialog was answered, so the list is complete when it is
    // returned. An empty list means that no result dialog was shown.
    static QList<Shown> run(IGraphCurveEvaluator& e, IGraphWindow& w, ZefTest::ScriptedResponder& r)
    {
        QList<Shown> shown;
        r.onDialog = [&](QDialog* dialog) {
            auto* dlg = qobject_cast<CEvaluatedCurveDisplayDialog*>(dialog);
            QVERIFY(dlg);
            Shown s;
            s.title = dlg->windowTitle();
            // A hidden text field counts as no text, so the record holds what a user would see.
            s.text = dlg->textEdit()->isHidden() ? QString() : dlg->textEdit()->toPlainText();
            for (int i = 0; i < dlg->curveCount(); ++i) {
                s.curveTitles << dlg->curve(i)->title().text();
                s.curvePoints << points(dlg->curve(i));
                s.colors << dlg->curve(i)->pen().color();
            }
            shown << s;
        };
        e.process(&w);
        return shown;
    }

private slots:
    void dialogOwnsItsCurves()
    {
        // QPointer lets the test delete the dialog itself and turns null once that is done.
        QPointer<CEvaluatedCurveDisplayDialog> dialog = new CEvaluatedCurveDisplayDialog;
        QVERIFY(dialog->textEdit()->isHidden());
        auto* a = new QwtPlotCurve("a");
        a->setSamples(QVector<QPointF>{{0, 1}, {2, 3}});
        auto* b = new QwtPlotCurve("b");
        // This curve lives on the stack and is not given to the dialog, so removeCurve() has to
        // leave it and the count alone.
        QwtPlotCurve stranger("s");
        // Adding a curve a second time, or adding null, changes nothing: four calls leave two
        // curves.
        dialog->addCurve(a);
        dialog->addCurve(a);
        dialog->addCurve(nullptr);
        dialog->addCurve(b);
        QCOMPARE(dialog->curveCount(), 2);
        QCOMPARE(dialog->curve(0), a);
        QCOMPARE(dialog->curve(1), b);
        QVERIFY(!dialog->curve(-1));
        QVERIFY(!dialog->curve(2));
        QCOMPARE(a->plot(), dialog->plot());
        dialog->removeCurve(&stranger);
        dialog->removeCurve(nullptr);
        QCOMPARE(dialog->curveCount(), 2);
        // Removing a curve detaches it from the plot and hands ownership back to the caller, which
        // is why b is deleted at the end of the test and a is not.
        dialog->removeCurve(b);
        QCOMPARE(dialog->curveCount(), 1);
        QVERIFY(!b->plot());
        dialog->setDescription("<html><p>hello</p></html>");
        QVERIFY(!dialog->textEdit()->isHidden());
        QVERIFY(dialog->description().contains("hello"));
        dialog->show();
        // Only a is left, with x from 0 to 2, and the axis takes exactly that range.
        QCOMPARE(dialog->plot()->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 0.0);
        QCOMPARE(dialog->plot()->axisScaleDiv(QwtPlot::xBottom).upperBound(), 2.0);
        delete dialog;
        QCOMPARE(b->title().text(), QString("b")); // the removed curve survives
        delete b;
    }

    void mean_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QString>("mean");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        // 1 + 2 + 3 + 6 = 12, over four points gives 3. The expected values are texts because the
        // dialog shows them with six significant digits.
        QTest::newRow("1 2 3 6") << QVector<double>{0, 1, 2, 3} << QVector<double>{1, 2, 3, 6} << "3" << "1" << "6";
        // The mean is 4 / 3, cut to 1.33333. The x values are out of order on purpose: the level
        // lines must run from 1 to 9, not from 4 to 9.
        QTest::newRow("-2 5 1") << QVector<double>{4, 1, 9} << QVector<double>{-2, 5, 1} << "1.33333" << "-2" << "5";
        // The mean is taken over the samples, (0 + 0 + 3) / 3 = 1. Weighting by the distance in x
        // would give 1.485 instead.
        QTest::newRow("uneven x counts equally") << QVector<double>{0, 1, 100} << QVector<double>{0, 0, 3} << "1"
                                                 << "0" << "3";
        QTest::newRow("small and large") << QVector<double>{0, 1} << QVector<double>{0.00123457, 0.00123457}
                                         << "0.00123457" << "0.00123457" << "0.00123457";
        // With six significant digits the exponent form begins at a million, so 1500000 reads
        // 1.5e+06.
        QTest::newRow("exponent") << QVector<double>{0, 1} << QVector<double>{1e6, 2e6} << "1.5e+06" << "1e+06"
                                  << "2e+06";
        // With one point both ends of a level line fall on x = 7, and the line still has two
        // points.
        QTest::newRow("one point") << QVector<double>{7} << QVector<double>{-4} << "-4" << "-4" << "-4";
    }
    void mean()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(QString, mean);
        QFETCH(QString, min);
        QFETCH(QString, max);
        FakeGraphWindow w;
        w.addCurve("vout", x, y);
        ZefTest::ScriptedResponder r;
        // The ends come from the smallest and largest x, since the first and last sample need not
        // be the outermost.
        const double left = *std::min_element(x.begin(), x.end());
        const double right = *std::max_element(x.begin(), x.end());

        CMeanCurveEvaluator meanEvaluator;
        QList<Shown> shown = run(meanEvaluator, w, r);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QString("Mean of vout"));
        QCOMPARE(shown[0].text, QString("The mean value of vout is %1").arg(mean));
        QCOMPARE(shown[0].curveTitles, QStringList({"vout", "Mean"}));
        QCOMPARE(shown[0].curvePoints[0], points(w.curve(0)));
        // The lines are drawn at the unrounded mean, so the points are compared with m and only
        // the text with the rounded value.
        const double m = std::accumulate(y.begin(), y.end(), 0.0) / y.size();
        QCOMPARE(shown[0].curvePoints[1], QVector<QPointF>({{left, m}, {right, m}}));
        QCOMPARE(shown[0].colors[1], QColor(Qt::darkCyan));

        CMinMaxCurveEvaluator minMax;
        shown = run(minMax, w, r);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QString("Min/Max/Average of vout"));
        QCOMPARE(shown[0].text, QString("The min value of vout is %1\nThe max value of vout is %2\n"
                                        "The mean value of vout is %3")
                                    .arg(min, max, mean));
        QCOMPARE(shown[0].curveTitles, QStringList({"vout", "Minimum", "Maximum", "Mean"}));
        // The minimum and maximum can be read back from their texts, as no value in the data has
        // more than six significant digits.
        QCOMPARE(shown[0].curvePoints[1], QVector<QPointF>({{left, min.toDouble()}, {right, min.toDouble()}}));
        QCOMPARE(shown[0].curvePoints[2], QVector<QPointF>({{left, max.toDouble()}, {right, max.toDouble()}}));
        QCOMPARE(shown[0].curvePoints[3], QVector<QPointF>({{left, m}, {right, m}}));
        // mid(1) skips the copied curve's own colour. The mean is green here, though the mean
        // evaluator alone draws it in dark cyan.
        QCOMPARE(shown[0].colors.mid(1), QList<QColor>({Qt::red, Qt::blue, Qt::green}));
        for (const Zef::PromptRecord& rec : qAsConst(r.shown))
            QCOMPARE(rec.kind, Zef::PromptRecord::Dialog); // no box
        QCOMPARE(w.curveCount(), 1); // the window keeps its curve
    }

    void nonFiniteSamplesLeftOut_data()
    {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QString>("mean");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("left"); // where the level lines start
        const double nan = qQNaN(), inf = qInf();
        // The samples 1 and 3 remain, so the mean is 2 and the largest value is 3, not infinity.
        QTest::newRow("nan and inf") << QVector<double>{0, 1, 2, 3} << QVector<double>{1, nan, 3, inf} << "2" << "1"
                                     << "3" << " (2 points without a value left out)" << 0.0;
        // The dropped sample takes its x along, so the lines start at 1 instead of 0. The note
        // says "point" for one and "points" for more.
        QTest::newRow("-inf first") << QVector<double>{0, 1, 2} << QVector<double>{-inf, 4, 6} << "5" << "4" << "6"
                                    << " (1 point without a value left out)" << 1.0;
        // A sample without an x is dropped whole: its y of 9 must not become the maximum or enter
        // the mean of 4 and 6.
        QTest::newRow("x without a value") << QVector<double>{nan, 1, 2} << QVector<double>{9, 4, 6} << "5" << "4"
                                           << "6" << " (1 point without a value left out)" << 1.0;
    }
    void nonFiniteSamplesLeftOut()
    {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(QString, mean);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, note);
        QFETCH(double, left);
        FakeGraphWindow w;
        w.addCurve("y", x, y);
        ZefTest::ScriptedResponder r;
        CMeanCurveEvaluator meanEvaluator;
        QList<Shown> shown = run(meanEvaluator, w, r);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString("The mean value of y is %1%2").arg(mean, note));
        // The copy and the line hold the points with a value only.
        for (const QVector<QPointF>& curve : qAsConst(shown[0].curvePoints))
            for (const QPointF& p : curve)
                QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        QCOMPARE(shown[0].curvePoints[1].first().x(), left);
        CMinMaxCurveEvaluator minMax;
        shown = run(minMax, w, r);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString("The min value of y is %1\nThe max value of y is %2\n"
                                        "The mean value of y is %3%4")
                                    .arg(min, max, mean, note));
        // The curve is called "y" so that its name cannot bring either of these words into the
        // text.
        QVERIFY(!shown[0].text.contains("nan") && !shown[0].text.contains("inf"));
    }

    void noFiniteSampleRefused()
    {
        FakeGraphWindow w;
        // The curve has two samples but none that counts. The title is the same as for an empty
        // curve, and only the text tells the two cases apart.
        w.addCurve("y", {0, 1}, {qQNaN(), qInf()});
        CMeanCurveEvaluator mean;
        CMinMaxCurveEvaluator minMax;
        // The casts give both pointers one type, which the braced list needs. A new responder for
        // each evaluator keeps the first one's messages out of the second's check.
        for (IGraphCurveEvaluator* e : {static_cast<IGraphCurveEvaluator*>(&mean),
                                        static_cast<IGraphCurveEvaluator*>(&minMax)}) {
            ZefTest::ScriptedResponder r;
            QCOMPARE(run(*e, w, r).size(), 0);
            QCOMPARE(r.titles(), QStringList{"No points found"});
            QCOMPARE(r.shown[0].text, QString("The curve y has no points with a value."));
        }
    }

    void refusals_data()
    {
        QTest::addColumn<int>("curves");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("two curves") << 2 << 3 << "Too many curves"
                                    << "The number of curves in the graph is more than one. Please select\n"
                                       "a graph with just one curve in it.";
        QTest::newRow("none") << 0 << 0 << "No curves found"
                              << "No curves found in the selected graph. Please select a graph\n"
                                 "with just one curve in it.";
        // One curve with 0 points passes the check on the number of curves and is refused for its
        // missing samples.
        QTest::newRow("no points") << 1 << 0 << "No points found" << "The curve c0 has no points.";
    }
    void refusals()
    {
        QFETCH(int, curves);
        QFETCH(int, points);
        QFETCH(QString, title);
        QFETCH(QString, text);
        FakeGraphWindow w;
        // QVector(points, value) repeats the value, so 0 points makes an empty curve, and with 0
        // curves the loop adds nothing.
        for (int i = 0; i < curves; ++i)
            w.addCurve(QString("c%1").arg(i), QVector<double>(points, 1.0), QVector<double>(points, 2.0));
        CMeanCurveEvaluator mean;
        CMinMaxCurveEvaluator minMax;
        for (IGraphCurveEvaluator* e : {static_cast<IGraphCurveEvaluator*>(&mean),
                                        static_cast<IGraphCurveEvaluator*>(&minMax)}) {
            ZefTest::ScriptedResponder r;
            QCOMPARE(run(*e, w, r).size(), 0);
            QCOMPARE(r.titles(), QStringList{title});
            QCOMPARE(r.shown[0].text, text);
            // The mean of no samples would be 0 / 0, so a "nan" here would mean that the evaluator
            // calculated before it checked.
            QVERIFY(!r.shown[0].text.contains("nan"));
        }
    }

    void interface_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("name");
        QTest::newRow("mean") << "CMeanCurveEvaluator" << "Mean";
        QTest::newRow("min/max") << "CMinMaxCurveEvaluator" << "Min/Max/Average";
        QTest::newRow("post-processor") << "CPostProcessorCurveEvaluator" << "pp_x";
    }
    void interface()
    {
        QFETCH(QString, className);
        QFETCH(QString, name);
        IGraphCurveEvaluator* e = nullptr;
        if (className == "CMeanCurveEvaluator")
            e = new CMeanCurveEvaluator;
        else if (className == "CMinMaxCurveEvaluator")
            e = new CMinMaxCurveEvaluator;
        else
            e = new CPostProcessorCurveEvaluator("pp_x", "/bin/true", 1, 10);
        QCOMPARE(e->name(), name);
        QVERIFY(e->icon().isNull());
        void* out = nullptr;
        // An evaluator answers to the interface's name and to its own class name, and each time
        // hands out the same address.
        QVERIFY(e->queryInterface("IGraphCurveEvaluator", &out));
        QCOMPARE(out, static_cast<void*>(e));
        out = nullptr;
        QVERIFY(e->queryInterface(className, &out));
        QCOMPARE(out, static_cast<void*>(e));
        // Names are matched with their case, so the lower-case forms are refused. out is set to e
        // beforehand to show that a refusal resets it to null.
        for (const QString& other : {QString("igraphcurveevaluator"), className.toLower(), QString("IQueryable")}) {
            out = e;
            QVERIFY(!e->queryInterface(other, &out));
            QVERIFY(!out);
        }
        // Even a known name is refused when there is nowhere to put the pointer.
        QVERIFY(!e->queryInterface("IGraphCurveEvaluator", nullptr));
        // This has to be the last call on e, as the evaluator gives itself up here and the test
        // does not delete it.
        QVERIFY(e->destroySelf());
    }
};

ZEFTEST_MAIN(TestCurveEvaluators)
#include "tst_curveevaluators.moc"
