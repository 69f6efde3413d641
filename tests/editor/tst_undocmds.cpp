// The canvas's undo commands: texts, undo and redo twice, and commands that follow
// re-created elements and nodes.
#include "EditorFixture.h"

#include <QSignalSpy>

using namespace EditorFixture;

namespace
{
// Captions of the circuit's elements, sorted, with their positions.
QStringList picture(Bench& b)
{
    QStringList out;
    for (int i = 0; i < b.circuit()->elementCount(); ++i) {
        ICircuitElement* e = b.circuit()->element(i);
        // An element without an item on the canvas is written with -1 for both coordinates, so a
        // lost item makes the lists differ.
        CCircuitEditorElementItem* item = b.item(e);
        out << QStringLiteral("%1@%2,%3")
                   .arg(e->elementDesc()->name())
                   .arg(item ? item->pos().x() : -1)
                   .arg(item ? item->pos().y() : -1);
    }
    // Undo may bring elements back in another order and as other objects, so the lists are
    // compared by content. They hold the name from the description and the position, not a
    // pointer.
    out.sort();
    return out;
}
} // namespace

// Undoing a deletion makes a new element object, and redoing a connection makes a new node.
// Commands further down the stack must therefore find the present object instead of using the one
// they were made with. The tests do the same: after such a step they fetch elements and nodes from
// the circuit again and no longer touch the old pointers.
class TestUndoCommands : public QObject
{
    Q_OBJECT

private slots:
    void placeDeleteUndoUndoRedoRedo()
    {
        Bench b;
        CUndoRedoStack* stack = b.canvas->undoStack();
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 50));
        // place() records nothing on the stack, so the placement command is pushed by hand. The
        // removal request below records its own command.
        stack->push(new CElementCreateCmd(r));
        const QStringList placed = picture(b);
        b.canvas->on_removeElementRequest(r);
        // The second round works on objects that the first one re-created; a command that still
        // held the first object would fail there.
        for (int round = 0; round < 2; ++round) {
            stack->undo(); // the deletion: back again
            QCOMPARE(picture(b), placed);
            // Lets the objects waiting for deletion really go before the next command runs.
            Bench::settle();
            stack->undo(); // the placement: gone
            QCOMPARE(b.circuit()->elementCount(), 0);
            Bench::settle();
            stack->redo();
            QCOMPARE(picture(b), placed);
            stack->redo();
            QCOMPARE(b.circuit()->elementCount(), 0);
            Bench::settle();
        }
    }

    // The same steps without running the event loop between them, so that removed objects can
    // still be waiting for their deletion while the next command looks for its element. The
    // command must find the live one.
    void sameSequenceWithoutDeferredDeletions()
    {
        Bench b;
        CUndoRedoStack* stack = b.canvas->undoStack();
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 50));
        stack->push(new CElementCreateCmd(r));
        const QStringList placed = picture(b);
        b.canvas->on_removeElementRequest(r);
        stack->undo();
        stack->undo();
        stack->redo();
        QCOMPARE(picture(b), placed);
        stack->redo();
        QCOMPARE(b.circuit()->elementCount(), 0);
        Bench::settle();
        stack->undo();
        QCOMPARE(picture(b), placed);
    }

    void deletionUndoRestoresPropertiesAndPosition()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 50));
        r->containerObject()->setProperty("Comment", "kept");
        r->setElementCaption("R_kept");
        // The position is read from the item rather than taken from the number passed to place(),
        // so the check holds whatever place() does with it.
        const QPointF at = b.item(r)->pos();
        b.canvas->on_removeElementRequest(r);
        // The deletion command has no text of its own.
        QCOMPARE(b.canvas->undoStack()->undoText(), QString());
        Bench::settle();
        b.canvas->undoStack()->undo();
        QCOMPARE(b.circuit()->elementCount(), 1);
        // From here on "r" must not be used: the restored element is a different object,
        // recognised by its property, caption and position.
        ICircuitElement* back = b.circuit()->element(0);
        QCOMPARE(back->containerObject()->property("Comment").toString(), QString("kept"));
        QCOMPARE(back->elementCaption(), QString("R_kept"));
        QCOMPARE(b.item(back)->pos(), at);
    }

    void moveThenDeleteThenUndoBoth()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(100, 50));
        CCircuitEditorElementItem* item = b.item(r);
        item->setSelected(true);
        const QPointF start = item->pos();
        // Two steps of 10 units to the right make 20. Consecutive moves of the same item merge
        // into one command, so a single undo goes back to the start.
        for (int i = 0; i < 2; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            b.canvas->graphicsScene()->sendEvent(item, &key);
        }
        CUndoRedoStack* stack = b.canvas->undoStack();
        QCOMPARE(stack->count(), 1); // merged
        QCOMPARE(stack->undoText(), r->elementCaption() + " Element movement");
        QCOMPARE(item->pos(), start + QPointF(20, 0));
        b.canvas->on_removeElementRequest(r);
        Bench::settle();
        stack->undo(); // the element comes back as a new object
        Bench::settle();
        stack->undo(); // the move applies to it
        // The pointers "r" and "item" belong to the deleted element, so the item is looked up
        // anew.
        ICircuitElement* back = b.circuit()->element(0);
        QCOMPARE(b.item(back)->pos(), start);
        // Only the move is repeated here; the deletion stays undone above it on the stack.
        for (int i = 0; i < 2; ++i) {
            stack->redo();
            QCOMPARE(b.item(back)->pos(), start + QPointF(20, 0));
            stack->undo();
            QCOMPARE(b.item(back)->pos(), start);
        }
    }

    // Successive changes of one property on one object merge: a to b and b to c become a to c, so
    // undo gives "a" and redo gives "c". Another property name starts a new command.
    void propertyChangeMergesAndTwoNamesDoNot()
    {
        Bench b;
        FakePropertyEditor pe;
        b.canvas->setPropertyEditor(&pe);
        ICircuitElement* r = b.place("resistor.ece");
        QObject* o = r->containerObject();
        o->setObjectName("R1");
        CUndoRedoStack* stack = b.canvas->undoStack();
        // The property is changed first and reported afterwards; the command gets the old and the
        // new value from the signal.
        o->setProperty("Comment", "b");
        emit pe.propertyValueChanged(o, "Comment", "a", "b");
        o->setProperty("Comment", "c");
        emit pe.propertyValueChanged(o, "Comment", "b", "c");
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->undoText(), QString("R1 Property Change"));
        for (int i = 0; i < 2; ++i) {
            stack->undo();
            QCOMPARE(o->property("Comment").toString(), QString("a"));
            stack->redo();
            QCOMPARE(o->property("Comment").toString(), QString("c"));
        }
        // The loop ended with a redo, so the first command is still applied and the count goes
        // from 1 to 2.
        emit pe.propertyValueChanged(o, "Caption", "x", "y");
        QCOMPARE(stack->count(), 2);
        // The editor was declared after the bench and is destroyed before it, so the canvas has to
        // let go of it here.
        b.canvas->setPropertyEditor(nullptr);
    }

    void connectionUndoRedoTwice()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        ICircuitElement* l = b.place("resistor.ece", QPointF(30, 200));
        CUndoRedoStack* stack = b.canvas->undoStack();
        QSignalSpy undone(stack, &CUndoRedoStack::undone);
        // The first command joins two terminals and creates the node, the second ties a third
        // terminal to it. Undo runs the other way round: first the third terminal is freed, then
        // the node goes.
        ICircuitNode* node = b.canvas->makeConnection(b.terminalItem(r, "n"), b.terminalItem(c, "p"));
        QVERIFY(b.canvas->makeConnection(b.canvas->nodeItem(node), b.terminalItem(l, "n")));
        for (int i = 0; i < 2; ++i) {
            stack->undo();
            QVERIFY(!b.nodeOf(b.terminal(l, "n")));
            stack->undo();
            QVERIFY(!b.nodeOf(b.terminal(r, "n")));
            Bench::settle();
            stack->redo();
            // The redone connection has made a new node, so the old "node" pointer is not used
            // again.
            ICircuitNode* again = b.nodeOf(b.terminal(r, "n"));
            QVERIFY(again);
            QCOMPARE(b.nodeOf(b.terminal(c, "p")), again);
            stack->redo(); // the terminal-to-node command follows the new node
            QCOMPARE(b.nodeOf(b.terminal(l, "n")), again);
        }
        // Two rounds with two undos each give 4 signals; the redos are not counted among them.
        QCOMPARE(undone.count(), 4);
        QVERIFY(undone.first().first().toString().isEmpty());
    }

    void nodeDeletionUndoFindsReCreatedElements()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        // Connected through the solver and not through the canvas, so nothing is recorded and the
        // node deletion is the first command on the stack.
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        CUndoRedoStack* stack = b.canvas->undoStack();
        b.canvas->on_removeNodeRequest(node);
        QCOMPARE(stack->count(), 1);
        QVERIFY(stack->undoText().isEmpty());
        QVERIFY(!b.nodeOf(b.terminal(r, "n")));
        // Both elements go and come back as new objects in between.
        b.canvas->on_removeElementRequest(r);
        b.canvas->on_removeElementRequest(c);
        Bench::settle();
        // The last deletion is undone first: the capacitor, then the resistor. The node deletion
        // lies beneath both and refers to elements that no longer exist as the same objects.
        stack->undo();
        stack->undo();
        Bench::settle();
        QCOMPARE(b.circuit()->elementCount(), 2);
        stack->undo(); // the node joins the re-created terminals
        ICircuitElement* r2 = nullptr;
        ICircuitElement* c2 = nullptr;
        // The order in the circuit after two undos is not assumed; the elements are told apart by
        // name.
        for (int i = 0; i < 2; ++i) {
            ICircuitElement* e = b.circuit()->element(i);
            (e->elementDesc()->name() == "resistor" ? r2 : c2) = e;
        }
        ICircuitNode* back = b.nodeOf(b.terminal(r2, "n"));
        QVERIFY(back);
        QCOMPARE(b.nodeOf(b.terminal(c2, "p")), back);
        // Once the node is back, its deletion must also redo and undo repeatedly on the re-created
        // elements.
        for (int i = 0; i < 2; ++i) {
            stack->redo();
            QVERIFY(!b.nodeOf(b.terminal(r2, "n")));
            Bench::settle();
            stack->undo();
            QVERIFY(b.nodeOf(b.terminal(r2, "n")));
        }
    }

    // Removing a node with three terminals is one command, so a single undo has to join all three
    // to the same node again.
    void nodeOfThreeTerminalsIsRemovedInOneStep()
    {
        Bench b;
        ICircuitElement* r1 = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* r2 = b.place("resistor.ece", QPointF(30, 100));
        ICircuitElement* r3 = b.place("resistor.ece", QPointF(200, 50));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r1, "n"), b.terminal(r2, "n"));
        QVERIFY(b.solver->makeConnection(b.terminal(r3, "p"), node));
        b.canvas->on_removeNodeRequest(node);
        QCOMPARE(b.canvas->undoStack()->count(), 1);
        QVERIFY(!b.nodeOf(b.terminal(r1, "n")));
        b.canvas->undo();
        ICircuitNode* back = b.nodeOf(b.terminal(r1, "n"));
        QVERIFY(back);
        QCOMPARE(b.nodeOf(b.terminal(r2, "n")), back);
        QCOMPARE(b.nodeOf(b.terminal(r3, "p")), back);
    }

    void commandsOfGoneObjectsDoNothing()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        CUndoRedoStack* stack = b.canvas->undoStack();
        b.canvas->makeConnection(b.terminalItem(r, "n"), b.terminalItem(c, "p"));
        // The stack now holds a connection and a move, both of which refer to the resistor.
        stack->push(new CElementMoveCmd(b.item(r), QPointF(0, 0), QPointF(30, 0)));
        // Removed outside the stack: the commands must not touch the destroyed objects.
        b.solver->disconnectElement(r);
        b.circuit()->removeElement(r);
        // After this the element and its item are really destroyed, not just waiting for it.
        Bench::settle();
        stack->undo();
        stack->undo();
        stack->redo();
        stack->redo();
        // The capacitor alone is left: neither undo nor redo brought the resistor back.
        QCOMPARE(b.circuit()->elementCount(), 1);
    }
};

QTEST_MAIN(TestUndoCommands)
#include "tst_undocmds.moc"
