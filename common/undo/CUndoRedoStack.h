#pragma once
// Undo and redo history. Commands are recorded after their change is made and are
// never run by push(). The stack keeps track of the QObjects its commands refer to:
// it tells the commands when such an object is destroyed and when a command has
// replaced it by a new object, so that commands follow re-created elements and nodes.
//
// Every tracked object gets a token of its own: a new object that happens to take
// the address of a destroyed one is a different object to the stack.
#include <QObject>
#include <QUndoCommand>
#include <QList>

class CUndoRedoStack;
class CUndoRedoStackData;
class CUndoRedoGroupCmd;

class CUndoRedoCmdBase : public QUndoCommand
{
public:
    CUndoRedoCmdBase();
    ~CUndoRedoCmdBase() override;

    // Called by the stack: an object this command refers to was destroyed (the
    // pointer is only to be compared), or replaced by a new object.
    virtual void referenceObjectDestroyed(QObject* object);
    virtual void referenceObjectChanged(QObject* oldObject, QObject* newObject);
    // The same, naming the reference by its place in referencedObjects(): two
    // references may hold one address (a destroyed object and a new one there).
    // By default they call the two hooks above.
    virtual void referenceDestroyed(int index, QObject* object);
    virtual void referenceChanged(int index, QObject* oldObject, QObject* newObject);

    QList<QObject*> referencedObjects() const { return m_referencedObjects; }
    // The stack that tracks this command (for a command inside a group, the group's).
    CUndoRedoStack* stack() const;

protected:
    // Filled by the concrete command's constructor.
    QList<QObject*> m_referencedObjects;
    // Tells the stack (when tracked) that this command re-created oldObject as newObject.
    void notifyObjectPointerChange(QObject* oldObject, QObject* newObject);
    // The same for the object of one reference of this command.
    void notifyReferenceChange(int index, QObject* newObject);

private:
    friend class CUndoRedoStack;
    friend class CUndoRedoGroupCmd;
    CUndoRedoStack* m_stack = nullptr;
    // Inside a group: the group, and where this command's references start in its list.
    CUndoRedoGroupCmd* m_group = nullptr;
    int m_groupOffset = 0;
};

// Several commands undone and redone as one step: undo runs them last first. The
// group's references are those of its commands, one after the other, so the stack
// tracks them as it tracks any command's.
class CUndoRedoGroupCmd : public CUndoRedoCmdBase
{
public:
    explicit CUndoRedoGroupCmd(const QString& text = QString());
    ~CUndoRedoGroupCmd() override;

    // Takes the command (before the group is pushed).
    void insert(int index, QUndoCommand* command);
    void append(QUndoCommand* command) { insert(m_commands.count(), command); }
    // Gives the command back, no longer part of the group.
    QUndoCommand* take(int index);
    int commandCount() const { return m_commands.count(); }
    QUndoCommand* command(int index) const { return m_commands.value(index); }

    void undo() override;
    void redo() override;
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

private:
    friend class CUndoRedoCmdBase;
    // The commands' places in the list of references, from the command at `from` on
    // (the list holds those of the commands before it).
    void layOut(int from);
    CUndoRedoCmdBase* memberAt(int index, int* local) const;
    QList<QUndoCommand*> m_commands;
};

class CUndoRedoStack : public QObject
{
    Q_OBJECT

public:
    explicit CUndoRedoStack(QObject* parent = nullptr);
    ~CUndoRedoStack() override;

    // Records a command without running it (merged into the top one when it accepts).
    // While a group is open the command joins the group instead.
    void push(QUndoCommand* command);
    // Commands pushed until the matching endGroup() become one step (groups nest; the
    // outermost one counts). A group of one command is pushed as that command.
    void beginGroup(const QString& text = QString());
    void endGroup();
    // The group being filled, or null.
    CUndoRedoGroupCmd* openGroup() const;
    int count() const;
    // The commands that undo() can reach.
    int undoCount() const;
    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;
    // Takes a command off the stack without deleting it.
    void remove(QUndoCommand* command);

    void addCommand(CUndoRedoCmdBase* command);
    void removeCommand(CUndoRedoCmdBase* command);
    // A command replaced a destroyed (or about to be destroyed) object by a new one.
    // With a caller, only that command's own reference to oldObject is meant.
    void notifyObjectPointerChange(QObject* oldObject, QObject* newObject, CUndoRedoCmdBase* caller = nullptr);
    // The object of reference index of the command was re-created as newObject.
    void notifyReferenceChange(CUndoRedoCmdBase* command, int index, QObject* newObject);

    // The number of objects tracked (destroyed ones waiting for a replacement included).
    int trackedObjectCount() const;

public slots:
    void clear();
    void undo();
    void redo();
    void on_object_destroyed(QObject* object);

signals:
    void canUndoChanged(bool val);
    void canRedoChanged(bool val);
    void stackCleared();
    void undone(QString text);
    void redone(QString text);
    void countChanged(int count);

private:
    CUndoRedoStackData* d;
};
