// The installed plug-in: the framework loads libnetlistrun beside the circuit model,
// the dictionary and the services; its circuit file carries the header and circuit
// block writers, in order, for the model's circuit.
#include "RunnableCircuit.h"
#include "TestSupport.h"

#include <ICircuit.h>
#include <ICircuitFile.h>
#include <ICircuitSolverProcess.h>
#include <IProject.h>
#include <Zef/AbstractComponent.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestCircuitFilePlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!ZefTest::loadStagedPlugins(m_root.path(),
                                        {"libnetlistrun.so", "libnetmodel.so", "libpartlexicon.so", "libzefservices.so"},
                                        &missing))
            QFAIL(qPrintable(missing + " is not built"));
    }

    void theDesktopFileAndNewFiles()
    {
        auto* file = Zef::findFirstObject<ICircuitFile>(ZEF_IID(ICircuitFile));
        auto* creator = Zef::findFirstObject<ICircuitFileCreator>(ZEF_IID(ICircuitFileCreator));
        QVERIFY(file && creator);
        QVERIFY(file->circuit());
        QCOMPARE(file->partWriterCount(), 2);
        auto* ext = qobject_cast<ICircuitFileExt*>(file->containerObject());
        const QString expected = "# Header\ntitle: \n\n# CircuitBlock\nbegin_circuit\nend_circuit\n\nend_cf\n\n";
        QCOMPARE(ext->circuitFileContents(), expected);

        ICircuitFile* other = creator->createCircuitFile();
        QCOMPARE(other->partWriterCount(), 2);
        QVERIFY(!other->circuit());
        other->setCircuit(file->circuit());
        QCOMPARE(qobject_cast<ICircuitFileExt*>(other->containerObject())->circuitFileContents(), expected);
        delete other->containerObject();
    }

    // Files made for other runs (the remote solver's) read the model folders of the
    // project's file as soon as the project has one, not only after a local run.
    void newFilesFollowTheProjectFile()
    {
        auto* creator = Zef::findFirstObject<ICircuitFileCreator>(ZEF_IID(ICircuitFileCreator));
        auto* project = Zef::findFirstObject<IProject>(ZEF_IID(IProject));
        QVERIFY(creator && project);
        QTemporaryDir dir;
        QVERIFY(project->saveProjectAs(dir.filePath("saved.trvproj")));
        ICircuitFile* file = creator->createCircuitFile();
        auto* models = qobject_cast<ICircuitFileModelFolders*>(file->containerObject());
        QVERIFY(models);
        const QStringList folders = models->modelFolders();
        delete file->containerObject();
        QVERIFY(!folders.isEmpty());
        QCOMPARE(QFileInfo(folders.first()).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    }

    // The installation's own engine solves the circuit in the installation's Output folder.
    void runsTheShippedEngine()
    {
        const QString engine = QStringLiteral(TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed");
        if (!QFileInfo(engine).isExecutable())
            QFAIL("the solver engine is not built");
        QTemporaryDir home;
        qputenv("HOME", home.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(m_root.filePath("engine")));
        QVERIFY(QFile::link(engine, m_root.filePath("engine/runtrvcpp_fixed")));
        auto* run = Zef::findFirstObject<ICircuitSolverProcess>(ZEF_IID(ICircuitSolverProcess));
        QVERIFY(run);
        // "Run Solver" is offered while no solver runs, "Stop Solver" while one does.
        auto* comp = Zef::AbstractComponent::findComponent(QStringLiteral("CCircuitFileIOComponent"));
        QVERIFY(comp);
        QAction* runAction = comp->fetchAction(QStringLiteral("CCircuitFileIOComponent.runSolver"));
        QAction* stopAction = comp->fetchAction(QStringLiteral("CCircuitFileIOComponent.stopSolver"));
        QVERIFY(runAction && stopAction);
        QVERIFY(runAction->isEnabled() && !stopAction->isEnabled());
        QVERIFY(!runAction->icon().isNull() && !stopAction->icon().isNull());
        QSignalSpy finished(run->containerObject(), SIGNAL(solverFinished(bool, QString)));
        QVERIFY(ZefTest::addRunnableCircuit()); // an empty circuit is not run
        QVERIFY(run->runSolver());
        QVERIFY(finished.count() || (!runAction->isEnabled() && stopAction->isEnabled()));
        QVERIFY(finished.wait(30000) || finished.count());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(runAction->isEnabled() && !stopAction->isEnabled());
        // in this program instance's own folder below the installation's Output
        const QString folder = run->containerObject()->property("CircuitFilePath").toString();
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(m_root.filePath("Output")).absoluteFilePath());
        QVERIFY(QFileInfo(folder + "/tmp.in").size() > 0);
    }

    void cleanupTestCase() { Zef::ComponentFactory::instance()->destroyAllComponents(); }
};

int main(int argc, char** argv)
{
    Zef::Application app(argc, argv);
    TestCircuitFilePlugin test;
    return QTest::qExec(&test, argc, argv);
}

#include "plugin_circuitfile.moc"
