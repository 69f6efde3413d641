// Edits made on the canvas as undo steps: each one is one step, and its undo gives back
// the circuit as it was saved before it (names, values, wires, variables, positions,
// hand-drawn paths); drops onto junctions and undo chains run with no event-loop turn.
#include "EditorFixture.h"
#include "CanvasUser.h"
#include "CircuitState.h"

#include "CCircuitEditorSelection.h"

using namespace EditorFixture;
using namespace CanvasUser;

namespace
{
struct UndoDesk : Desk
{
    CUndoRedoStack* stack() const { return canvas->undoStack(); }
    QString state() { return CircuitState::of(*this); }
    void drag(ICircuitElement* e, const QPointF& by) { dragItem(item(e), by); }
    // Moves a free element so that its terminal lands on a scene point.
    void dropTerminalOn(ICircuitElement* e, const char* terminal, const QPointF& at)
    {
        drag(e, at - terminalItem(e, terminal)->scenePos());
    }
};

enum Edit
{
    DeleteWiredElement,
    DeleteNamedNode,
    DeleteWireOfThree,
    PasteWiredPair,
    CutWiredPair,
    DropMergingNets,
    HandWireToNet,
    RenameNode,
    JoinNet,
    JoinWiredNet,
    MergeNets
};
} // namespace

Q_DECLARE_METATYPE(Edit)

class TestEditUndo : public QObject
{
    Q_OBJECT

private slots:
    // R.n-C.p is "gnd", drawn by hand, with variables on R, on C.p and on the node;
    // L.p joins it too; R.p-L.n is a second node.
    void undoRestoresExactly_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("delete a wired element with variables") << DeleteWiredElement;
        QTest::newRow("delete a named, hand-drawn node") << DeleteNamedNode;
        QTest::newRow("delete a wire of a net of three") << DeleteWireOfThree;
        QTest::newRow("paste a wired pair") << PasteWiredPair;
        QTest::newRow("cut a wired pair") << CutWiredPair;
        QTest::newRow("drop onto a free terminal on a wire") << DropMergingNets;
        QTest::newRow("hand-drawn wire to a net") << HandWireToNet;
        QTest::newRow("rename a node") << RenameNode;
        QTest::newRow("join a terminal to a hand-drawn net") << JoinNet;
        QTest::newRow("join a terminal to a routed net") << JoinWiredNet;
        QTest::newRow("merge two nets") << MergeNets;
    }
    void undoRestoresExactly()
    {
        QFETCH(Edit, edit);
        UndoDesk d;
        FakePropertyEditor pe;
        d.canvas->setPropertyEditor(&pe);
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* l = d.place("inductor.ece", QPointF(30, 200));
        ICircuitElement* free = d.place("capacitor.ece", QPointF(-300, -200));
        ICircuitNode* gnd = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        QVERIFY(d.solver->makeConnection(d.terminal(l, "p"), gnd));
        gnd->setNodeName("gnd");
        QPainterPath hand(d.terminalItem(r, "n")->scenePos());
        hand.lineTo(d.terminalItem(r, "n")->scenePos() + QPointF(0, -40));
        hand.lineTo(d.terminalItem(c, "p")->scenePos());
        d.canvas->nodeItem(gnd)->addShape(hand, true);
        ICircuitNode* second = d.solver->makeConnection(d.terminal(r, "p"), d.terminal(l, "n"));
        d.circuit()->addOutputVariable(r, QStringLiteral("i"))->setOutputVariableName("ir");
        d.circuit()->addOutputVariable(c, d.terminal(c, "p"));
        d.circuit()->addOutputVariable(gnd);
        d.circuit()->addOutputVariable(second);
        const QString before = d.state();
        const int steps = d.stack()->undoCount();

        switch (edit) {
        case DeleteWiredElement:
            d.canvas->on_removeElementRequest(r);
            break;
        case DeleteNamedNode:
            d.canvas->on_removeNodeRequest(gnd);
            break;
        case DeleteWireOfThree: // the whole net goes
            d.canvas->on_removeNodeRequest(gnd);
            QVERIFY(!d.nodeOf(d.terminal(l, "p")));
            break;
        case PasteWiredPair:
        case CutWiredPair:
            d.canvas->groupSelection()->initFromSelectionRect(QRectF(-10, -60, 300, 100)); // r, c and gnd
            if (edit == CutWiredPair) {
                d.canvas->cut();
                QCOMPARE(d.circuit()->elementCount(), 2);
            } else {
                d.canvas->copy();
                d.canvas->paste(QPointF(0, 300));
                QCOMPARE(d.circuit()->elementCount(), 6);
            }
            break;
        case DropMergingNets: {
            // free.p lands on C.p, which sits on gnd's wire: free joins gnd, in one step.
            d.dropTerminalOn(free, "p", d.terminalItem(c, "p")->scenePos());
            QCOMPARE(d.nodeOf(d.terminal(free, "p")), gnd);
            break;
        }
        case HandWireToNet: {
            d.canvas->setMode(CCircuitEditor::ManualConnectionMode);
            click(d.canvas.get(), d.terminalItem(free, "p")->scenePos());
            click(d.canvas.get(), d.terminalItem(c, "p")->scenePos());
            QCOMPARE(d.nodeOf(d.terminal(free, "p")), gnd);
            break;
        }
        case JoinNet:
            QCOMPARE(d.canvas->makeConnection(d.terminalItem(free, "p"), d.canvas->nodeItem(gnd)), gnd);
            break;
        case JoinWiredNet:
            QCOMPARE(d.canvas->makeConnection(d.canvas->nodeItem(second), d.terminalItem(free, "n")), second);
            break;
        case MergeNets:
            QCOMPARE(d.canvas->makeConnection(d.canvas->nodeItem(gnd), d.canvas->nodeItem(second)), gnd);
            break;
        case RenameNode:
            gnd->setNodeName("out");
            emit pe.propertyValueChanged(gnd->containerObject(), "NodeName", "gnd", "out");
            break;
        }
        const QString after = d.state();
        QVERIFY(after != before);
        QCOMPARE(d.stack()->undoCount(), steps + 1);
        // Twice over, with and without the deferred deletions in between.
        for (int round = 0; round < 2; ++round) {
            d.canvas->undo();
            QCOMPARE(d.state(), before);
            if (round)
                Bench::settle();
            d.canvas->redo();
            QCOMPARE(d.state(), after);
            if (round)
                Bench::settle();
        }
        d.canvas->undo();
        Bench::settle();
        QCOMPARE(d.state(), before);
        if (edit == HandWireToNet) {
            // The net is drawn by hand as before, and free moves alone again.
            QVERIFY(d.item(free)->isMovable());
            QCOMPARE(d.canvas->nodeItem(d.nodeOf(d.terminal(c, "p")))->internalShape(), hand);
        }
        d.canvas->setPropertyEditor(nullptr);
    }

    // Dropped onto a terminal of one net lying on the wire of another: the drop joins
    // the first and merges it into the second, whose item it met first or last.
    void dropOntoJunction_data()
    {
        QTest::addColumn<bool>("laterNetFirst");
        QTest::newRow("wire made after") << true;
        QTest::newRow("wire made before") << false;
    }
    void dropOntoJunction()
    {
        QFETCH(bool, laterNetFirst);
        UndoDesk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* a = d.place("resistor.ece", QPointF(30, 200));
        ICircuitElement* b = d.place("resistor.ece", QPointF(230, 200));
        ICircuitElement* x = d.place("inductor.ece", QPointF(-300, -200));
        const QPointF junction = d.terminalItem(c, "p")->scenePos();
        // N: a hand-drawn wire from a.n through C.p to b.p.
        auto makeN = [&]() {
            ICircuitNode* n = d.solver->makeConnection(d.terminal(a, "n"), d.terminal(b, "p"));
            QPainterPath path(d.terminalItem(a, "n")->scenePos());
            path.lineTo(junction);
            path.lineTo(d.terminalItem(b, "p")->scenePos());
            d.canvas->nodeItem(n)->addShape(path, true);
            return n;
        };
        ICircuitNode* n = laterNetFirst ? nullptr : makeN();
        ICircuitNode* m = d.solver->makeConnection(d.terminal(r, "n"), d.terminal(c, "p"));
        if (laterNetFirst)
            n = makeN();
        const QString before = d.state();
        const int steps = d.stack()->undoCount();
        d.dropTerminalOn(x, "p", junction);
        ICircuitNode* joined = d.nodeOf(d.terminal(x, "p"));
        QVERIFY(joined == m || joined == n);
        // All five terminals are one net now.
        for (ICircuitElementNode* t : {d.terminal(r, "n"), d.terminal(c, "p"), d.terminal(a, "n"), d.terminal(b, "p")})
            QCOMPARE(d.nodeOf(t), joined);
        QCOMPARE(d.stack()->undoCount(), steps + 1);
        d.canvas->undo();
        QCOMPARE(d.state(), before);
        Bench::settle();
        d.canvas->redo();
        QCOMPARE(d.nodeOf(d.terminal(a, "n")), d.nodeOf(d.terminal(r, "n")));
    }

    // Undos and redos of whole chains, with no event-loop turn: the commands follow the
    // objects re-made meanwhile, never the ones waiting to be deleted.
    void undoChainsWithoutEventLoop()
    {
        UndoDesk d;
        FakePropertyEditor pe;
        d.canvas->setPropertyEditor(&pe);
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        ICircuitNode* node = d.canvas->makeConnection(d.terminalItem(r, "n"), d.terminalItem(c, "p"));
        QVERIFY(node);
        const QString wired = d.state();
        const QString name = node->nodeName();
        node->setNodeName("gnd");
        emit pe.propertyValueChanged(node->containerObject(), "NodeName", name, "gnd");
        const QString renamed = d.state();
        d.canvas->on_removeNodeRequest(node);
        d.canvas->on_removeElementRequest(c);
        const QString last = d.state();
        for (int round = 0; round < 3; ++round) {
            d.canvas->undo();
            d.canvas->undo();
            QCOMPARE(d.state(), renamed);
            if (round == 1)
                Bench::settle(); // the old node goes now, the command holds the new one
            d.canvas->undo(); // the rename, on the node made again
            QCOMPARE(d.state(), wired);
            d.canvas->redo();
            d.canvas->redo();
            d.canvas->redo();
            QCOMPARE(d.state(), last);
        }
        d.canvas->setPropertyEditor(nullptr);
    }

    // A deleted element takes its nodes along when one terminal would be left in them.
    void deletedElementFreesTheOtherEnd()
    {
        UndoDesk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = d.place("capacitor.ece", QPointF(230, 0));
        QVERIFY(d.canvas->makeConnection(d.terminalItem(r, "n"), d.terminalItem(c, "p")));
        QVERIFY(!d.item(c)->isMovable());
        d.canvas->on_removeElementRequest(r);
        QCOMPARE(d.circuit()->nodeCount(), 0);
        QVERIFY(!d.nodeOf(d.terminal(c, "p")));
        QVERIFY(d.item(c)->isMovable());
        QVERIFY(!d.state().contains("CircuitNode"));
    }

    // Delete right after a paste takes the pasted items, not the originals under them.
    void deleteAfterPaste()
    {
        UndoDesk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(30, 0));
        d.canvas->groupSelection()->initFromItem(d.item(r));
        d.canvas->copy();
        d.canvas->paste(d.item(r)->scenePos()); // right on top of the original
        QCOMPARE(d.circuit()->elementCount(), 2);
        const QString pasted = d.state();
        const int steps = d.stack()->undoCount();
        key(d.canvas.get(), Qt::Key_Delete);
        QCOMPARE(d.circuit()->elementCount(), 1);
        QCOMPARE(d.circuit()->element(0), r);
        QCOMPARE(d.stack()->undoCount(), steps + 1);
        d.canvas->undo();
        QCOMPARE(d.state(), pasted);
        d.canvas->undo(); // the paste
        QCOMPARE(d.circuit()->elementCount(), 1);
    }

    // Redo puts a dragged element back where the drop snapped it.
    void redoOfADragLandsOnTheGrid()
    {
        UndoDesk d;
        ICircuitElement* r = d.place("resistor.ece", QPointF(100, 100));
        CCircuitEditorElementItem* item = d.item(r);
        const QPointF start = item->pos();
        d.drag(r, QPointF(37, 23));
        const QPointF dropped = item->pos();
        QCOMPARE(d.canvas->snapToGrid(d.terminalItem(r, "p")->scenePos()), d.terminalItem(r, "p")->scenePos());
        d.canvas->undo();
        QCOMPARE(item->pos(), start);
        d.canvas->redo();
        QCOMPARE(item->pos(), dropped);
    }
};

QTEST_MAIN(TestEditUndo)
#include "tst_editundo.moc"
