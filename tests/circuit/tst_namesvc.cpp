// The circuit model component: object lookup, about data, solver creation and the
// name service shared by every circuit.
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <QtTest>

using namespace CircuitFixtures;

// Exercises the one shared circuit component through two pointers to the same object: comp for the
// concrete class and ns for its naming interface. initTestCase sets both before any test runs, and
// init empties the taken names before each test, so expectations such as "e$0" can count from
// zero. Names move through two separate ledgers, takeName/releaseName and holdName/dropName, and a
// name is free again only when neither blocks it. The later tests build extra solvers on the same
// component to show that circuits share these names, and they delete what they create so that no
// terminal keeps a name into the next test.
class TestNameService : public QObject
{
    Q_OBJECT

    CCircuitSolverComponent* comp = nullptr;
    // Another view of comp, not a second object, so it is never deleted on its own.
    INameService* ns = nullptr;

private slots:
    void initTestCase()
    {
        comp = static_cast<CCircuitSolverComponent*>(CCircuitSolverComponent::CreateInstance());
        ns = comp;
    }
    // This does not free names still held through holdName, so a test that holds a name must drop
    // it again or it leaks into the following tests.
    void init() { ns->releaseAllNames(); }

    void createOnce()
    {
        QCOMPARE(CCircuitSolverComponent::CreateInstance(), static_cast<Zef::AbstractComponent*>(comp));
        QCOMPARE(CCircuitSolverComponent::instance(), comp);
        // Recorded at construction, before any creationAnnounced.
        QCOMPARE(comp->nameService(), static_cast<INameService*>(comp));
    }

    void fetchObject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("which"); // 0 null, 1 component, 2 solver
        QTest::newRow("controller") << "CCircuitSolverComponent.controller" << 1;
        // Only the part after the last dot decides, so an unrelated prefix still finds the
        // component, while "circuitSolver.x" below is looked up as "x" and gives null.
        QTest::newRow("any prefix") << "a.b.c.controller" << 1;
        QTest::newRow("bare solver") << "circuitSolver" << 2;
        QTest::newRow("prefixed solver") << "CCircuitSolverComponent.circuitSolver" << 2;
        QTest::newRow("other") << "CCircuitSolverComponent.other" << 0;
        QTest::newRow("solver not last") << "circuitSolver.x" << 0;
    }
    void fetchObject()
    {
        QFETCH(QString, name);
        QFETCH(int, which);
        // The casts give both branches the common type QObject*, which the conditional operator
        // and QCOMPARE need.
        QObject* expected = which == 1 ? static_cast<QObject*>(comp)
                                       : which == 2 ? static_cast<QObject*>(comp->circuitSolver()) : nullptr;
        QCOMPARE(comp->fetchObject(name), expected);
    }

    void identifiers()
    {
        // qt_metacast returns null for an identifier the class does not declare. The last entry is
        // a plain class name, which has to work next to the versioned identifiers.
        for (const char* iid : {"com.halvorix.IAboutData/1.0", "com.halvorix.INameService/1.0",
                                "com.halvorix.ICircuitSolverCreator/1.0", "INameService"})
            QVERIFY2(comp->qt_metacast(iid), iid);
        CCircuitSolver* s = comp->circuitSolver();
        for (const char* iid :
             {"com.halvorix.ICircuitSolver/1.0", "com.halvorix.ICircuitElementFactory/1.0",
              "com.halvorix.ICircuitElementValidatorFactory/1.0", "com.halvorix.ICircuitElementSymbol/1.0",
              "com.halvorix.ICircuitElementFactoryCollection/1.0",
              "com.halvorix.ICircuitElementSymbolLoaderCollection/1.0", "com.halvorix.ICircuitSolverEx/1.0"})
            QVERIFY2(s->qt_metacast(iid), iid);
        // The symbol identifier hands out the loader face.
        QCOMPARE(static_cast<ICircuitElementSymbolLoader*>(s->qt_metacast("com.halvorix.ICircuitElementSymbol/1.0")),
                 static_cast<ICircuitElementSymbolLoader*>(s));
        QCOMPARE(comp->productName(), QStringLiteral("Circuit Solver"));
        QCOMPARE(comp->version(), QStringLiteral("2.0"));
        QCOMPARE(comp->bugAddress(), comp->homepage());
        // The lookup by text succeeds only if the pointer type was registered under exactly this
        // spelling.
        QCOMPARE(QMetaType::type("ICircuitElement*"), qMetaTypeId<ICircuitElement*>());
        QCOMPARE(QMetaType::type("ICircuitNode*"), qMetaTypeId<ICircuitNode*>());
        QCOMPARE(QMetaType::type("ICircuitOutputVariable*"), qMetaTypeId<ICircuitOutputVariable*>());
    }

    void generate()
    {
        // The result is the base followed by a counter kept for that base. Generating does not
        // take the name, so only the counter makes the next call differ.
        QCOMPARE(ns->generateName("e$"), QStringLiteral("e$0"));
        QCOMPARE(ns->generateName("e$"), QStringLiteral("e$1")); // counter goes on, nothing taken
        ns->takeName("x0");
        // The counter for "x" starts at 0, finds "x0" taken and moves on to 1.
        QCOMPARE(ns->generateName("x"), QStringLiteral("x1"));
        QCOMPARE(ns->generateName("x"), QStringLiteral("x2"));
        // An empty base is allowed and has its own counter, so the result is the bare number.
        QCOMPARE(ns->generateName(""), QStringLiteral("0"));
        QCOMPARE(ns->generateName(""), QStringLiteral("1"));
        // A base holding '%' signs is used as it is.
        QCOMPARE(ns->generateName("a%1%2"), QStringLiteral("a%1%20"));
        ns->releaseAllNames();
        QCOMPARE(ns->generateName("e$"), QStringLiteral("e$0"));
        QVERIFY(ns->validateName("x0"));
    }

    void takeAndRelease()
    {
        ns->takeName("e$0");
        QVERIFY(!ns->validateName("e$0"));
        QVERIFY(ns->validateName("E$0")); // case-sensitive
        // Taking is a set, not a count: the single release below is enough, unlike holdName, which
        // counts bearers.
        ns->takeName("e$0");
        ns->releaseName("e$0");
        QVERIFY(ns->validateName("e$0")); // entered once, freed once
        ns->releaseName("never"); // changes nothing
        QVERIFY(ns->validateName("never"));
    }

    // Generated names borne by terminals stay taken until the last bearer lets go,
    // whatever releaseName or releaseAllNames said. A user's borne name is not taken
    // (nodes may share it), yet never generated.
    void bearers()
    {
        // Two bearers of one name, so it takes two dropName calls to free it: the count goes 2, 1,
        // 0. This name and the "n1" used further down differ only in the '$'.
        comp->holdName("n$1");
        comp->holdName("n$1");
        QVERIFY(!ns->validateName("n$1"));
        ns->releaseName("n$1");
        QVERIFY(!ns->validateName("n$1"));
        ns->releaseAllNames();
        QVERIFY(!ns->validateName("n$1"));
        comp->dropName("n$1");
        QVERIFY(!ns->validateName("n$1"));
        comp->dropName("n$1");
        QVERIFY(ns->validateName("n$1"));
        comp->dropName("n$1"); // no bearer left: nothing happens
        QCOMPARE(comp->bearerCount("n$1"), 0);

        comp->holdName("n1");
        QVERIFY(ns->validateName("n1"));
        // The counter gives "n0", then skips "n1" because it is borne, and so reaches "n2".
        QCOMPARE(ns->generateName("n"), QStringLiteral("n0"));
        QCOMPARE(ns->generateName("n"), QStringLiteral("n2"));
        // Leaves no bearer behind, since a held name would keep the counters running in later
        // tests.
        comp->dropName("n1");
    }

    void createdSolver()
    {
        ICircuitSolver* s = comp->createCircuitSolver();
        QVERIFY(s);
        QCOMPARE(s->containerObject()->parent(), static_cast<QObject*>(comp));
        QCOMPARE(s->circuit()->elementCount(), 0);
        QCOMPARE(s->circuitSolverName(), QStringLiteral("TarvelGUI"));
        QCOMPARE(s->circuit()->solver(), s);
        // The component is the parent and outlives this test, so the solver is deleted here
        // through its QObject.
        delete s->containerObject();
    }

    // Clearing one circuit frees only the names its own terminals bore.
    void clearingReleasesOwnNamesOnly()
    {
        CCircuitSolver* a = qobject_cast<CCircuitSolver*>(comp->createCircuitSolver()->containerObject());
        CCircuitSolver* b = qobject_cast<CCircuitSolver*>(comp->createCircuitSolver()->containerObject());
        // Elements of both circuits are built from this one description, so it is deleted last,
        // after both solvers.
        FakeDesc* desc = twoTerminal();
        CCircuitElement* ea = makeElement(a, desc);
        CCircuitElement* eb = makeElement(b, desc);
        a->circuit()->addElement(ea);
        b->circuit()->addElement(eb);
        // Read before clearCircuit, because the element leaves the circuit there.
        const QString nameA = nodeValue(ea->elementNode(0));
        const QString nameB = nodeValue(eb->elementNode(0));
        a->circuit()->clearCircuit();
        QVERIFY(ns->validateName(nameA));
        QVERIFY(!ns->validateName(nameB));
        // The counters run on while another circuit holds names, so no new terminal repeats one.
        CCircuitElement* e2 = makeElement(a, desc);
        QVERIFY(nodeValue(e2->elementNode(0)) != nameB && nodeValue(e2->elementNode(1)) != nameB);
        // This element was never added to a circuit, so the test deletes it. It must go before the
        // counter check below, since its terminals bear names too.
        delete e2;
        b->circuit()->clearCircuit();
        // With nothing held any more the counters start over.
        QCOMPARE(ns->generateName("e$"), QStringLiteral("e$0"));
        delete a;
        delete b;
        delete desc;
    }

    void finalizeClearsMainCircuit()
    {
        // The component's own solver, which the test must not delete. As the last test declared,
        // this one runs last, so finalizing the shared component cannot disturb the others.
        CCircuitSolver* s = comp->circuitSolver();
        FakeDesc* desc = twoTerminal();
        s->circuit()->addElement(makeElement(s, desc));
        comp->finalizeComponent();
        QCOMPARE(s->circuit()->elementCount(), 0);
        delete desc;
    }
};

QTEST_MAIN(TestNameService)
#include "tst_namesvc.moc"
