// Thousands of random edits on two circuits that share the name service, with
// connectors and names users give to several nodes; after each step terminals of one
// circuit share a net (a name) exactly when they are joined or were given one name, a
// generated name is borne only by joined terminals, borne generated names are taken
// and users' names are not, and connection counts agree with the nodes.
#include "CCircuitNode.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace CircuitFixtures;

namespace
{
struct Side
{
    CCircuitSolver* solver = nullptr;
    ICircuit* circuit() const { return solver->circuit(); }
};

CCircuitElement* asElement(ICircuitElement* e) { return qobject_cast<CCircuitElement*>(e->containerObject()); }

ICircuitNode* nodeOf(ICircuit* c, ICircuitElementNode* t)
{
    for (int i = 0; i < c->nodeCount(); ++i) {
        CCircuitNode* n = qobject_cast<CCircuitNode*>(c->node(i)->containerObject());
        if (n->hasElementNode(t))
            return n;
    }
    return nullptr;
}
} // namespace

class TestCircuitRandom : public QObject
{
    Q_OBJECT

    CCircuitSolverComponent* comp = nullptr;
    INameService* ns = nullptr;
    FakeDesc* descE = nullptr;
    FakeDesc* descD = nullptr;
    FakeDesc* descMixed = nullptr;
    FakeDesc* descConnector = nullptr;
    Side sides[2];
    QRandomGenerator rng;
    int userNames = 0;
    QString failure;

    FakeDesc* randomDesc()
    {
        const int r = rng.bounded(12);
        return r < 6 ? descE : r < 8 ? descD : r < 10 ? descMixed : descConnector;
    }

    ICircuitElementNode* randomTerminal(ICircuit* c)
    {
        if (c->elementCount() == 0)
            return nullptr;
        CCircuitElement* e = asElement(c->element(rng.bounded(c->elementCount())));
        return e->elementNode(rng.bounded(e->elementNodeCount()));
    }

    bool check(const char* op, int step)
    {
        // Per circuit every shared name means joined; across the circuits that holds for
        // generated names (a user's "out" may appear in both).
        QHash<QString, QList<ICircuitElementNode*>> byName;
        QHash<QString, QList<ICircuitElementNode*>> byGeneratedName;
        QHash<ICircuitElementNode*, ICircuitNode*> nodeOfTerminal;
        for (int side = 0; side < 2; ++side) {
            ICircuit* c = sides[side].circuit();
            for (int i = 0; i < c->nodeCount(); ++i) {
                ICircuitNode* n = c->node(i);
                if (n->elementNodeCount() == 0)
                    return fail(op, step, "empty node listed");
                for (int j = 0; j < n->elementNodeCount(); ++j) {
                    ICircuitElementNode* t = n->elementNode(j);
                    if (nodeOfTerminal.contains(t))
                        return fail(op, step, "terminal in two nodes");
                    nodeOfTerminal.insert(t, n);
                    if (nodeValue(t) != n->nodeName())
                        return fail(op, step, "terminal name differs from its node's");
                    if (t->parentElement()->parentCircuit() != c)
                        return fail(op, step, "node holds a terminal of another circuit");
                }
            }
            for (int i = 0; i < c->elementCount(); ++i) {
                CCircuitElement* e = asElement(c->element(i));
                int joined = 0;
                for (int j = 0; j < e->elementNodeCount(); ++j) {
                    ICircuitElementNode* t = e->elementNode(j);
                    const QString name = nodeValue(t);
                    const bool generated = !name.startsWith(QLatin1Char('u'));
                    if (name.isEmpty() || !comp->bearers(name).contains(t))
                        return fail(op, step, "borne name not recorded: " + name);
                    if (ns->validateName(name) == generated)
                        return fail(op, step, (generated ? "generated name not taken: " : "user's name taken: ") + name);
                    if (!name.startsWith(QLatin1Char('u')) && !name.startsWith(t->nodeType() + QLatin1Char('$')))
                        return fail(op, step, "terminal carries a name of another type: " + name);
                    byName[QString::number(side) + QLatin1Char(':') + name].append(t);
                    if (!name.startsWith(QLatin1Char('u')))
                        byGeneratedName[name].append(t);
                    joined += nodeOfTerminal.contains(t) ? 1 : 0;
                }
                if (joined != e->connectionCount())
                    return fail(op, step, "connection count off");
            }
        }
        // Joined terminals bear their node's name (above), so a net (the terminals of one
        // name in one circuit) is the joined ones plus those a user named alike. A name
        // nobody gave is shared only by joined terminals: nothing joins by accident.
        for (auto it = byGeneratedName.cbegin(); it != byGeneratedName.cend(); ++it) {
            const QList<ICircuitElementNode*>& ts = it.value();
            if (ts.count() < 2)
                continue;
            ICircuitNode* n = nodeOfTerminal.value(ts.first());
            for (ICircuitElementNode* t : ts)
                if (!n || nodeOfTerminal.value(t) != n)
                    return fail(op, step, "generated name shared by terminals not joined: " + it.key());
        }
        // Every node of a user's name is part of that one net.
        for (int side = 0; side < 2; ++side) {
            ICircuit* c = sides[side].circuit();
            for (int i = 0; i < c->nodeCount(); ++i) {
                const QString name = c->node(i)->nodeName();
                const QList<ICircuitElementNode*> net = byName.value(QString::number(side) + QLatin1Char(':') + name);
                int inNodes = 0;
                for (ICircuitNode* m : c->circuitNodesByName(name))
                    inNodes += m->elementNodeCount();
                int joinedInNet = 0;
                for (ICircuitElementNode* t : net)
                    joinedInNet += nodeOfTerminal.contains(t) ? 1 : 0;
                if (inNodes != joinedInNet)
                    return fail(op, step, "nodes of one name and the net disagree: " + name);
            }
        }
        return true;
    }

    bool fail(const char* op, int step, const QString& what)
    {
        failure = QStringLiteral("step %1 (%2): %3").arg(step).arg(QLatin1String(op), what);
        return false;
    }

    void join(Side& s, int step)
    {
        ICircuit* c = s.circuit();
        ICircuitElementNode* a = randomTerminal(c);
        ICircuitElementNode* b = randomTerminal(c);
        if (!a || !b)
            return;
        ICircuitNode* na = nodeOf(c, a);
        ICircuitNode* nb = nodeOf(c, b);
        const bool typesMatch = a->nodeType() == b->nodeType();
        if (!na && !nb) {
            ICircuitNode* n = s.solver->makeConnection(a, b);
            if (a == b || !typesMatch) {
                QVERIFY2(!n, qPrintable(QStringLiteral("step %1: refused join made a node").arg(step)));
                return;
            }
            QVERIFY(n && nodeOf(c, a) == n && nodeOf(c, b) == n);
        } else if (na && nb) {
            if (na == nb)
                return;
            const bool ok = qobject_cast<ICircuitSolverEx*>(s.solver)->makeConnection(na, nb);
            QCOMPARE(ok, typesMatch);
            if (ok) {
                const QString keep = na->nodeName();
                QVERIFY(s.solver->breakConnection(nb));
                QCOMPARE(na->nodeName(), keep);
            }
        } else {
            ICircuitElementNode* free = na ? b : a;
            ICircuitNode* node = na ? na : nb;
            QCOMPARE(s.solver->makeConnection(free, node), typesMatch);
        }
    }

    void leave(Side& s)
    {
        ICircuit* c = s.circuit();
        if (c->nodeCount() == 0)
            return;
        ICircuitNode* n = c->node(rng.bounded(c->nodeCount()));
        ICircuitElementNode* t = n->elementNode(rng.bounded(n->elementNodeCount()));
        QVERIFY(s.solver->breakConnection(t, n));
        QVERIFY(!nodeOf(c, t));
    }

    void rename(Side& s)
    {
        ICircuitElementNode* t = randomTerminal(s.circuit());
        if (!t)
            return;
        // A new name, one of a few names users share between nodes, or the user's name of
        // some other terminal of either circuit; each is accepted and joins by name.
        QString name = QStringLiteral("u%1").arg(++userNames);
        const int pick = rng.bounded(4);
        if (pick == 0)
            name = QStringLiteral("u_net%1").arg(rng.bounded(4));
        else if (pick == 1)
            if (ICircuitElementNode* other = randomTerminal(sides[rng.bounded(2)].circuit()))
                if (nodeValue(other).startsWith(QLatin1Char('u')))
                    name = nodeValue(other);
        ICircuitNode* n = nodeOf(s.circuit(), t);
        if (rng.bounded(2))
            setNodeValue(t, name);
        else if (n)
            n->setNodeName(name);
        else
            return;
        QCOMPARE(nodeValue(t), name);
        if (n)
            QCOMPARE(n->nodeName(), name);
    }

    // Saves names and connectivity, clears, and builds the circuit again from them,
    // the way a project is loaded: elements, names, then connections.
    void reload(Side& s)
    {
        ICircuit* c = s.circuit();
        struct Saved
        {
            FakeDesc* desc;
            QStringList names;
        };
        QList<Saved> saved;
        for (int i = 0; i < c->elementCount(); ++i) {
            CCircuitElement* e = asElement(c->element(i));
            Saved sv{static_cast<FakeDesc*>(e->elementDesc()), {}};
            for (int j = 0; j < e->elementNodeCount(); ++j)
                sv.names << nodeValue(e->elementNode(j));
            saved << sv;
        }
        c->clearCircuit();
        // Terminals of one name and type come back as one node (nets by name).
        QHash<QString, QList<ICircuitElementNode*>> groups;
        QStringList order;
        for (const Saved& sv : saved) {
            CCircuitElement* e = makeElement(s.solver, sv.desc);
            c->addElement(e);
            for (int j = 0; j < e->elementNodeCount(); ++j) {
                const QString key = e->elementNode(j)->nodeType() + QLatin1Char(':') + sv.names.at(j);
                if (!groups.contains(key))
                    order << key;
                groups[key].append(e->elementNode(j));
            }
        }
        // As a project is read: a free terminal's name from the element's properties; a
        // node made from its first two terminals, named, then joined by the others.
        for (const QString& key : order) {
            const QList<ICircuitElementNode*> ts = groups.value(key);
            const QString name = key.section(QLatin1Char(':'), 1);
            if (ts.count() < 2) {
                setNodeValue(ts.first(), name);
                // A generated name may meanwhile be a fresh name of a rebuilt element; then
                // the terminal keeps its own. A user's name always comes back.
                if (name.startsWith(QLatin1Char('u')))
                    QCOMPARE(nodeValue(ts.first()), name);
                continue;
            }
            ICircuitNode* n = s.solver->makeConnection(ts.at(0), ts.at(1));
            QVERIFY(n);
            n->setNodeName(name);
            for (int k = 2; k < ts.count(); ++k)
                QVERIFY(s.solver->makeConnection(ts.at(k), n));
            QCOMPARE(n->elementNodeCount(), ts.count());
            if (name.startsWith(QLatin1Char('u')))
                QCOMPARE(n->nodeName(), name);
        }
    }

private slots:
    void initTestCase()
    {
        comp = static_cast<CCircuitSolverComponent*>(CCircuitSolverComponent::CreateInstance());
        ns = comp;
        descE = twoTerminal("R", "e");
        descD = twoTerminal("G", "d");
        descD->m_type = 1;
        descMixed = new FakeDesc;
        descMixed->m_name = "M";
        descMixed->pins = {{"a", "e", {0, 0}}, {"b", "e", {1, 0}}, {"q", "d", {2, 0}}};
        descConnector = new FakeDesc;
        descConnector->m_name = "connector_e";
        descConnector->pins = {{"a", "e", {0, 0}}};
        for (Side& s : sides)
            s.solver = qobject_cast<CCircuitSolver*>(comp->createCircuitSolver()->containerObject());
    }
    void cleanupTestCase()
    {
        for (Side& s : sides) {
            s.circuit()->clearCircuit();
            delete s.solver;
        }
        delete descE;
        delete descD;
        delete descMixed;
        delete descConnector;
    }

    void randomOperations_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 77") << 77u;
        QTest::newRow("seed 2024") << 2024u;
    }
    void randomOperations()
    {
        QFETCH(quint32, seed);
        rng.seed(seed);
        const int steps = qEnvironmentVariableIntValue("CIRCUIT_RANDOM_STEPS") > 0 ? qEnvironmentVariableIntValue("CIRCUIT_RANDOM_STEPS") : 3000;
        static const char* names[] = {"add", "remove", "join", "leave", "rename", "clear", "reload"};
        for (int step = 0; step < steps; ++step) {
            Side& s = sides[rng.bounded(2)];
            const int r = rng.bounded(100);
            const int op = r < 22 ? 0 : r < 30 ? 1 : r < 62 ? 2 : r < 78 ? 3 : r < 92 ? 4 : r < 94 ? 5 : 6;
            switch (op) {
            case 0:
                if (s.circuit()->elementCount() < 40)
                    s.circuit()->addElement(makeElement(s.solver, randomDesc()));
                break;
            case 1:
                if (s.circuit()->elementCount() > 0)
                    s.circuit()->removeElement(s.circuit()->element(rng.bounded(s.circuit()->elementCount())));
                break;
            case 2: join(s, step); break;
            case 3: leave(s); break;
            case 4: rename(s); break;
            case 5: s.circuit()->clearCircuit(); break;
            case 6: reload(s); break;
            }
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("step %1 (%2)").arg(step).arg(QLatin1String(names[op]))));
            if (rng.bounded(8) == 0)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(check(names[op], step), qPrintable(failure));
        }
    }
};

QTEST_MAIN(TestCircuitRandom)
#include "tst_circuitrandom.moc"
