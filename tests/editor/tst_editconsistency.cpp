// Random edits on a shown canvas (place, wire, drop, move, delete, rename, copy, cut,
// paste, undo, redo, mostly through the user's own mouse and key paths); after every
// step the canvas items and the circuit model must agree, every edit must be one undo
// step, and every undo and redo must give back the circuit as it was saved before.
// The seed is fixed and printed; TARVEL_EDIT_SEED and TARVEL_EDIT_STEPS replay or
// lengthen a run.
#include "EditorFixture.h"
#include "CanvasAgreement.h"
#include "CanvasUser.h"
#include "CircuitState.h"
#include "QuietUndo.h"

#include "CCircuitEditorSelection.h"
#include "CClipboard.h"
#include "CanvasHelperItems.h"

#include <IElementExplorer.h>

#include <QElapsedTimer>
#include <QMenu>
#include <QSet>

#include <random>

using namespace EditorFixture;
using namespace CanvasUser;

class TestEditConsistency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QuietUndo::install(); }
    void cleanupTestCase() { QuietUndo::uninstall(); }

    // An element with two terminals on one node keeps its wire while one of them
    // leaves, and loses it with the second.
    void shortedElementKeepsItsWire()
    {
        Bench b;
        ICircuitElement* r = b.place("resistor.ece", QPointF(30, 0));
        ICircuitElement* c = b.place("capacitor.ece", QPointF(230, 0));
        ICircuitNode* node = b.solver->makeConnection(b.terminal(r, "n"), b.terminal(c, "p"));
        QVERIFY(b.solver->makeConnection(b.terminal(r, "p"), node));
        CCircuitEditorNodeItem* wire = b.canvas->nodeItem(node);
        QCOMPARE(b.item(r)->circuitNodeItemCount(), 1);
        b.solver->breakConnection(b.terminal(r, "p"), node);
        QCOMPARE(b.item(r)->circuitNodeItemCount(), 1);
        QCOMPARE(b.item(r)->circuitNodeItem(0), wire);
        QVERIFY(!b.item(r)->isMovable());
        b.solver->breakConnection(b.terminal(r, "n"), node);
        QCOMPARE(b.item(r)->circuitNodeItemCount(), 0);
        QVERIFY(b.item(r)->isMovable());
    }

    void randomEdits()
    {
        const uint seed = qEnvironmentVariableIsSet("TARVEL_EDIT_SEED") ? qEnvironmentVariableIntValue("TARVEL_EDIT_SEED")
                                                                         : 20261215u;
        // A third as many under the sanitizers, whose checks make each step slow.
        const int steps = qEnvironmentVariableIsSet("TARVEL_EDIT_STEPS") ? qEnvironmentVariableIntValue("TARVEL_EDIT_STEPS")
                          : qEnvironmentVariableIsSet("TARVEL_SANITIZED") ? 1000
                                                                          : 3000;
        qInfo("seed %u, %d steps", seed, steps);
        qSetGlobalQHashSeed(0); // the canvas's own hash orders, so that a seed replays
        std::mt19937 rng(seed);
        auto below = [&](int n) { return int(rng() % uint(qMax(1, n))); };
        auto gridPoint = [&]() { return QPointF(20 + 10 * below(80), 20 + 10 * below(60)); };

        FakePropertyEditor properties; // outlives the canvas
        int pushes = 0; // told by the stack, until it goes with the canvas
        Bench b;
        FakeExplorer explorer;
        CClipboard board;
        b.canvas->setElementExplorer(&explorer);
        b.canvas->setClipboard(&board);
        b.canvas->resize(1000, 800);
        b.canvas->setSceneRect(0, 0, 1000, 800);
        b.canvas->show();
        QApplication::processEvents();
        CCircuitEditor* c = b.canvas.get();
        const QStringList kinds = {"resistor.ece", "capacitor.ece", "inductor.ece", "ground.ece", "transformer.ece"};

        // Items in the circuit's order (the canvas keeps its own in hashes).
        auto elementItems = [&]() {
            QList<CCircuitEditorElementItem*> list;
            for (int i = 0; i < b.circuit()->elementCount(); ++i)
                if (CCircuitEditorElementItem* item = c->elementItem(b.circuit()->element(i)))
                    list << item;
            return list;
        };
        auto nodeItems = [&]() {
            QList<CCircuitEditorNodeItem*> list;
            for (int i = 0; i < b.circuit()->nodeCount(); ++i)
                if (CCircuitEditorNodeItem* item = c->nodeItem(b.circuit()->node(i)))
                    list << item;
            return list;
        };
        auto randomTerminalOrNode = [&]() -> QGraphicsItem* {
            const QList<CCircuitEditorNodeItem*> wires = nodeItems();
            const QList<CCircuitEditorElementItem*> items = elementItems();
            if (!wires.isEmpty() && below(4) == 0)
                return wires.at(below(wires.size()));
            if (items.isEmpty())
                return nullptr;
            const QList<CCircuitEditorElementNodeItem*> ts = items.at(below(items.size()))->nodeItems();
            return ts.isEmpty() ? nullptr : ts.at(below(ts.size()));
        };

        b.canvas->setPropertyEditor(&properties);
        CUndoRedoStack* stack = c->undoStack();
        // A push merged into the last command leaves the count of steps as it was.
        QObject::connect(stack, &CUndoRedoStack::countChanged, [&pushes]() { ++pushes; });
        // The circuit before each step undo can reach, and after each one redo can.
        QStringList undoStates, redoStates;
        QString failure;
        int compared = 0;
        QString known; // the state after the last step, when it was taken
        auto fail = [&](int step, const QString& name, const QString& what) {
            if (failure.isEmpty())
                failure = QStringLiteral("step %1 (%2), seed %3: %4").arg(step).arg(name).arg(seed).arg(what);
        };
        // A free element whose terminal is put onto a point, by a drag of the element.
        auto dropOnto = [&](const QPointF& target) {
            QList<CCircuitEditorElementItem*> free;
            for (CCircuitEditorElementItem* item : elementItems())
                if (item->isMovable())
                    free << item;
            if (free.isEmpty())
                return;
            CCircuitEditorElementItem* item = free.at(below(free.size()));
            const QList<CCircuitEditorElementNodeItem*> ts = item->nodeItems();
            if (ts.isEmpty())
                return;
            const QPointF from = item->sceneBoundingRect().center();
            drag(c, from, from + target - ts.at(below(ts.size()))->scenePos());
        };

        QElapsedTimer timer;
        timer.start();
        QMap<QString, int> done;
        for (int step = 0; step < steps; ++step) {
            const int many = b.circuit()->elementCount();
            int op = below(112);
            if (many > 30 && op < 30)
                op = 40; // keep the circuit small: delete in place of placing
            QString name;
            const QString before = known.isNull() ? CircuitState::of(b) : known;
            known.clear();
            const int undoable = stack->undoCount();
            pushes = 0;
            // Steps that undo and redo compare themselves; those that are no edit, or
            // edits that are not recorded, say so.
            bool history = false;
            // A drag may take the group rectangle left by a paste or a group pick.
            bool unrecorded = c->selectionRectangle() && c->selectionRectangle()->isVisible();
            if (op < 22) {
                name = QStringLiteral("place");
                explorer.current = kinds.at(below(kinds.size()));
                mouse(c, QEvent::MouseButtonDblClick, gridPoint());
            } else if (op < 36) {
                name = QStringLiteral("wire");
                c->makeConnection(randomTerminalOrNode(), randomTerminalOrNode());
            } else if (op < 40) {
                // A wire dragged from a node onto a terminal.
                name = QStringLiteral("drag wire");
                const QList<CCircuitEditorNodeItem*> wires = nodeItems();
                QGraphicsItem* to = randomTerminalOrNode();
                if (!wires.isEmpty() && to) {
                    CCircuitEditorNodeItem* n = wires.at(below(wires.size()));
                    drag(c, n->mapToScene(n->internalShape().pointAtPercent(0.5)), to->scenePos());
                }
            } else if (op < 48) {
                name = QStringLiteral("delete");
                const QList<CCircuitEditorElementItem*> items = elementItems();
                if (!items.isEmpty())
                    c->on_removeElementRequest(items.at(below(items.size()))->element());
            } else if (op < 60) {
                name = QStringLiteral("move");
                const QList<CCircuitEditorElementItem*> items = elementItems();
                if (!items.isEmpty()) {
                    CCircuitEditorElementItem* item = items.at(below(items.size()));
                    const QPointF from = item->sceneBoundingRect().center();
                    drag(c, from, from + QPointF(10 * (below(9) - 4), 10 * (below(9) - 4)));
                }
            } else if (op < 70) {
                name = QStringLiteral("group");
                const QPointF a = gridPoint();
                drag(c, a, a + QPointF(50 + below(400), 50 + below(300)), Qt::ControlModifier);
                const int then = below(4);
                if (then == 0) {
                    c->copy();
                } else if (then == 1) {
                    c->cut();
                } else if (then == 2) {
                    key(c, Qt::Key_Delete);
                } else if (c->selectionRectangle()) {
                    key(c, Qt::Key_Right);
                    unrecorded = true; // a group move is no undo step
                }
            } else if (op < 78) {
                name = QStringLiteral("paste");
                c->paste(gridPoint());
                if (below(3) == 0) {
                    name = QStringLiteral("paste, delete"); // two steps
                    if (stack->undoCount() > undoable) {
                        undoStates << before;
                        redoStates.clear();
                    }
                    const QString pasted = CircuitState::of(b);
                    const int afterPaste = stack->undoCount();
                    key(c, Qt::Key_Delete);
                    if (stack->undoCount() > afterPaste) {
                        undoStates << pasted;
                        redoStates.clear();
                    }
                    history = true;
                }
            } else if (op < 84) {
                // A wired terminal or a corner of a wire: a junction another net may cross.
                name = QStringLiteral("drop");
                const QList<CCircuitEditorNodeItem*> wires = nodeItems();
                if (!wires.isEmpty()) {
                    CCircuitEditorNodeItem* n = wires.at(below(wires.size()));
                    ICircuitNode* node = n->circuitNode();
                    const QPainterPath path = n->internalShape();
                    if (below(2) == 0 && path.elementCount() > 0) {
                        const QPainterPath::Element e = path.elementAt(below(path.elementCount()));
                        dropOnto(n->mapToScene(QPointF(e.x, e.y)));
                    } else if (node->elementNodeCount() > 0) {
                        ICircuitElementNode* t = node->elementNode(below(node->elementNodeCount()));
                        if (CCircuitEditorElementItem* item = c->elementItem(t->parentElement()))
                            if (CCircuitEditorElementNodeItem* ti = item->nodeItem(t))
                                dropOnto(ti->scenePos());
                    }
                }
            } else if (op < 88) {
                name = QStringLiteral("delete net");
                const QList<CCircuitEditorNodeItem*> wires = nodeItems();
                if (!wires.isEmpty())
                    c->on_removeNodeRequest(wires.at(below(wires.size()))->circuitNode());
            } else if (op < 91) {
                // A rename in the property editor, of a node or an element.
                name = QStringLiteral("rename");
                const QList<CCircuitEditorNodeItem*> wires = nodeItems();
                const QList<CCircuitEditorElementItem*> items = elementItems();
                QObject* o = nullptr;
                const char* property = nullptr;
                if (!wires.isEmpty() && below(2) == 0) {
                    o = wires.at(below(wires.size()))->circuitNode()->containerObject();
                    property = "NodeName";
                } else if (!items.isEmpty()) {
                    o = items.at(below(items.size()))->element()->containerObject();
                    property = "Comment";
                }
                if (o) {
                    const QVariant old = o->property(property);
                    const QString now = QStringLiteral("n%1").arg(step);
                    o->setProperty(property, now);
                    emit properties.propertyValueChanged(o, QLatin1String(property), old, now);
                }
            } else if (op < 94) {
                // Variables come from the panel, not from an undo step.
                name = QStringLiteral("variable");
                unrecorded = true;
                const QList<CCircuitEditorNodeItem*> wires = nodeItems();
                const QList<CCircuitEditorElementItem*> items = elementItems();
                if (!wires.isEmpty() && below(2) == 0) {
                    b.circuit()->addOutputVariable(wires.at(below(wires.size()))->circuitNode());
                } else if (!items.isEmpty()) {
                    ICircuitElement* e = items.at(below(items.size()))->element();
                    const QStringList ts = e->elementNodeNames();
                    if (!ts.isEmpty())
                        b.circuit()->addOutputVariable(e, e->elementNode(ts.at(below(ts.size()))));
                }
            } else if (op < 104) {
                // Several undos or redos in a row, no event-loop turn in between.
                const bool back = op < 100;
                name = back ? QStringLiteral("undo") : QStringLiteral("redo");
                history = true;
                for (int k = 1 + (below(4) == 0 ? below(5) : 0); k > 0; --k) {
                    QStringList& from = back ? undoStates : redoStates;
                    QStringList& to = back ? redoStates : undoStates;
                    const bool can = back ? stack->canUndo() : stack->canRedo();
                    const QString now = CircuitState::of(b);
                    back ? c->undo() : c->redo();
                    if (!can)
                        continue;
                    if (from.isEmpty()) {
                        to.clear(); // no saved state for this one: those past it do not line up
                    } else {
                        const QString expected = from.takeLast();
                        const QString got = CircuitState::of(b);
                        ++compared;
                        if (got != expected)
                            fail(step, name, QStringLiteral("the circuit is not as it was:\n%1\n-- expected --\n%2")
                                                 .arg(got, expected));
                        to << now;
                    }
                }
            } else if (op < 110) {
                name = QStringLiteral("settle");
                Bench::settle();
            } else {
                name = QStringLiteral("new circuit");
                c->clear();
                if (stack->canUndo() || stack->canRedo())
                    fail(step, name, QStringLiteral("the history of the old circuit is left"));
                undoStates.clear();
                redoStates.clear();
                history = true;
            }
            ++done[name];
            if (qEnvironmentVariableIsSet("TARVEL_EDIT_TRACE"))
                qInfo("%d %s: %d undo, %d redo, %d elements, %d nodes", step, qPrintable(name), stack->undoCount(),
                      stack->count() - stack->undoCount(), b.circuit()->elementCount(), b.circuit()->nodeCount());
            const QString wrong = CanvasAgreement::disagreement(b);
            if (!wrong.isEmpty())
                fail(step, name, wrong);
            if (!failure.isEmpty())
                QFAIL(qPrintable(failure));
            if (history)
                continue;
            known = CircuitState::of(b);
            const bool changed = known != before;
            if (stack->undoCount() > undoable + 1) {
                fail(step, name, QStringLiteral("one edit, %1 undo steps").arg(stack->undoCount() - undoable));
            } else if (stack->undoCount() == undoable + 1) {
                undoStates << before;
                redoStates.clear();
            } else if (changed && unrecorded) {
                undoStates.clear(); // what undo meets is no longer what was saved
                redoStates.clear();
            } else if (changed && pushes == 0) {
                fail(step, name, QStringLiteral("the circuit changed without an undo step:\n%1\n-- expected --\n%2")
                                     .arg(CircuitState::of(b), before));
            }
            if (!failure.isEmpty())
                QFAIL(qPrintable(failure));
        }
        b.canvas->setPropertyEditor(nullptr);
        Bench::settle();
        const QString wrong = CanvasAgreement::disagreement(b);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QStringList counts;
        for (auto it = done.constBegin(); it != done.constEnd(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("%s; %d undos and redos compared with the saved circuit; %d elements, %d nodes at the end; %lld ms",
              qPrintable(counts.join(", ")), compared, b.circuit()->elementCount(), b.circuit()->nodeCount(),
              timer.elapsed());
    }
};

QTEST_MAIN(TestEditConsistency)
#include "tst_editconsistency.moc"
