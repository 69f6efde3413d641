// The graph options panel: its boxes, what they switch on the workspace, and
// taking over the workspace's settings when shown.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphOptions.h"
#include "GraphFixtures.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace GraphFixtures;

// Drives the options panel with a real workspace and real graph windows, clicking its boxes as a
// user would. The helpers read the five flags from the workspace, from a window and from the boxes
// as lists in one shared order, so a single expected list can be compared with all three. Boxes
// are also reached by their position in findChildren(), and form() ties that position to the
// object names. The panel takes over the workspace when shown, not when built, so a test that
// expects both sides to agree has to call show() first.
class TestGraphOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // findChild() gives null for an unknown name and checks() uses the result as it is, so a
    // renamed box has to be renamed in the list there too.
    static QCheckBox* box(CGraphOptions& p, const char* name) { return p.findChild<QCheckBox*>(name); }

    // The workspace's five settings, in the order of the boxes.
    static QList<bool> settings(const CGraphDisplayWidgetWorkspace& ws)
    {
        return {ws.isVGridVisible(), ws.isHGridVisible(), ws.isChartTitleVisible(), ws.isAxisTitleVisible(),
                ws.isLegendVisible()};
    }
    static QList<bool> settings(const CGraphDisplayWidget& w)
    {
        return {w.isVGridVisible(), w.isHGridVisible(), w.isChartTitleVisible(), w.isAxisTitleVisible(),
                w.isLegendVisible()};
    }
    static QList<bool> checks(CGraphOptions& p)
    {
        QList<bool> out;
        for (const char* n : {"chkShowVerticalGridLines", "chkShowHorizontalGridLines", "chkShowChartTitle",
                              "chkShowAxisTitle", "chkShowLegend"})
            out << box(p, n)->isChecked();
        return out;
    }

    CGraphDisplayWidget* window(CGraphDisplayWidgetWorkspace& ws)
    {
        const QString path = ZefTest::writeFile(m_dir.path(), "out.dat", "0 1\n1 2\n");
        return ws.graph(path, column(0), "x", {column(1, "a")}, {"a"}, {}, {});
    }

private slots:
    void form()
    {
        CGraphOptions panel(nullptr);
        QCOMPARE(panel.objectName(), QString("CGraphOptions"));
        QCOMPARE(panel.windowTitle(), QString("Graph Options"));
        QCOMPARE(panel.size(), QSize(191, 192));
        const QList<QPair<QString, QString>> expected = {
            {"chkShowVerticalGridLines", "Show Vertical Grid Lines"},
            {"chkShowHorizontalGridLines", "Show Horizontal Grid Lines"},
            {"chkShowChartTitle", "Show Chart Title"},
            {"chkShowAxisTitle", "Show Axis Title"},
            {"chkShowLegend", "Show Legend"}};
        const QList<QCheckBox*> boxes = panel.findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(boxes[i]->objectName(), expected[i].first);
            QCOMPARE(boxes[i]->text(), expected[i].second);
            QVERIFY(boxes[i]->isChecked());
            QCOMPARE(boxes[i]->iconSize(), QSize(32, 32));
            QVERIFY(!boxes[i]->icon().pixmap(32, 32).isNull());
        }
        // Without a workspace the panel shows and ignores clicks.
        panel.show();
        boxes[0]->click();
        QVERIFY(!boxes[0]->isChecked());
    }

    // The title is switched off first so that workspace and panel disagree: the workspace keeps
    // its false in third place while the new panel has all its boxes ticked. Building a panel thus
    // neither pushes nor fetches settings.
    void newPanelSwitchesNothing()
    {
        CGraphDisplayWidgetWorkspace ws;
        ws.setChartTitleVisible(false);
        CGraphOptions panel(&ws);
        QCOMPARE(settings(ws), QList<bool>({true, true, false, true, true}));
        QCOMPARE(checks(panel), QList<bool>({true, true, true, true, true}));
    }

    void boxesSwitchEveryWindow_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(QByteArray::number(i).constData()) << i;
    }
    void boxesSwitchEveryWindow()
    {
        QFETCH(int, index);
        CGraphDisplayWidgetWorkspace ws;
        // A workspace starts with the chart title off, so it is switched on here. All five flags
        // then start true, and one click must turn exactly the flag at index to false.
        ws.setChartTitleVisible(true);
        CGraphDisplayWidget* a = window(ws);
        CGraphDisplayWidget* b = window(ws);
        QVERIFY(a && b);
        CGraphOptions panel(&ws);
        panel.show();
        panel.findChildren<QCheckBox*>().at(index)->click();
        QList<bool> expected{true, true, true, true, true};
        expected[index] = false;
        QCOMPARE(settings(ws), expected);
        QCOMPARE(settings(*a), expected);
        QCOMPARE(settings(*b), expected);
        // Hiding and showing again keeps the boxes and the windows.
        panel.hide();
        panel.show();
        QCOMPARE(checks(panel), expected);
        QCOMPARE(settings(*a), expected);
    }

    void showingTakesOverTheWorkspace()
    {
        CGraphDisplayWidgetWorkspace ws;
        CGraphDisplayWidget* a = window(ws);
        CGraphOptions panel(&ws);
        ws.setVGridVisible(false);
        a->setVGridVisible(true); // changed behind the workspace's back
        panel.show();
        // The third box was ticked when the panel was built and nobody set the title here, so its
        // false comes from the workspace's own start value. Had show() pushed the boxes instead,
        // the workspace's title would now be on.
        QCOMPARE(checks(panel), QList<bool>({false, true, false, true, true}));
        QVERIFY(!a->isVGridVisible()); // "off" applied once more
        QVERIFY(!ws.isChartTitleVisible());
    }
};

ZEFTEST_MAIN(TestGraphOptions)
#include "tst_graphoptions.moc"
