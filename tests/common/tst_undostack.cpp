// The undo stack: merging, clearing, redo side, and tracking of referred objects.
#include <CUndoRedoStack.h>

#include <QSignalSpy>
#include <QtTest>

#include <new>

namespace
{
// Each command writes here, even from its destructor, so a test declares its Log before the stack.
// Locals are destroyed in reverse order, and commands still on the stack then find it alive.
struct Log
{
    QStringList events;
};

// A command referring to objects; it logs what the stack tells it.
class Cmd : public CUndoRedoCmdBase
{
public:
    Cmd(Log* log, const QString& name, QList<QObject*> refs, int mergeKey = 0)
        : m_log(log), m_name(name), m_mergeKey(mergeKey)
    {
        // Filled here so that the list is complete before the command is pushed.
        m_referencedObjects = refs;
        setText(name);
    }
    ~Cmd() override { m_log->events << m_name + ":deleted"; }
    void undo() override { m_log->events << m_name + ":undo"; }
    void redo() override { m_log->events << m_name + ":redo"; }
    // Key 0 turns merging off; otherwise equal keys merge. On success the names are joined, so "a"
    // taking in "b" logs as "a+b" from then on, while the text set in the constructor stays "a".
    bool mergeWith(const QUndoCommand* other) override
    {
        const Cmd* c = dynamic_cast<const Cmd*>(other);
        if (!m_mergeKey || !c || c->m_mergeKey != m_mergeKey)
            return false;
        m_name += "+" + c->m_name;
        return true;
    }
    void referenceObjectDestroyed(QObject*) override { m_log->events << m_name + ":destroyed"; }
    // Writes index 0 whichever object changed, so a command that gets this call must refer to at
    // least one object.
    void referenceObjectChanged(QObject*, QObject* n) override
    {
        m_log->events << m_name + ":changed";
        m_referencedObjects.replace(0, n);
    }
    void replace(QObject* o, QObject* n) { notifyObjectPointerChange(o, n); }
private:
    Log* m_log;

public:
    QString m_name;

private:
    int m_mergeKey;
};
} // namespace

// Each test builds its own log and stack, drives the stack, then compares the logged events with
// the stack's counts and signals. Nothing is shared between tests.
class TestUndoStack : public QObject
{
    Q_OBJECT

private slots:
    void mergeKeepsOneCommandButSignalsEachPush()
    {
        Log log;
        CUndoRedoStack stack;
        QSignalSpy counts(&stack, &CUndoRedoStack::countChanged);
        stack.push(new Cmd(&log, "a", {}, 7));
        stack.push(new Cmd(&log, "b", {}, 7));
        QCOMPARE(stack.count(), 1);
        // The count is 1 after both pushes, yet the signal comes each time.
        QCOMPARE(counts.count(), 2);
        // The whole log is compared, so this also shows that push does not run redo, as
        // QUndoStack's push would.
        QCOMPARE(log.events, QStringList() << "b:deleted");
        stack.undo();
        QCOMPARE(log.events.last(), QString("a+b:undo"));
        QVERIFY(!stack.canUndo());
        QVERIFY(stack.canRedo());
    }

    void pushAfterUndoDeletesTheRedoSide()
    {
        Log log;
        CUndoRedoStack stack;
        stack.push(new Cmd(&log, "a", {}));
        stack.push(new Cmd(&log, "b", {}));
        stack.undo();
        // Created after the undo, so it sees only the change from true to false that the push
        // causes.
        QSignalSpy redo(&stack, &CUndoRedoStack::canRedoChanged);
        stack.push(new Cmd(&log, "c", {}));
        QVERIFY(log.events.contains("b:deleted"));
        QCOMPARE(redo.count(), 1);
        QCOMPARE(redo.first().first().toBool(), false);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.undoText(), QString("c"));
        QVERIFY(stack.redoText().isNull());
    }

    void emptyStackAndClearSignals()
    {
        CUndoRedoStack stack;
        QSignalSpy undone(&stack, &CUndoRedoStack::undone);
        QSignalSpy canUndo(&stack, &CUndoRedoStack::canUndoChanged);
        stack.undo();
        stack.redo();
        QCOMPARE(undone.count(), 0);
        QCOMPARE(canUndo.count(), 0);
        QSignalSpy cleared(&stack, &CUndoRedoStack::stackCleared);
        QSignalSpy counts(&stack, &CUndoRedoStack::countChanged);
        // Clearing signals even when there was nothing to clear, with a count of 0.
        stack.clear();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.first().first().toInt(), 0);
    }

    void clearDeletesCommandsAndStopsTracking()
    {
        Log log;
        CUndoRedoStack stack;
        QObject* o = new QObject;
        stack.push(new Cmd(&log, "a", {o}));
        stack.push(new Cmd(&log, "b", {o}));
        // Moves b to the redo side, so that clear has a command to delete on either side.
        stack.undo();
        // Two commands refer to o, but tracking counts objects, not references.
        QCOMPARE(stack.trackedObjectCount(), 1);
        stack.clear();
        QCOMPARE(stack.trackedObjectCount(), 0);
        QVERIFY(log.events.contains("a:deleted") && log.events.contains("b:deleted"));
        delete o; // no longer reported to anyone
        QVERIFY(!log.events.join(' ').contains("destroyed"));
    }

    void destroyedThenReplaced()
    {
        Log log;
        CUndoRedoStack stack;
        QObject* o = new QObject;
        auto* a = new Cmd(&log, "a", {o});
        stack.push(a);
        delete o;
        QCOMPARE(log.events.count("a:destroyed"), 1);
        QObject n;
        // o is dangling by now; its address only says which reference is to be replaced and must
        // not be dereferenced.
        a->replace(o, &n);
        QCOMPARE(log.events.count("a:changed"), 1);
        QCOMPARE(stack.trackedObjectCount(), 1);
        // The replacement is tracked in turn.
        stack.remove(a);
        QCOMPARE(stack.trackedObjectCount(), 0);
        // remove hands the command back undeleted, so the test owns it from there.
        delete a;
    }

    // A group is one step: undo runs its commands last first, redo first first; its
    // commands are told about their own objects and replace them through the group.
    // A group of one command is that command; nested groups make one.
    void groups()
    {
        Log log;
        CUndoRedoStack stack;
        QObject* x = new QObject;
        QObject* y = new QObject;
        stack.beginGroup("step");
        auto* a = new Cmd(&log, "a", {x});
        stack.push(a);
        stack.beginGroup();
        auto* b = new Cmd(&log, "b", {y, x});
        stack.push(b);
        stack.endGroup();
        QCOMPARE(stack.count(), 0); // still open
        stack.endGroup();
        QCOMPARE(stack.undoCount(), 1);
        QCOMPARE(stack.undoText(), QString("step"));
        stack.undo();
        stack.redo();
        QCOMPARE(log.events, QStringList({"b:undo", "a:undo", "a:redo", "b:redo"}));
        log.events.clear();
        delete y;
        // Only b refers to y, so a, in the same group, hears nothing.
        QCOMPARE(log.events, QStringList({"b:destroyed"}));
        QObject n;
        a->replace(x, &n); // b's reference to x follows too
        QCOMPARE(log.events, QStringList({"b:destroyed", "a:changed", "b:changed"}));
        // Cmd's own handler writes index 0 only, so the new pointer at index 1 has to come from
        // the tracking side.
        QCOMPARE(b->referencedObjects().at(1), &n);
        delete x;
        QCOMPARE(log.events.count(), 3); // x is no longer tracked
        stack.beginGroup("alone");
        // The group of one leaves c itself on the stack, with its key 5, which is why d can merge
        // into it: "step" and c make 2.
        stack.push(new Cmd(&log, "c", {}, 5));
        stack.endGroup();
        stack.push(new Cmd(&log, "d", {}, 5));
        QCOMPARE(stack.undoCount(), 2); // d merged into c
        QVERIFY(log.events.contains("d:deleted"));
        // An empty group adds no step, so the count stays at 2.
        stack.beginGroup();
        stack.endGroup();
        QCOMPARE(stack.undoCount(), 2);
    }

    void newObjectAtADestroyedObjectsAddressIsAnotherObject()
    {
        Log log;
        CUndoRedoStack stack;
        // Raw storage makes sure the second object gets the first one's address, which the heap
        // would not promise. Objects placed here need an explicit destructor call, never delete.
        alignas(QObject) unsigned char storage[sizeof(QObject)];
        QObject* first = new (storage) QObject;
        auto* a = new Cmd(&log, "a", {first});
        stack.push(a);
        first->~QObject();
        QCOMPARE(log.events.count("a:destroyed"), 1);

        QObject* second = new (storage) QObject; // same address
        QCOMPARE(second, first);
        auto* b = new Cmd(&log, "b", {second});
        stack.push(b);
        // b's object dies: only b hears of it.
        second->~QObject();
        // Still 1: a's object died earlier, and the equal address must not link a to the second
        // one.
        QCOMPARE(log.events.count("a:destroyed"), 1);
        QCOMPARE(log.events.count("b:destroyed"), 1);

        // a's replacement reaches a, not b.
        QObject third;
        // first and second hold the same address, so the pointer alone cannot tell whose object is
        // meant; the command making the call has to count too.
        a->replace(first, &third);
        QCOMPARE(log.events.count("a:changed"), 1);
        QCOMPARE(log.events.count("b:changed"), 0);
    }

    void replacementAtTheSameAddressIsAReplacement()
    {
        Log log;
        CUndoRedoStack stack;
        alignas(QObject) unsigned char storage[sizeof(QObject)];
        QObject* first = new (storage) QObject;
        auto* a = new Cmd(&log, "a", {first});
        stack.push(a);
        first->~QObject();
        QObject* again = new (storage) QObject; // re-created where the old one was
        // Old and new pointer are equal here. It must still count as a change and start tracking
        // again, or the second destruction below would go unreported and the count would stay at
        // 1.
        a->replace(first, again);
        QCOMPARE(log.events.count("a:changed"), 1);
        again->~QObject();
        QCOMPARE(log.events.count("a:destroyed"), 2);
        stack.clear();
    }
};

// No widgets are used, so a QCoreApplication without a GUI is enough.
QTEST_GUILESS_MAIN(TestUndoStack)
#include "tst_undostack.moc"
