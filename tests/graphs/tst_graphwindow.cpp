// The graph window: tool bar actions and their states, the drawing of solver
// output files (runs, titles on reloads, colours, legend) and the reduced drawing.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetData.h"
#include "GraphFixtures.h"
#include "TarvelCurve.h"

#include <ICircuitSolverProcess.h>
#include <IGraphCurveEvaluator.h>
#include <Zef/AbstractComponent.h>
#include <Zef/ComponentFactory.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QRandomGenerator>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <qwt_legend.h>
#include <qwt_painter.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_engine.h>
#include <qwt_text.h>

using namespace GraphFixtures;

// The pointer readout as the graph window's zoomer writes it.
class Readout : public QwtPlotPicker
{
public:
    // The picker turns pixels into values through the bottom axis and the Y axis given here, so a
    // readout of the other Y axis needs its own picker.
    Readout(int yAxis, QWidget* canvas) : QwtPlotPicker(QwtPlot::xBottom, yAxis, canvas) {}
    // trackerText() is protected in Qwt. This opens it, so the text for a canvas pixel can be read
    // without moving the mouse.
    QString at(const QPoint& pos) const { return trackerText(pos).text(); }
};

// A component standing in for the solver runner.
class SolverProcessComponent : public Zef::AbstractComponent, virtual public ICircuitSolverProcess
{
    Q_OBJECT
    Q_INTERFACES(ICircuitSolverProcess)

public:
    // Gives the same object to the factory and to the test, so signals emitted by the test come
    // from the component the window knows. The QPointer turns null when the component is deleted,
    // and the next call then makes a new one instead of handing out a dead pointer.
    static Zef::AbstractComponent* CreateInstance()
    {
        static QPointer<SolverProcessComponent> c;
        if (!c)
            c = new SolverProcessComponent;
        return c;
    }
    QObject* containerObject() override { return this; }
    bool runSolver() override { return false; }
    void stopSolver() override {}
    QStringList outputFilePaths() const override { return {}; }

signals:
    // The interface declares these as plain virtual functions. Here they are real signals with
    // bodies written by moc, which lets the test play a solver run by emitting them.
    void solverStarted() override;
    void solverAborted() override;
    void solverFinished(bool success, const QString& errorMessage) override;
    void solverStandardOutput(const QString& msg) override;
    void solverErrorOutput(const QString& msg) override;
};

// Counts its registrations and keeps the windows it was asked to process, in order, so a test can
// tell both how often and for which window the Compute menu called it.
class CountingEvaluator : public IGraphCurveEvaluator
{
public:
    explicit CountingEvaluator(const QString& n) : m_name(n) {}
    bool queryInterface(const QString&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool destroySelf() override { return false; }
    QString name() const override { return m_name; }
    QIcon icon() const override { return QIcon(); }
    void registeredWith(IGraphWindow*) override { ++registered; }
    void unregisteredWith(IGraphWindow*) override { ++unregistered; }
    void process(IGraphWindow* w) override { processed.append(w); }
    int registered = 0;
    int unregistered = 0;
    QList<IGraphWindow*> processed;

private:
    QString m_name;
};

class TestGraphWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The default name is shared, so a second call replaces the bytes of the first. A test that
    // needs two files at once has to name them.
    QString file(const QByteArray& bytes, const QString& name = "out.dat")
    {
        return ZefTest::writeFile(m_dir.path(), name, bytes);
    }

    // Draws columns of a file; left and right hold column numbers.
    static void draw(CGraphDisplayWidget& w, const QString& path, const QList<int>& left,
                     const QList<int>& right = {}, int xColumn = 0)
    {
        // Titles are made from the column numbers: left column 1 becomes "L1", right column 2
        // "R2". Columns are passed on unchecked, so tests can also ask for numbers the file does
        // not have.
        AxisInfo x = column(xColumn, "x");
        QList<AxisInfo> l, r;
        QStringList ln, rn;
        for (int c : left) {
            l << column(c);
            ln << QString("L%1").arg(c);
        }
        for (int c : right) {
            r << column(c);
            rn << QString("R%1").arg(c);
        }
        w.graph(path, x, "x", l, ln, r, rn);
    }

    static QVector<QPointF> points(const QwtPlotCurve* c)
    {
        QVector<QPointF> out;
        for (size_t i = 0; i < c->dataSize(); ++i)
            out << c->sample(i);
        return out;
    }

private slots:
    void toolBarStartsAsListed()
    {
        CGraphDisplayWidget w;
        const QStringList texts{"Dislodge", "Reload Graph", "Show Symbol", "Horizontal Grid", "Vertical Grid",
                                "Chart Title", "Axis Title", "Legend", "X Axis Scale", "Y (Left) Axis Scale",
                                "Y (Right) Axis Scale", "Axis Limits", "Compute", "Exchange Y"};
        QStringList seen;
        // Separators and entries without a text are passed over, so the list covers the named
        // actions in their order on the tool bar.
        for (QAction* a : w.data()->toolBar->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                seen << a->text();
        QCOMPARE(seen, texts);
        QVERIFY(!w.action("Reload Graph")->isEnabled());
        QVERIFY(!w.action("Compute")->isEnabled());
        const QList<QPair<QString, bool>> checks{{"Show Symbol", false}, {"Horizontal Grid", true},
                                                 {"Vertical Grid", true}, {"Chart Title", true},
                                                 {"Axis Title", true},    {"Legend", true}};
        for (const auto& c : checks) {
            QVERIFY2(w.action(c.first)->isCheckable(), qPrintable(c.first));
            QCOMPARE(w.action(c.first)->isChecked(), c.second);
        }
        // The Chart Title action starts checked while the window reports no visible title, so at
        // the start the button cannot be taken for the state of the plot.
        QVERIFY(!w.isChartTitleVisible());
        QCOMPARE(w.curveCount(), 0);
        // An index outside the curves, here 0 in an empty window and -1, gives null instead of
        // reaching past the list.
        QVERIFY(!w.curve(0) && !w.curve(-1));
        QCOMPARE(w.data()->xAxisScaleGroup->checkedAction()->text(), QString("Linear Scale"));
        QVERIFY(w.qt_metacast("IGraphWindow"));
        QCOMPARE(w.qt_metacast("com.halvorix.IGraphWindow/1.0"), w.qt_metacast("IGraphWindow"));
    }

    void togglesKeepToolBarInStep()
    {
        CGraphDisplayWidget w;
        w.setWindowTitle("out : time, va");
        w.setChartTitleVisible(true);
        // The title on the plot is the window's own title. Switching it off empties the text on
        // the plot, which is why the next check looks for an empty string.
        QCOMPARE(w.plotWidget()->title().text(), QString("out : time, va"));
        w.setChartTitleVisible(false);
        QVERIFY(!w.action("Chart Title")->isChecked());
        QVERIFY(w.plotWidget()->title().text().isEmpty());

        w.setHGridVisible(false);
        QVERIFY(!w.action("Horizontal Grid")->isChecked());
        // Qwt names grid lines after the axis whose ticks they mark, so the horizontal lines are
        // the y ones. The minor lines have to go with the major ones, and the x lines must stay.
        QVERIFY(!w.data()->grid->yEnabled() && !w.data()->grid->yMinEnabled());
        QVERIFY(w.data()->grid->xEnabled());
        w.action("Vertical Grid")->trigger();
        QVERIFY(!w.isVGridVisible() && !w.data()->grid->xEnabled());

        w.action("Legend")->trigger();
        QVERIFY(!w.isLegendVisible());
        // Hiding the legend takes it out of the plot, and legend() gives null until it is shown
        // again. Code that needs it has to ask the plot each time and not keep the pointer over a
        // toggle.
        QVERIFY(!w.plotWidget()->legend());
        w.setLegendVisible(true);
        QVERIFY(w.plotWidget()->legend());
        QVERIFY(w.action("Legend")->isChecked());

        w.action("Show Symbol")->trigger();
        QVERIFY(w.data()->symbolVisible);
    }

    void scalesReplaceEngineOnlyOnChange()
    {
        CGraphDisplayWidget w;
        // The plot owns its scale engines and deletes the old one when another is set, so this
        // pointer serves as an address to compare with and must not be used after the change.
        QwtScaleEngine* linear = w.plotWidget()->axisScaleEngine(QwtPlot::yLeft);
        w.data()->yLeftAxisScaleMenu->actions().at(1)->trigger();
        QCOMPARE(w.yLeftAxisScale(), IGraphWindow::LogScale);
        QwtScaleEngine* log = w.plotWidget()->axisScaleEngine(QwtPlot::yLeft);
        QVERIFY(log != linear);
        QVERIFY(dynamic_cast<QwtLogScaleEngine*>(log));
        w.setYLeftAxisScale(IGraphWindow::LogScale);
        // Setting the scale an axis already has must keep the same engine object; the address
        // shows that nothing was replaced.
        QCOMPARE(w.plotWidget()->axisScaleEngine(QwtPlot::yLeft), log);
        w.setXAxisScale(IGraphWindow::LogScale);
        QCOMPARE(w.xAxisScale(), IGraphWindow::LogScale);
        QCOMPARE(w.yRightAxisScale(), IGraphWindow::LinearScale);
        // The setter leaves the menu's check mark alone.
        QCOMPARE(w.data()->xAxisScaleGroup->checkedAction()->text(), QString("Linear Scale"));
    }

    void evaluatorsAndComputeMenu()
    {
        CGraphDisplayWidget w;
        CountingEvaluator mean("Mean"), other("Other");
        w.registerEvaluator(&mean);
        w.registerEvaluator(&mean);
        w.registerEvaluator(nullptr);
        w.registerEvaluator(&other);
        // Three calls that concern this evaluator or null lead to one registration: a repeated one
        // and a null pointer are ignored, and the menu below gets one entry for each of the two
        // evaluators.
        QCOMPARE(mean.registered, 1);
        QCOMPARE(w.data()->computeMenu->actions().size(), 2);
        QCOMPARE(w.data()->computeMenu->actions().first()->text(), QString("Mean"));
        QVERIFY(w.action("Compute")->isEnabled());
        w.data()->computeMenu->actions().first()->trigger();
        QCOMPARE(mean.processed, QList<IGraphWindow*>{&w});

        w.unregisterEvaluator(&mean);
        w.unregisterEvaluator(&mean);
        QCOMPARE(mean.unregistered, 1);
        // The Compute action follows the number of evaluators: it stays on while one is left and
        // goes off with the last. The second removal of the same evaluator is ignored, so its
        // counter stays at 1.
        QVERIFY(w.action("Compute")->isEnabled());
        w.unregisterEvaluator(&other);
        QVERIFY(!w.action("Compute")->isEnabled());
        QVERIFY(w.data()->computeMenu->actions().isEmpty());
    }

    void reloadFollowsSolverRuns()
    {
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo("SolverProcessComponent", &SolverProcessComponent::CreateInstance,
                                 &SolverProcessComponent::staticMetaObject);
        // The solver component is created before the window, so that the window can find it and
        // follow its signals. The window lives in an inner block and is gone before
        // destroyAllComponents() takes the component away.
        f->createAllComponents();
        auto* process = static_cast<SolverProcessComponent*>(SolverProcessComponent::CreateInstance());
        const QString path = file("1 2\n3 4\n");
        {
            CGraphDisplayWidget w;
            QAction* reload = w.action("Reload Graph");
            w.regraph(); // nothing drawn yet: nothing happens
            QCOMPARE(w.curveCount(), 0);
            emit process->solverFinished(true, QString());
            // A successful run enables the action even though nothing is drawn yet. Drawing
            // switches it off again, since the curves are then as new as the file.
            QVERIFY(reload->isEnabled());
            draw(w, path, {1});
            QVERIFY(!reload->isEnabled());
            emit process->solverFinished(false, "failed");
            // A failed run leaves the action as it was, here off, so there is no offer to reload
            // results that were not made.
            QVERIFY(!reload->isEnabled());
            emit process->solverFinished(true, QString());
            reload->trigger();
            // The reload adds a curve beside the old one, so 1 becomes 2, and switches the action
            // off until the next successful run.
            QCOMPARE(w.curveCount(), 2);
            QVERIFY(!reload->isEnabled());
        }
        f->destroyAllComponents();
    }

    void drawsRunsAsSeparateLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("breaks");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QList<QPair<int, int>>>("runs");
        using Runs = QList<QPair<int, int>>;
        QTest::newRow("one run") << QByteArray("1 2\n3 4\n") << QList<int>{2}
                                 << QVector<QPointF>{{1, 2}, {3, 4}} << Runs{{0, 1}};
        QTest::newRow("two runs") << QByteArray("0 1\n1 2\n\n0 3\n1 4\n") << QList<int>{2, 5}
                                  << QVector<QPointF>{{0, 1}, {1, 2}, {0, 3}, {1, 4}} << Runs{{0, 1}, {2, 3}};
        QTest::newRow("blank first, two blanks") << QByteArray("\n0 1\n\n \t\n0 2\n1 3") << QList<int>{0, 2, 3}
                                                 << QVector<QPointF>{{0, 1}, {0, 2}, {1, 3}}
                                                 << Runs{{0, 0}, {1, 2}};
        QTest::newRow("crlf lines") << QByteArray("0 1\r\n1 2\r\n\r\n2 3\r\n") << QList<int>{2, 4}
                                    << QVector<QPointF>{{0, 1}, {1, 2}, {2, 3}} << Runs{{0, 1}, {2, 2}};
        // Tokens are parted by blanks alone. "1<tab>2" is therefore one token that is no number
        // and counts as 0, and the 5 behind it is column 1.
        QTest::newRow("tab is no separator") << QByteArray("1\t2 5\n3 4\n") << QList<int>{2}
                                             << QVector<QPointF>{{0, 5}, {3, 4}} << Runs{{0, 1}};
        QTest::newRow("not a number") << QByteArray("1 x\n2 +3e1\n") << QList<int>{2}
                                      << QVector<QPointF>{{1, 0}, {2, 30}} << Runs{{0, 1}};
        // A line that is too short keeps its place in the curve with 0 for the missing value, so
        // the run is not broken and the indexes still match the lines.
        QTest::newRow("missing token") << QByteArray("0 1\n1\n2 3\n") << QList<int>{3}
                                       << QVector<QPointF>{{0, 1}, {1, 0}, {2, 3}} << Runs{{0, 2}};
        // Three octal digits keep the following 2 out of the escape, and the length 13 carries the
        // NUL into the file: 4 + 4 + 1 + 4 bytes. Reading ends at the NUL, so the third line gives
        // no point.
        QTest::newRow("after a NUL") << QByteArray("0 1\n1 2\n\0002 3\n", 13) << QList<int>{2}
                                     << QVector<QPointF>{{0, 1}, {1, 2}} << Runs{{0, 1}};
    }
    void drawsRunsAsSeparateLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, breaks);
        QFETCH(QVector<QPointF>, points);
        using Runs = QList<QPair<int, int>>;
        // The alias is needed because the preprocessor would split the written-out type at the
        // comma between its two ints and take it for two macro arguments.
        QFETCH(Runs, runs);
        CGraphDisplayWidget w;
        draw(w, file(bytes), {1});
        QCOMPARE(w.curveCount(), 1);
        auto* c = static_cast<TarvelCurve*>(w.curve(0));
        QCOMPARE(c->segmentBreaks(), breaks);
        // The fetched variable hides the helper of the same name, so the helper is called with its
        // class name.
        QCOMPARE(TestGraphWindow::points(c), points);
        QCOMPARE(c->runs(), runs);
    }

    void refusesWithoutChange_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<int>("xColumn");
        QTest::newRow("blank lines only") << QByteArray("\n \n\t\n") << QList<int>{1} << 0;
        QTest::newRow("empty file") << QByteArray() << QList<int>{1} << 0;
        // Columns count from 0, so a file with two has 0 and 1, and 2 is the first number beyond
        // them.
        QTest::newRow("y column at count") << QByteArray("1 2\n") << QList<int>{2} << 0;
        QTest::newRow("negative y column") << QByteArray("1 2\n") << QList<int>{-1} << 0;
        QTest::newRow("x column at count") << QByteArray("1 2\n3 4\n") << QList<int>{1} << 2;
        QTest::newRow("negative x column") << QByteArray("1 2\n") << QList<int>{1} << -1;
        QTest::newRow("no y column") << QByteArray("1 2\n") << QList<int>{} << 0;
    }
    void refusesWithoutChange()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, left);
        QFETCH(int, xColumn);
        CGraphDisplayWidget w;
        draw(w, file(bytes), left, {}, xColumn);
        QCOMPARE(w.curveCount(), 0);
        QCOMPARE(w.data()->graphCount, 0);
        // The grid is attached to the plot when something is drawn. A refused file must leave it
        // unattached, so the window still looks empty.
        QVERIFY(!w.data()->grid->plot());
        // A wait cursor set for the drawing belongs to the whole application. If an early return
        // left it in place, it would stay over every window.
        QVERIFY(!QApplication::overrideCursor());
    }

    void refusesUnevenNames()
    {
        CGraphDisplayWidget w;
        AxisInfo x;
        // Two Y columns come with one name. The call is refused as a whole instead of drawing the
        // first curve and leaving the second without a title; a missing file is treated the same
        // way.
        w.graph(file("1 2\n"), x, "x", {column(1), column(1)}, {"a"}, {}, {});
        QCOMPARE(w.curveCount(), 0);
        QVERIFY(!QApplication::overrideCursor());
        w.graph(m_dir.filePath("missing.dat"), x, "x", {column(1)}, {"a"}, {}, {});
        QCOMPARE(w.curveCount(), 0);
    }

    void titlesAxesAndLegend()
    {
        CGraphDisplayWidget w;
        const QString path = file("0 1 2 3\n1 2 3 4\n");
        // The last two arguments are a factor and an offset. The x values 0 and 1 become 0 * 2 + 1
        // = 1 and 1 * 2 + 1 = 3, which are the ends of the X range checked below.
        AxisInfo x = column(0, "time", 2.0, 1.0);
        w.graph(path, x, "time", {column(1, "A"), column(2, "B", 10.0, -1.0)}, {"A", "B"},
                {column(3, "C"), column(4, "D")}, {"C", "D"});
        QCOMPARE(w.curveCount(), 3); // D lies beyond the column count
        QStringList titles;
        for (int i = 0; i < w.curveCount(); ++i)
            titles << w.curve(i)->title().text();
        QCOMPARE(titles, (QStringList{"A", "B", "C"}));
        // In the second line x is 1 and column 2 is 3, so the point is (1 * 2 + 1, 3 * 10 - 1) =
        // (3, 29). This is also the largest left value, where the axis ends without being rounded
        // up.
        QCOMPARE(w.curve(1)->sample(1), QPointF(3, 29));
        QCOMPARE(w.curve(2)->yAxis(), int(QwtPlot::yRight));
        QCOMPARE(w.plotWidget()->axisTitle(QwtPlot::yLeft).text(), QString("A, B"));
        // The title is made from the names that were asked for, not from the curves that were
        // drawn, so D is in it although it has no curve.
        QCOMPARE(w.plotWidget()->axisTitle(QwtPlot::yRight).text(), QString("C, D"));
        QCOMPARE(w.plotWidget()->axisTitle(QwtPlot::xBottom).text(), QString("time"));
        QVERIFY(w.action("Exchange Y")->isVisible());
        QCOMPARE(w.data()->xDataRange.min, 1.0);
        QCOMPARE(w.data()->xDataRange.max, 3.0);
        QCOMPARE(w.data()->yLeftAxisLimits.max, 29.0);
        QCOMPARE(w.plotWidget()->axisScaleDiv(QwtPlot::yLeft).upperBound(), 29.0);
        QCOMPARE(w.plotWidget()->axisScaleDiv(QwtPlot::yRight).lowerBound(), 3.0);

        auto* legend = qobject_cast<QwtLegend*>(w.plotWidget()->legend());
        QVERIFY(legend);
        QCOMPARE(legend->legendWidgets(w.plotWidget()->itemToInfo(w.curve(0))).size(), 1);

        // Curves and titles have to change sides together, otherwise the title of an axis would
        // name curves drawn against the other one.
        w.action("Exchange Y")->trigger();
        QCOMPARE(w.curve(0)->yAxis(), int(QwtPlot::yRight));
        QCOMPARE(w.plotWidget()->axisTitle(QwtPlot::yLeft).text(), QString("C, D"));
        w.setAxisTitleVisible(false);
        w.action("Exchange Y")->trigger();
        // The titles are switched off at this point, yet their texts still move with the curves,
        // so they are right when shown again.
        QCOMPARE(w.plotWidget()->axisTitle(QwtPlot::yLeft).text(), QString("A, B"));
        QCOMPARE(w.curve(0)->yAxis(), int(QwtPlot::yLeft));

        // Only left columns: both Y titles stay empty while X shows.
        CGraphDisplayWidget left;
        draw(left, path, {1, 2});
        QVERIFY(left.plotWidget()->axisTitle(QwtPlot::yLeft).text().isEmpty());
        QCOMPARE(left.plotWidget()->axisTitle(QwtPlot::xBottom).text(), QString("x"));
        QVERIFY(!left.action("Exchange Y")->isVisible());
        QVERIFY(!left.plotWidget()->axisEnabled(QwtPlot::yRight));
        // The scale menu of an axis without curves is off; a right column beyond the
        // column count draws nothing there either.
        QVERIFY(left.action("Y (Left) Axis Scale")->isEnabled());
        QVERIFY(!left.action("Y (Right) Axis Scale")->isEnabled());
        CGraphDisplayWidget right;
        draw(right, path, {}, {2, 9});
        QVERIFY(!right.action("Y (Left) Axis Scale")->isEnabled());
        QVERIFY(right.action("Y (Right) Axis Scale")->isEnabled());
        QVERIFY(w.action("Y (Left) Axis Scale")->isEnabled() && w.action("Y (Right) Axis Scale")->isEnabled());
    }

    void reloadsNumberTitlesAndLightenColours()
    {
        CGraphDisplayWidget w;
        QByteArray line = "0";
        // One line holding 0 to 15 gives 16 columns: X and 15 curves with a single point each.
        // Titles, colours and order are what is checked here, so more points are not needed.
        for (int c = 1; c <= 15; ++c)
            line += " " + QByteArray::number(c);
        const QString path = file(line + "\n");
        QList<int> cols;
        for (int c = 1; c <= 15; ++c)
            cols << c;
        draw(w, path, cols.mid(0, 2));
        for (int k = 1; k <= 5; ++k)
            w.regraph();
        // One drawing and five reloads of two curves give 12. Curve i belongs to pass i / 2 and to
        // column i % 2, so curve 3 is the second column of the first reload and is called "L2
        // (1)".
        QCOMPARE(w.curveCount(), 12);
        QCOMPARE(w.curve(0)->title().text(), QString("L1"));
        QCOMPARE(w.curve(3)->title().text(), QString("L2 (1)"));
        // The first reload keeps the column's colour and lightens it to 114 percent. The fourth,
        // curve 9 below, is at 156, which fits 14 for each pass, and the fifth, curve 10, is back
        // at the plain colour.
        QCOMPARE(w.curve(2)->pen().color(), CGraphDisplayWidget::ColorTable().at(0).lighter(114));
        QCOMPARE(w.curve(10)->title().text(), QString("L1 (5)"));
        QCOMPARE(w.curve(10)->pen().color(), CGraphDisplayWidget::ColorTable().at(0));
        QCOMPARE(w.curve(9)->pen().color(), CGraphDisplayWidget::ColorTable().at(1).lighter(156));
        QCOMPARE(w.curve(0)->pen().color(), CGraphDisplayWidget::ColorTable().at(0));
        // A pen of width 0 is drawn one pixel wide at any scale.
        QCOMPARE(w.curve(0)->pen().widthF(), 0.0);
        // Old curves stay, oldest first in the plot (and so in the legend).
        const QwtPlotItemList items = w.plotWidget()->itemList(QwtPlotItem::Rtti_PlotCurve);
        QCOMPARE(items.first(), static_cast<QwtPlotItem*>(w.curve(0)));
        QCOMPARE(items.last(), static_cast<QwtPlotItem*>(w.curve(11)));

        // The 15th curve of one drawing starts the table again.
        CGraphDisplayWidget many;
        draw(many, path, cols);
        QCOMPARE(many.curveCount(), 15);
        QCOMPARE(many.curve(14)->pen().color(), CGraphDisplayWidget::ColorTable().at(0));
        QCOMPARE(many.curve(13)->pen().color(), QColor(85, 85, 0));
    }

    void lineThicknessFromMenu()
    {
        CGraphDisplayWidget w;
        draw(w, file("0 1\n1 2\n"), {1});
        QList<QAction*> widths;
        // The loop goes on to the end, so the entries of the last menu found on the tool bar
        // remain. The check for three entries guards against having picked up another menu.
        for (QMenu* m : w.data()->toolBar->findChildren<QMenu*>())
            widths = m->actions();
        QCOMPARE(widths.size(), 3);
        widths.at(2)->trigger();
        QCOMPARE(w.curve(0)->pen().width(), 3);
        // A cosmetic pen keeps its width in pixels whatever the painter's scale. Without it, a
        // width above 0 would grow or shrink with the transformation.
        QVERIFY(w.curve(0)->pen().isCosmetic());
        widths.at(0)->trigger();
        QCOMPARE(w.curve(0)->pen().width(), 0);
    }

    void nonFiniteValuesLeaveLimitsAlone()
    {
        CGraphDisplayWidget w;
        draw(w, file("0 1\n1 inf\n2 nan\n3 4\n"), {1});
        QCOMPARE(w.curveCount(), 1);
        QVERIFY(!QApplication::overrideCursor());
        const QwtScaleDiv& div = w.plotWidget()->axisScaleDiv(QwtPlot::yLeft);
        QVERIFY(std::isfinite(div.lowerBound()) && std::isfinite(div.upperBound()));
        // A range that found no finite value may be marked as not valid; one that is valid must
        // have a finite end, as an infinite one would leave the axis without a usable scale.
        QVERIFY(!w.data()->yLeftDataRange.valid || std::isfinite(w.data()->yLeftDataRange.max));
    }

    void nonFinitePointsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QPair<int, int>>>("runs");
        QTest::addColumn<QRectF>("bounds"); // left, top = smallest y, width, height
        using Runs = QList<QPair<int, int>>;
        // The points (0, 1), (2, 3) and (3, 4) span x 0 to 3 and y 1 to 4, so most rows share this
        // rectangle: the point left out lies inside it or would widen it.
        const QRectF all(0, 1, 3, 3);
        QTest::newRow("y nan middle") << QByteArray("0 1\n1 nan\n2 3\n3 4\n") << Runs{{0, 0}, {2, 3}} << all;
        QTest::newRow("y inf middle") << QByteArray("0 1\n1 inf\n2 3\n3 4\n") << Runs{{0, 0}, {2, 3}} << all;
        QTest::newRow("y -inf middle") << QByteArray("0 1\n1 -inf\n2 3\n3 4\n") << Runs{{0, 0}, {2, 3}} << all;
        // The point without a y value gives up its x as well: x = 0 is finite but the range starts
        // at 1. The indexes still count it, so the line runs from 1 to 3.
        QTest::newRow("y nan first") << QByteArray("0 nan\n1 1\n2 3\n3 4\n") << Runs{{1, 3}} << QRectF(1, 1, 2, 3);
        QTest::newRow("y inf last") << QByteArray("0 1\n1 2\n2 3\n3 inf\n") << Runs{{0, 2}} << QRectF(0, 1, 2, 2);
        QTest::newRow("x nan middle") << QByteArray("0 1\nnan 2\n2 3\n3 4\n") << Runs{{0, 0}, {2, 3}} << all;
        QTest::newRow("x -inf first") << QByteArray("-inf 0\n0 1\n2 3\n3 4\n") << Runs{{1, 3}} << all;
        // The 9 beside the infinite x must not raise the upper end, which stays at 4. In the row
        // before, the 0 beside -inf must likewise not lower the bottom end from 1.
        QTest::newRow("x inf last") << QByteArray("0 1\n1 2\n3 4\ninf 9\n") << Runs{{0, 2}} << all;
        // The point left out is the last of its run, so the gap and the blank line meet. They make
        // one break together, with no empty run between them.
        QTest::newRow("next to a run break") << QByteArray("0 1\n1 nan\n\n2 3\n3 4\n") << Runs{{0, 0}, {2, 3}} << all;
    }
    void nonFinitePointsLeftOut()
    {
        // A point without a value breaks the line and takes no part in the bounds;
        // the other points are drawn with their scales.
        QFETCH(QByteArray, bytes);
        using Runs = QList<QPair<int, int>>;
        QFETCH(Runs, runs);
        QFETCH(QRectF, bounds);
        CGraphDisplayWidget w;
        draw(w, file(bytes), {1});
        QCOMPARE(w.curveCount(), 1);
        auto* c = static_cast<TarvelCurve*>(w.curve(0));
        QCOMPARE(w.data()->xDataRange.min, bounds.left());
        QCOMPARE(w.data()->xDataRange.max, bounds.right());
        QCOMPARE(w.data()->yLeftDataRange.min, bounds.top());
        QCOMPARE(w.data()->yLeftDataRange.max, bounds.bottom());
        for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
            const QwtScaleDiv& div = w.plotWidget()->axisScaleDiv(axis);
            const double lo = axis == QwtPlot::xBottom ? bounds.left() : bounds.top();
            const double hi = axis == QwtPlot::xBottom ? bounds.right() : bounds.bottom();
            QVERIFY2(div.lowerBound() <= lo && div.upperBound() >= hi, qPrintable(QString::number(axis)));
            QVERIFY(div.ticks(QwtScaleDiv::MajorTick).size() >= 2);
        }
        // The zoom base is the view to which zooming out returns. If it were narrower than the
        // bounds, part of the curve could not be reached that way.
        QVERIFY(w.data()->zoomer->zoomBase().contains(bounds));
        QCOMPARE(c->boundingRect(), bounds);
        // The line breaks at the points without a value.
        QCOMPARE(c->runs(), runs);
    }

    void flatRangesWidened_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("axis");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("divider at 6 V") << QByteArray("0 6\n0.5 6\n1 6\n") << int(QwtPlot::yLeft) << 6.0 << 5.0 << 7.0;
        QTest::newRow("zero") << QByteArray("0 0\n1 0\n") << int(QwtPlot::yLeft) << 0.0 << -1.0 << 1.0;
        // The widening follows the size of the value: 0.0025 gets 0.001 on either side, from
        // -0.0035 to -0.0015, while 6 and 5 get 1. Zero has no size to go by and gets 1 as well.
        QTest::newRow("small negative") << QByteArray("0 -0.0025\n1 -0.0025\n") << int(QwtPlot::yLeft) << -0.0025
                                        << -0.0035 << -0.0015;
        QTest::newRow("constant x") << QByteArray("5 1\n5 2\n5 3\n") << int(QwtPlot::xBottom) << 5.0 << 4.0 << 6.0;
    }
    void flatRangesWidened()
    {
        // A curve without height (or width) gets a scale with labels around its value,
        // and the pointer reads the value it points at.
        QFETCH(QByteArray, bytes);
        QFETCH(int, axis);
        QFETCH(double, value);
        QFETCH(double, lo);
        QFETCH(double, hi);
        CGraphDisplayWidget w;
        draw(w, file(bytes), {1});
        QCOMPARE(w.curveCount(), 1);
        w.resize(600, 400);
        w.show();
        // The mapping from values to pixels depends on the size of the canvas, so the window has
        // to be on screen and laid out before the maps are read.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.plotWidget()->replot();
        const QwtScaleDiv& div = w.plotWidget()->axisScaleDiv(axis);
        // qFuzzyCompare() is relative and of no use against 0. None of the rows has 0 as an end of
        // its range, and a new one should keep to that.
        QVERIFY2(qFuzzyCompare(div.lowerBound(), lo) && qFuzzyCompare(div.upperBound(), hi),
                 qPrintable(QString("%1 %2").arg(div.lowerBound()).arg(div.upperBound())));
        QList<double> ticks;
        // Ticks outside the range have no place on the axis and would not label anything, so they
        // are not counted.
        for (double t : div.ticks(QwtScaleDiv::MajorTick))
            if (t >= lo && t <= hi)
                ticks << t;
        QVERIFY(ticks.size() >= 3);
        const SAxisRange& limits = axis == QwtPlot::xBottom ? w.data()->xAxisLimits : w.data()->yLeftAxisLimits;
        QVERIFY(qFuzzyCompare(limits.min, lo) && qFuzzyCompare(limits.max, hi));
        const QRectF base = w.data()->zoomer->zoomBase();
        QVERIFY(base.width() > 0 && base.height() > 0);
        // The readout: the pixel of the value maps back to the value, the canvas
        // edges to the ends of the scale.
        const QwtScaleMap map = w.plotWidget()->canvasMap(axis);
        const double pixel = map.transform(value);
        // The fixed part of the tolerance is there for the value 0, where the relative part
        // vanishes.
        QVERIFY(std::abs(map.invTransform(pixel) - value) < 1e-9 + std::abs(value) * 1e-9);
        const QRect canvas = w.plotWidget()->canvas()->contentsRect();
        // Pixel rows count downwards, so the upper end of a Y scale is at the top of the canvas,
        // while that of X is at the right.
        const double edge = axis == QwtPlot::xBottom ? canvas.right() : canvas.top();
        const double far = map.invTransform(edge);
        // The edge has to lie beyond the value and at most a tenth of the range past the end of
        // the scale: for 5 to 7, at most 7.2.
        QVERIFY2(far > value && far <= hi + (hi - lo) * 0.1, qPrintable(QString::number(far)));
        QVERIFY(pixel > (axis == QwtPlot::xBottom ? canvas.left() : canvas.top()));
        QVERIFY(pixel < (axis == QwtPlot::xBottom ? canvas.right() : canvas.bottom()));
        const Readout readout(QwtPlot::yLeft, w.plotWidget()->canvas());
        // The pixel of the value is used along the axis under test and the middle of the canvas
        // along the other, so the pointer is inside the canvas either way.
        const QPoint pos = axis == QwtPlot::xBottom ? QPoint(qRound(pixel), canvas.center().y())
                                                    : QPoint(canvas.center().x(), qRound(pixel));
        const QStringList xy = readout.at(pos).split(", ");
        QCOMPARE(xy.size(), 2);
        const double read = xy.at(axis == QwtPlot::xBottom ? 0 : 1).toDouble();
        // The pointer stands on a whole pixel, so the reading may be off by the share of the range
        // one pixel covers. The small constant allows for the rounding of the text.
        QVERIFY2(std::abs(read - value) <= (hi - lo) / canvas.height() + 1e-4, qPrintable(readout.at(pos)));
    }

    void reducedDrawingGivesSamePicture_data()
    {
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<bool>("logX");
        QTest::addColumn<bool>("logY");
        QTest::addColumn<QByteArray>("shape");
        QTest::newRow("lines") << false << false << false << QByteArray("rising");
        QTest::newRow("lines and symbols") << true << false << false << QByteArray("rising");
        QTest::newRow("log scale") << false << false << true << QByteArray("rising");
        QTest::newRow("log scale, values at and below zero") << false << false << true << QByteArray("low");
        QTest::newRow("log X, falling X") << false << true << false << QByteArray("falling");
        QTest::newRow("log X and Y, points without a value") << false << true << true << QByteArray("gaps");
        QTest::newRow("X back and forth") << false << false << false << QByteArray("zigzag");
        QTest::newRow("a period every few columns") << false << false << false << QByteArray("dense");
    }
    void reducedDrawingGivesSamePicture()
    {
        QFETCH(bool, symbols);
        QFETCH(bool, logX);
        QFETCH(bool, logY);
        QFETCH(QByteArray, shape);
        // Tells where a log axis has points it cannot show. "low" has values at and below zero,
        // and in "gaps" each run starts at x = 0. "falling" runs down to x = 1, so even on a log X
        // its picture must equal the one of all points.
        const bool logLeavesOut = (logY && shape == "low") || (logX && shape == "gaps");
        // A noisy 100,000-point curve in several runs.
        QByteArray bytes;
        // The fixed seed gives the same noise each time, so a pixel that differs can be found
        // again.
        QRandomGenerator rng(22);
        const int count = symbols ? 20000 : 100000;
        // Five runs in either case, of 20,000 points or, with symbols, of 4,000. X starts afresh
        // in each run, so the runs lie over one another in the plot.
        const int run = count / 5;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && i % run == 0)
                bytes += "\n";
            double t = i % run;
            if (shape == "falling")
                t = run - t;
            else if (shape == "zigzag")
                t = (i % 2000 < 1000 ? i % 1000 : 1000 - i % 1000) * 7.0 + i % 13;
            double v = 2.0 + std::sin(shape == "dense" ? t / 7.0 : t / 3000.0) + rng.generateDouble() * 0.8 - 0.4;
            if (shape == "low")
                v -= 2.2;
            const bool gap = shape == "gaps" && i % 997 == 0;
            bytes += QByteArray::number(t, 'g', 9) + ' ' + (gap ? QByteArray("nan") : QByteArray::number(v, 'g', 9))
                     + '\n';
        }
        CGraphDisplayWidget w;
        draw(w, file(bytes, "noisy.dat"), {1});
        QCOMPARE(w.curveCount(), 1);
        auto* c = static_cast<TarvelCurve*>(w.curve(0));
        // With 100,000 points the gaps are at 0, 997, 1994 and so on up to 99,700. The one at 0
        // cuts nothing off, and none of the other 100 falls on the end of a run, so each adds one
        // line: 5 + 100 = 105.
        QCOMPARE(c->runs().size(), shape == "gaps" ? 5 + count / 997 : 5);
        if (symbols)
            w.action("Show Symbol")->trigger();
        if (logX)
            w.setXAxisScale(IGraphWindow::LogScale);
        if (logY)
            w.setYLeftAxisScale(IGraphWindow::LogScale);
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Qwt cuts long polylines into pieces of 20 points; the full curve is drawn
        // as one polyline here, as the reduced one is.
        const bool splitting = QwtPainter::polylineSplitting();
        QwtPainter::setPolylineSplitting(false);
        // AllPoints draws the curve unreduced, ColumnsByWalk reduces it by reading every point in
        // view, and Columns reduces it with the help of the summary. The first checks the
        // reduction itself, the second the summary.
        enum Drawing { AllPoints, ColumnsByWalk, Columns };
        // Sets both switches on each call, so a picture does not depend on the mode drawn before.
        // The image is brought to one format without transparency, so that pixel values can be
        // compared directly.
        auto render = [&](Drawing drawing) {
            c->setReducedDrawing(drawing != AllPoints);
            c->setSummaryUsed(drawing == Columns);
            w.plotWidget()->replot();
            return w.plotWidget()->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        auto differing = [](const QImage& a, const QImage& b) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y) && ++count < 10)
                        qInfo("differs at %d,%d: %08x %08x", x, y, a.pixel(x, y), b.pixel(x, y));
            return count;
        };
        // The curve equals every point drawn, but for the points a log axis cannot
        // show, which the columns leave out. At any view the columns read from the
        // summary equal those found by reading every point: the whole curve, a narrow
        // slice inside it, slices over its ends, a zoom that cuts the values at the top
        // and the bottom, pans by a few pixels and by part of the width, and zooms to
        // a half, a twentieth and a thousandth.
        const QImage full = render(AllPoints);
        const QImage reduced = render(Columns);
        QCOMPARE(reduced.size(), full.size());
        if (!logLeavesOut)
            QCOMPARE(differing(full, reduced), 0);
        const QRectF base = w.data()->zoomer->zoomBase();
        // A log axis cannot start at zero, so the views start at x = 10 there.
        const double lo = logX ? 10 : base.left(), hi = base.right();
        const QList<QRectF> zooms = {
            base,
            QRectF(QPointF(lo + (hi - lo) * 0.4, base.top()), QPointF(lo + (hi - lo) * 0.41, base.bottom())),
            QRectF(QPointF(lo + (hi - lo) * 0.9, base.top()), QPointF(hi * 1.3, base.bottom())),
            QRectF(QPointF(logX ? lo / 3 : lo - (hi - lo) * 0.3, base.top()), QPointF(lo + (hi - lo) * 0.1, base.bottom())),
            QRectF(QPointF(lo, base.top() + base.height() * 0.45), QPointF(hi, base.top() + base.height() * 0.55)),
        };
        QList<QRectF> views = zooms;
        auto span = [&](double from, double to) { // fractions of the width, on a log X of its decades
            if (!logX)
                return qMakePair(lo + (hi - lo) * from, lo + (hi - lo) * to);
            // On a log axis equal shares of the width are equal factors. With x from 10 to 1000
            // there are two decades, and the fraction 0.5 gives 10 * 10^(2 * 0.5) = 100.
            const double decades = std::log10(hi / lo);
            return qMakePair(lo * std::pow(10, decades * from), lo * std::pow(10, decades * to));
        };
        // Spans of length 1 are pans. A shift of 0.0037 is about three pixels on a canvas less
        // than 900 wide, enough to change which points share a pixel column. Some views reach past
        // the ends of the curve, where columns are empty.
        for (const auto& [from, to] : {span(0.0037, 1.0037), span(-0.0051, 0.9949), span(0.41, 1.41),
                                       span(-0.27, 0.73), span(0.3, 0.8), span(0.52, 0.57), span(0.6, 0.601)})
            views << QRectF(QPointF(from, base.top()), QPointF(to, base.bottom()));
        for (const QRectF& zoom : qAsConst(views)) {
            w.data()->zoomer->zoom(zoom);
            const QImage drawn = render(Columns);
            // Counts pixels and hides the number of points above, which is needed again after the
            // loop. The views are compared one at a time, so the message can name the zoom that
            // went wrong.
            int count = differing(render(ColumnsByWalk), drawn);
            if (!logLeavesOut)
                count += differing(render(AllPoints), drawn);
            // Replots with the same scales: the second keeps the curve's pixels, the
            // third copies them.
            const QImage made = render(Columns), copied = render(Columns);
            // With symbols no layer is kept, so the two repeated pictures are then drawn afresh
            // and still have to be equal.
            QCOMPARE(c->layerKept(), !symbols);
            count += differing(drawn, made) + differing(drawn, copied);
            QVERIFY2(count == 0, qPrintable(QString("%1 pixels differ in the zoom to x %2..%3, y %4..%5")
                                                .arg(count)
                                                .arg(zoom.left())
                                                .arg(zoom.right())
                                                .arg(zoom.top())
                                                .arg(zoom.bottom())));
        }
        // A new pen is drawn, not the kept pixels.
        c->setPen(QPen(Qt::darkGreen, 0));
        render(Columns);
        // The second picture with the new pen may come from kept pixels, and these must be the
        // green ones. It is compared with one drawn while keeping is switched off.
        const QImage recoloured = render(Columns);
        c->setLayerKept(false);
        QCOMPARE(differing(render(Columns), recoloured), 0);
        c->setLayerKept(true);
        QwtPainter::setPolylineSplitting(splitting);
        // And it draws far fewer points than the curve holds.
        w.data()->zoomer->zoom(base);
        // Here X crosses the view some 20 times in each run, and every crossing visits the columns
        // again, so a limit per column does not hold for this shape.
        if (shape == "zigzag")
            return;
        const QwtScaleMap xMap = w.plotWidget()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = w.plotWidget()->canvasMap(QwtPlot::yLeft);
        const auto first = c->runs().first();
        // At most six points for each pixel of the window's width: 5,400 against the 20,000 of a
        // full run.
        QVERIFY(c->reducedPolyline(xMap, yMap, first.first, first.second, true).size() < 6 * w.width());
        // The curve keeps every point.
        QCOMPARE(int(c->dataSize()), count);
        // The curve's own bounds leave out the points without a value, a rule the bounds of the
        // data object need not share, so the two are compared where there are no such points.
        if (shape != "gaps")
            QCOMPARE(c->boundingRect(), c->data()->boundingRect());
    }
};

// Classes with Q_OBJECT are defined in this source file and not in a header, so moc's output for
// them is included after their definitions.
ZEFTEST_MAIN(TestGraphWindow)
#include "tst_graphwindow.moc"
