#pragma once
// Undo commands of the canvas. Each is made after its change was carried out (right
// before it, for deletions) and only its undo() and redo() act. Commands refer to
// elements and nodes through the stack's tracking: they follow re-created objects
// and do nothing once their objects are gone.
#include <CUndoRedoStack.h>

#include <QPointF>
#include <QPointer>
#include <QVariant>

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
    CElementSnapshotCmd(ICircuitElement* element, bool inCircuit);
    void removeElement();
    void recreateElement();

    ICircuitElement* m_element = nullptr;
    // The element object, kept as the identity; replaced on re-creation.
    QObject* m_elementObject = nullptr;
    // The element's object while it lives (null once destroyed).
    QObject* m_liveObject = nullptr;
    QString m_snapshot;
    QString m_descName;
};

class CElementCreateCmd : public CElementSnapshotCmd
{
public:
    explicit CElementCreateCmd(ICircuitElement* element);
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
