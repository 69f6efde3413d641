// The graph system widget: the "New Graph" / "Show Table" button, the table of a
// one-line output file, opening graphs, the slide between the pages, evaluators,
// graph names and pictures.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphSystemWidget.h"
#include "CSimulationOutputExplorerWidget.h"
#include "GraphFixtures.h"
#include "OutputBlocks.h"
#include "SolverOutputFile.h"
#include "TarvelCurve.h"

#include <IGraphCurveEvaluator.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeLine>
#include <QTreeWidget>
#include <QtTest>

#include "OddFiles.h"
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_text.h>

using namespace GraphFixtures;

// Drives the graph system widget as a user does: a circuit file and its output file are written,
// the circuit is loaded, the output file is chosen in the tree, columns are picked and buttons
// pressed. loadAndSelect() and newGraph() walk that path, and settle() waits for the slide between
// the pages to end before the page state is read. A scripted responder records the boxes and
// dialogs that come up on the way. Later solver runs are played by writing the same file names
// again, so the order of writing, loading and reloading is part of what is tested.
class NamedEvaluator : public IGraphCurveEvaluator
{
public:
    explicit NamedEvaluator(const QString& n) : m_name(n) {}
    // Offers no further interface. The caller's pointer is cleared as well, so one that looks at
    // the pointer instead of the result finds null and not an old value.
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
    void process(IGraphWindow*) override {}
    // Counts calls, and each open window makes its own: with two windows open, one registration at
    // the graph system widget brings this to 2.
    int registered = 0;
    int unregistered = 0;

private:
    QString m_name;
};

class TestGraphSystem : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Loads the fixture circuit (out.dat holding the bytes) and selects out.dat.
    void loadAndSelect(CGraphSystemWidget& w, const QByteArray& bytes)
    {
        // The order counts: choosing the file in the tree is what reads it and sets the line count
        // on the button, so the bytes have to be on disk and the tree filled before the current
        // item is set.
        ZefTest::writeFile(m_dir.path(), "out.dat", bytes);
        w.loadCircuitFile(ZefTest::writeFile(m_dir.path(), "tmp.in", twoBlockCircuit()));
        QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
        tree->setCurrentItem(tree->topLevelItem(0));
    }

    // Chooses time as X and va as a left Y column and presses "New Graph".
    void newGraph(CGraphSystemWidget& w)
    {
        // Row 0 of the Y list is time, so row 1 is va and the graph is named "out : time, va". The
        // lists have to be filled already, since topLevelItem(1) is used unchecked. They are
        // filled even when the output file itself was refused, which the test of odd files relies
        // on.
        const auto& ui = w.simulationOutputExplorer()->ui();
        ui.lstXValues->setCurrentRow(0);
        ui.lstYValues->topLevelItem(1)->setSelected(true);
        w.nextButton()->click();
    }

    static void settle(CGraphSystemWidget& w)
    {
        // The slide is run by a QTimeLine that is a child of the widget while it lasts, so finding
        // none means the slide is over. The macro keeps the event loop going, without which the
        // time line would not advance. On a timeout it records the failure and returns from this
        // helper, not from the calling test.
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<QTimeLine*>(), 3000);
    }

private slots:
    void countsLinesOfSelectedFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("blank first") << QByteArray("\n1 2\n") << 0 << "New Graph";
        QTest::newRow("blanks and tabs first") << QByteArray(" \t\n1 2\n") << 0 << "New Graph";
        QTest::newRow("one line") << QByteArray("1 2\n") << 1 << "Show Table";
        QTest::newRow("one line, no feed") << QByteArray("1 2") << 1 << "Show Table";
        // A blank line, or one of blanks and tabs, ends a run. When every run is one line long the
        // file is a sweep: the count stays 1, but there is a curve to draw over the runs, so the
        // button offers a graph and not the table.
        QTest::newRow("one-line runs: a sweep") << QByteArray("1 2\n\t\n3 4\n") << 1 << "New Graph";
        QTest::newRow("one line then a longer run") << QByteArray("1 2\n\n3 4\n5 6\n") << 1 << "Show Table";
        // The file has three lines and the expected count is 2: counting stops at the second line,
        // which is enough to tell a table from a graph.
        QTest::newRow("two lines") << QByteArray("1 2\n3 4\n5 6\n") << 2 << "New Graph";
        // The length 5 is given because a plain C string would end at the leading NUL. The literal
        // is in two parts so that the digit 1 is not read as part of the octal escape.
        QTest::newRow("NUL first") << QByteArray("\0" "1 2\n", 5) << 0 << "New Graph";
        // The first two runs look like a sweep and only the third, with two lines, shows that it
        // is none. A check that stopped after the second run would wrongly offer "New Graph".
        QTest::newRow("one-line runs, then two lines") << QByteArray("1 2\n\n3 4\n\n5 6\n7 8") << 1 << "Show Table";
        QTest::newRow("a sweep ending in blanks") << QByteArray("1 2\n\n3 4\n\n \n") << 1 << "New Graph";
    }

    // Choosing a file reads only as much of it as its first lines and runs need.
    void choosingALargeFileReadsItsStart()
    {
        QByteArray bytes;
        bytes.reserve(48 << 20);
        // Each line is 26 bytes, so 48 MiB make some 1.9 million lines. Reading them all would far
        // exceed the limit checked at the end.
        while (bytes.size() < (48 << 20))
            bytes += "1.000000e-03 2.000000e+00\n";
        // Linux counts in rchar the bytes this process has got from read calls, including those
        // served from the page cache, so a freshly written file is counted too. The result is -1
        // when the file cannot be opened or has no such line, for instance on another platform.
        const auto readSoFar = [] {
            QFile io("/proc/self/io");
            if (!io.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : io.readAll().split('\n'))
                if (line.startsWith("rchar: "))
                    return line.mid(7).toLongLong();
            return qint64(-1);
        };
        CGraphSystemWidget w;
        ZefTest::writeFile(m_dir.path(), "out.dat", bytes);
        w.loadCircuitFile(ZefTest::writeFile(m_dir.path(), "tmp.in", twoBlockCircuit()));
        QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
        // Taken after the circuit is loaded, so the difference covers the choice of the file and
        // little else. The bytes of /proc/self/io itself are in it too, but they vanish beside the
        // 4 MiB allowed out of 48.
        const qint64 before = readSoFar();
        QVERIFY2(before >= 0, "no /proc/self/io");
        tree->setCurrentItem(tree->topLevelItem(0));
        const qint64 read = readSoFar() - before;
        QCOMPARE(w.nextButton()->property("NumberOfLines").toInt(), 2);
        QVERIFY2(read < (4 << 20), qPrintable(QString("%1 bytes read").arg(read)));
    }
    void countsLinesOfSelectedFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        QFETCH(QString, text);
        CGraphSystemWidget w;
        // isValid() is asked because toInt() turns a missing property into 0, which is also the
        // true count of a file whose first line is blank. The same holds for the check after the
        // reload below.
        QVERIFY(!w.nextButton()->property("NumberOfLines").isValid());
        loadAndSelect(w, bytes);
        QCOMPARE(w.nextButton()->property("NumberOfLines").toInt(), lines);
        QCOMPARE(w.nextButton()->text(), text);

        // Loading a circuit file again resets the text and the count.
        w.loadGraph(m_dir.filePath("tmp.in"));
        QCOMPARE(w.nextButton()->text(), QString("New Graph"));
        QVERIFY(!w.nextButton()->property("NumberOfLines").isValid());
    }

    void showsTableOfOneLineFile()
    {
        CGraphSystemWidget w;
        loadAndSelect(w, "1.5 2.5\n"); // three columns, two values
        ZefTest::ScriptedResponder responder;
        QStringList cells;
        QString title;
        // Runs while the dialog is open and copies what the checks need, because the compares
        // follow right after click() returns. A failing QVERIFY in here leaves just the lambda;
        // the test function itself goes on.
        responder.onDialog = [&](QDialog* dialog) {
            title = dialog->windowTitle();
            QAbstractItemModel* m = dialog->findChild<QTableView*>("tableView")->model();
            cells << m->headerData(0, Qt::Horizontal).toString() << m->headerData(1, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(); ++r) {
                cells << m->index(r, 0).data().toString() << m->index(r, 1).data().toString();
                QVERIFY(!(m->flags(m->index(r, 1)) & Qt::ItemIsEditable));
            }
        };
        w.nextButton()->click();
        QCOMPARE(title, QString("out.dat - Output Variable Values"));
        // Two header texts, then name and value for each row. The line has two values for three
        // columns, so vb gets an empty cell; a 0 there would pass for a result of the solver.
        QCOMPARE(cells, (QStringList{"Variable", "Value", "time", "1.5", "va", "2.5", "vb", ""}));
        QVERIFY(w.graphDisplayWS()->subWindowList().isEmpty());
    }

    // An output file or a circuit file that is no regular file, or is too large, is
    // refused with a box naming it and what it is, at once and unread: choosing it
    // in the Output Files tree, "New Graph" over it, and Graph > Open Graph.
    void oddFilesAreRefusedWithABox_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : ZefTest::OddFile::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void oddFilesAreRefusedWithABox()
    {
        QFETCH(QString, kind);
        CGraphSystemWidget w;
        const QString tmpIn = ZefTest::writeFile(m_dir.path(), "tmp.in", twoBlockCircuit());
        const QString out = m_dir.filePath("out.dat");
        ZefTest::ScriptedResponder responder;
        // Runs one action and expects exactly one box for it: the list of titles is compared as a
        // whole, so a second box for the same refusal fails. The text has to name both the path
        // and what the file is. The limits of one second and 64 MiB would be broken by an attempt
        // to read a very large file or to wait for data that does not come.
        const auto refusedOnce = [&](const char* reader, const QString& title, const QString& path,
                                     const ZefTest::OddFile& odd, const std::function<void()>& act) {
            // Boxes of the step before are dropped, so at(0) below belongs to this action.
            responder.shown.clear();
            const ZefTest::Cost cost = ZefTest::costOf(act);
            std::printf("%-22s %-20s refused in %4lld ms, peak memory %+6lld kB\n", reader, qPrintable(kind), cost.ms,
                        cost.peakKb);
            std::fflush(stdout);
            QCOMPARE(responder.titles(), QStringList{title});
            const QString text = responder.shown.at(0).text;
            QVERIFY2(text.contains(path) && text.contains(odd.what), qPrintable(text));
            QVERIFY2(cost.ms < 1000, qPrintable(QString::number(cost.ms)));
            QVERIFY(cost.peakKb < 64 * 1024);
        };
        {
            // The block ends this object's life before the odd circuit file is made and before
            // out.dat is written again as a plain file further down.
            ZefTest::OddFile odd(kind, out, SolverOutputFile::MaxFileSize);
            // A kind that could not be set up on this machine gives its reason in unmade, and the
            // row is skipped with it instead of failing.
            if (!odd.unmade.isEmpty())
                QSKIP(qPrintable(odd.unmade));
            w.loadCircuitFile(tmpIn);
            QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
            refusedOnce("Output Files tree", "Output File", out, odd, [&] { tree->setCurrentItem(tree->topLevelItem(0)); });
            QVERIFY(!w.nextButton()->property("NumberOfLines").isValid());
            // The refusal while choosing the file does not settle the matter: pressing the button
            // reads the file again, so a second box is expected, and no window may be left behind.
            refusedOnce("New Graph", "Output File", out, odd, [&] { newGraph(w); });
            QVERIFY(w.graphDisplayWS()->subWindowList().isEmpty());
        }
        const QString circuit = m_dir.filePath("odd.in");
        ZefTest::OddFile odd(kind, circuit, MaxCircuitFileTextSize);
        refusedOnce("Graph > Open Graph", "Open Graph", circuit, odd, [&] { w.loadGraph(circuit); });
        // The tree listed the output of tmp.in before. A refused circuit file has to empty it, or
        // the user could go on choosing outputs of a circuit that is no longer the one asked for.
        QCOMPARE(w.simulationOutputExplorer()->ui().lstOutputExp->topLevelItemCount(), 0);
        // Still usable: a good circuit file lists its output files.
        responder.shown.clear();
        ZefTest::writeFile(m_dir.path(), "out.dat", "1 2 3\n4 5 6\n");
        w.loadGraph(tmpIn);
        QVERIFY(responder.shown.isEmpty());
        QVERIFY(w.simulationOutputExplorer()->ui().lstOutputExp->topLevelItemCount() > 0);
    }

    void sweepGraphedOverRuns_data()
    {
        // The X list: the file's two columns, the run, and the swept value where the
        // sweep line writes its values as numbers.
        QTest::addColumn<QByteArray>("statements");
        // The file's two columns and the run number make 3. One sweep with plain numbers adds its
        // value and makes 4, and two such sweeps make 5.
        QTest::addColumn<int>("xCount");
        QTest::addColumn<QString>("xTitle");
        QTest::addColumn<QVector<QPointF>>("points");
        // rlo and rhi are names and not numbers, so the swept values cannot be worked out from
        // this line. The run number stands in as X and counts 1, 2, 3.
        QTest::newRow("run number: values from globals")
            << QByteArray("vary_parm r_of_R1 from rlo to rhi type=linear n_points=3\n") << 3 << "run"
            << QVector<QPointF>{{1, 10}, {2, 20}, {3, 30}};
        QTest::newRow("swept value in the output block")
            << QByteArray("vary_parm vin from 0.5 to 1.5 type=linear n_points=3\n") << 4 << "vin"
            << QVector<QPointF>{{0.5, 10}, {1, 20}, {1.5, 30}};
        QTest::newRow("swept value, linear") << QByteArray("vary_parm r_of_R1 from 1k to 3k type=linear n_points=3\n")
                                             << 4 << "r_of_R1" << QVector<QPointF>{{1000, 10}, {2000, 20}, {3000, 30}};
        // Here the step is given and not the number of points: 1, 0.5, 0 are three values, as many
        // as the file has runs. The points keep the order of the runs, so X falls along the curve.
        QTest::newRow("swept value, by division, descending")
            << QByteArray("vary_parm r_of_R1 from 1 to 0 type=linear div=-0.5\n") << 4 << "r_of_R1"
            << QVector<QPointF>{{1, 10}, {0.5, 20}, {0, 30}};
        // On a log sweep the points are evenly spaced in factors: three points from 1 to 100 are
        // 10 apart as a factor, giving 1, 10, 100.
        QTest::newRow("swept value, log") << QByteArray("vary_parm r_of_R1 from 1 to 100 type=log n_points=3\n") << 4
                                          << "r_of_R1" << QVector<QPointF>{{1, 10}, {10, 20}, {100, 30}};
        QTest::newRow("swept value, table") << QByteArray("vary_parm r_of_R1 type=table 1 2 5meg\n") << 4 << "r_of_R1"
                                            << QVector<QPointF>{{1, 10}, {2, 20}, {5e6, 30}};
        // The first sweep has a single value, so 1 x 3 runs match the three in the file. The
        // second line is the inner sweep, the one that changes from run to run, and is the one
        // preselected as X.
        QTest::newRow("inner of two sweeps")
            << QByteArray("vary_parm a_of_X from 1 to 1 type=linear n_points=1\nvary_parm b_of_Y type=table 7 8 9\n")
            << 5 << "b_of_Y" << QVector<QPointF>{{7, 10}, {8, 20}, {9, 30}};
    }
    void sweepGraphedOverRuns()
    {
        // A dc block swept over three values writes one line per value: a graph
        // of the runs joined as one curve, and a table of every run.
        QFETCH(QByteArray, statements);
        QFETCH(int, xCount);
        QFETCH(QString, xTitle);
        QFETCH(QVector<QPointF>, points);
        CGraphSystemWidget w;
        w.resize(800, 500);
        w.show();
        ZefTest::writeFile(m_dir.path(), "out.dat", "0.5 10\n\n1 20\n\n1.5 30\n");
        w.loadCircuitFile(ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vin vout", "dc", statements)));
        QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(w.nextButton()->text(), QString("New Graph"));
        QVERIFY(w.tableButton()->isVisible());
        const auto& ui = w.simulationOutputExplorer()->ui();
        QCOMPARE(ui.lstXValues->count(), xCount);
        // The test has picked no X column; the list has chosen one by itself: the swept value
        // where it is known, the run number otherwise. The first line of the item's text is
        // compared, as the item may hold more lines.
        QCOMPARE(ui.lstXValues->currentItem()->text().section('\n', 0, 0), xTitle);
        // The run and the swept value are offered as X but are no columns of the file, so the
        // column names stay at two.
        QCOMPARE(w.simulationOutputExplorer()->allColumnNames().size(), 2);

        ZefTest::ScriptedResponder responder;
        QStringList cells;
        responder.onDialog = [&](QDialog* dialog) {
            QAbstractItemModel* m = dialog->findChild<QTableView*>("tableView")->model();
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
        };
        w.tableButton()->click();
        // The table lies on its side: one row for each variable and one column for each run, so
        // vin reads 0.5, 1, 1.5 across. The header texts were collected first, then the cells row
        // by row.
        QCOMPARE(cells, (QStringList{"Variable", "Run 1", "Run 2", "Run 3", "vin", "0.5", "1", "1.5", "vout", "10",
                                     "20", "30"}));

        ui.lstYValues->topLevelItem(1)->setSelected(true);
        w.nextButton()->click();
        CGraphDisplayWidget* window = w.graphDisplayWS()->graphDisplayWidgetList().value(0);
        QVERIFY(window);
        auto* c = static_cast<TarvelCurve*>(window->curve(0));
        QVector<QPointF> got;
        for (size_t i = 0; i < c->dataSize(); ++i)
            got << c->sample(i);
        QCOMPARE(got, points);
        // A pair holds the first and last point of a line, both included. The blank lines in the
        // file would make three runs of a single point with nothing to join, so over a sweep the
        // three points have to form one line from 0 to 2.
        QCOMPARE(c->runs(), (QList<QPair<int, int>>{{0, 2}}));
        QCOMPARE(window->plotWidget()->axisTitle(QwtPlot::xBottom).text(), xTitle);
        settle(w);
        QVERIFY(!w.tableButton()->isEnabled());

        // Another output file that is no sweep takes the button away.
        w.navigateButton()->click();
        settle(w);
        ZefTest::writeFile(m_dir.path(), "out.dat", "0.5 10\n1 20\n");
        // A different item is chosen on purpose: Qt reports no change when the current item is set
        // again, and the rewritten file would not be read.
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        QVERIFY(!w.tableButton()->isVisible());
        QCOMPARE(ui.lstXValues->count(), 2);
    }

    void opensGraphAndSlides()
    {
        CGraphSystemWidget w;
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.simulationOutputExplorer()->isVisible());
        // Of the height of 600 the explorer gets 560 and the buttons a strip of 40. They stand 20
        // from the sides and 5 below the page: 1000 - 20 - 100 = 880 and 560 + 5 = 565.
        QCOMPARE(w.simulationOutputExplorer()->geometry(), QRect(0, 0, 1000, 560));
        QCOMPARE(w.nextButton()->geometry(), QRect(880, 565, 100, 30));
        QCOMPARE(w.navigateButton()->geometry(), QRect(20, 565, 100, 30));
        NamedEvaluator mean("Mean"), minMax("Min/Max/Average");
        // Registered before there is a window, so the counts and the Compute menu checked below
        // show that a window opened later is given the evaluators already known, in the order of
        // their registration.
        w.registerEvaluator(&mean);
        w.registerEvaluator(&minMax);
        loadAndSelect(w, "0 1 2\n1 2 3\n");

        // No X column: nothing happens.
        w.simulationOutputExplorer()->ui().lstYValues->topLevelItem(1)->setSelected(true);
        w.nextButton()->click();
        QVERIFY(w.graphDisplayWS()->subWindowList().isEmpty());
        QVERIFY(!w.navigateButton()->isEnabled());

        newGraph(w);
        QCOMPARE(w.graphNames(), QStringList{"out : time, va"});
        CGraphDisplayWidget* window = w.graphDisplayWS()->graphDisplayWidgetList().first();
        QCOMPARE(w.graphDisplayWS()->subWindowList().first()->size(), QSize(800, 480));
        QCOMPARE(mean.registered, 1);
        QList<QString> compute;
        for (QMenu* a : window->findChildren<QMenu*>())
            if (a->title() == "Compute")
                for (QAction* e : a->actions())
                    compute << e->text();
        QCOMPARE(compute, (QList<QString>{"Mean", "Min/Max/Average"}));
        QVERIFY(!w.simulationOutputExplorer()->isModified());
        QVERIFY(w.navigateButton()->isEnabled());
        settle(w);
        QVERIFY(w.isGraphVisible());
        QVERIFY(w.graphDisplayWS()->isVisible());
        QVERIFY(!w.simulationOutputExplorer()->isVisible());
        QVERIFY(!w.nextButton()->isEnabled());
        QCOMPARE(w.navigateButton()->text(), QString("Back"));
        QVERIFY(w.nextButton()->toolTip().startsWith("Go Back to the output files"));

        // Loading a circuit file keeps the graph page and the windows.
        w.loadCircuitFile(m_dir.filePath("tmp.in"));
        QVERIFY(w.isGraphVisible());
        QCOMPARE(w.graphNames().size(), 1);

        w.navigateButton()->click();
        settle(w);
        QVERIFY(!w.isGraphVisible());
        QVERIFY(w.nextButton()->isEnabled());
        QCOMPARE(w.navigateButton()->text(), QString("Forward"));
        QVERIFY(w.nextButton()->toolTip().startsWith("Pick an output file"));
        w.navigateButton()->click();
        settle(w);
        QVERIFY(w.isGraphVisible());

        // Closing every window on the graph page slides back.
        w.closeAllOpenGraphWindows();
        QVERIFY(!w.navigateButton()->isEnabled());
        // Both conditions are needed. Without a time line alone the wait could end before the
        // slide back has begun, and the page alone says nothing about the slide having finished.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isGraphVisible() && !w.findChild<QTimeLine*>(), 3000);
        QVERIFY(w.graphNames().isEmpty());
        QCOMPARE(w.navigateButton()->text(), QString("Forward"));
        QVERIFY(w.nextButton()->isEnabled());
    }

    void reloadFindsColumnsByName()
    {
        // A graph of vb; the next runs drop va, then vb: the reload draws vb's
        // column where it is now, then leaves its curve out and says so.
        CGraphSystemWidget w;
        w.resize(800, 500);
        // The values tell the columns apart: after time, va is 1, vb is 2 and vc is 3 on every
        // line. A curve drawn from the wrong column shows at once by its height.
        ZefTest::writeFile(m_dir.path(), "out.dat", "0 1 2 3\n1 1 2 3\n");
        const QString circuit = ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("va vb vc"));
        w.loadCircuitFile(circuit);
        QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
        tree->setCurrentItem(tree->topLevelItem(0));
        const auto& ui = w.simulationOutputExplorer()->ui();
        ui.lstXValues->setCurrentRow(0);
        ui.lstYValues->topLevelItem(2)->setSelected(true);
        w.nextButton()->click();
        CGraphDisplayWidget* window = w.graphDisplayWS()->graphDisplayWidgetList().value(0);
        QVERIFY(window);
        QCOMPARE(window->circuitFile(), circuit);
        QCOMPARE(window->curve(0)->sample(0).y(), 2.0);

        // With va gone vb has moved from column 2 to column 1. A reload by the old number would
        // draw vc with 3, one by name finds 2 again.
        ZefTest::writeFile(m_dir.path(), "out.dat", "0 2 3\n1 2 3\n");
        ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vb vc"));
        w.loadCircuitFile(circuit);
        ZefTest::ScriptedResponder r;
        window->regraph();
        QCOMPARE(window->curveCount(), 2);
        QCOMPARE(window->curve(1)->title().text(), QString("vb (1)"));
        QCOMPARE(window->curve(1)->sample(1), QPointF(1, 2));
        QVERIFY(r.shown.isEmpty());

        ZefTest::writeFile(m_dir.path(), "out.dat", "0 3\n1 3\n");
        // From here on tmp.in is written but not loaded into the widget, so regraph() has to read
        // the circuit file for itself to learn the new columns.
        ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vc"));
        window->regraph();
        QCOMPARE(window->curveCount(), 2);
        QCOMPARE(r.titles(), QStringList{"Reload Graph"});
        QCOMPARE(r.shown.last().text, QString("out.dat has no column vb any more: its curve is left out."));

        // The X column, or the whole output file, gone: nothing is drawn again.
        ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vb", "dc"));
        window->regraph();
        QCOMPARE(r.shown.last().text, QString("out.dat has no column time any more: nothing is drawn again."));
        ZefTest::writeFile(m_dir.path(), "tmp.in", "begin_solve\nsolve_type=trns\nend_solve\n");
        window->regraph();
        QCOMPARE(r.shown.last().text, QString("tmp.in no longer writes out.dat: nothing is drawn again."));
        QCOMPARE(window->curveCount(), 2);
    }

    void sweptValuesFollowTheCircuitFile()
    {
        // A graph over the swept value; Reload Graph takes the sweep as the circuit
        // file has it then, and refuses with a box when it makes fewer runs than the file holds.
        CGraphSystemWidget w;
        w.resize(800, 500);
        ZefTest::writeFile(m_dir.path(), "out.dat", "0.5 10\n\n1 20\n\n1.5 30\n");
        // Rewrites tmp.in with another sweep line and gives back its path. The calls after the
        // first leave out.dat and the widget as they are, so new X values can come from nowhere
        // but the circuit file.
        auto sweep = [&](const char* line) {
            return ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vin vout", "dc", line));
        };
        w.loadCircuitFile(sweep("vary_parm r_of_R1 from 1 to 3 type=linear n_points=3\n"));
        QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
        tree->setCurrentItem(tree->topLevelItem(0));
        w.simulationOutputExplorer()->ui().lstYValues->topLevelItem(1)->setSelected(true);
        w.nextButton()->click();
        CGraphDisplayWidget* window = w.graphDisplayWS()->graphDisplayWidgetList().value(0);
        QVERIFY(window);
        auto xs = [&](int curve) {
            QVector<double> out;
            auto* c = static_cast<TarvelCurve*>(window->curve(curve));
            for (size_t i = 0; i < c->dataSize(); ++i)
                out << c->sample(i).x();
            return out;
        };
        QCOMPARE(xs(0), (QVector<double>{1, 2, 3}));
        QAction* reload = window->action("Reload Graph");
        ZefTest::ScriptedResponder r;
        sweep("vary_parm r_of_R1 from 10 to 30 type=linear n_points=3\n");
        // Drawing leaves the action disabled until a solver run ends, and trigger() on a disabled
        // action does nothing. No solver runs here, so it is enabled by hand before each reload.
        reload->setEnabled(true);
        reload->trigger();
        QCOMPARE(window->curveCount(), 2);
        QCOMPARE(xs(1), (QVector<double>{10, 20, 30}));
        QVERIFY(r.shown.isEmpty());
        // The line now gives two values for the three runs in the file. The third run would have
        // no X, so the reload is refused as a whole and the curve count stays at 2.
        sweep("vary_parm r_of_R1 from 1 to 2 type=linear n_points=2\n");
        reload->setEnabled(true);
        reload->trigger();
        QCOMPARE(window->curveCount(), 2);
        QCOMPARE(r.titles(), QStringList{"Swept Values"});
        QVERIFY(r.shown.last().text.contains("out.dat holds 3 runs"));
    }

    void reloadOverRunsAfterSweepStops()
    {
        // A graph over the run number of a sweep; later runs write no sweep:
        // Reload Graph says why nothing is drawn again.
        CGraphSystemWidget w;
        w.resize(800, 500);
        const QByteArray sweep = "vary_parm r_of_R1 from rlo to rhi type=linear n_points=3\n";
        ZefTest::writeFile(m_dir.path(), "out.dat", "0.5 10\n\n1 20\n\n1.5 30\n");
        const QString circuit = ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vin vout", "dc", sweep));
        w.loadCircuitFile(circuit);
        QTreeWidget* tree = w.simulationOutputExplorer()->ui().lstOutputExp;
        tree->setCurrentItem(tree->topLevelItem(0));
        const auto& ui = w.simulationOutputExplorer()->ui();
        QCOMPARE(ui.lstXValues->currentItem()->text().section('\n', 0, 0), QString("run"));
        ui.lstYValues->topLevelItem(1)->setSelected(true);
        w.nextButton()->click();
        CGraphDisplayWidget* window = w.graphDisplayWS()->graphDisplayWidgetList().value(0);
        QVERIFY(window);
        QCOMPARE(window->curveCount(), 1);
        QAction* reload = window->action("Reload Graph");
        auto reloadAfterRun = [&] {
            reload->setEnabled(true); // as a finished solver run leaves it
            reload->trigger();
        };

        ZefTest::ScriptedResponder r;
        ZefTest::writeFile(m_dir.path(), "out.dat", "0.5 10\n");
        ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vin vout", "dc"));
        reloadAfterRun();
        QCOMPARE(window->curveCount(), 1);
        QCOMPARE(r.titles(), QStringList{"Reload Graph"});
        QCOMPARE(r.shown.last().text,
                 QString("out.dat has no column run any more: its block in tmp.in no longer sweeps, so nothing is "
                         "drawn again."));

        // The block sweeps again but its file holds one run.
        ZefTest::writeFile(m_dir.path(), "tmp.in", oneBlockCircuit("vin vout", "dc", sweep));
        reloadAfterRun();
        QCOMPARE(window->curveCount(), 1);
        QCOMPARE(r.shown.last().text, QString("out.dat holds no sweep: it has no column run, so nothing is drawn again."));

        // A sweep again: drawn over the runs without a word.
        ZefTest::writeFile(m_dir.path(), "out.dat", "0.5 11\n\n1 21\n");
        // The circuit speaks of three points and the file holds two runs, yet this is drawn: over
        // the run number no swept values are needed. The second point is run 2 with the value 21.
        // The two boxes counted are those of the refusals above.
        reloadAfterRun();
        QCOMPARE(r.shown.size(), 2);
        QCOMPARE(window->curveCount(), 2);
        QCOMPARE(window->curve(1)->sample(1), QPointF(2, 21));
    }

    void evaluatorsOnceEach()
    {
        CGraphSystemWidget w;
        loadAndSelect(w, "0 1 2\n1 2 3\n");
        newGraph(w);
        newGraph(w);
        QCOMPARE(w.graphNames().size(), 2);
        NamedEvaluator e("E"), never("N");
        w.registerEvaluator(&e);
        w.registerEvaluator(&e);
        w.registerEvaluator(nullptr);
        // Two windows were open before the evaluator came. The second registration and the null
        // pointer are ignored, otherwise the count would be 4 or more and the list would hold more
        // than one entry.
        QCOMPARE(e.registered, 2); // once per window
        QCOMPARE(w.evaluators(), QList<IGraphCurveEvaluator*>{&e});
        w.unregisterEvaluator(&never);
        // Taking out an evaluator that was not registered must not reach the windows, or its
        // counter would rise without a matching registration.
        QCOMPARE(never.unregistered, 0);
        w.unregisterEvaluator(&e);
        QCOMPARE(e.unregistered, 2);
        QVERIFY(w.evaluators().isEmpty());

        // On the explorer page closing only closes and disables the button.
        w.closeAllOpenGraphWindows();
        QVERIFY(w.graphNames().isEmpty());
        QVERIFY(!w.navigateButton()->isEnabled());
        QVERIFY(!w.isGraphVisible());
    }

    void namesAndPictures()
    {
        CGraphSystemWidget w;
        w.resize(800, 600);
        QVERIFY(w.graphPixmap("anything").isNull());
        QVERIFY(w.graphNames().isEmpty());
        loadAndSelect(w, "0 1 2\n1 2 3\n");
        newGraph(w);
        newGraph(w);
        const QList<CGraphDisplayWidget*> windows = w.graphDisplayWS()->graphDisplayWidgetList();
        QCOMPARE(w.graphNames(), (QStringList{"out : time, va", "out : time, va"}));
        // Both windows have the same name, so their sizes are made different to show which one was
        // pictured. For equal names the first in the window list, the older, is taken.
        windows.at(0)->resize(400, 300);
        windows.at(1)->resize(500, 350);
        const QPixmap picture = w.graphPixmap("out : time, va");
        QCOMPARE(picture.size(), QSize(400, 300)); // the older window
        const QImage image = picture.toImage();
        // The four corners, with 399 and 299 as the last pixel each way, and a point on the top
        // edge: the picture has a black frame that is part of its 400 x 300.
        for (const QPoint& p : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299), QPoint(200, 0)})
            QCOMPARE(QColor(image.pixel(p)), QColor(Qt::black));
        // The name has to match as a whole; a leading part of it gives a null picture, as an
        // unknown name does.
        QVERIFY(w.graphPixmap("out : time").isNull());

        // The interfaces have to be reachable through Qt's meta object, by interface id or by
        // class name, as qobject_cast and qt_metacast use it.
        QVERIFY(w.qt_metacast("com.halvorix.IGraphSystem/1.0"));
        QVERIFY(w.qt_metacast("IGraphSystemExt"));
        QCOMPARE(static_cast<IGraphSystemExt*>(&w)->availableGraphs().size(), 2);
        QCOMPARE(w.defaultPSPath(), QDir::homePath());
    }
};

ZEFTEST_MAIN(TestGraphSystem)
#include "tst_graphsystem.moc"
