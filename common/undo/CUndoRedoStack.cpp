/*
 * Keeps one list of commands to undo and one to redo, together with a table of the QObjects those
 * commands refer to. A recorded command has its references registered under tokens, and moving
 * between the lists leaves that registration alone. When a tracked object dies its entry stays and
 * the commands are told; when a command re-creates it, the new pointer is written into the
 * references that share the token. A group shifts indices, upwards for notifications and downwards
 * for callbacks, so the stack sees one command with one flat reference list.
 */
#include "CUndoRedoStack.h"

#include <QHash>
#include <QVector>

CUndoRedoCmdBase::CUndoRedoCmdBase() = default;

CUndoRedoCmdBase::~CUndoRedoCmdBase()
{
    m_stack = nullptr;
}

void CUndoRedoCmdBase::referenceObjectDestroyed(QObject*) {}

void CUndoRedoCmdBase::referenceObjectChanged(QObject*, QObject*) {}

void CUndoRedoCmdBase::referenceDestroyed(int, QObject* object)
{
    referenceObjectDestroyed(object);
}

void CUndoRedoCmdBase::referenceChanged(int, QObject* oldObject, QObject* newObject)
{
    referenceObjectChanged(oldObject, newObject);
}

// Climbs through nested groups, because addCommand() sets m_stack only on the command that was
// itself recorded, not on members of a group.
CUndoRedoStack* CUndoRedoCmdBase::stack() const
{
    return m_group ? m_group->stack() : m_stack;
}

// Inside a group the first reference holding oldObject is taken, and an object the command does
// not list is ignored. Where two references hold one address, notifyReferenceChange() tells them
// apart by index.
void CUndoRedoCmdBase::notifyObjectPointerChange(QObject* oldObject, QObject* newObject)
{
    if (m_group) {
        const int index = m_referencedObjects.indexOf(oldObject);
        if (index >= 0)
            m_group->notifyReferenceChange(m_groupOffset + index, newObject);
    } else if (m_stack) {
        m_stack->notifyObjectPointerChange(oldObject, newObject, this);
    }
}

// Each group level adds its offset until the outermost command is reached: reference 1 of a member
// at offset 3 is reference 4 of the group.
void CUndoRedoCmdBase::notifyReferenceChange(int index, QObject* newObject)
{
    if (m_group)
        m_group->notifyReferenceChange(m_groupOffset + index, newObject);
    else if (m_stack)
        m_stack->notifyReferenceChange(this, index, newObject);
}

// ---------------------------------------------------------------- group

CUndoRedoGroupCmd::CUndoRedoGroupCmd(const QString& text)
{
    setText(text);
}

CUndoRedoGroupCmd::~CUndoRedoGroupCmd()
{
    qDeleteAll(m_commands);
}

void CUndoRedoGroupCmd::insert(int index, QUndoCommand* command)
{
    if (!command)
        return;
    if (index >= m_commands.count()) {
        // At the end: the others keep their places, and a group of thousands fills in linear time.
        m_commands.append(command);
        layOut(m_commands.count() - 1);
        return;
    }
    m_commands.insert(qMax(0, index), command);
    // An insertion before the end shifts the offsets of the commands behind it, so the whole list
    // is rebuilt.
    layOut(0);
}

QUndoCommand* CUndoRedoGroupCmd::take(int index)
{
    if (index < 0 || index >= m_commands.count())
        return nullptr;
    QUndoCommand* c = m_commands.takeAt(index);
    // Otherwise stack() and the notify methods would still go through the group, which may be
    // deleted while the command lives on.
    if (auto* member = dynamic_cast<CUndoRedoCmdBase*>(c))
        member->m_group = nullptr;
    layOut(0);
    return c;
}

// Members with 2 and 3 references get offsets 0 and 2 in a flat list of 5. The references are
// copied as they are now, so a command has to fill its own list before it is inserted. A plain
// QUndoCommand is undone and redone with the group but adds no references.
void CUndoRedoGroupCmd::layOut(int from)
{
    if (from == 0)
        m_referencedObjects.clear();
    for (int i = from; i < m_commands.count(); ++i)
        if (auto* member = dynamic_cast<CUndoRedoCmdBase*>(m_commands.at(i))) {
            member->m_group = this;
            member->m_groupOffset = m_referencedObjects.count();
            m_referencedObjects += member->m_referencedObjects;
        }
}

CUndoRedoCmdBase* CUndoRedoGroupCmd::memberAt(int index, int* local) const
{
    for (QUndoCommand* c : m_commands) {
        auto* member = dynamic_cast<CUndoRedoCmdBase*>(c);
        // The range excludes its end, so a member without references matches no index.
        if (member && index >= member->m_groupOffset &&
            index < member->m_groupOffset + member->m_referencedObjects.count()) {
            *local = index - member->m_groupOffset;
            return member;
        }
    }
    return nullptr;
}

void CUndoRedoGroupCmd::undo()
{
    for (int i = m_commands.count() - 1; i >= 0; --i)
        m_commands.at(i)->undo();
}

void CUndoRedoGroupCmd::redo()
{
    for (QUndoCommand* c : qAsConst(m_commands))
        c->redo();
}

void CUndoRedoGroupCmd::referenceDestroyed(int index, QObject* object)
{
    int local = 0;
    if (CUndoRedoCmdBase* member = memberAt(index, &local))
        member->referenceDestroyed(local, object);
}

void CUndoRedoGroupCmd::referenceChanged(int index, QObject* oldObject, QObject* newObject)
{
    int local = 0;
    if (CUndoRedoCmdBase* member = memberAt(index, &local)) {
        // The stack has changed only the group's flat list. The member keeps a copy of its own,
        // which must be current before its hook runs.
        member->m_referencedObjects[local] = newObject;
        member->referenceChanged(local, oldObject, newObject);
    }
}

namespace
{
// One reference of a command: the command and the place in its list.
struct Ref
{
    CUndoRedoCmdBase* command;
    int index;
    bool operator==(const Ref& o) const { return command == o.command && index == o.index; }
};

struct Tracked
{
    // Still set after the object is destroyed, but then only as an address to compare.
    QObject* object = nullptr;
    bool destroyed = false;
    QList<Ref> refs;
};
} // namespace

class CUndoRedoStackData
{
public:
    // In both lists the last entry is the next one to run.
    QVector<QUndoCommand*> undoList;
    QVector<QUndoCommand*> redoList;
    // Tracked objects by token; live objects map to their token.
    QHash<quint64, Tracked> tracked;
    QHash<QObject*, quint64> live;
    // Per command, the token of each reference (0 for none).
    QHash<CUndoRedoCmdBase*, QVector<quint64>> tokensOf;
    quint64 nextToken = 1;
    // The command whose undo() or redo() runs now (on neither list meanwhile).
    QUndoCommand* running = nullptr;
    // The group being filled and how many groups are open.
    CUndoRedoGroupCmd* group = nullptr;
    int groupDepth = 0;

    // The running command counts too, so that objects destroyed by its own undo() or redo() are
    // still reported to it.
    bool isOnStack(QUndoCommand* c) const { return c == running || undoList.contains(c) || redoList.contains(c); }
};

CUndoRedoStack::CUndoRedoStack(QObject* parent) : QObject(parent), d(new CUndoRedoStackData) {}

CUndoRedoStack::~CUndoRedoStack()
{
    // clear() works on d and emits signals, so d is deleted after it.
    clear();
    delete d;
}

void CUndoRedoStack::push(QUndoCommand* command)
{
    if (!command)
        return;
    if (d->group) {
        d->group->append(command);
        return;
    }
    // mergeWith() has to take over whatever it needs, as the merged command is deleted at once and
    // is never tracked.
    if (!d->undoList.isEmpty() && d->undoList.last()->mergeWith(command)) {
        delete command;
    } else {
        d->undoList.append(command);
        addCommand(dynamic_cast<CUndoRedoCmdBase*>(command));
    }
    // A new step ends the redo history. Each command is untracked before its deletion because the
    // table holds bare pointers to it.
    while (!d->redoList.isEmpty()) {
        QUndoCommand* c = d->redoList.takeLast();
        removeCommand(dynamic_cast<CUndoRedoCmdBase*>(c));
        delete c;
    }
    emit canUndoChanged(!d->undoList.isEmpty());
    emit canRedoChanged(!d->redoList.isEmpty());
    emit countChanged(count());
}

void CUndoRedoStack::beginGroup(const QString& text)
{
    // Only the outermost call creates a group; the text of a nested one is dropped.
    if (d->groupDepth++ == 0)
        d->group = new CUndoRedoGroupCmd(text);
}

void CUndoRedoStack::endGroup()
{
    // After two nested begins the first end lowers the depth from 2 to 1 and returns, and the
    // second closes the group. An end without an open group does nothing.
    if (d->groupDepth == 0 || --d->groupDepth > 0)
        return;
    CUndoRedoGroupCmd* group = d->group;
    // Cleared before push(), which would otherwise append the group to itself.
    d->group = nullptr;
    if (group->commandCount() == 1) {
        // take() unties the command, so deleting the group leaves it alive. The group's text is
        // lost with the group.
        push(group->take(0));
        delete group;
    } else if (group->commandCount() == 0) {
        delete group;
    } else {
        push(group);
    }
}

CUndoRedoGroupCmd* CUndoRedoStack::openGroup() const
{
    return d->group;
}

int CUndoRedoStack::count() const
{
    return d->undoList.count() + d->redoList.count();
}

int CUndoRedoStack::undoCount() const
{
    return d->undoList.count();
}

bool CUndoRedoStack::canUndo() const
{
    return !d->undoList.isEmpty();
}

bool CUndoRedoStack::canRedo() const
{
    return !d->redoList.isEmpty();
}

QString CUndoRedoStack::undoText() const
{
    return d->undoList.isEmpty() ? QString() : d->undoList.last()->text();
}

QString CUndoRedoStack::redoText() const
{
    return d->redoList.isEmpty() ? QString() : d->redoList.last()->text();
}

void CUndoRedoStack::undo()
{
    if (d->undoList.isEmpty())
        return;
    QUndoCommand* c = d->undoList.takeLast();
    if (!c)
        return;
    const QString text = c->text();
    // The references stay registered during the run, so the command can report objects it
    // re-creates through the notify methods.
    d->running = c;
    c->undo();
    d->running = nullptr;
    d->redoList.append(c);
    qWarning("Undo: %s", text.toLocal8Bit().constData());
    // Emitted once both lists are settled, so a slot sees the new state. The total count is the
    // same as before, hence no countChanged().
    emit undone(text);
    emit canUndoChanged(!d->undoList.isEmpty());
    emit canRedoChanged(!d->redoList.isEmpty());
}

void CUndoRedoStack::redo()
{
    if (d->redoList.isEmpty())
        return;
    QUndoCommand* c = d->redoList.takeLast();
    if (!c)
        return;
    const QString text = c->text();
    d->running = c;
    c->redo();
    d->running = nullptr;
    d->undoList.append(c);
    qWarning("Redo: %s", text.toLocal8Bit().constData());
    emit redone(text);
    emit canUndoChanged(!d->undoList.isEmpty());
    emit canRedoChanged(!d->redoList.isEmpty());
}

// Tracking is taken down before the commands are deleted, so objects that die along with them do
// not call back into commands already gone. A group still open is left as it is.
void CUndoRedoStack::clear()
{
    for (auto it = d->live.constBegin(); it != d->live.constEnd(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
    d->live.clear();
    d->tracked.clear();
    const QList<CUndoRedoCmdBase*> commands = d->tokensOf.keys();
    d->tokensOf.clear();
    // A command that notifies from its destructor then finds no stack, and the call does nothing.
    for (CUndoRedoCmdBase* c : commands)
        c->m_stack = nullptr;
    const QVector<QUndoCommand*> all = d->undoList + d->redoList;
    d->undoList.clear();
    d->redoList.clear();
    qDeleteAll(all);
    emit stackCleared();
    emit canUndoChanged(false);
    emit canRedoChanged(false);
    emit countChanged(0);
}

void CUndoRedoStack::remove(QUndoCommand* command)
{
    if (!command)
        return;
    // Untracked as well, so the caller may delete the command without leaving a dangling pointer
    // in the table.
    removeCommand(dynamic_cast<CUndoRedoCmdBase*>(command));
    if (d->undoList.removeOne(command)) {
        emit canUndoChanged(!d->undoList.isEmpty());
    } else if (d->redoList.removeOne(command)) {
        emit canRedoChanged(!d->redoList.isEmpty());
    }
    emit countChanged(count());
}

void CUndoRedoStack::addCommand(CUndoRedoCmdBase* command)
{
    if (!command)
        return;
    // Adding a command twice would double its entries. This call also resets m_stack, so it has to
    // come before the assignment below.
    removeCommand(command);
    command->m_stack = this;
    // This reference stays valid through the loop, which inserts only into live and tracked.
    QVector<quint64>& tokens = d->tokensOf[command];
    tokens.fill(0, command->m_referencedObjects.count());
    for (int i = 0; i < command->m_referencedObjects.count(); ++i) {
        QObject* o = command->m_referencedObjects.at(i);
        if (!o)
            continue;
        // Commands naming the same live object share its token, and the destroyed signal is
        // connected only when the object is first seen.
        quint64 token = d->live.value(o, 0);
        if (!token) {
            token = d->nextToken++;
            d->live.insert(o, token);
            d->tracked[token].object = o;
            connect(o, &QObject::destroyed, this, &CUndoRedoStack::on_object_destroyed);
        }
        d->tracked[token].refs.append({command, i});
        tokens[i] = token;
    }
}

void CUndoRedoStack::removeCommand(CUndoRedoCmdBase* command)
{
    if (!command)
        return;
    const QVector<quint64> tokens = d->tokensOf.take(command);
    for (quint64 token : tokens) {
        auto it = d->tracked.find(token);
        // An object listed twice gives its token twice, and the first pass may already have erased
        // the entry.
        if (it == d->tracked.end())
            continue;
        for (int i = it->refs.count() - 1; i >= 0; --i)
            if (it->refs.at(i).command == command)
                it->refs.removeAt(i);
        if (it->refs.isEmpty()) {
            // The address of a destroyed object dangles, and a newer object living there would
            // lose its own entry in live.
            if (!it->destroyed) {
                disconnect(it->object, nullptr, this, nullptr);
                d->live.remove(it->object);
            }
            d->tracked.erase(it);
        }
    }
    command->m_stack = nullptr;
}

void CUndoRedoStack::on_object_destroyed(QObject* object)
{
    // From here on a new object at this address gets its own token. The entry in tracked waits for
    // a replacement, or goes with the last command referring to it.
    const quint64 token = d->live.take(object);
    if (!token)
        return;
    Tracked& t = d->tracked[token];
    t.destroyed = true;
    // Copied because a hook may change the list. Each command is looked up by pointer before it is
    // called, since an earlier hook may have taken it off the stack.
    const QList<Ref> refs = t.refs;
    for (const Ref& r : refs)
        if (d->isOnStack(r.command))
            r.command->referenceDestroyed(r.index, object);
}

void CUndoRedoStack::notifyObjectPointerChange(QObject* oldObject, QObject* newObject, CUndoRedoCmdBase* caller)
{
    if (!oldObject || !newObject)
        return;
    // The entry meant: a destroyed one first (a live object at that address is a newer one).
    CUndoRedoCmdBase* command = nullptr;
    int index = -1;
    bool destroyed = false;
    // One matching reference is enough, as notifyReferenceChange() updates all that share its
    // token.
    for (auto it = d->tokensOf.constBegin(); it != d->tokensOf.constEnd(); ++it) {
        if (caller && it.key() != caller)
            continue;
        for (int i = 0; i < it.value().count(); ++i) {
            const quint64 t = it.value().at(i);
            if (!t || d->tracked.value(t).object != oldObject)
                continue;
            const bool dead = d->tracked.value(t).destroyed;
            // The first match is kept unless it is a live object and a destroyed one turns up
            // later.
            if (!command || (dead && !destroyed)) {
                command = it.key();
                index = i;
                destroyed = dead;
            }
        }
    }
    if (command)
        notifyReferenceChange(command, index, newObject);
}

void CUndoRedoStack::notifyReferenceChange(CUndoRedoCmdBase* command, int index, QObject* newObject)
{
    // An untracked command or an index out of range gives 0 and ends the call here.
    const quint64 token = d->tokensOf.value(command).value(index, 0);
    if (!token || !newObject)
        return;
    QObject* oldObject = d->tracked[token].object;
    // A new object may sit where the destroyed one was: only a live one is the same.
    if (oldObject == newObject && !d->tracked[token].destroyed)
        return;
    const QList<Ref> refs = d->tracked[token].refs;
    for (const Ref& r : refs) {
        // Written before the hook, so the command already finds newObject in its list when
        // referenceChanged() runs.
        if (r.index < r.command->m_referencedObjects.count())
            r.command->m_referencedObjects[r.index] = newObject;
        r.command->referenceChanged(r.index, oldObject, newObject);
    }
    // Looked up after the hooks, since an insertion into tracked during one of them could
    // invalidate a reference taken earlier.
    Tracked& old = d->tracked[token];
    if (!old.destroyed) {
        disconnect(oldObject, nullptr, this, nullptr);
        d->live.remove(oldObject);
    }
    const quint64 existing = d->live.value(newObject, 0);
    // The new object is already tracked, so two entries become one. With old token 3 and existing
    // token 5, the references join entry 5, the commands' tokens change from 3 to 5, and entry 3
    // is dropped.
    if (existing) {
        Tracked& target = d->tracked[existing];
        for (const Ref& r : refs) {
            if (!target.refs.contains(r))
                target.refs.append(r);
            QVector<quint64>& tokens = d->tokensOf[r.command];
            if (r.index < tokens.count())
                tokens[r.index] = existing;
        }
        d->tracked.remove(token);
    } else {
        // Here the token stays and only its object changes, so tokensOf needs no update.
        old.object = newObject;
        old.destroyed = false;
        d->live.insert(newObject, token);
        connect(newObject, &QObject::destroyed, this, &CUndoRedoStack::on_object_destroyed);
    }
}

int CUndoRedoStack::trackedObjectCount() const
{
    return d->tracked.count();
}
