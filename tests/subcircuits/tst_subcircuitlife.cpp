// Who frees what: a placed subcircuit element with a nested one, and the solver, its
// circuits and the element torn down in each order (run under ASan and LSan too).
#include "SubcircuitFixtures.h"

using namespace SubcircuitFixtures;

namespace
{
typedef QPair<ICircuitElement*, QString> T;

// An outer element holding a resistor and a nested element (a resistor and a node
// inside), a node between them and the ports in and out.
struct Built
{
    std::unique_ptr<CSubCircuitDesc> outerDesc, innerDesc;
    CSubCircuit* outer = nullptr;
    QList<QPointer<QObject>> objects; // everything the outer element holds
};

void build(Session& s, Built& b)
{
    Document inner;
    inner.ports = {{"in", "e", 0, "R1_p"}};
    Document outer;
    outer.ports = {{"in", "e", 0, "R1_p"}, {"out", "e", 1, "inner1_in"}};
    b.innerDesc.reset(new CSubCircuitDesc(s.save(inner, QStringLiteral("inner.subckt"))));
    b.outerDesc.reset(new CSubCircuitDesc(s.save(outer, QStringLiteral("outer.subckt"))));
    b.outer = Session::begin(b.outerDesc.get());
    ICircuitElement* r = s.addInternal(b.outer, QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
    CSubCircuit* nested = Session::begin(b.innerDesc.get());
    ICircuitElement* ir = s.addInternal(nested, QStringLiteral("resistor.ece"), 0, QStringLiteral("R1"));
    ICircuitElement* ir2 = s.addInternal(nested, QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"));
    QObject* innerNode = Session::join(nested, {T(ir, "n"), T(ir2, "n")});
    Session::addPorts(nested, b.innerDesc.get());
    nested->setProperty("_UniqueId_", 1);
    nested->setProperty("__OriginalElementCaption__", QStringLiteral("inner1"));
    b.outer->addElement(nested);
    QObject* outerNode = Session::join(b.outer, {T(r, "n"), T(nested, "in")});
    Session::addPorts(b.outer, b.outerDesc.get());
    b.objects = {r->containerObject(), nested, ir->containerObject(), ir2->containerObject(), innerNode, outerNode};
}

// Places the element in the circuit and joins its port in to a resistor there.
void place(CCircuitSolver* solver, ICircuitElement* resistor, CSubCircuit* e)
{
    solver->circuit()->addElement(resistor);
    solver->circuit()->addElement(e);
    QVERIFY(solver->makeConnection(resistor->elementNode("p"), e->elementNode(QStringLiteral("in"))));
    QCOMPARE(e->connectionCount(), 1);
}

bool allGone(const QList<QPointer<QObject>>& objects)
{
    for (const QPointer<QObject>& o : objects)
        if (o)
            return false;
    return true;
}
} // namespace

class TestSubCircuitLife : public QObject
{
    Q_OBJECT

private slots:
    // Removing a placed element frees it with everything inside, nested ones too.
    void removedFromTheCircuit()
    {
        Session s;
        Built b;
        build(s, b);
        place(s.solver(), s.create(QStringLiteral("resistor.ece")), b.outer);
        QPointer<QObject> outer = b.outer;
        s.circuit()->removeElement(b.outer);
        Session::flush();
        QVERIFY(!outer);
        QVERIFY(allGone(b.objects));
        QCOMPARE(s.circuit()->nodeCount(), 0);
    }

    void tornDown_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("session ends with the element placed") << "session";
        QTest::newRow("its circuit's solver is deleted") << "solver";
        QTest::newRow("deleted while placed") << "element";
        QTest::newRow("removed, and the session ends before the deletion") << "removed";
        QTest::newRow("never placed, deleted") << "unplaced";
        QTest::newRow("the internal circuit cleared, then the session ends") << "cleared";
    }

    void tornDown()
    {
        QFETCH(QString, order);
        auto* s = new Session;
        Built b;
        build(*s, b);
        QPointer<QObject> outer = b.outer;
        ICircuitElement* resistor = s->create(QStringLiteral("resistor.ece"));
        if (order == QLatin1String("solver")) {
            auto* other = qobject_cast<CCircuitSolver*>(CCircuitSolverComponent::instance()->createCircuitSolver()->containerObject());
            place(other, resistor, b.outer);
            delete other;
            QVERIFY(!outer);
        } else if (order == QLatin1String("element")) {
            place(s->solver(), resistor, b.outer);
            QVERIFY(b.outer->destroySelf());
            QVERIFY(!outer);
            QCOMPARE(s->circuit()->elementCount(), 1);
            QCOMPARE(s->circuit()->nodeCount(), 0);
            QCOMPARE(Session::nodeNameOf(resistor, "p").left(2), QStringLiteral("e$"));
        } else if (order == QLatin1String("removed")) {
            place(s->solver(), resistor, b.outer);
            s->circuit()->removeElement(b.outer);
            s->session.reset();
            QVERIFY(outer);
            QVERIFY(b.objects.at(0)); // held by the element, not by the solver that went
            Session::flush();
            QVERIFY(!outer);
        } else if (order == QLatin1String("unplaced")) {
            delete b.outer;
        } else if (order == QLatin1String("cleared")) {
            place(s->solver(), resistor, b.outer);
            b.outer->clearCircuit();
            QCOMPARE(b.outer->elementCount(), 0);
            QVERIFY(allGone(b.objects));
        } else {
            place(s->solver(), resistor, b.outer);
        }
        delete s;
        QVERIFY(!outer);
        QVERIFY(allGone(b.objects));
    }
};

ZEFTEST_MAIN(TestSubCircuitLife)
#include "tst_subcircuitlife.moc"
