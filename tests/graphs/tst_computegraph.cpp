// A graph of two curves made as a user makes it, with the evaluators the graph
// system component registers: "Compute" with "pp_diff12" shows the difference.
#include "CEvaluatedCurveDisplayDialog.h"
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetData.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphSystemComponent.h"
#include "CGraphSystemWidget.h"
#include "CPostProcessorCurveEvaluator.h"
#include "CSimulationOutputExplorerWidget.h"
#include "GraphFixtures.h"

#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <qwt_plot_curve.h>

using namespace GraphFixtures;

// initTestCase() builds the component once from a temporary application root, and the tests share
// it, its widget and its menu. The compute tests write a data file, load a circuit, choose the
// curves in the explorer and move on to the graph window, then trigger the menu action and read
// the result dialog through ScriptedResponder. As the widget keeps its state from one test to the
// next, a later test must first bring it back to the explorer.
class TestComputeGraph : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    CGraphSystemComponent* m_comp = nullptr;

    // The texts come in menu order, so the comparisons check the order of the entries too, on
    // which computeDiff12() depends.
    static QStringList computeEntries(CGraphDisplayWidget* w)
    {
        QStringList out;
        for (QAction* a : w->data()->computeMenu->actions())
            out << a->text();
        return out;
    }

    // Compute > pp_diff12 on the window: the result curve's points, and its
    // dialog's title and description.
    struct Result
    {
        QVector<QPointF> points;
        QString title;
        QString description;
    };
    // The dialog is read inside the handler, while trigger() is still running, and its points and
    // texts are copied so that they outlive it. If the action is not found, the result stays empty
    // and the caller's comparisons fail.
    static Result computeDiff12(CGraphDisplayWidget* window, ZefTest::ScriptedResponder& r)
    {
        Result out;
        r.onDialog = [&](QDialog* dialog) {
            auto* dlg = qobject_cast<CEvaluatedCurveDisplayDialog*>(dialog);
            // QVERIFY leaves only the lambda when it fails; the test is marked as failed, but
            // computeDiff12() goes on with an empty result.
            QVERIFY(dlg && dlg->curveCount() == 1);
            out.title = dlg->windowTitle() + ": " + dlg->curve(0)->title().text();
            out.description = dlg->description();
            for (size_t i = 0; i < dlg->curve(0)->dataSize(); ++i)
                out.points << dlg->curve(0)->sample(int(i));
        };
        // Entries 0 and 1 are "Mean" and "Min/Max/Average" and the programs follow from 2, which
        // puts pp_diff12, the fifth of them, at 6. value() gives null for a shorter menu, and the
        // text is compared in case the order changes.
        QAction* diff = window->data()->computeMenu->actions().value(6);
        if (!diff || diff->text() != QLatin1String("pp_diff12"))
            return out;
        diff->trigger();
        // The handler refers to the local variable out, so it is dropped before a later prompt
        // could call it.
        r.onDialog = nullptr;
        return out;
    }

private slots:
    void initTestCase()
    {
        // The installation's post-processor folder with its registry and programs.
        setPPBaseDir(QStringLiteral(TARVEL_STAGE_DIR "/PostProcessors"));
        QVERIFY(QFile::exists(PPBaseDir() + "/PostProcessorRegistry.xml"));
        QVERIFY(QDir().mkpath(m_root.filePath("data/gui")));
        QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/gui/CGraphSystemComponent.xml"),
                            m_root.filePath("data/gui/CGraphSystemComponent.xml")));
        Zef::Application::setApplicationRoot(m_root.path());
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo("CGraphSystemComponent", &CGraphSystemComponent::CreateInstance,
                                 &CGraphSystemComponent::staticMetaObject);
        f->createAllComponents(); // announces creation: the evaluators register
        m_comp = CGraphSystemComponent::instance();
        QVERIFY(m_comp);
    }

    void computeShowsTheDifference()
    {
        CGraphSystemWidget* w = m_comp->graphSystemWidget();
        ZefTest::writeFile(m_root.path(), "out.dat", "0 1 0.5\n1 4 1\n2 9 1.5\n3 16 2\n");
        w->loadCircuitFile(ZefTest::writeFile(m_root.path(), "tmp.in", twoBlockCircuit()));
        const auto& ui = w->simulationOutputExplorer()->ui();
        ui.lstOutputExp->setCurrentItem(ui.lstOutputExp->topLevelItem(0));
        ui.lstXValues->setCurrentRow(0);
        // X row 0 is the file's first column, and Y entries 1 and 2 are its second and third, as
        // the differences checked below confirm.
        ui.lstYValues->topLevelItem(1)->setSelected(true);
        ui.lstYValues->topLevelItem(2)->setSelected(true);
        w->show();
        QTest::mouseClick(w->nextButton(), Qt::LeftButton);
        // The move to the graph is animated, so the test lets events run until it ends before it
        // asks for the active window.
        QTRY_VERIFY(!w->isSliding());
        CGraphDisplayWidget* window = w->graphDisplayWS()->activeGraphDisplay();
        QVERIFY(window);
        QCOMPARE(window->curveCount(), 2);

        const QStringList programs{"pp_sum4", "pp_ratio21", "pp_ratio12", "pp_sum2",
                                   "pp_diff12", "pp_diff21", "pp_prod2", "pp_power2"};
        QCOMPARE(computeEntries(window), QStringList({"Mean", "Min/Max/Average"}) + programs);
        // Announcing creation again adds nothing twice.
        m_comp->creationAnnounced();
        QCOMPARE(computeEntries(window), QStringList({"Mean", "Min/Max/Average"}) + programs);
        // The two built-in evaluators and the eight programs make ten.
        QCOMPARE(w->evaluators().size(), 10);

        ZefTest::ScriptedResponder r;
        const Result difference = computeDiff12(window, r);
        QCOMPARE(r.titles(), QStringList{"pp_diff12"}); // the dialog, no box
        QCOMPARE(difference.title, QString("pp_diff12: c1"));
        // pp_diff12 takes the second curve from the first at each x: 1 - 0.5 = 0.5, 4 - 1 = 3, 9 -
        // 1.5 = 7.5 and 16 - 2 = 14.
        QCOMPARE(difference.points, QVector<QPointF>({{0, 0.5}, {1, 3}, {2, 7.5}, {3, 14}}));
        QVERIFY(!difference.description.contains("left out"));

        // "Mean" needs a graph of one curve.
        window->data()->computeMenu->actions().at(0)->trigger();
        QCOMPARE(r.titles().last(), QString("Too many curves"));
    }

    void computeLeavesOutPointsWithoutValue()
    {
        // A point without a value is drawn as a gap; pp_diff12 processes the
        // others and says how many it left out.
        CGraphSystemWidget* w = m_comp->graphSystemWidget();
        // This replaces the earlier out.dat; the second curve now has no value at x = 1, while the
        // first still has 4 there.
        ZefTest::writeFile(m_root.path(), "out.dat", "0 1 0.5\n1 4 nan\n2 9 1.5\n3 16 2\n");
        w->loadCircuitFile(ZefTest::writeFile(m_root.path(), "tmp.in", twoBlockCircuit()));
        // The earlier test left the widget on the graph, so it goes back first, and that slide
        // must end before the explorer is used.
        w->navigateButton()->click();
        QTRY_VERIFY(!w->isSliding());
        const auto& ui = w->simulationOutputExplorer()->ui();
        ui.lstOutputExp->setCurrentItem(ui.lstOutputExp->topLevelItem(0));
        ui.lstXValues->setCurrentRow(0);
        ui.lstYValues->topLevelItem(1)->setSelected(true);
        ui.lstYValues->topLevelItem(2)->setSelected(true);
        QTest::mouseClick(w->nextButton(), Qt::LeftButton);
        QTRY_VERIFY(!w->isSliding());
        CGraphDisplayWidget* window = w->graphDisplayWS()->activeGraphDisplay();
        QVERIFY(window);
        QCOMPARE(window->curveCount(), 2);

        ZefTest::ScriptedResponder r;
        const Result difference = computeDiff12(window, r);
        QCOMPARE(r.titles(), QStringList{"pp_diff12"}); // the dialog, no box
        // the result breaks where the point was left out
        QCOMPARE(difference.points.size(), 4);
        // The break at x = 1 is checked apart from the other points because NaN equals nothing,
        // itself included, and could not be matched by QCOMPARE.
        QVERIFY(!std::isfinite(difference.points.at(1).y()));
        QCOMPARE(difference.points.mid(2), QVector<QPointF>({{2, 7.5}, {3, 14}}));
        QCOMPARE(difference.points.at(0), QPointF(0, 0.5));
        QVERIFY2(difference.description.contains(
                     "pp_diff12 processed 3 of 4 points (1 point without a value left out)"),
                 qPrintable(difference.description));
    }

    void graphMenuCaptures()
    {
        ZefTest::ScriptedResponder r;
        // The responder answers the file dialog with this name, so the save runs without a user.
        r.fileNames << m_root.filePath("graph.png");
        QAction* png = m_comp->fetchAction("CGraphSystemComponent.captureToPNG");
        QVERIFY(png);
        png->trigger();
        QCOMPARE(r.titles(), QStringList({"Choose a PNG file name to save", "PNG saved"}));
        // Loading the file again shows that a readable picture was written, which the "PNG saved"
        // title alone would not.
        QVERIFY(!QImage(m_root.filePath("graph.png")).isNull());
        QVERIFY(m_comp->fetchAction("CGraphSystemComponent.captureToClipboard"));
    }

    void graphOptionsPanel()
    {
        QWidget* panel = m_comp->fetchWidget("CGraphSystemComponent.graphOptions");
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QString("CGraphOptions"));
        // The short name must lead to the same panel as the full one, not to a second copy.
        QCOMPARE(m_comp->fetchWidget("graphOptions"), panel);
    }
};

ZEFTEST_MAIN(TestComputeGraph)
#include "tst_computegraph.moc"
