#pragma once
// Undo commands of the canvas. Each is made after its change was carried out (right
// before it, for deletions) and only its undo() and redo() act. Commands refer to
// elements and nodes through the stack's tracking: they follow re-created objects
// and do nothing once their objects are gone.
#include <CUndoRedoStack.h>
#include "CCircuitEditorKept.h"

#include <QDomDocument>
#include <QHash>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <functional>

class CCircuitEditor;
class CCircuitEditorElementItem;
class ICircuit;
class ICircuitElement;
class ICircuitElementFactory;
class ICircuitElementNode;
class ICircuitNode;
class ICircuitSolver;
class IPropertyEditor;
class IQObjectLoadSave;
class IXmlUtils;

// The services the commands use, set by the editor component (none owned).
namespace CCircuitEditorCmds
{
extern ICircuit* Circuit;
extern CCircuitEditor* CircuitEditor;
extern ICircuitSolver* CircuitSolver;
extern ICircuitElementFactory* CircuitElementFactory;
extern IPropertyEditor* PropertyEditor;
extern IQObjectLoadSave* QObjectLoadSave;
extern IXmlUtils* XmlUtils;
} // namespace CCircuitEditorCmds

class CElementMoveCmd : public CUndoRedoCmdBase
{
public:
    CElementMoveCmd(CCircuitEditorElementItem* item, const QPointF& oldPos, const QPointF& newPos);
    void undo() override;
    void redo() override;
    bool mergeWith(const QUndoCommand* other) override;
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

private:
    void moveTo(const QPointF& pos);
    QPointer<CCircuitEditorElementItem> m_item;
    QObject* m_elementObject = nullptr;
    QPointF m_oldPos;
    QPointF m_newPos;
};

class CElementPropertyChangeCmd : public CUndoRedoCmdBase
{
public:
    CElementPropertyChangeCmd(QObject* object, const QString& name, const QVariant& oldValue,
                              const QVariant& newValue);
    void undo() override;
    void redo() override;
    bool mergeWith(const QUndoCommand* other) override;
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

private:
    void lookUpIndex();
    void apply(const QVariant& value);
    QObject* m_object = nullptr;
    QObject* m_trackedObject = nullptr;
    QString m_name;
    QVariant m_oldValue;
    QVariant m_newValue;
    int m_editableIndex = -1;
};

class CElementConnectionCmd : public CUndoRedoCmdBase
{
public:
    // Two terminals joined by a new node.
    CElementConnectionCmd(ICircuitElementNode* first, ICircuitElementNode* second, ICircuitNode* node);
    // A terminal joined to an existing node.
    CElementConnectionCmd(ICircuitElementNode* terminal, ICircuitNode* node);
    void undo() override;
    void redo() override;
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

private:
    struct End
    {
        ICircuitElementNode* terminal = nullptr;
        ICircuitElement* element = nullptr;
        QObject* elementObject = nullptr;
        QString name;
    };
    static End endOf(ICircuitElementNode* terminal);
    End* endAt(int index);
    int m_kind;
    ICircuitNode* m_node = nullptr;
    QObject* m_nodeObject = nullptr;
    End m_first;  // kind 1: the first terminal; kind 2: the terminal
    End m_second; // kind 1 only
};

class CCircuitNodeDeleteCmd : public CUndoRedoCmdBase
{
public:
    explicit CCircuitNodeDeleteCmd(ICircuitNode* node);
    void undo() override;
    void redo() override;
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

    struct SElementNode
    {
        QString name;
        ICircuitElement* element = nullptr;
        QObject* elementObject = nullptr;
    };

private:
    ICircuitNode* m_node = nullptr;
    QObject* m_nodeObject = nullptr;
    QList<SElementNode> m_terminals;
};

// Shared by the create and delete commands: a snapshot of one element that can be
// removed from the circuit and made again. The element is tracked, so the command
// follows its re-created element and forgets a destroyed one.
class CElementSnapshotCmd : public CUndoRedoCmdBase
{
public:
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

protected:
    // The snapshot is kept as text (properties, place and property boxes); the
    // properties come from the record the element was just made from, where it can
    // stand for them.
    CElementSnapshotCmd(ICircuitElement* element, bool inCircuit, const QDomElement& record = QDomElement());
    void removeElement();
    void recreateElement();

    ICircuitElement* m_element = nullptr;
    // The element object, kept as the identity; replaced on re-creation.
    QObject* m_elementObject = nullptr;
    // The element's object while it lives (null once destroyed).
    QObject* m_liveObject = nullptr;
    QByteArray m_snapshot;
    QString m_descName;
    // Kept connections of other elements that named this one while it is removed.
    void forgetInOthers(const QString& caption);
    QList<KeptConnections::ForgottenOther> m_forgotten;
    bool m_forgetting = false;
};

class CElementCreateCmd : public CElementSnapshotCmd
{
public:
    // With the pasted record the element was made from (and its properties loaded from).
    explicit CElementCreateCmd(ICircuitElement* element, const QDomElement& record = QDomElement());
    void undo() override { removeElement(); }
    void redo() override { recreateElement(); }
};

class CElementDeleteCmd : public CElementSnapshotCmd
{
public:
    explicit CElementDeleteCmd(ICircuitElement* element);
    void undo() override { recreateElement(); }
    void redo() override { removeElement(); }
};

// ---------------------------------------------------------------- edit steps

// What a node is at one moment: its terminals (by element and terminal name, in the
// node's order), its stored properties and its drawing.
struct SCircuitNodeState
{
    struct Terminal
    {
        QObject* elementObject = nullptr;
        ICircuitElement* element = nullptr; // null once destroyed
        QString name;
        bool operator==(const Terminal& o) const { return elementObject == o.elementObject && name == o.name; }
    };
    bool exists = false;
    // With joinedOnly, the node only gained terminals between the two states of a change:
    // the earlier state lists none and the later one lists those joined, in their order.
    bool joinedOnly = false;
    QList<Terminal> terminals;
    QByteArray properties;
    bool manual = false;
    QPainterPath path;
    bool operator==(const SCircuitNodeState& o) const
    {
        return exists == o.exists && terminals == o.terminals && sameRest(o);
    }
    bool operator!=(const SCircuitNodeState& o) const { return !(*this == o); }
    // Equal but for the terminals.
    bool sameRest(const SCircuitNodeState& o) const
    {
        return properties == o.properties && manual == o.manual && (!manual || path == o.path);
    }
    static SCircuitNodeState of(ICircuitNode* node, bool withTerminals = true);
    static Terminal terminalOf(ICircuitElementNode* terminal);
};

// The nodes an edit made, changed or dissolved, each taken from one state to the other:
// undo first takes terminals out and dissolves, then makes and joins, then restores
// names, properties and hand-drawn paths.
class CCircuitNodesChangeCmd : public CUndoRedoCmdBase
{
public:
    struct Change
    {
        QObject* nodeObject = nullptr;
        ICircuitNode* node = nullptr; // null while the node is not in the circuit
        SCircuitNodeState before;
        SCircuitNodeState after;
    };
    explicit CCircuitNodesChangeCmd(const QList<Change>& changes);
    void undo() override { apply(false); }
    void redo() override { apply(true); }
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

private:
    struct Ref
    {
        int change;
        int side; // -1 the node, 0 a terminal before, 1 a terminal after
        int terminal;
    };
    void apply(bool after);
    QList<Change> m_changes;
    QVector<Ref> m_refs;
    QVector<int> m_nodeRefs; // per change, its node's place in m_refs
};

// The states of the canvas's nodes as the last edit step left them, so that a step
// records only the nodes changed while it was open instead of taking every node twice.
// The canvas tells it of every node that may have changed; a node changed outside a
// step is taken again when the next step opens. The states of a circuit that was
// opened or made are taken in short slices while the program is idle, so that the
// first step does not take them all.
class CCircuitNodeStateLog
{
public:
    // The circuit whose nodes the idle slices take.
    explicit CCircuitNodeStateLog(std::function<ICircuit*()> circuit);
    // Whether states are still to be taken before the next step can open without
    // taking them itself.
    bool isFilling() const { return m_stale || !m_pending.isEmpty(); }
    // Whether no state has been taken since the circuit was made or cleared.
    bool isStale() const { return m_stale; }
    // The node joined the canvas's circuit, at the end of its node list.
    void added(ICircuitNode* node);
    // The node left the circuit.
    void removed(ICircuitNode* node);
    // The node's name, properties or drawing may have changed.
    void touched(ICircuitNode* node);
    // A terminal joined or left the node.
    void joined(ICircuitNode* node, ICircuitElementNode* terminal);
    void left(ICircuitNode* node);
    // Every state is taken again at the next step (a new circuit, a cleared one).
    void forgetAll();
    // The outermost step opens: states are brought up to date.
    void open(ICircuit* circuit);
    // The outermost step closes: what the nodes it touched became (present nodes in the
    // circuit's order, then those gone in the order they had), states kept for the next.
    QList<CCircuitNodesChangeCmd::Change> close();

private:
    void take(QObject* o, ICircuitNode* n);
    // Takes the states still missing for a slice of time, the rest at the next idle
    // turn; with all, every one now.
    void fill(bool all = false);
    std::function<ICircuit*()> m_circuit;
    QTimer m_fill;
    QVector<QObject*> m_pending; // present nodes whose states are not taken yet
    QHash<QObject*, SCircuitNodeState> m_known; // clean unless listed in m_dirty
    QHash<QObject*, ICircuitNode*> m_dirty;
    // Nodes touched while a step is open, with the terminals they gained; a node that
    // lost one, came or went in the step is compared whole.
    struct Touch
    {
        ICircuitNode* node = nullptr;
        QList<ICircuitElementNode*> joined;
        bool whole = false;
    };
    Touch& touch(ICircuitNode* node);
    QHash<QObject*, Touch> m_touched;
    QHash<QObject*, quint64> m_order; // present nodes: place in the circuit's node list
    QHash<QObject*, quint64> m_gone; // nodes gone while the step is open: the place they had
    QHash<QObject*, ICircuitNode*> m_withProperties; // nodes with editable properties: taken at every step
    quint64 m_next = 0;
    bool m_stale = true;
    bool m_open = false;
};

// One output variable by what it reads: an element's variable, a terminal or a node.
struct SOutputVariableState
{
    int kind = 0;
    QObject* owner = nullptr; // the element's or the node's object
    bool ownerLive = true;
    QString terminal;
    QString elementVariable;
    QString name;
    bool ac = false;
    bool operator==(const SOutputVariableState& o) const
    {
        return kind == o.kind && owner == o.owner && terminal == o.terminal && elementVariable == o.elementVariable &&
               name == o.name && ac == o.ac;
    }
    static QList<SOutputVariableState> listOf(ICircuit* circuit);
};

// The circuit's output-variable list before and after an edit.
class COutputVariablesChangeCmd : public CUndoRedoCmdBase
{
public:
    COutputVariablesChangeCmd(const QList<SOutputVariableState>& before, const QList<SOutputVariableState>& after);
    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }
    void referenceDestroyed(int index, QObject* object) override;
    void referenceChanged(int index, QObject* oldObject, QObject* newObject) override;

private:
    SOutputVariableState& entry(int index);
    void apply(const QList<SOutputVariableState>& list);
    QList<SOutputVariableState> m_before;
    QList<SOutputVariableState> m_after;
};

// One user edit on the canvas, one undo step: the commands pushed while it is open,
// and what it did to nodes and output variables, go on the stack as one group. Steps
// nest; the outermost one records.
// The kept connections of the circuit's elements as an edit step found them (set on
// undo) or left them (set on redo).
class CKeptConnectionsCmd : public CUndoRedoCmdBase
{
public:
    CKeptConnectionsCmd(const KeptConnections::Sets& sets, bool onUndo) : m_sets(sets), m_onUndo(onUndo) {}
    void undo() override;
    void redo() override;

private:
    KeptConnections::Sets m_sets;
    bool m_onUndo;
};

class CCircuitEditStep
{
public:
    explicit CCircuitEditStep(CCircuitEditor* editor, const QString& text = QString());
    ~CCircuitEditStep();
    // The user deletes the node in the editor's open step (before it goes).
    static void nodeDeleted(CCircuitEditor* editor, ICircuitNode* node);
    CCircuitEditStep(const CCircuitEditStep&) = delete;
    CCircuitEditStep& operator=(const CCircuitEditStep&) = delete;

private:
    CCircuitEditor* m_editor;
    bool m_outermost = false;
    QList<SOutputVariableState> m_variables;
    KeptConnections::Step m_kept;
};
