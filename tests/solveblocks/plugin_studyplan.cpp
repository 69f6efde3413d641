// The installed plug-in: the framework loads libstudyplan, and the statement factory,
// the editor's part writer and its project part are found by their identifiers.
#include <ICircuitFile.h>
#include <IProjectPart.h>
#include <ISolveBlock.h>
#include <ISolveBlockStatement.h>
#include <TestSupport.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QTemporaryDir>
#include <QtTest>

// Loads three staged plug-ins once, then reaches the solve block editor through interface
// identifiers and object lookups, without naming a concrete class of it. The temporary directory
// is a member, so it outlives the slots that depend on the plug-ins loaded with its path.
// initTestCase() has to succeed before the lookups can find anything, and cleanupTestCase()
// destroys the components after the last slot.
class TestStudyplanPlugin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QString missing;
        if (!ZefTest::loadStagedPlugins(m_root.path(), {"libstudyplan.so", "libnetmodel.so", "libzefservices.so"}, &missing))
            QFAIL(qPrintable(missing + " is not built"));
    }

    void reachedThroughItsInterfaces()
    {
        QVERIFY(Zef::ComponentFactory::instance()->findComponent("CSolveBlockEditorComponent"));
        auto* factory = Zef::findFirstObject<ISolveBlockStatementFactory>(ZEF_IID(ISolveBlockStatementFactory));
        QVERIFY(factory);
        // The unique_ptr takes the statement over and deletes it when the slot ends, before
        // cleanupTestCase() destroys the components.
        std::unique_ptr<ISolveBlockStatement> s(factory->createStatement("(method) RK4"));
        QVERIFY(s);
        QCOMPARE(s->statementName(), QStringLiteral("(method) RK4"));
        auto* writer = Zef::findFirstObject<ICircuitFilePartWriter>(ZEF_IID(ICircuitFilePartWriter));
        QVERIFY(writer);
        QCOMPARE(writer->partName(), QStringLiteral("Solve Blocks"));
        auto* blocks = Zef::findFirstObject<ICircuitSolveBlocks>(ZEF_IID(ICircuitSolveBlocks));
        QVERIFY(blocks && blocks->solveBlocks().isEmpty());
        QStringList ids;
        Zef::ObjectIterator it;
        // Several objects can be project parts, so the walk collects each identifier instead of
        // stopping at the first match.
        for (QObject* o = it.firstObject(); o; o = it.nextObject())
            if (auto* part = qobject_cast<IProjectPart*>(o))
                ids << part->projectPartID();
        QVERIFY(ids.contains("SolveBlockSet"));
    }

    void cleanupTestCase() { Zef::ComponentFactory::instance()->destroyAllComponents(); }
};

ZEFTEST_MAIN(TestStudyplanPlugin)
#include "plugin_studyplan.moc"
