/*
 * Undo commands for the circuit diagram: moving elements, changing properties, joining terminals,
 * deleting nodes and restoring kept connections. The objects they act on can be destroyed and made
 * again while a command waits, so commands list them in m_referencedObjects and are told of
 * changes by position in that list. referenceDestroyed() clears the live pointers, which turns
 * undo and redo into no-ops where they are needed, and referenceChanged() fetches new ones from
 * the replacement object. A command that makes a new node announces it through
 * notifyReferenceChange(). The order of each list is therefore fixed and must match the index
 * tests in the hooks.
 */
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorKept.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>
#include <IPropertyEditor.h>

namespace CCircuitEditorCmds
{
// These start out null. The commands test CircuitEditor, CircuitSolver and PropertyEditor before
// using them and skip the step without them; Circuit is passed on as it is.
ICircuit* Circuit = nullptr;
CCircuitEditor* CircuitEditor = nullptr;
ICircuitSolver* CircuitSolver = nullptr;
ICircuitElementFactory* CircuitElementFactory = nullptr;
IPropertyEditor* PropertyEditor = nullptr;
IQObjectLoadSave* QObjectLoadSave = nullptr;
IXmlUtils* XmlUtils = nullptr;
} // namespace CCircuitEditorCmds

using namespace CCircuitEditorCmds;

// ---------------------------------------------------------------- move

CElementMoveCmd::CElementMoveCmd(CCircuitEditorElementItem* item, const QPointF& oldPos, const QPointF& newPos)
    : m_item(item), m_oldPos(oldPos), m_newPos(newPos)
{
    ICircuitElement* e = item ? item->element() : nullptr;
    m_elementObject = e ? e->containerObject() : nullptr;
    m_referencedObjects << m_elementObject;
    setText(QStringLiteral("%1 Element movement").arg(e ? e->elementCaption() : QString()));
}

// Undo and redo both end here. The nodes are updated after the item has its new position, and with
// no item nothing happens.
void CElementMoveCmd::moveTo(const QPointF& pos)
{
    if (!m_item)
        return;
    m_item->setPos(pos);
    m_item->updateCircuitNodes();
}

void CElementMoveCmd::undo()
{
    moveTo(m_oldPos);
}

void CElementMoveCmd::redo()
{
    moveTo(m_newPos);
}

// Only the end position is taken over and m_oldPos stays: moves from 0 to 10 and from 10 to 25
// become one from 0 to 25, undone in one step. Returning true lets QUndoStack drop the other
// command.
bool CElementMoveCmd::mergeWith(const QUndoCommand* other)
{
    const auto* move = dynamic_cast<const CElementMoveCmd*>(other);
    if (!move || !m_item || move->m_item != m_item)
        return false;
    m_newPos = move->m_newPos;
    return true;
}

void CElementMoveCmd::referenceDestroyed(int, QObject*)
{
    m_item = nullptr;
}

void CElementMoveCmd::referenceChanged(int, QObject*, QObject* newObject)
{
    m_elementObject = newObject;
    ICircuitElement* e = qobject_cast<ICircuitElement*>(newObject);
    // The graphics item is looked up afresh from the new element; without an editor or an element
    // interface it stays null and the command is idle.
    m_item = CircuitEditor && e ? CircuitEditor->elementItem(e) : nullptr;
}

// ---------------------------------------------------------------- property change

CElementPropertyChangeCmd::CElementPropertyChangeCmd(QObject* object, const QString& name, const QVariant& oldValue,
                                                     const QVariant& newValue)
    : m_object(object), m_trackedObject(object), m_name(name), m_oldValue(oldValue), m_newValue(newValue)
{
    m_referencedObjects << object;
    setText(QStringLiteral("%1 Property Change").arg(object ? object->objectName() : QString()));
    lookUpIndex();
}

// Picks the way apply() writes: -1 stands for QObject::setProperty(), any other value is a
// position in IEditableProperties. A declared Qt property wins over an editable one of the same
// name.
void CElementPropertyChangeCmd::lookUpIndex()
{
    m_editableIndex = -1;
    if (!m_object || m_object->metaObject()->indexOfProperty(m_name.toLocal8Bit().constData()) >= 0)
        return;
    if (IEditableProperties* props = qobject_cast<IEditableProperties*>(m_object))
        for (int i = 0; i < props->propertyCount(); ++i)
            if (props->propertyName(i) == m_name) {
                m_editableIndex = i;
                break;
            }
}

void CElementPropertyChangeCmd::apply(const QVariant& value)
{
    if (!m_object)
        return;
    if (m_editableIndex < 0) {
        m_object->setProperty(m_name.toLocal8Bit().constData(), value);
    } else if (IEditableProperties* props = qobject_cast<IEditableProperties*>(m_object)) {
        // The list may be shorter than when the index was looked up, so an index past its end is
        // skipped.
        if (m_editableIndex < props->propertyCount())
            props->setPropertyValue(m_editableIndex, value);
    }
    // A property editor that shows this object is given null first and then the object again, so
    // that the second call is a change of object and not a repeat.
    if (PropertyEditor && PropertyEditor->object() == m_object) {
        PropertyEditor->setObject(nullptr, false);
        PropertyEditor->setObject(m_object, false);
    }
}

void CElementPropertyChangeCmd::undo()
{
    apply(m_oldValue);
}

void CElementPropertyChangeCmd::redo()
{
    apply(m_newValue);
}

bool CElementPropertyChangeCmd::mergeWith(const QUndoCommand* other)
{
    const auto* change = dynamic_cast<const CElementPropertyChangeCmd*>(other);
    if (!change || !m_object || change->m_object != m_object || change->m_name != m_name)
        return false;
    // The first old value stays, so changes from 1 to 2 and from 2 to 5 undo straight to 1.
    m_newValue = change->m_newValue;
    return true;
}

void CElementPropertyChangeCmd::referenceDestroyed(int, QObject*)
{
    m_object = nullptr;
}

void CElementPropertyChangeCmd::referenceChanged(int, QObject*, QObject* newObject)
{
    // The old object may only wait for its deferred deletion: it is gone all the same.
    m_object = m_trackedObject = newObject;
    // The new object may list its properties in another order, so the index is found again by
    // name.
    lookUpIndex();
}

// ---------------------------------------------------------------- connection

CElementConnectionCmd::End CElementConnectionCmd::endOf(ICircuitElementNode* terminal)
{
    // A terminal is kept together with its element and name: when the element is made again, the
    // old terminal pointer is useless and the name finds the matching one.
    End end;
    end.terminal = terminal;
    end.element = terminal ? terminal->parentElement() : nullptr;
    end.elementObject = end.element ? end.element->containerObject() : nullptr;
    end.name = terminal ? terminal->nodeName() : QString();
    return end;
}

// Kind 1 joins two terminals, which yields a node; node may be null until redo() has made one.
CElementConnectionCmd::CElementConnectionCmd(ICircuitElementNode* first, ICircuitElementNode* second, ICircuitNode* node)
    : m_kind(1), m_node(node), m_nodeObject(node ? node->containerObject() : nullptr), m_first(endOf(first)),
      m_second(endOf(second))
{
    m_referencedObjects << m_first.elementObject << m_second.elementObject << m_nodeObject;
}

// Kind 2 joins one terminal to a node that exists already, so here the node comes first in the
// references, at index 0.
CElementConnectionCmd::CElementConnectionCmd(ICircuitElementNode* terminal, ICircuitNode* node)
    : m_kind(2), m_node(node), m_nodeObject(node ? node->containerObject() : nullptr), m_first(endOf(terminal))
{
    m_referencedObjects << m_nodeObject << m_first.elementObject;
}

void CElementConnectionCmd::undo()
{
    if (!CircuitSolver || !m_node)
        return;
    if (m_kind == 1) {
        // Both terminals are detached, as redo() attached both; if either is gone, neither is
        // touched.
        if (m_first.terminal && m_second.terminal) {
            CircuitSolver->breakConnection(m_first.terminal, m_node);
            CircuitSolver->breakConnection(m_second.terminal, m_node);
        }
    } else if (m_first.terminal) {
        CircuitSolver->breakConnection(m_first.terminal, m_node);
    }
}

void CElementConnectionCmd::redo()
{
    if (!CircuitSolver)
        return;
    if (m_kind == 1) {
        if (!m_first.terminal || !m_second.terminal)
            return;
        ICircuitNode* node = CircuitSolver->makeConnection(m_first.terminal, m_second.terminal);
        if (!node)
            return;
        QObject* o = node->containerObject();
        // Index 2 is the node's place among the references of kind 1. A redo can yield another
        // node object than the one before, and commands that refer to the former one have to
        // follow.
        notifyReferenceChange(2, o);
        // Also when the stack does not track this command.
        m_node = node;
        m_nodeObject = o;
    } else if (m_node && m_first.terminal) {
        CircuitSolver->makeConnection(m_first.terminal, m_node);

    }
}

// References: kind 1 element 1, element 2, node; kind 2 node, element.
CElementConnectionCmd::End* CElementConnectionCmd::endAt(int index)
{
    // A null result tells the callers that the index is the node's.
    if (m_kind == 1)
        return index == 0 ? &m_first : index == 1 ? &m_second : nullptr;
    return index == 1 ? &m_first : nullptr;
}

void CElementConnectionCmd::referenceDestroyed(int index, QObject*)
{
    if (End* end = endAt(index)) {
        // The name stays in the record, so referenceChanged() can find the terminal on the new
        // element.
        end->terminal = nullptr;
        end->element = nullptr;
    } else {
        m_node = nullptr;
    }
}

void CElementConnectionCmd::referenceChanged(int index, QObject*, QObject* newObject)
{
    // Without a new object the ends and the node keep their present state.
    if (!newObject)
        return;
    if (End* end = endAt(index)) {
        end->elementObject = newObject;
        end->element = qobject_cast<ICircuitElement*>(newObject);
        end->terminal = end->element ? end->element->elementNode(end->name) : nullptr;
    } else {
        m_nodeObject = newObject;
        m_node = qobject_cast<ICircuitNode*>(newObject);
    }
}

// ---------------------------------------------------------------- node delete

CCircuitNodeDeleteCmd::CCircuitNodeDeleteCmd(ICircuitNode* node)
    : m_nodeObject(node ? node->containerObject() : nullptr)
{
    // A null terminal is left out of both lists at once, so reference i belongs to m_terminals[i]
    // and the node's index is m_terminals.count().
    for (int i = 0; node && i < node->elementNodeCount(); ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        if (!t)
            continue;
        SElementNode record;
        record.name = t->nodeName();
        record.element = t->parentElement();
        record.elementObject = record.element ? record.element->containerObject() : nullptr;
        m_terminals.append(record);
        m_referencedObjects << record.elementObject;
    }
    // Last reference: the node, so commands that refer to it follow its re-creation.
    m_referencedObjects << m_nodeObject;
}

void CCircuitNodeDeleteCmd::redo()
{
    if (!m_node || !CircuitSolver)
        return;
    CircuitSolver->breakConnection(m_node);
    m_node = nullptr;
}

void CCircuitNodeDeleteCmd::undo()
{
    if (m_node || !CircuitSolver)
        return;
    ICircuitElementNode* first = nullptr;
    ICircuitNode* node = nullptr;
    // The first surviving terminal waits for a second, that pair makes the node, and the others
    // join it: A, B and C give makeConnection(A, B), then makeConnection(C, node). Terminals whose
    // element is gone are skipped, and with fewer than two left no node comes back.
    for (const SElementNode& record : qAsConst(m_terminals)) {
        ICircuitElementNode* t = record.element ? record.element->elementNode(record.name) : nullptr;
        if (!t)
            continue;
        if (!first)
            first = t;
        else if (!node)
            node = CircuitSolver->makeConnection(first, t);
        else
            CircuitSolver->makeConnection(t, node);
    }
    if (!node)
        return;
    QObject* o = node->containerObject();
    // Announces the new node at the node's own index, one past the last terminal, for commands
    // that held the old one.
    notifyReferenceChange(m_terminals.count(), o);
    m_node = node;
    m_nodeObject = o;
}

void CCircuitNodeDeleteCmd::referenceDestroyed(int index, QObject*)
{
    // Only the element pointer is cleared; the terminal's name is kept for the lookup in undo()
    // once the element has been made again.
    if (index < m_terminals.count())
        m_terminals[index].element = nullptr;
    else
        m_node = nullptr;
}

void CCircuitNodeDeleteCmd::referenceChanged(int index, QObject*, QObject* newObject)
{
    if (index < m_terminals.count()) {
        m_terminals[index].element = qobject_cast<ICircuitElement*>(newObject);
        m_terminals[index].elementObject = newObject;
    } else {
        // Another command re-made the node: dissolving it is this command's redo.
        m_nodeObject = newObject;
        m_node = qobject_cast<ICircuitNode*>(newObject);
    }
}

// ---------------------------------------------------------------- kept connections

void CKeptConnectionsCmd::undo()
{
    // One command works in one direction only: with m_onUndo set, undo() restores the sets and
    // redo() does nothing; without it, the reverse.
    if (m_onUndo)
        KeptConnections::restore(Circuit, m_sets);
}

void CKeptConnectionsCmd::redo()
{
    if (!m_onUndo)
        KeptConnections::restore(Circuit, m_sets);
}
