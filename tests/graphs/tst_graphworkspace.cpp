// The graph workspace: refusals, titles, sizes, view flags, grid colours and the
// arranging of graph windows; and the window's dislodging.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "GraphFixtures.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_grid.h>
#include <qwt_text.h>

using namespace GraphFixtures;

// Tests share the files in m_dir and nothing else: a test builds its own parent widget and
// workspace, opens graphs through open() or graph(), and then reads the sub windows back from the
// workspace. The parent is declared before the workspace, so the workspace is destroyed first and
// the parent does not delete it a second time.
class TestGraphWorkspace : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the data file before calling graph(), which is handed its path. Column 0 becomes X,
    // columns 1 and 2 go to the left axis as Vout and Iout, and the two empty lists leave the
    // right axis bare. Callers check the pointer, since graph() answers a refusal with null.
    CGraphDisplayWidget* open(CGraphDisplayWidgetWorkspace& ws, const QString& name = "out.dat",
                              const QByteArray& bytes = "0 1 2\n1 2 3\n")
    {
        return ws.graph(ZefTest::writeFile(m_dir.path(), name, bytes), column(0), "time", {column(1), column(2)},
                        {"Vout", "Iout"}, {}, {});
    }

private slots:
    // A row breaks one condition of graph() and keeps the other arguments valid: the "uneven
    // names" row has two columns for one name, while "no columns" has matching counts of 0.
    void refuses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("xColumn");
        QTest::newRow("empty name") << "" << 1 << 1 << 0;
        QTest::newRow("missing file") << "missing.dat" << 1 << 1 << 0;
        QTest::newRow("uneven names") << "out.dat" << 2 << 1 << 0;
        QTest::newRow("no columns") << "out.dat" << 0 << 0 << 0;
        QTest::newRow("negative x") << "out.dat" << 1 << 1 << -1;
    }
    void refuses()
    {
        QFETCH(QString, file);
        QFETCH(int, left);
        QFETCH(int, names);
        QFETCH(int, xColumn);
        // The file must exist for the rows that name it, so that their refusal comes from the
        // columns or names and not from the file.
        ZefTest::writeFile(m_dir.path(), "out.dat", "0 1\n");
        QWidget parent;
        CGraphDisplayWidgetWorkspace ws(&parent);
        QList<AxisInfo> l;
        QStringList n;
        for (int i = 0; i < left; ++i)
            l << column(1);
        for (int i = 0; i < names; ++i)
            n << "v";
        // filePath() of an empty name would give the folder's path, so the empty name is passed on
        // as an empty string.
        const QString path = file.isEmpty() ? QString() : m_dir.filePath(file);
        // A refusal returns null and leaves no trace: neither a sub window nor an active graph may
        // remain.
        QVERIFY(!ws.graph(path, column(xColumn), "time", l, n, {}, {}));
        QVERIFY(ws.subWindowList().isEmpty());
        QVERIFY(!ws.activeGraphDisplay());
    }

    void titlesAndSizes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("parentSize");
        QTest::addColumn<QSize>("size");
        // A sub window takes four fifths of the parent's size: 1000 x 600 gives 800 x 480.
        QTest::newRow("plain") << "out.dat" << QSize(1000, 600) << QSize(800, 480);
        // Fractions are cut: 999 * 0.8 = 799.2 gives 799, and 599 * 0.8 = 479.2 gives 479. The
        // file name has two dots and still gives the title "out", so the name ends at the first
        // dot.
        QTest::newRow("truncated") << "out.dat.txt" << QSize(999, 599) << QSize(799, 479);
        // Four fifths of 300 would be 240, so the lower limit of 300 applies in both directions.
        QTest::newRow("at least 300") << "out.dat" << QSize(300, 300) << QSize(300, 300);
    }
    void titlesAndSizes()
    {
        QFETCH(QString, file);
        QFETCH(QSize, parentSize);
        QFETCH(QSize, size);
        QWidget parent;
        // The parent gets its size before the graph is opened, because the sub window's size is
        // derived from it.
        parent.resize(parentSize);
        CGraphDisplayWidgetWorkspace ws(&parent);
        CGraphDisplayWidget* w = open(ws, file);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("out : time, Vout, Iout"));
        QCOMPARE(w->curveCount(), 2);
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(w->mdiArea(), static_cast<QMdiArea*>(&ws));
        QMdiSubWindow* sub = ws.subWindowList().first();
        QCOMPARE(sub->size(), size);
        QCOMPARE(sub->minimumSize(), QSize(300, 300));
        // Masking first means that the workspace's flags must all be set, while further flags on
        // the sub window are allowed.
        QCOMPARE(sub->windowFlags() & CGraphDisplayWidgetWorkspace::subWindowFlags(),
                 CGraphDisplayWidgetWorkspace::subWindowFlags());
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(ws.style()->pixelMetric(QStyle::PM_TitleBarHeight), 28);
    }

    void blankFileGivesEmptyWindow()
    {
        QWidget parent;
        CGraphDisplayWidgetWorkspace ws(&parent);
        // A readable file without data is no refusal: the window opens with no curves and is
        // listed by the workspace.
        CGraphDisplayWidget* w = open(ws, "blank.dat", "\n\n");
        QVERIFY(w);
        QCOMPARE(w->curveCount(), 0);
        QCOMPARE(ws.graphDisplayWidgetList(), QList<CGraphDisplayWidget*>{w});
    }

    void viewFlagsAndGridColours()
    {
        QWidget parent;
        CGraphDisplayWidgetWorkspace ws(&parent);
        QVERIFY(!ws.isChartTitleVisible());
        CGraphDisplayWidget* first = open(ws);
        // The workspace's flags win over the window's own start values.
        QVERIFY(!first->isChartTitleVisible());
        QVERIFY(!first->action("Chart Title")->isChecked());
        // No colour set yet: Qt paints the invalid colour black.
        QVERIFY(!first->majorGridColor().isValid());

        // Grid colours set on the workspace reach graphs opened afterwards, so the first window's
        // colour stays invalid. The title and legend flags set below do reach the window that is
        // already open.
        ws.setMajorGridColorRGB(200, 200, 200);
        ws.setMinorGridColorRGB(300, 0, 0); // out of range: Qt's invalid colour
        QVERIFY(!first->majorGridColor().isValid());
        ws.setChartTitleVisible(true);
        ws.setLegendVisible(false);
        QVERIFY(first->isChartTitleVisible());
        QCOMPARE(first->plotWidget()->title().text(), first->windowTitle());
        QVERIFY(!first->isLegendVisible());

        CGraphDisplayWidget* second = open(ws, "two.dat");
        QCOMPARE(second->majorGridColor(), QColor(200, 200, 200));
        QVERIFY(!ws.minorGridColor().isValid());
        QVERIFY(second->isChartTitleVisible());
        QCOMPARE(second->plotWidget()->title().text(), QString("two : time, Vout, Iout"));
        QVERIFY(!second->isLegendVisible());
        QVERIFY(ws.isHGridVisible() && second->isHGridVisible());
        // The list follows the order of opening.
        QCOMPARE(ws.graphDisplayWidgetList(), (QList<CGraphDisplayWidget*>{first, second}));
    }

    void tilesInColumnAndRow()
    {
        QWidget parent;
        parent.resize(1000, 1000);
        CGraphDisplayWidgetWorkspace ws(&parent);
        ws.resize(1000, 1000);
        const QList<int> heights{300, 400, 350};
        for (int i = 0; i < heights.size(); ++i) {
            QVERIFY(open(ws, QString("f%1.dat").arg(i)));
            // Creation order makes last() the window just opened. The sizes become 320 x 300, 330
            // x 400 and 340 x 350, none below the minimum of 300, so they are kept as given.
            ws.subWindowList(QMdiArea::CreationOrder).last()->resize(320 + 10 * i, heights.at(i));
        }
        ws.tileVertical();
        QList<QPoint> at;
        for (QMdiSubWindow* sub : ws.subWindowList(QMdiArea::CreationOrder))
            at << sub->pos();
        // Windows are stacked with a gap of 3 pixels: 0 + 300 + 3 = 303, then 303 + 400 + 3 = 706.
        QCOMPARE(at, (QList<QPoint>{{0, 0}, {0, 303}, {0, 706}}));
        ws.tileHorizontal();
        at.clear();
        for (QMdiSubWindow* sub : ws.subWindowList(QMdiArea::CreationOrder))
            at << sub->pos();
        // The same rule applies to the widths: 0 + 320 + 3 = 323, then 323 + 330 + 3 = 656.
        QCOMPARE(at, (QList<QPoint>{{0, 0}, {323, 0}, {656, 0}}));
    }

    void dislodgesAndDocksAgain()
    {
        QWidget parent;
        parent.resize(800, 800);
        CGraphDisplayWidgetWorkspace ws(&parent);
        parent.show();
        CGraphDisplayWidget* w = open(ws);
        QVERIFY(w);
        ws.subWindowList().first()->show();
        // Smaller than the limit on purpose: once dislodged, the window must measure 300 x 300.
        w->resize(200, 250);
        w->toggleDislodge();
        QVERIFY(!w->parentWidget());
        // No event loop is running here, so deferred deletes are carried out by hand before the
        // sub windows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ws.subWindowList().isEmpty());
        const QRect avail = ws.screen()->availableGeometry();
        QCOMPARE(w->size(), QSize(300, 300));
        // The dislodged window sits at the top right of the available screen area, 15 pixels in
        // from its right edge and 40 below its top.
        QCOMPARE(w->geometry().right(), avail.right() - 15);
        QCOMPARE(w->geometry().top(), avail.top() + 40);
        ws.setLegendVisible(false); // a dislodged window keeps its legend
        QVERIFY(w->isLegendVisible());

        w->toggleDislodge();
        QCOMPARE(ws.subWindowList().size(), 1);
        // Docking wraps the same graph widget in a sub window again; it does not make a new graph.
        QCOMPARE(ws.subWindowList().first()->widget(), static_cast<QWidget*>(w));
        QCOMPARE(ws.subWindowList().first()->size(), QSize(300, 300));
        ws.closeAllSubWindows();
    }
};

ZEFTEST_MAIN(TestGraphWorkspace)
#include "tst_graphworkspace.moc"
