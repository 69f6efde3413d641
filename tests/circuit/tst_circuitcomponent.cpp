// The circuit model component started by the framework from its GUI description.
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <TestSupport.h>
#include <Zef/Application.h>
#include <Zef/ComponentFactory.h>
#include <Zef/ObjectIterator.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Starts the circuit component through the component factory, using a description file copied into
// a temporary application root, and checks what can then be found. The component, its solver and a
// symbol loader are looked up by interface identifier or object name and, apart from the loader,
// compared with the instance's own pointers. The file and the root must be in place before the
// components are created, and the instance must be gone once the factory has destroyed them.
class TestCircuitComponent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    void startsFromGuiDescription()
    {
        QVERIFY(QDir().mkpath(m_root.filePath("data/gui")));
        // QFile::copy does not create missing directories, so the target path has to be made
        // first.
        QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/gui/CCircuitSolverComponent.xml"),
                            m_root.filePath("data/gui/CCircuitSolverComponent.xml")));
        Zef::Application::setApplicationRoot(m_root.path());
        Zef::ComponentFactory* f = Zef::ComponentFactory::instance();
        f->registerComponentInfo(QStringLiteral("CCircuitSolverComponent"), &CCircuitSolverComponent::CreateInstance,
                                 &CCircuitSolverComponent::staticMetaObject);
        f->createAllComponents();

        CCircuitSolverComponent* comp = CCircuitSolverComponent::instance();
        QVERIFY(comp);
        QCOMPARE(f->findComponent("CCircuitSolverComponent"), static_cast<Zef::AbstractComponent*>(comp));
        // No dictionary or XML utilities around: the solver stays unwired and says nothing.
        QVERIFY(!comp->circuitSolver()->elementDescDict());
        QVERIFY(!comp->circuitSolver()->xmlUtils());
        QCOMPARE(comp->nameService(), static_cast<INameService*>(comp));

        QCOMPARE(Zef::findFirstObject<INameService>("com.halvorix.INameService/1.0"),
                 static_cast<INameService*>(comp));
        auto* solver = Zef::findFirstObject<ICircuitSolver>("com.halvorix.ICircuitSolver/1.0");
        QCOMPARE(solver, static_cast<ICircuitSolver*>(comp->circuitSolver()));
        QCOMPARE(Zef::AbstractComponent::findObject("circuitSolver"), static_cast<QObject*>(comp->circuitSolver()));
        QCOMPARE(comp->circuitSolver()->symbolFilesPath(), Zef::Application::dataDirectory() + "/symbols");
        QVERIFY(Zef::findFirstObject<ICircuitElementSymbolLoader>("com.halvorix.ICircuitElementSymbol/1.0"));

        // Elements of the main solver outside any circuit go with the component.
        CircuitFixtures::FakeDesc desc;
        CCircuitElement* loose = CircuitFixtures::makeElement(comp->circuitSolver(), &desc);
        // The caption is taken by hand, so the shutdown below meets an element that is in no
        // circuit yet holds a name. Its description is a local and is still alive at that point.
        comp->takeName(loose->elementCaption());
        f->destroyAllComponents();
        QVERIFY(!CCircuitSolverComponent::instance());
    }
};

ZEFTEST_MAIN(TestCircuitComponent)
#include "tst_circuitcomponent.moc"
