// Packing the published folder of a large circuit: 10,000 resistors in a chain of
// 10,000 wires, its desktop project, solver input file and mobile description written
// by the real code, then the folder packed five times. Prints the median (target:
// under 1 s; fails only at ten times that) and the time of the mobile description.
#include "Shell.h"

#include <ICircuit.h>
#include <ICircuitEditor.h>
#include <ICircuitElement.h>
#include <ICircuitFile.h>
#include <ICircuitSolver.h>
#include <IProject.h>
#include <TestSupport.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QTemporaryDir>
#include <QWizard>
#include <QtTest>

#include <algorithm>

// Builds a large circuit in the running program, saves its files into one folder and times the
// publish page's own packing method on that folder. pack() triggers the real publish action and
// does its measuring inside the responder's dialog callback, where the wizard's page can be
// reached. The timings leave the callback in local variables and are judged after trigger() has
// returned. initTestCase() has to set HOME and the application root before the main window starts.
class BenchPublishPack : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Owned by this class: made before the main window starts and deleted after the components are
    // gone, so it is there for prompts raised in between.
    ZefTest::ScriptedResponder* m_answers = nullptr;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(TARVEL_STAGE_DIR "/plugins/libpostwiz.so")))
            QFAIL("the plug-ins are not staged");
        // HOME leads to a temporary folder, so the settings and key file of whoever runs the
        // benchmark stay out of it.
        qputenv("HOME", m_home.path().toLocal8Bit());
        Zef::Application::setApplicationRoot(QStringLiteral(TARVEL_STAGE_DIR));
        Shell::configure(*qApp);
        m_answers = new ZefTest::ScriptedResponder;
        Shell::startMainWindow();
    }
    void cleanupTestCase()
    {
        Zef::ComponentFactory::instance()->destroyAllComponents();
        delete m_answers;
    }

    void pack()
    {
        const double targetMs = 1000;
        auto* project = ZEF_FIND_FIRST(IProject);
        auto* solver = ZEF_FIND_FIRST(ICircuitSolver);
        auto* editor = ZEF_FIND_FIRST(ICircuitEditor);
        QVERIFY(project && solver && editor && project->newProject());
        auto* items = qobject_cast<ICircuitEditorExt*>(editor->containerObject());
        auto* ext2 = qobject_cast<ICircuitEditorExt2*>(editor->containerObject());
        QVERIFY(items && ext2 && ext2->circuitElementFactory());
        ICircuit* circuit = solver->circuit();
        const int count = 10000, columns = 100;
        QVector<ICircuitElement*> chain(count);
        for (int i = 0; i < count; ++i) {
            chain[i] = ext2->circuitElementFactory()->createElement(QStringLiteral("resistor.ece"));
            QVERIFY(chain[i]);
            circuit->addElement(chain[i]);
            // Fills a grid of 100 columns: i = 250 lands in column 50 of row 2, at (7500, 240).
            if (QGraphicsItem* item = items->itemFor(chain[i]))
                item->setPos((i % columns) * 150, (i / columns) * 120);
        }
        const auto terminal = [](ICircuitElement* e, const char* name) { return e->elementNode(QString::fromLatin1(name)); };
        // Stops one short, since the last resistor has no successor: the final joint runs from
        // index 9998 to 9999.
        for (int i = 0; i + 1 < count; ++i)
            solver->makeConnection(terminal(chain[i], "n"), terminal(chain[i + 1], "p"));
        QCOMPARE(circuit->elementCount(), count);

        QTemporaryDir folder;
        QVERIFY(project->saveProjectToFile(folder.filePath("circuit.trvproj")));
        auto* file = ZEF_FIND_FIRST(ICircuitFile);
        file->writeCircuitFile(folder.filePath("circuit.in"));
        QVERIFY(file->errors().isEmpty());

        QAction* publish = Zef::AbstractComponent::findComponent("Publish")->fetchAction("Publish.publish");
        qint64 mobileMs = -1;
        QList<qint64> packMs;
        // A failed check in here leaves just the lambda, not pack(), so the number of timings is
        // checked again after trigger().
        m_answers->onDialog = [&](QDialog* dialog) {
            QWizardPage* page = qobject_cast<QWizard*>(dialog)->page(4);
            QElapsedTimer timer;
            timer.start();
            // Called by name through the meta-object, which needs no header of the page's class.
            QVERIFY(QMetaObject::invokeMethod(page, "writeMobileAppProject", Q_ARG(QString, folder.filePath("circuit.json"))));
            mobileMs = timer.elapsed();
            for (int run = 0; run < 5; ++run) {
                bool ok = false;
                timer.restart();
                // The package goes to the home folder, outside the folder being packed, so a run
                // does not pack the result of the one before.
                QVERIFY(QMetaObject::invokeMethod(page, "compressProjectFolder", Q_RETURN_ARG(bool, ok),
                                                  Q_ARG(QString, folder.path()),
                                                  Q_ARG(QString, m_home.filePath("large.ctrvproj"))));
                packMs << timer.elapsed();
                QVERIFY(ok);
            }
        };
        publish->trigger();
        m_answers->onDialog = nullptr;
        QCOMPARE(packMs.size(), 5);
        // Once the five timings are sorted, index 2 holds the median.
        std::sort(packMs.begin(), packMs.end());
        const qint64 payload = QFileInfo(folder.filePath("circuit.trvproj")).size()
                               + QFileInfo(folder.filePath("circuit.in")).size()
                               + QFileInfo(folder.filePath("circuit.json")).size();
        qInfo("publish pack: %d elements, %lld bytes in the folder, %lld bytes packed; median of 5 packs %lld ms "
              "(target under %.0f ms); mobile description %lld ms",
              count, payload, QFileInfo(m_home.filePath("large.ctrvproj")).size(), packMs[2], targetMs, mobileMs);
        QVERIFY2(packMs[2] < 10 * targetMs, "packing took ten times its target");
        project->newProject();
    }
};

QTEST_MAIN(BenchPublishPack)
#include "bench_publishpack.moc"
