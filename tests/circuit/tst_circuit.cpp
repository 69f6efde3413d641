// The circuit: element captions, node lookup by name, global variables, output
// variables, models and clearing.
#include "CCircuit.h"
#include "CCircuitNode.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitFixtures.h"

#include <QtTest>

using namespace CircuitFixtures;

// Runs each test on a circuit that init opens and cleanup closes, while the bench itself is
// started and finished once. Most checks go through the interfaces, with signal spies on the
// circuit's container object. Those spies use the string form of SIGNAL because the interfaces are
// reached through a plain QObject.
class TestCircuit : public QObject
{
    Q_OBJECT

    Workbench bench;
    // References to the bench's own pointers, so a pointer the bench replaces when it opens is
    // seen here at once. They are bound when the test object is built, so bench has to be declared
    // above them.
    CCircuitSolver*& solver = bench.solver;
    ICircuit*& circuit = bench.circuit;
    FakeDesc*& desc = bench.desc;

    CCircuitElement* addCaptioned(const QString& caption)
    {
        CCircuitElement* e = makeElement(solver, desc);
        // The caption is set before the element is listed, so a clash is settled by addElement and
        // the returned element may carry another caption than the one passed in.
        e->setElementCaption(caption);
        circuit->addElement(e);
        return e;
    }
    // A new element listed in the other solver's circuit.
    CCircuitElement* addTo(CCircuitSolver* other)
    {
        CCircuitElement* e = makeElement(other, desc);
        other->circuit()->addElement(e);
        return e;
    }
    CCircuitNode* join(ICircuitElementNode* a, ICircuitElementNode* b)
    {
        // The result is used without a null check, so pass terminals that can be joined.
        return qobject_cast<CCircuitNode*>(solver->makeConnection(a, b)->containerObject());
    }

private slots:
    void initTestCase()
    {
        // The description is filled once for the whole run. The name v stands in both lists, iac
        // in the AC list alone and i in the plain list alone; outputVariables relies on this split
        // to check how the AC flag is chosen.
        bench.start();
        desc->ovac.setValue("iac", "1");
        desc->ovac.setValue("v", "1");
        desc->ov.setValue("i", "1");
        desc->ov.setValue("v", "1");
    }
    void init() { bench.open(); }
    void cleanup() { bench.close(); }
    void cleanupTestCase() { bench.finish(); }

    void uniqueCaptions_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        // The new number is one above the largest in the whole circuit, whatever its prefix:
        // ece_cap$7 makes the second ece_res$3 into ece_res$8.
        QTest::newRow("clash takes largest+1") << QStringList{"ece_res$3", "ece_cap$7"} << "ece_res$3" << "ece_res$8";
        QTest::newRow("no clash") << QStringList{"ece_res$3"} << "ece_res$5" << "ece_res$5";
        // A caption without a number gets one too: the largest is 4, so the second X becomes X$5.
        QTest::newRow("clash without $") << QStringList{"X", "ece_a$4"} << "X" << "X$5";
        // What follows the first $ counts only if all of it is a number. Neither b$ nor 2x does,
        // so the largest is 0 and the clash gives a$1, with the prefix cut at the first $.
        QTest::newRow("number not numeric") << QStringList{"a$b$", "c$2x"} << "a$b$" << "a$1";
        QTest::newRow("empty circuit") << QStringList{} << "ece_R$0" << "ece_R$0";
    }
    void uniqueCaptions()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        // The listed captions pass through the same clash rule, so they have to differ from one
        // another to arrive unchanged.
        for (const QString& c : listed)
            addCaptioned(c);
        QCOMPARE(addCaptioned(added)->elementCaption(), expected);
    }

    // The circuit follows caption edits of listed elements.
    void captionEditsAreSeen()
    {
        CCircuitElement* a = addCaptioned("ece_a$1");
        // The edit frees ece_a$1 and takes ece_b$9. The next two additions prove both halves: the
        // first keeps its caption, the second clashes and gets 9 + 1.
        a->setElementCaption("ece_b$9");
        QCOMPARE(addCaptioned("ece_a$1")->elementCaption(), QStringLiteral("ece_a$1"));
        QCOMPARE(addCaptioned("ece_b$9")->elementCaption(), QStringLiteral("ece_b$10"));
    }

    void addAndRemoveRefusals()
    {
        QSignalSpy added(circuit->containerObject(), SIGNAL(elementAdded(ICircuitElement*)));
        QSignalSpy removed(circuit->containerObject(), SIGNAL(elementRemoved(ICircuitElement*)));
        CCircuitElement* e = makeElement(solver, desc);
        circuit->addElement(e);
        // Adding a listed element again, or null, changes nothing and sends no signal, so the
        // count and the spy both stay at one.
        circuit->addElement(e);
        circuit->addElement(nullptr);
        QCOMPARE(circuit->elementCount(), 1);
        QCOMPARE(added.count(), 1);
        QCOMPARE(e->parentCircuit(), circuit);
        QCOMPARE(circuit->element(1), nullptr);
        QCOMPARE(circuit->element(-1), nullptr);

        CCircuitSolver other;
        CCircuitElement* foreign = makeElement(&other, desc);
        other.circuit()->addElement(foreign);
        // Removing an element of another circuit must leave that circuit's list alone, and must
        // not announce a removal here.
        circuit->removeElement(foreign);
        circuit->removeElement(nullptr);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(other.circuit()->elementCount(), 1);

        // removeElement unlists the element at once but deletes it later, so callers up the stack
        // can still use it. The guarded pointer shows both moments.
        QPointer<QObject> watch = e;
        circuit->removeElement(e);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(circuit->elementCount(), 0);
        QVERIFY(watch); // still valid until the event loop runs
        QCOMPARE(e->parentCircuit(), nullptr);
        // No event loop runs inside the test, so the pending deletion has to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
        // The second solver is a local object; its circuit is emptied before it leaves scope.
        other.circuit()->clearCircuit();
    }

    // An element or node another circuit lists is refused: the other circuit would
    // keep a pointer that dies with this one's clear.
    void oneCircuitPerElementAndNode()
    {
        CCircuitSolver other;
        CCircuitElement* a = addTo(&other);
        CCircuitElement* b = addTo(&other);
        ICircuitNode* n = other.makeConnection(a->elementNode("p"), b->elementNode("p"));
        QSignalSpy added(circuit->containerObject(), SIGNAL(elementAdded(ICircuitElement*)));
        QSignalSpy nodeAdded(circuit->containerObject(), SIGNAL(nodeAdded(ICircuitNode*)));
        // The expectation has to be set before the call, and the test fails if the warning does
        // not come. It is set again for the node because one expectation covers one message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("belongs to another circuit"));
        circuit->addElement(a);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("belongs to another circuit"));
        circuit->addNode(n);
        QCOMPARE(circuit->elementCount() + circuit->nodeCount(), 0);
        QCOMPARE(added.count() + nodeAdded.count(), 0);
        QCOMPARE(a->parentCircuit(), other.circuit());
        // Clearing this circuit must not reach into the other one, whose two elements and shared
        // node are counted afterwards.
        circuit->clearCircuit();
        QCOMPARE(other.circuit()->elementCount(), 2);
        QCOMPARE(other.circuit()->nodeCount(), 1);
        QCOMPARE(other.circuit()->node(0)->elementNodeCount(), 2);

        // Once the other circuit lets go, the element may move here.
        QPointer<CCircuitElement> c = makeElement(&other, desc);
        other.circuit()->addElement(c);
        other.circuit()->clearCircuit();
        QVERIFY(!c);
        // Made by the other solver but not listed in its circuit, so this circuit accepts it:
        // being listed decides, not which solver made the element.
        CCircuitElement* d = makeElement(&other, desc);
        circuit->addElement(d);
        QCOMPARE(circuit->elementCount(), 1);
        QCOMPARE(d->parentCircuit(), circuit);
    }

    // A node merged into another (the editor's way: join, then dissolve) hands its
    // output variables over: made again on the surviving node, same name, AC flag and
    // place in the list.
    void outputVariablesSurviveMerge()
    {
        CCircuitElement* a = makeElement(solver, desc);
        CCircuitElement* b = makeElement(solver, desc);
        CCircuitElement* c = makeElement(solver, desc);
        for (CCircuitElement* e : {a, b, c})
            circuit->addElement(e);
        ICircuitNode* keep = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        // The second net uses the other terminal of b, so the two nodes are separate until they
        // are merged below.
        ICircuitNode* gone = solver->makeConnection(c->elementNode("p"), b->elementNode("n"));
        // The list order is the point of the test: index 0 belongs to an element, 1 and 3 to the
        // node that disappears, 2 to the node that stays.
        ICircuitOutputVariable* first = circuit->addOutputVariable(a, QStringLiteral("i"));
        ICircuitOutputVariable* v1 = circuit->addOutputVariable(gone);
        ICircuitOutputVariable* onKeep = circuit->addOutputVariable(keep);
        ICircuitOutputVariable* v2 = circuit->addOutputVariable(gone);
        v1->setOutputVariableName(QStringLiteral("vout"));
        v2->setACType(true);
        // Names are copied before the merge, because the variables of the dissolved node are
        // replaced and their old pointers must not be used afterwards.
        const QStringList names = {first->outputVariableName(), "vout", onKeep->outputVariableName(),
                                   v2->outputVariableName()};
        // The order matters: joining first puts the terminals on the surviving node, and only then
        // is the other one dissolved. Dissolving first would leave nowhere to hand the variables
        // over to.
        QVERIFY(qobject_cast<ICircuitSolverEx*>(solver)->makeConnection(keep, gone));
        QVERIFY(solver->breakConnection(gone));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(circuit->outputVariableCount(), 4);
        QStringList now;
        for (int i = 0; i < 4; ++i)
            now << circuit->outputVariable(i)->outputVariableName();
        QCOMPARE(now, names);
        QCOMPARE(circuit->outputVariable(0), first);
        QCOMPARE(circuit->outputVariable(2), onKeep);
        // Places 1 and 3 hold new objects, so they are fetched by index and checked by content.
        // Only v2 was marked AC, so the flag is expected at 3 and not at 1.
        for (int i : {1, 3}) {
            ICircuitOutputVariable* v = circuit->outputVariable(i);
            QCOMPARE(v->outputVariableType(), 0);
            QCOMPARE(v->circuitNode(), keep);
            QCOMPARE(v->isACType(), i == 3);
        }
        // The new ones go with the surviving node.
        QVERIFY(solver->breakConnection(keep));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(circuit->outputVariableCount(), 1);
        QCOMPARE(circuit->outputVariable(0), first);
    }

    // A circuit without a solver refuses element and node operations.
    void noSolver()
    {
        CCircuit loose;
        CCircuitElement* e = makeElement(solver, desc);
        // The circuit does not take the element, so it stays with the test, which deletes it at
        // the end. The node is a local object and must not be taken over either.
        loose.addElement(e);
        QCOMPARE(loose.elementCount(), 0);
        CCircuitNode n;
        loose.addNode(&n);
        QCOMPARE(loose.nodeCount(), 0);
        loose.clearCircuit();
        delete e;
    }

    void removeElementDisconnects()
    {
        CCircuitElement* a = makeElement(solver, desc);
        CCircuitElement* b = makeElement(solver, desc);
        circuit->addElement(a);
        circuit->addElement(b);
        join(a->elementNode("p"), b->elementNode("p"));
        QCOMPARE(circuit->nodeCount(), 1);
        circuit->removeElement(a);
        // A node left with one terminal goes with the element: the other end is free.
        QCOMPARE(circuit->nodeCount(), 0);
        // The removed element can still be read here because its deletion is pending. Different
        // values show that the two terminals no longer share a net.
        QVERIFY(nodeValue(a->elementNode("p")) != nodeValue(b->elementNode("p")));
    }

    void nodesByName_data()
    {
        QTest::addColumn<QList<int>>("matches");
        QTest::addColumn<QList<int>>("orderAfter");
        // The lookup can also rearrange the circuit's list. Matches at 1 and 3 end up in front in
        // the order 3, 1, with 0, 2, 4 behind them.
        QTest::newRow("apart") << QList<int>{1, 3} << QList<int>{3, 1, 0, 2, 4};
        // With matches at 0, 2 and 3, of which the last two are neighbours, the list stays as it
        // was.
        QTest::newRow("last two adjacent") << QList<int>{0, 2, 3} << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("single") << QList<int>{2} << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("none") << QList<int>{} << QList<int>{0, 1, 2, 3, 4};
    }
    void nodesByName()
    {
        QFETCH(QList<int>, matches);
        QFETCH(QList<int>, orderAfter);
        // Nodes of one name cannot arise through the model any more; build them by hand
        // over terminals of elements outside the circuit.
        QList<ICircuitNode*> nodes;
        for (int i = 0; i < 5; ++i) {
            CCircuitNode* n = new CCircuitNode(solver);
            // Done by hand because these nodes do not come from makeConnection.
            n->setParentCircuit(circuit);
            n->addElementNode(makeElement(solver, desc)->elementNode("p"));
            // The other nodes get y0 to y4 by index, so no name but x occurs twice.
            n->setNodeName(matches.contains(i) ? QStringLiteral("x") : QStringLiteral("y%1").arg(i));
            circuit->addNode(n);
            nodes << n;
        }
        const QList<ICircuitNode*> found = circuit->circuitNodesByName("x");
        // The counts are compared first, so the indexed reads below stay in range.
        QCOMPARE(found.count(), matches.count());
        // The result keeps the order the nodes had before the call, even when the circuit's own
        // list has been rearranged by it.
        for (int i = 0; i < matches.count(); ++i)
            QCOMPARE(found.at(i), nodes.at(matches.at(i)));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(circuit->node(i), nodes.at(orderAfter.at(i)));
        // An empty name finds nothing; it is not a wildcard.
        QVERIFY(circuit->circuitNodesByName(QString()).isEmpty());
    }

    void globalVariables()
    {
        auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(circuit->containerObject());
        QSignalSpy addedSpy(circuit->containerObject(), SIGNAL(globalVariableAdded(QString)));
        QSignalSpy configSpy(circuit->containerObject(), SIGNAL(propertyConfigurationChanged()));
        circuit->addGlobalVariable("r", 1.5, true);
        circuit->addGlobalVariable("i", 3, false);
        // An empty string value is stored as the word none, as the lookup by name below shows.
        strings->addStringGlobalVariable("s", QString());
        QCOMPARE(addedSpy.count(), 3);
        QCOMPARE(configSpy.count(), 3);
        // Values come back as text whatever the kind: 1.5 is read as "1.5" and the whole number 3
        // as "3".
        QCOMPARE(circuit->globalVariableValue(0), QVariant(QStringLiteral("1.5")));
        QCOMPARE(circuit->globalVariableValue(QStringLiteral("s")), QVariant(QStringLiteral("none")));
        QVERIFY(circuit->globalVariableIsReal(0));
        QVERIFY(!strings->globalVariableIsString(0));
        // There are three kinds but two questions: a variable that is neither real nor string is a
        // whole number.
        QVERIFY(!circuit->globalVariableIsReal(1) && !strings->globalVariableIsString(1));
        QVERIFY(strings->globalVariableIsString(2));
        // Index 3 is one past the end and -1 lies before the start. Bad indices and unknown names
        // give false, an invalid value or an empty name.
        QVERIFY(!strings->globalVariableIsString(3) && !strings->globalVariableIsString(-1));
        QVERIFY(!circuit->globalVariableValue(3).isValid());
        QVERIFY(!circuit->globalVariableValue(QStringLiteral("zz")).isValid());
        QCOMPARE(circuit->globalVariableName(5), QString());

        // The circuit shows its global variables as editable properties, with the same indices as
        // the variable list.
        auto* props = qobject_cast<IEditableProperties*>(circuit->containerObject());
        QCOMPARE(props->propertyCount(), 3);
        QCOMPARE(props->propertyGroup(1), QStringLiteral("Global Parameters"));
        QCOMPARE(props->propertyValue(1), QVariant(QStringLiteral("3")));
        QVERIFY(!props->hasEditor(0) && !props->createEditor(0));
        // Text is handed back unchanged even for an index that does not exist.
        QCOMPARE(props->propertyValueFromString(99, "t"), QVariant(QStringLiteral("t")));

        QSignalSpy removedSpy(circuit->containerObject(), SIGNAL(globalVariableRemoved(QString)));
        circuit->removeGlobalVariable("r");
        QCOMPARE(removedSpy.count(), 1);
        QCOMPARE(circuit->globalVariableCount(), 2);
        // Removal closes the gap: i moves from index 1 to 0 and keeps its value, so indices held
        // across a removal go stale.
        QCOMPARE(circuit->globalVariableValue(0), QVariant(QStringLiteral("3")));
        QCOMPARE(circuit->globalVariableValue(QStringLiteral("i")), QVariant(QStringLiteral("3")));
        circuit->removeGlobalVariable("nothing");
        QCOMPARE(removedSpy.count(), 1);
    }

    void setGlobalVariableSignals()
    {
        QSignalSpy spy(circuit->containerObject(), SIGNAL(globalVariableValueModified(QString, QString)));
        circuit->addGlobalVariable("a", 1, false);
        circuit->setGlobalVariable("a", "2");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("2"));
        // Names need not be unique. Setting by name reaches the first holder: index 0 becomes 3
        // while index 1 keeps its 5. This addition and the set after it together raise the signal
        // count from 1 to 3.
        circuit->addGlobalVariable("a", 5, false);
        circuit->setGlobalVariable("a", "3");
        QCOMPARE(spy.count(), 3);
        QCOMPARE(circuit->globalVariableValue(0), QVariant(QStringLiteral("3")));
        QCOMPARE(circuit->globalVariableValue(1), QVariant(QStringLiteral("5")));
        // Setting an unknown name neither creates a variable nor sends a signal.
        circuit->setGlobalVariable("none", "1");
        QCOMPARE(spy.count(), 3);
    }

    void renameGlobal_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("ok");
        QTest::newRow("rename") << "a" << "b" << true;
        // Renaming to the present name is reported as false, like a real refusal, so false does
        // not always mean an error.
        QTest::newRow("same") << "a" << "a" << false;
        QTest::newRow("empty new") << "a" << "" << false;
        QTest::newRow("unknown") << "zz" << "b" << false;
    }
    void renameGlobal()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(bool, ok);
        auto* names = qobject_cast<ICircuitGlobalVariableChangeNameSupport*>(circuit->containerObject());
        circuit->addGlobalVariable("a", 1, false);
        QSignalSpy config(circuit->containerObject(), SIGNAL(propertyConfigurationChanged()));
        QSignalSpy renamed(circuit->containerObject(), SIGNAL(globalVariableNameModified(QString, QString)));
        // A successful rename sends both signals once, and a refused one sends neither, so
        // listeners do not rebuild for nothing.
        QCOMPARE(names->changeGlobalVariableName(oldName, newName), ok);
        QCOMPARE(config.count(), ok ? 1 : 0);
        QCOMPARE(renamed.count(), ok ? 1 : 0);
        if (ok) {
            QCOMPARE(renamed.at(0).at(0).toString(), oldName);
            QCOMPARE(renamed.at(0).at(1).toString(), newName);
            QCOMPARE(circuit->globalVariableName(0), newName);
        }
    }

    // Index operations act on the variable at that index, also under a shared name.
    void indexOpsWithSharedName()
    {
        auto* names = qobject_cast<ICircuitGlobalVariableChangeNameSupport*>(circuit->containerObject());
        auto* props = qobject_cast<IEditableProperties*>(circuit->containerObject());
        circuit->addGlobalVariable("a", 1, false);
        circuit->addGlobalVariable("a", 2, false);
        QCOMPARE(circuit->globalVariableValue(1), QVariant(QStringLiteral("2")));
        // The name a is ambiguous here, so the overload taking an index is used. Only the second
        // variable may change: its value 2 is then found under b, and a still gives 1.
        QVERIFY(names->changeGlobalVariableName(1, "b"));
        QCOMPARE(props->propertyName(0), QStringLiteral("a"));
        QCOMPARE(props->propertyName(1), QStringLiteral("b"));
        QCOMPARE(circuit->globalVariableValue(QStringLiteral("b")), QVariant(QStringLiteral("2")));
        QCOMPARE(circuit->globalVariableValue(QStringLiteral("a")), QVariant(QStringLiteral("1")));
        // Two variables exist, so 2 is the first index past the end.
        QVERIFY(!names->changeGlobalVariableName(2, "c"));
        QVERIFY(!names->changeGlobalVariableName(-1, "c"));
    }

    void outputVariables()
    {
        CCircuitElement* a = makeElement(solver, desc);
        CCircuitElement* b = makeElement(solver, desc);
        circuit->addElement(a);
        circuit->addElement(b);
        ICircuitNode* n = solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        QSignalSpy addedSpy(circuit->containerObject(), SIGNAL(outputVariableAdded(ICircuitOutputVariable*)));
        // The four calls cover the forms a variable can take: on a node, on one terminal of an
        // element, and on a named output of an element, once from the AC list and once from the
        // plain one.
        ICircuitOutputVariable* v1 = circuit->addOutputVariable(n);
        ICircuitOutputVariable* v2 = circuit->addOutputVariable(a, a->elementNode("n"));
        ICircuitOutputVariable* v3 = circuit->addOutputVariable(a, QStringLiteral("iac"));
        ICircuitOutputVariable* v4 = circuit->addOutputVariable(a, QStringLiteral("i"));
        QCOMPARE(addedSpy.count(), 4);
        // The number comes from one counter shared by all forms, so the third variable made is
        // var3 although it is the first of its form.
        QCOMPARE(v1->outputVariableName(), QStringLiteral("var1"));
        QCOMPARE(v3->outputVariableName(), QStringLiteral("var3"));
        QCOMPARE(v1->outputVariableType(), 0);
        QCOMPARE(v1->circuitNode(), n);
        QVERIFY(!v1->circuitElement() && !v1->circuitElementNode() && v1->elementOutputVariableName().isEmpty());
        QCOMPARE(v2->circuitElementNode(), a->elementNode("n"));
        QVERIFY(!v2->circuitNode());
        QVERIFY(v3->isACType());
        QVERIFY(!v4->isACType() && !v2->isACType());
        // a name of both lists is the plain variable
        ICircuitOutputVariable* both = circuit->addOutputVariable(a, QStringLiteral("v"));
        QVERIFY(!both->isACType());
        // Taken out again so that the moves below work on exactly four variables.
        circuit->removeOutputVariable(both);
        QCOMPARE(v3->elementOutputVariableName(), QStringLiteral("iac"));

        // The casts choose the overload, since a bare null would fit more than one.
        QVERIFY(!circuit->addOutputVariable(static_cast<ICircuitNode*>(nullptr)));
        QVERIFY(!circuit->addOutputVariable(a, static_cast<ICircuitElementNode*>(nullptr)));
        QVERIFY(!circuit->addOutputVariable(nullptr, QStringLiteral("i")));

        // Starts as a non-null pointer, so the check for null proves that a failed query clears
        // it.
        void* out = &out;
        QVERIFY(!v1->queryInterface("IQueryable", &out));
        QCOMPARE(out, nullptr);
        QVERIFY(v1->queryInterface("ICircuitOutputVariable", &out) && out);
        QVERIFY(!v1->queryInterface("ICircuitOutputVariable", nullptr));

        QSignalSpy edited(circuit->containerObject(), SIGNAL(outputVariableEdited(ICircuitOutputVariable*)));
        // Setting the value already held is not an edit and sends no signal; the two real changes
        // further down send one each.
        v1->setOutputVariableName("var1");
        v1->setACType(false);
        QCOMPARE(edited.count(), 0);
        v1->setOutputVariableName("vout");
        v1->setACType(true);
        QCOMPARE(edited.count(), 2);

        // Moves
        auto* reorder = qobject_cast<ICircuitOutputVariableReorderSupport*>(circuit->containerObject());
        QSignalSpy moved(circuit->containerObject(), SIGNAL(outputVariableMoved(ICircuitOutputVariable*, int, int)));
        // The target is the place the variable has afterwards: v1 v2 v3 v4 becomes v2 v3 v1 v4.
        reorder->moveOutputVariable(0, 2);
        QCOMPARE(circuit->outputVariable(0), v2);
        QCOMPARE(circuit->outputVariable(1), v3);
        QCOMPARE(circuit->outputVariable(2), v1);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(1).toInt(), 0);
        QCOMPARE(moved.at(0).at(2).toInt(), 2);
        // None of these four may move or announce anything: v1 is already at 2, place 4 is past
        // the last index 3, index 9 does not exist, and null is not listed.
        reorder->moveOutputVariable(v1, 2);
        reorder->moveOutputVariable(v1, 4);
        reorder->moveOutputVariable(9, 0);
        reorder->moveOutputVariable(nullptr, 0);
        QCOMPARE(moved.count(), 1);

        // A removed element takes its variables along, each announced; a third element
        // keeps the node.
        CCircuitElement* c = makeElement(solver, desc);
        circuit->addElement(c);
        // Without this third terminal the node would be left with b alone when a is removed, and
        // would go together with v1.
        QVERIFY(solver->makeConnection(c->elementNode("p"), n));
        QSignalSpy removed(circuit->containerObject(), SIGNAL(outputVariableRemoved(ICircuitOutputVariable*)));
        circuit->removeElement(a);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // These are v2, v3 and v4, which were made on element a. v1 sits on the node and stays.
        QCOMPARE(removed.count(), 3);
        QCOMPARE(circuit->outputVariableCount(), 1);
        QCOMPARE(circuit->outputVariable(0), v1); // the node keeps b's and c's terminals
        circuit->removeOutputVariable(v2);         // not listed any more: nothing
        QCOMPARE(removed.count(), 3);
    }

    void outputVariableCounterAfterClear()
    {
        CCircuitElement* a = makeElement(solver, desc);
        circuit->addElement(a);
        circuit->addOutputVariable(a, QStringLiteral("i"));
        circuit->clearCircuit();
        QCOMPARE(circuit->outputVariableCount(), 0);
        a = makeElement(solver, desc);
        circuit->addElement(a);
        // The clear also restarts the counter, and the first name after it is var0. In
        // outputVariables, where no clear comes first, the first name is var1.
        QCOMPARE(circuit->addOutputVariable(a, QStringLiteral("i"))->outputVariableName(), QStringLiteral("var0"));
    }

    // A circuit read back (emptied, then each stored variable made and given its stored
    // name) makes new names that none of the read ones holds.
    void madeNamesPassTheNamesRead_data()
    {
        QTest::addColumn<QStringList>("stored");
        // After the clear the stored variable is first made as var0 and then named var1. A counter
        // that ignored the renaming would hand out var1 next, a second time.
        QTest::newRow("reopened with var1") << QStringList{"var1"};
        // The highest number comes first here, so taking the number of the last name read would
        // not be enough.
        QTest::newRow("out of order") << QStringList{"var5", "var2", "vout"};
        // VAR4 differs from var4 in case alone and still counts as taken. The others look like
        // made names but have a tail, no number or a sign.
        QTest::newRow("other case and forms") << QStringList{"VAR4", "var5x", "var", "var-9"};
    }
    void madeNamesPassTheNamesRead()
    {
        QFETCH(QStringList, stored);
        // Starts from the state a circuit has when it is about to be read, including the restarted
        // counter.
        circuit->clearCircuit();
        CCircuitElement* a = makeElement(solver, desc);
        circuit->addElement(a);
        for (const QString& name : stored)
            circuit->addOutputVariable(a, QStringLiteral("i"))->setOutputVariableName(name);
        QSet<QString> held;
        for (const QString& name : stored)
            held.insert(name.toLower());
        for (int i = 0; i < 3; ++i) {
            const QString made = circuit->addOutputVariable(a, QStringLiteral("v"))->outputVariableName();
            QVERIFY2(!held.contains(made.toLower()), qPrintable(made));
            // The new name joins the held ones, so the three made names must also differ from one
            // another.
            held.insert(made.toLower());
        }
    }

    // A model of the same name is redefined; two models of one file are both kept.
    void models()
    {
        circuit->addModel("m1", "lib.mod");
        circuit->addModel("m2", "lib.mod");
        QCOMPARE(circuit->modelCount(), 2);
        // The name is the key: the model keeps its place at index 0 and only its file changes.
        // Sharing lib.mod did not merge m1 and m2.
        circuit->addModel("m1", "other.mod");
        QCOMPARE(circuit->modelCount(), 2);
        QCOMPARE(circuit->modelFile(0), QStringLiteral("other.mod"));
        QCOMPARE(circuit->modelName(1), QStringLiteral("m2"));
        QCOMPARE(circuit->modelName(2), QString());
        QCOMPARE(circuit->modelFile(-1), QString());
        circuit->removeModel("m1");
        QCOMPARE(circuit->modelCount(), 1);
        QCOMPARE(circuit->modelName(0), QStringLiteral("m2"));
    }

    void clearOrderAndState()
    {
        auto* title = qobject_cast<ICircuitTitle*>(circuit->containerObject());
        auto* rt = qobject_cast<IRealtimeCircuit*>(circuit->containerObject());
        // Title and realtime flag are settings of the circuit, not content, and have to survive
        // the clear checked below.
        title->setTitle("T");
        rt->setRealtime(true);
        QCOMPARE(circuit->containerObject()->property("Title").toString(), QStringLiteral("T"));
        CCircuitElement* a = makeElement(solver, desc);
        CCircuitElement* b = makeElement(solver, desc);
        circuit->addElement(a);
        circuit->addElement(b);
        solver->makeConnection(a->elementNode("p"), b->elementNode("p"));
        solver->makeConnection(a->elementNode("n"), b->elementNode("n"));
        circuit->addGlobalVariable("g", 1, true);
        circuit->addModel("m", "f");
        QStringList order;
        connect(circuit->containerObject(), SIGNAL(nodeRemoved(ICircuitNode*)), this, SLOT(noteNode()));
        connect(circuit->containerObject(), SIGNAL(elementRemoved(ICircuitElement*)), this, SLOT(noteElement()));
        // Emptied just before the clear, so the string records that call alone.
        m_order.clear();
        QPointer<QObject> wa = a;
        circuit->clearCircuit();
        // Both nodes are announced before both elements, so a listener told about a node can still
        // reach the elements it joined.
        QCOMPARE(m_order, QStringLiteral("NNEE"));
        // Unlike removeElement, clearing does not wait for the event loop.
        QVERIFY(!wa); // deleted at once
        QCOMPARE(circuit->nodeCount() + circuit->elementCount() + circuit->globalVariableCount() +
                     circuit->modelCount(),
                 0);
        QCOMPARE(title->title(), QStringLiteral("T"));
        QVERIFY(rt->isRealtime());
        // Delivers deletions that may still be pending; one aimed at an element already deleted
        // would show up here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // no double delete
        QCOMPARE(CCircuitElement::ElementCount(), 0);
    }
    // A net of 20,000 terminals renamed, then its circuit closed: each costs the same
    // per terminal however large the net. The registry stays exact throughout, also for
    // a second circuit that shares the net's name (its holds survive the first closing).
    void largeNetRenameAndClear_data()
    {
        QTest::addColumn<bool>("otherFirst");
        // The two rows differ in which circuit is closed first, so the shared name is released
        // once with another holder left and once without.
        QTest::newRow("other circuit stays") << false;
        QTest::newRow("alone") << true;
    }
    void largeNetRenameAndClear()
    {
        QFETCH(bool, otherFirst);
        const int count = 20000;
        CCircuitSolverComponent* comp = bench.comp;
        // The registry serves both solvers, so the checks below work with differences from this
        // starting count.
        const int heldBefore = comp->holdCount();
        CCircuitSolver other;
        CCircuitElement* o1 = addTo(&other);
        CCircuitElement* o2 = addTo(&other);
        ICircuitNode* otherNet = other.makeConnection(o1->elementNode("n"), o2->elementNode("n"));
        otherNet->setNodeName(QStringLiteral("gnd"));
        // The free terminals have names of their own, which must still be registered after the
        // large circuit is closed.
        const QStringList otherNames{nodeValue(o1->elementNode("p")), nodeValue(o2->elementNode("p"))};

        // Building the net is linear: renaming and closing it must cost no more.
        QElapsedTimer timer;
        timer.start();
        QList<CCircuitElement*> elements;
        for (int i = 0; i < count; ++i)
            elements << bench.add();
        // The first two terminals make the node and the others join it one by one, so the build
        // time covers 20,000 joinings and is the yardstick for the later steps.
        ICircuitNode* net = solver->makeConnection(elements.at(0)->elementNode("n"), elements.at(1)->elementNode("n"));
        for (int i = 2; i < count; ++i)
            QVERIFY(solver->makeConnection(elements.at(i)->elementNode("n"), net));
        QCOMPARE(net->elementNodeCount(), count);
        const qint64 buildMs = timer.elapsed();
        const QString oldName = net->nodeName();
        // Collected before the renaming: the net's old name and the name of each free terminal,
        // 20,001 in all. None of them may remain registered after closing.
        QStringList ownNames{oldName};
        for (CCircuitElement* e : qAsConst(elements))
            ownNames << nodeValue(e->elementNode("p"));

        timer.restart();
        net->setNodeName(QStringLiteral("gnd"));
        const qint64 renameMs = timer.elapsed();
        // The old name has no bearer left and may be used again.
        QCOMPARE(comp->bearerCount(oldName), 0);
        QVERIFY(comp->validateName(oldName));
        const QList<ICircuitElementNode*> bearers = comp->bearers(QStringLiteral("gnd"));
        // The 20,000 terminals of this net plus the two of the other circuit's net of the same
        // name.
        QCOMPARE(bearers.size(), count + 2);
        QSet<ICircuitElementNode*> expected{o1->elementNode("n"), o2->elementNode("n")};
        for (CCircuitElement* e : qAsConst(elements)) {
            QCOMPARE(nodeValue(e->elementNode("n")), QStringLiteral("gnd"));
            expected.insert(e->elementNode("n"));
        }
        // Compared as sets because the order does not matter. With the size checked above, this
        // also rules out a terminal listed twice.
        QCOMPARE(QSet<ICircuitElementNode*>(bearers.begin(), bearers.end()), expected);
        // One hold for each terminal, joined or free: 20,000 elements with two terminals make
        // 40,000, and the other circuit's two elements add 4.
        QCOMPARE(comp->holdCount(), heldBefore + 2 * count + 4);

        if (otherFirst)
            other.circuit()->clearCircuit();
        timer.restart();
        circuit->clearCircuit();
        const qint64 clearMs = timer.elapsed();
        for (const QString& name : qAsConst(ownNames))
            if (comp->bearerCount(name) != 0 || !comp->validateName(name))
                QFAIL(qPrintable("stale name after closing: " + name));
        if (otherFirst) {
            QCOMPARE(comp->holdCount(), heldBefore);
            QCOMPARE(comp->bearerCount(QStringLiteral("gnd")), 0);
        } else {
            // The other circuit's joinings stay: its net still holds its terminals.
            QCOMPARE(otherNet->elementNodeCount(), 2);
            for (CCircuitElement* e : {o1, o2})
                QCOMPARE(CCircuitNode::nodesOf(e->elementNode("n")),
                         QList<CCircuitNode*>{qobject_cast<CCircuitNode*>(otherNet->containerObject())});
            // What is left belongs to the other circuit: two elements with two terminals each.
            QCOMPARE(comp->holdCount(), heldBefore + 4);
            QCOMPARE(comp->bearers(QStringLiteral("gnd")).size(), 2);
            // The free terminals of the other circuit keep their names, which are still refused to
            // newcomers and have one bearer each.
            for (const QString& name : otherNames)
                QVERIFY2(!comp->validateName(name) && comp->bearers(name).size() == 1, qPrintable(name));
            other.circuit()->clearCircuit();
            QCOMPARE(comp->holdCount(), heldBefore);
        }
        qInfo("net of %d terminals: built in %lld ms, renamed in %lld ms, closed in %lld ms", count, buildMs, renameMs,
              clearMs);
        // The limits follow the build time on the same machine, so a slow computer does not fail
        // the test. The floors absorb timer noise: a build of 5 ms allows 20 ms for renaming and
        // 40 ms for closing, one of 100 ms allows 100 and 200.
        QVERIFY2(renameMs <= qMax<qint64>(buildMs, 20) && clearMs <= qMax<qint64>(2 * buildMs, 40),
                 "renaming or closing grows faster than the net");
    }

    // Slots without arguments: clearOrderAndState needs the order of the signals, not which object
    // they carried.
    void noteNode() { m_order += QLatin1Char('N'); }
    void noteElement() { m_order += QLatin1Char('E'); }

private:
    QString m_order;
};

QTEST_MAIN(TestCircuit)
#include "tst_circuit.moc"
