// The connection service: joining, merging, breaking and disconnecting, with the
// node-type and circuit checks, the names and the signals.
#include "CCircuitNode.h"
#include "FactoryFixture.h"

#include <INameService.h>

#include <QPointer>
#include <QSignalSpy>

using namespace FactoryFixture;

namespace
{
// Goes through the component singleton, so it works only after initTestCase has run. The service
// is the component's, not a fixture's. Its validateName answers true for a free name and false for
// one that is taken.
INameService* names() { return CCircuitSolverComponent::instance()->nameService(); }

// Objects given to deleteLater are destroyed only when their posted event is delivered. A test
// function does not return to the event loop in between, so the pending deletions are delivered
// here by hand, for every receiver.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QStringList nodeValues(Fixture& f, const QList<CCircuitElement*>& elements, const char* terminal)
{
    QStringList out;
    for (CCircuitElement* e : elements)
        out.append(f.nodeValue(e, terminal));
    return out;
}
// Three resistors, r1.n and r2.p joined in node n; with all three, r3.p joins n too.
struct ThreeResistors
{
    // Members are initialised in the order they are declared, and the ones below all call into f,
    // so it has to stay first. For the same reason n comes after r1 and r2.
    Fixture f;
    CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
    CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
    CCircuitElement* r3 = f.add(QStringLiteral("R.ece"));
    ICircuitNode* n = f.solver->makeConnection(f.terminal(r1, "n"), f.terminal(r2, "p"));
    // With all false, n holds r1.n and r2.p and the whole of r3 is free. With all true it holds
    // three terminals, while r1.p, r2.n and r3.n stay free for a second node.
    explicit ThreeResistors(bool all)
    {
        if (all)
            f.solver->makeConnection(f.terminal(r3, "p"), n);
    }
};
} // namespace

// Each test builds its own Fixture, so no circuit or node passes from one test to the next; the
// component made in initTestCase is shared. Results are read in three ways: from the node's
// terminals, from the value each element shows for a terminal, and from signals caught by spies
// that are set up before the call under test.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CCircuitSolverComponent::CreateInstance(); }

    // A refused call must return null or false and also leave the circuit as it was. That is why
    // the node count and the nodeAdded spy are checked after the whole series.
    void refusals()
    {
        Fixture f;
        CCircuitElement* r = f.add(QStringLiteral("R.ece"));
        CCircuitElement* g = f.add(QStringLiteral("AND.dce"));
        // A second solver can make elements only when it has a dictionary, XML utilities and a
        // symbol folder. It borrows them from f, and being declared later it is destroyed before
        // f.
        CCircuitSolver other;
        other.setElementDescDict(f.dict.get());
        other.setXmlUtils(&f.xml);
        other.setSymbolFilesPath(f.symbolDir());
        ICircuitElement* foreign = other.createElement(QStringLiteral("R.ece"));
        // Puts the element into the other solver's circuit, so that this refusal is about two
        // different circuits. The element named loose covers the case of no circuit at all.
        other.circuit()->addElement(foreign);
        ICircuitElement* loose = f.solver->createElement(QStringLiteral("R.ece")); // in no circuit

        QSignalSpy added(f.solver->circuitObject(), SIGNAL(nodeAdded(ICircuitNode*)));
        QVERIFY(!f.solver->makeConnection(f.terminal(r, "p"), f.terminal(g, "a"))); // e and d
        QVERIFY(!f.solver->makeConnection(f.terminal(r, "p"), f.terminal(foreign, "p")));
        QVERIFY(!f.solver->makeConnection(f.terminal(r, "p"), f.terminal(loose, "p")));
        QVERIFY(!f.solver->makeConnection(f.terminal(r, "p"), f.terminal(r, "p"))); // with itself
        // A bare nullptr has no type of its own; the cast states that the overload for two
        // terminals is meant.
        QVERIFY(!f.solver->makeConnection(static_cast<ICircuitElementNode*>(nullptr), f.terminal(r, "p")));
        // The same foreign pair is put to the other solver, with that solver's own terminal first,
        // so the refusal does not depend on which side asks.
        QVERIFY(!other.makeConnection(f.terminal(foreign, "p"), f.terminal(r, "p")));
        QCOMPARE(added.count(), 0);
        QCOMPARE(f.solver->circuit()->nodeCount(), 0);
        QVERIFY(!f.solver->breakConnection(static_cast<ICircuitNode*>(nullptr)));
        QVERIFY(!f.solver->disconnectElement(nullptr));
        QVERIFY(!f.solver->disconnectElement(foreign));
        other.circuit()->clearCircuit();
    }

    void joinTwoTerminals()
    {
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        // Both values are read before the join, because joining overwrites the one shown by r2.p.
        const QString first = f.nodeValue(r1, "n");
        const QString second = f.nodeValue(r2, "p");
        QVERIFY(first != second);
        // No terminal count can be -1, so the comparison below also fails if the signal never
        // comes.
        int terminalsAtSignal = -1;
        // The count is taken inside the signal, because listeners must find the node already
        // filled with both terminals when it is announced, not filled afterwards.
        connect(f.solver->circuitObject(), &CCircuit::nodeAdded, this,
                [&](ICircuitNode* n) { terminalsAtSignal = n->elementNodeCount(); });
        ICircuitNode* node = f.solver->makeConnection(f.terminal(r1, "n"), f.terminal(r2, "p"));
        QVERIFY(node);
        QCOMPARE(terminalsAtSignal, 2);
        QCOMPARE(node->nodeName(), first);
        QCOMPARE(node->nodeType(), QStringLiteral("e"));
        QCOMPARE(f.nodeValue(r2, "p"), first);
        // The node took the name of the first terminal. The second terminal's old name must be
        // given back to the service, while the first stays taken.
        QVERIFY(names()->validateName(second));
        QVERIFY(!names()->validateName(first));
        // Owned by the solver, through one of its holders.
        QVERIFY(node->containerObject()->parent());
        QCOMPARE(node->containerObject()->parent()->parent(), f.solver.get());
        QCOMPARE(node->parentCircuit(), f.solver->circuit());
        QCOMPARE(f.solver->circuit()->nodeCount(), 1);
        QVERIFY(f.solver->circuitObject()->isCircuitNode(f.terminal(r1, "n")));
    }

    void terminalAndNode()
    {
        // Two terminals only, so that r3.p is still free to be joined step by step below.
        ThreeResistors s(false);
        Fixture& f = s.f;
        CCircuitElement *r1 = s.r1, *r2 = s.r2, *r3 = s.r3;
        ICircuitNode* n = s.n;
        CCircuitElement* g = f.add(QStringLiteral("AND.dce"));
        QVERIFY(!f.solver->makeConnection(f.terminal(g, "a"), n));  // type
        QVERIFY(!f.solver->makeConnection(f.terminal(r1, "n"), n)); // already joined
        QCOMPARE(n->elementNodeCount(), 2);

        ICircuitElementNode* t = f.terminal(r3, "p");
        // Remembered before the join, to check first that the name is released and later that it
        // is not handed out again.
        const QString own = f.nodeValue(r3, "p");
        QVERIFY(f.solver->makeConnection(t, n));
        QCOMPARE(f.nodeValue(r3, "p"), n->nodeName());
        QVERIFY(names()->validateName(own));

        // out again under a fresh name, and back in
        QSignalSpy removed(n->containerObject(), SIGNAL(elementNodeRemoved(ICircuitElementNode*)));
        QVERIFY(f.solver->breakConnection(t, n));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(n->elementNodeCount(), 2);
        // Removing the third terminal must not reorder the others: index 0 is still r1.n and index
        // 1 is still r2.p.
        QCOMPARE(n->elementNode(0), f.terminal(r1, "n"));
        QCOMPARE(n->elementNode(1), f.terminal(r2, "p"));
        const QString fresh = f.nodeValue(r3, "p");
        // The old name was released by the join, yet the terminal does not get it back. It
        // receives another name, which is registered as taken.
        QVERIFY(fresh != n->nodeName() && fresh != own);
        QVERIFY(!names()->validateName(fresh));
        QVERIFY(f.solver->makeConnection(t, n));
        QCOMPARE(n->elementNodeCount(), 3);
    }

    void lastTerminalDissolvesNode()
    {
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        ICircuitNode* n = f.solver->makeConnection(f.terminal(r1, "n"), f.terminal(r2, "p"));
        // A QPointer becomes null when its object is destroyed, so the deletion can be observed
        // without touching freed memory.
        QPointer<QObject> object = n->containerObject();
        QSignalSpy removed(f.solver->circuitObject(), SIGNAL(nodeRemoved(ICircuitNode*)));
        QVERIFY(f.solver->breakConnection(f.terminal(r1, "n"), n));
        // Taking away one of two terminals leaves a node with a single terminal, and
        // breakConnection keeps such a node in the circuit. Only the removal of the last terminal
        // dissolves it.
        QCOMPARE(removed.count(), 0);
        QVERIFY(f.solver->breakConnection(f.terminal(r2, "p"), n));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(f.solver->circuit()->nodeCount(), 0);
        QVERIFY(object); // valid for the listeners until the event loop runs
        // The removed node already reports itself invalid while its object still exists. This has
        // to be asked before flushDeletes, after which n dangles.
        QVERIFY(!n->isValid());
        flushDeletes();
        QVERIFY(!object);
        QVERIFY(f.nodeValue(r1, "n") != f.nodeValue(r2, "p"));
    }

    void breakWholeNode()
    {
        ThreeResistors s(true);
        Fixture& f = s.f;
        CCircuitElement *r1 = s.r1, *r2 = s.r2, *r3 = s.r3;
        ICircuitNode* n = s.n;
        QSignalSpy removed(f.solver->circuitObject(), SIGNAL(nodeRemoved(ICircuitNode*)));
        QVERIFY(f.solver->breakConnection(n));
        QCOMPARE(removed.count(), 1);
        // A set drops duplicates, so a count of 3 proves that all three terminals have different
        // names. Two that still shared a name would give 2.
        const QStringList values = {f.nodeValue(r1, "n"), f.nodeValue(r2, "p"), f.nodeValue(r3, "p")};
        QCOMPARE(QSet<QString>(values.begin(), values.end()).count(), 3);
    }

    void disconnectElementKeepsOthersJoined()
    {
        ThreeResistors s(true);
        Fixture& f = s.f;
        CCircuitElement *r1 = s.r1, *r2 = s.r2, *r3 = s.r3;
        ICircuitNode* n = s.n;
        // Puts r1 on two nodes, n through its terminal n and m through its terminal p, so one
        // disconnect has to deal with both: n goes from three terminals to two, m from two to one.
        ICircuitNode* m = f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r3, "n"));
        QVERIFY(f.solver->disconnectElement(r1));
        QCOMPARE(n->elementNodeCount(), 2);
        QCOMPARE(f.nodeValue(r2, "p"), f.nodeValue(r3, "p"));
        QCOMPARE(f.nodeValue(r2, "p"), n->nodeName());
        QCOMPARE(f.solver->circuit()->nodeCount(), 1); // m, left with r3's terminal alone, goes
        QCOMPARE(m->elementNodeCount(), 0);
        QCOMPARE(r1->connectionCount(), 0);
        QVERIFY(f.solver->disconnectElement(r1)); // on no node: true
    }

    // Whether a terminal sits in a listed node is answered from marks once it has been
    // asked often (a save asks for every terminal): each kind of change is seen at once.
    void joinedAnswersFollowChanges_data()
    {
        // The number selects the case in the switch of the test, so rows and cases must be kept in
        // step.
        QTest::addColumn<int>("change");
        QTest::newRow("a terminal leaves") << 0;
        QTest::newRow("the node breaks") << 1;
        QTest::newRow("an element is disconnected") << 2;
        QTest::newRow("a terminal joins") << 3;
        QTest::newRow("the circuit drops the node") << 4;
    }
    void joinedAnswersFollowChanges()
    {
        QFETCH(int, change);
        // Change 3 joins r3.p to the node, so that row has to start with the terminal still free.
        // The other rows start with all three joined.
        ThreeResistors s(change != 3);
        Fixture& f = s.f;
        CCircuit* circuit = f.solver->circuitObject();
        QList<ICircuitElementNode*> terminals;
        for (CCircuitElement* e : {s.r1, s.r2, s.r3})
            terminals << f.terminal(e, "p") << f.terminal(e, "n");
        // The answer from the listed nodes themselves.
        auto listed = [&](ICircuitElementNode* t) {
            // The slow reference answer: it walks all nodes and their terminals each time and
            // keeps nothing, so it cannot go stale.
            for (int i = 0; i < circuit->nodeCount(); ++i)
                for (int j = 0; j < circuit->node(i)->elementNodeCount(); ++j)
                    if (circuit->node(i)->elementNode(j) == t)
                        return true;
            return false;
        };
        // 200 rounds over six terminals make 1200 questions, enough to compare the answers given
        // before the marks are in use as well as those read from them.
        auto answersRight = [&]() {
            for (int round = 0; round < 200; ++round)
                for (ICircuitElementNode* t : terminals)
                    if (circuit->isCircuitNode(t) != listed(t))
                        return false;
            return true;
        };
        // This run comes before the change on purpose, so that marks exist which the change could
        // leave outdated.
        QVERIFY(answersRight());
        switch (change) {
        case 0: QVERIFY(f.solver->breakConnection(f.terminal(s.r1, "n"), s.n)); break;
        case 1: QVERIFY(f.solver->breakConnection(s.n)); break;
        case 2: QVERIFY(f.solver->disconnectElement(s.r2)); break;
        case 3: QVERIFY(f.solver->makeConnection(f.terminal(s.r3, "p"), s.n)); break;
        // Here the circuit itself is told to drop the node, without going through the solver, and
        // the marks must follow that path too.
        case 4: circuit->removeNode(s.n); break;
        }
        QVERIFY(answersRight());
    }

    void disconnectTwoElements()
    {
        ThreeResistors s(true);
        Fixture& f = s.f;
        CCircuitElement *r1 = s.r1, *r2 = s.r2, *r3 = s.r3;
        ICircuitNode* n = s.n;
        // Gives r1 a second node, which r2 is not on. It must survive when r1 and r2 are parted.
        f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r3, "n"));
        QSignalSpy removed(f.solver->circuitObject(), SIGNAL(nodeRemoved(ICircuitNode*)));
        QSignalSpy changed(n->containerObject(), SIGNAL(nodeChanged()));
        // Both elements leave the node they share, so n goes from three terminals to r3.p alone.
        // The node between r1 and r3 is untouched.
        QVERIFY(f.solver->disconnectElement(r2, r1)); // share n only
        QCOMPARE(r2->connectionCount(), 0);
        QCOMPARE(r1->connectionCount(), 1); // still on the node with r3
        QCOMPARE(n->elementNodeCount(), 1);

        // The first call may have sent signals of its own, so both spies start again from zero.
        removed.clear();
        changed.clear();
        // Having nothing to part still counts as success, but it must not send any signal.
        QVERIFY(f.solver->disconnectElement(r2, r3)); // share nothing
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // Merging B into A the editor's way keeps A's own name and leaks no name.
    void mergeKeepsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("user name") << "out";
        QTest::newRow("generated name") << QString();
    }
    void mergeKeepsName()
    {
        QFETCH(QString, name);
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        ICircuitNode* a = f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r2, "p"));
        ICircuitNode* b = f.solver->makeConnection(f.terminal(r1, "n"), f.terminal(r2, "n"));
        if (!name.isEmpty())
            a->setNodeName(name);
        // Read after the possible renaming, so it holds the user's name in one row and the
        // generated name in the other.
        const QString kept = a->nodeName();
        const QString bName = b->nodeName();
        QPointer<QObject> bObject = b->containerObject();
        QSignalSpy removed(f.solver->circuitObject(), SIGNAL(nodeRemoved(ICircuitNode*)));

        // A merge takes two calls: the first brings B's terminals to A, the second removes B from
        // the circuit. The second must not take away or rename the terminals that A now holds.
        QVERIFY(f.solver->makeConnection(a, b));
        QVERIFY(f.solver->breakConnection(b));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(f.solver->circuit()->nodeCount(), 1);
        QCOMPARE(f.solver->circuit()->node(0), a);
        QCOMPARE(a->elementNodeCount(), 4);
        QCOMPARE(a->nodeName(), kept);
        // The values come in the order r1.p, r2.p, r1.n, r2.n. The last two belonged to B and must
        // now show A's name.
        QCOMPARE(nodeValues(f, {r1, r2}, "p") + nodeValues(f, {r1, r2}, "n"), QStringList({kept, kept, kept, kept}));
        QCOMPARE(names()->validateName(kept), !name.isEmpty()); // a user's name is not taken
        // nothing else bears a name now, so no other generated name may stay taken
        for (int i = 0; i < 40; ++i) {
            const QString n = QStringLiteral("e$%1").arg(i);
            if (n != kept)
                QVERIFY2(names()->validateName(n), qPrintable(n));
        }
        // Asks for B's old name directly, which also covers a number beyond the 40 tried in the
        // loop.
        QVERIFY(names()->validateName(bName) || bName == kept);
        flushDeletes();
        QVERIFY(!bObject);
    }

    void mergeRefusals()
    {
        Fixture f;
        CCircuitElement* r1 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* r2 = f.add(QStringLiteral("R.ece"));
        CCircuitElement* g1 = f.add(QStringLiteral("AND.dce"));
        CCircuitElement* g2 = f.add(QStringLiteral("AND.dce"));
        ICircuitNode* a = f.solver->makeConnection(f.terminal(r1, "p"), f.terminal(r2, "p"));
        ICircuitNode* d = f.solver->makeConnection(f.terminal(g1, "y"), f.terminal(g2, "a"));
        // Both nodes must exist, or the refusals below would come from a null argument and prove
        // nothing about types.
        QVERIFY(a && d);
        QVERIFY(!f.solver->makeConnection(a, d));
        QVERIFY(!f.solver->makeConnection(a, a)); // the caller's dissolve would empty A
        QVERIFY(!f.solver->makeConnection(a, static_cast<ICircuitNode*>(nullptr)));
        CCircuitNode stray; // usable, but of no circuit
        QVERIFY(!f.solver->makeConnection(a, &stray));
        QCOMPARE(a->elementNodeCount(), 2);
    }
};

// Supplies main and the application object. The moc include that follows is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
