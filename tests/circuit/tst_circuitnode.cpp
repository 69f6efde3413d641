// Terminals and circuit nodes: node names shared by joined terminals, renames in
// both directions, the name service, and the "Assign Power" property.
#include "CCircuitNode.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <QComboBox>
#include <QtTest>

using namespace CircuitFixtures;

class TestCircuitNode : public QObject
{
    Q_OBJECT

    Workbench bench;
    CCircuitSolverComponent*& comp = bench.comp;
    CCircuitSolver*& solver = bench.solver;
    ICircuit*& circuit = bench.circuit;
    FakeDesc*& desc = bench.desc;
    INameService* ns = nullptr;

    CCircuitElement* add(FakeDesc* dsc = nullptr) { return bench.add(dsc); }

    CCircuitNode* newNode()
    {
        CCircuitNode* n = new CCircuitNode(solver);
        n->setParentCircuit(circuit);
        return n;
    }

private slots:
    void initTestCase()
    {
        bench.start();
        ns = comp;
    }
    void init()
    {
        ns->releaseAllNames();
        bench.open();
    }
    void cleanup() { bench.close(); }
    void cleanupTestCase() { bench.finish(); }

    void terminalFace()
    {
        CCircuitElement* e = add();
        ICircuitElementNode* t = e->elementNode("p");
        QVERIFY(t->isValid());
        QCOMPARE(t->parentElement(), static_cast<ICircuitElement*>(e));
        QCOMPARE(t->nodeType(), QStringLiteral("e"));
        QCOMPARE(t->nodePoint(), QPointF(-20, 0));
        void* out = &out;
        QVERIFY(!t->queryInterface("IQueryable", &out));
        QCOMPARE(out, nullptr);
        QVERIFY(t->queryInterface("CCircuitElementNode", &out) && out);
        QVERIFY(!t->queryInterface("ICircuitElementNode", nullptr));
        CCircuitElementNode loose;
        QVERIFY(!loose.isValid());
    }

    void joinAndLeave()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        ICircuitElementNode* ta = a->elementNode("p");
        ICircuitElementNode* tb = b->elementNode("p");
        const QString first = nodeValue(ta);
        const QString second = nodeValue(tb);
        CCircuitNode* n = newNode();
        QSignalSpy changed(n, SIGNAL(nodeChanged()));
        QSignalSpy added(n, SIGNAL(elementNodeAdded(ICircuitElementNode*)));
        n->addElementNode(ta);
        QVERIFY(!n->isValid());
        n->addElementNode(tb);
        n->addElementNode(tb); // already joined: nothing
        QCOMPARE(added.count(), 2);
        QCOMPARE(changed.count(), 2);
        QVERIFY(n->isValid());
        QCOMPARE(n->nodeName(), first);
        QCOMPARE(n->nodeType(), QStringLiteral("e"));
        QCOMPARE(nodeValue(tb), first);
        QVERIFY(ns->validateName(second));
        QCOMPARE(a->connectionCount(), 1);
        QCOMPARE(n->elementNode(1), tb);
        QCOMPARE(n->elementNode(2), nullptr);
        QCOMPARE(n->bendDistance(), 30);

        QSignalSpy removed(n, SIGNAL(elementNodeRemoved(ICircuitElementNode*)));
        n->removeElementNode(tb);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(n->nodeName(), first);
        const QString fresh = nodeValue(tb);
        QVERIFY(fresh != first && fresh.startsWith("e$"));
        QVERIFY(!ns->validateName(fresh));
        QVERIFY(!ns->validateName(first));
        QCOMPARE(b->connectionCount(), 0);

        QPointer<CCircuitNode> watch = n;
        n->removeElementNode(ta);
        QVERIFY(watch);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
    }

    void badInput()
    {
        CCircuitNode* n = newNode();
        QSignalSpy changed(n, SIGNAL(nodeChanged()));
        n->addElementNode(nullptr);
        n->removeElementNode(nullptr);
        CCircuitElement* a = add();
        n->removeElementNode(a->elementNode("p")); // not joined
        QCOMPARE(changed.count(), 0);
        QCOMPARE(n->elementNode(-1), nullptr);
        delete n;
    }

    // A "Nodes" edit on one terminal renames the node and every other terminal; a
    // user's new name is not taken, and the old one is freed once nothing bears it.
    void renameThroughNodesProperty()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        CCircuitElement* c = add();
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        solver->makeConnection(c->elementNode("p"), n);
        const QString old = n->nodeName();
        QSignalSpy changed(n->containerObject(), SIGNAL(nodeChanged()));
        setNodeValue(b->elementNode("p"), "out");
        QCOMPARE(n->nodeName(), QStringLiteral("out"));
        QCOMPARE(nodeValue(a->elementNode("p")), QStringLiteral("out"));
        QCOMPARE(nodeValue(c->elementNode("p")), QStringLiteral("out"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(ns->validateName("out"));
        QVERIFY(ns->validateName(old));
        // A new element never gets the name of an existing node.
        n->setNodeName(QStringLiteral("e$%1").arg(ns->generateName("e$").mid(2).toInt() + 1));
        const QString nodeName = n->nodeName();
        CCircuitElement* d = add();
        QVERIFY(nodeValue(d->elementNode("p")) != nodeName);
        QVERIFY(nodeValue(d->elementNode("n")) != nodeName);
    }

    // Any name but a blank one is accepted, by either way of renaming: nodes and free
    // terminals given one name are one net, in the circuit's eyes and the solver's. A
    // generated name is never one that anything bears; a user's name is never taken.
    void sharedNamesAreOneNet()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        CCircuitElement* c = add();
        ICircuitNode* n1 = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        ICircuitNode* n2 = solver->makeConnection(a->elementNode("n"), c->elementNode("p"));
        n1->setNodeName("out");
        n2->setNodeName("out");
        QCOMPARE(n2->nodeName(), QStringLiteral("out"));
        QCOMPARE(nodeValue(c->elementNode("p")), QStringLiteral("out"));
        setNodeValue(c->elementNode("n"), "out"); // a free terminal too
        QCOMPARE(nodeValue(c->elementNode("n")), QStringLiteral("out"));
        QCOMPARE(circuit->circuitNodesByName("out").count(), 2);
        QCOMPARE(n1->elementNodeCount() + n2->elementNodeCount(), 4); // nothing joined behind the scenes
        QVERIFY(ns->validateName("out"));
        setNodeValue(b->elementNode("n"), "gnd");
        n1->setNodeName("gnd"); // back and forth
        QCOMPARE(nodeValue(b->elementNode("n")), QStringLiteral("gnd"));
        QCOMPARE(nodeValue(a->elementNode("p")), QStringLiteral("gnd"));

        // Names that look generated and are borne, by a user's choice, are never handed out.
        const QString next = QStringLiteral("e$%1").arg(ns->generateName("e$").mid(2).toInt() + 1);
        setNodeValue(b->elementNode("n"), next);
        QCOMPARE(nodeValue(b->elementNode("n")), next);
        QVERIFY(!ns->validateName(next));
        setNodeValue(c->elementNode("n"), "x0");
        QVERIFY(ns->validateName("x0")); // a user's name
        QCOMPARE(ns->generateName("x"), QStringLiteral("x1")); // yet never generated while borne
        CCircuitElement* d = add();
        QVERIFY(nodeValue(d->elementNode("p")) != next && nodeValue(d->elementNode("n")) != next);

        // Another circuit may use the same names.
        CCircuitSolver other;
        CCircuitElement* x = makeElement(&other, desc);
        other.circuit()->addElement(x);
        setNodeValue(x->elementNode("p"), "out");
        QCOMPARE(nodeValue(x->elementNode("p")), QStringLiteral("out"));
        other.circuit()->clearCircuit();

        // A blank name would be shared by every unnamed terminal: refused, the old name stays.
        const QString n2Name = n2->nodeName();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be empty"));
        n2->setNodeName(QStringLiteral(" "));
        QCOMPARE(n2->nodeName(), n2Name);
        const QString free = nodeValue(d->elementNode("n"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be empty"));
        setNodeValue(d->elementNode("n"), "");
        QCOMPARE(nodeValue(d->elementNode("n")), free);
    }

    void setNodeName()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        QSignalSpy changed(n->containerObject(), SIGNAL(nodeChanged()));
        n->setNodeName(n->nodeName());
        QCOMPARE(changed.count(), 0);
        const QString old = n->nodeName();
        n->containerObject()->setProperty("NodeName", "vdd");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(nodeValue(a->elementNode("p")), QStringLiteral("vdd"));
        QCOMPARE(nodeValue(b->elementNode("p")), QStringLiteral("vdd"));
        QVERIFY(ns->validateName("vdd")); // a user's name is not taken
        QVERIFY(ns->validateName(old));
    }

    // A node holding two terminals of one element keeps following that element's
    // edits while one of them remains.
    void twoTerminalsOfOneElement()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), a->elementNode("n"));
        solver->makeConnection(b->elementNode("p"), n);
        solver->breakConnection(a->elementNode("n"), n);
        setNodeValue(a->elementNode("p"), "x");
        QCOMPARE(n->nodeName(), QStringLiteral("x"));
        QCOMPARE(nodeValue(b->elementNode("p")), QStringLiteral("x"));
        QVERIFY(nodeValue(a->elementNode("n")) != QStringLiteral("x"));
        // The terminal that left is followed no more.
        setNodeValue(a->elementNode("n"), "y");
        QCOMPARE(n->nodeName(), QStringLiteral("x"));
    }

    // Merging B into A the editor's way leaves A with its own name.
    void mergeKeepsTargetName()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        CCircuitElement* c = add();
        CCircuitElement* e = add();
        ICircuitNode* na = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        ICircuitNode* nb = solver->makeConnection(c->elementNode("p"), e->elementNode("p"));
        na->setNodeName("out");
        const QString bName = nb->nodeName();
        QVERIFY(qobject_cast<ICircuitSolverEx*>(solver)->makeConnection(na, nb));
        QVERIFY(solver->breakConnection(nb));
        QCOMPARE(na->elementNodeCount(), 4);
        QCOMPARE(na->nodeName(), QStringLiteral("out"));
        for (CCircuitElement* x : {a, b, c, e})
            QCOMPARE(nodeValue(x->elementNode("p")), QStringLiteral("out"));
        QVERIFY(ns->validateName(bName));
        QCOMPARE(circuit->nodeCount(), 1);
    }

    void destroyedElementLeavesNode()
    {
        CCircuitElement* a = add();
        CCircuitElement* b = add();
        CCircuitElement* c = add();
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        solver->makeConnection(c->elementNode("p"), n);
        delete a;
        QCOMPARE(n->elementNodeCount(), 2);
        delete b;
        delete c;
        QCOMPARE(circuit->nodeCount(), 0);
    }

    void assignPower()
    {
        FakeDesc* power = twoTerminal("assign_power");
        FakeDesc* digital = twoTerminal("D");
        digital->m_type = 1;
        CCircuitElement* r = add();
        CCircuitElement* dg = add(digital);
        CCircuitElement* p = add(power);
        CCircuitElement* r2 = add();
        ICircuitNode* n = solver->makeConnection(r->elementNode("p"), r2->elementNode("p"));
        auto* props = qobject_cast<IEditableProperties*>(n->containerObject());
        QCOMPARE(props->propertyCount(), 0);
        QVERIFY(!props->createEditor(0));
        QVERIFY(!props->propertyValue(0).isValid());
        QSignalSpy config(n->containerObject(), SIGNAL(propertyConfigurationChanged()));
        solver->makeConnection(p->elementNode("p"), n);
        QCOMPARE(config.count(), 1);
        solver->breakConnection(p->elementNode("p"), n);
        QCOMPARE(props->propertyCount(), 1);
        QCOMPARE(props->propertyName(7), QStringLiteral("ECE_Element"));
        QCOMPARE(props->propertyGroup(0), QStringLiteral("Assign Power"));
        QCOMPARE(props->propertyValue(0).value<ICircuitElement*>(), nullptr);

        QScopedPointer<QWidget> editor(props->createEditor(0));
        QComboBox* combo = qobject_cast<QComboBox*>(editor.data());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3); // r, power and r2 are electrical compounds; the digital one is not
        QVERIFY(combo->findText(dg->elementCaption()) < 0);
        props->setEditorValue(0, combo, QVariant::fromValue<ICircuitElement*>(r2));
        QCOMPARE(combo->currentText(), r2->elementCaption());
        QCOMPARE(props->editorValue(0, combo).value<ICircuitElement*>(), static_cast<ICircuitElement*>(r2));
        QVERIFY(!props->editorValue(0, nullptr).isValid());

        // Any element's caption converts, even one the editor does not list.
        const QVariant v = props->propertyValueFromString(0, dg->elementCaption());
        QCOMPARE(v.value<ICircuitElement*>(), static_cast<ICircuitElement*>(dg));
        QVERIFY(!props->propertyValueFromString(0, "nobody").isValid());
        props->setPropertyValue(0, v);
        QCOMPARE(props->propertyValueString(0), dg->elementCaption());
        props->setPropertyValue(0, QVariant(42)); // another type counts as none
        QCOMPARE(props->propertyValueString(0), QString());
        props->setPropertyValue(0, QVariant::fromValue<ICircuitElement*>(r2));
        CCircuitElement* r3 = add(); // keeps the node when r2 goes
        QVERIFY(solver->makeConnection(r3->elementNode("p"), n));
        circuit->removeElement(r2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(props->propertyValue(0).value<ICircuitElement*>(), nullptr);
        circuit->clearCircuit();
        delete power;
        delete digital;
    }
};

QTEST_MAIN(TestCircuitNode)
#include "tst_circuitnode.moc"
