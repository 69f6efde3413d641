#include "CCircuitEditorCmds.h"
#include "CCircuitEditorKept.h"

#include <CircuitRecordReader.h>

#include "CCircuitEditor.h"
#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorNodeItem.h"

#include <ICircuit.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <IQObjectLoadSave.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>

namespace CCircuitEditorCmds
{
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
        if (m_editableIndex < props->propertyCount())
            props->setPropertyValue(m_editableIndex, value);
    }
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
    lookUpIndex();
}

// ---------------------------------------------------------------- connection

CElementConnectionCmd::End CElementConnectionCmd::endOf(ICircuitElementNode* terminal)
{
    End end;
    end.terminal = terminal;
    end.element = terminal ? terminal->parentElement() : nullptr;
    end.elementObject = end.element ? end.element->containerObject() : nullptr;
    end.name = terminal ? terminal->nodeName() : QString();
    return end;
}

CElementConnectionCmd::CElementConnectionCmd(ICircuitElementNode* first, ICircuitElementNode* second, ICircuitNode* node)
    : m_kind(1), m_node(node), m_nodeObject(node ? node->containerObject() : nullptr), m_first(endOf(first)),
      m_second(endOf(second))
{
    m_referencedObjects << m_first.elementObject << m_second.elementObject << m_nodeObject;
}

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
    if (m_kind == 1)
        return index == 0 ? &m_first : index == 1 ? &m_second : nullptr;
    return index == 1 ? &m_first : nullptr;
}

void CElementConnectionCmd::referenceDestroyed(int index, QObject*)
{
    if (End* end = endAt(index)) {
        end->terminal = nullptr;
        end->element = nullptr;
    } else {
        m_node = nullptr;
    }
}

void CElementConnectionCmd::referenceChanged(int index, QObject*, QObject* newObject)
{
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
    notifyReferenceChange(m_terminals.count(), o);
    m_node = node;
    m_nodeObject = o;
}

void CCircuitNodeDeleteCmd::referenceDestroyed(int index, QObject*)
{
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

// ---------------------------------------------------------------- create and delete

namespace
{
// Writes the "Property" children of the record an element was just made from, as
// writing its properties would, without reading every one: the caption it has now,
// and of its terminal names those it stores now instead of the record's. False, with
// nothing written, where the record may not stand for them: an element of another
// factory or holding its kept connections (a paste renames those), a record without
// the caption or with more than attributes in a property.
bool writeRecordProperties(QXmlStreamWriter& xml, ICircuitElement* element, const QDomElement& record)
{
    IElementDesc* desc = element->elementDesc();
    if (record.isNull() || !desc || desc->type() > ElementDescType::GeneralMixed ||
        KeptConnections::heldByElement(element))
        return false;
    static const QString property = QStringLiteral("Property"), nameAttr = QStringLiteral("Name"),
                         groupAttr = QStringLiteral("Group"), valueAttr = QStringLiteral("Value"),
                         caption = QStringLiteral("Caption"), nodesGroup = QStringLiteral("Nodes");
    bool hasCaption = false;
    for (QDomElement p = record.firstChildElement(property); !p.isNull(); p = p.nextSiblingElement(property)) {
        if (p.hasChildNodes())
            return false;
        hasCaption = hasCaption || (!p.hasAttribute(groupAttr) && p.attribute(nameAttr) == caption);
    }
    if (!hasCaption)
        return false;
    const QString now = element->elementCaption();
    for (QDomElement p = record.firstChildElement(property); !p.isNull(); p = p.nextSiblingElement(property)) {
        const bool isCaption = !p.hasAttribute(groupAttr) && p.attribute(nameAttr) == caption;
        if (p.attribute(groupAttr) == nodesGroup)
            continue;
        xml.writeEmptyElement(property);
        const QDomNamedNodeMap attributes = p.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            xml.writeAttribute(a.name(), isCaption && a.name() == valueAttr ? now : a.value());
        }
    }
    auto* props = qobject_cast<IEditableProperties*>(element->containerObject());
    auto* ext = qobject_cast<IEditablePropertiesExt*>(element->containerObject());
    for (int i = 0; props && i < props->propertyCount(); ++i)
        if (props->propertyGroup(i) == nodesGroup && (!ext || ext->canLoadSaveProperty(i))) {
            xml.writeEmptyElement(property);
            xml.writeAttribute(nameAttr, props->propertyName(i));
            xml.writeAttribute(groupAttr, nodesGroup);
            xml.writeAttribute(valueAttr, props->propertyValueString(i));
        }
    return true;
}
} // namespace

CElementSnapshotCmd::CElementSnapshotCmd(ICircuitElement* element, bool inCircuit, const QDomElement& record)
{
    if (!element)
        return;
    m_element = inCircuit ? element : nullptr;
    m_elementObject = m_liveObject = element->containerObject();
    m_referencedObjects << m_elementObject;
    if (IElementDesc* desc = element->elementDesc())
        m_descName = desc->completeName();
    if (!QObjectLoadSave)
        return;
    // Written as text straight away: no document is built for a record that is
    // read only if the element comes back.
    QXmlStreamWriter xml(&m_snapshot);
    xml.writeStartElement(QStringLiteral("NodeInfo"));
    CCircuitEditorElementItem* item = CircuitEditor ? CircuitEditor->elementItem(element) : nullptr;
    if (item) {
        xml.writeAttribute(QStringLiteral("X"), QString::number(item->pos().x(), 'g', QLocale::FloatingPointShortest));
        xml.writeAttribute(QStringLiteral("Y"), QString::number(item->pos().y(), 'g', QLocale::FloatingPointShortest));
    }
    if (!writeRecordProperties(xml, element, record))
        QObjectLoadSave->writeProperties(m_elementObject, xml);
    if (item)
        CCircuitEditorClipboard::writePropertyBoxes(xml, item);
    xml.writeEndElement();
}

void CElementSnapshotCmd::removeElement()
{
    if (!m_element || !Circuit || !m_liveObject || m_element->parentCircuit() != Circuit)
        return;
    if (CircuitSolver)
        CircuitSolver->disconnectElement(m_element);
    forgetInOthers(m_element->elementCaption());
    Circuit->removeElement(m_element);
    m_element = nullptr;
}

void CElementSnapshotCmd::forgetInOthers(const QString& caption)
{
    if (m_forgetting || !Circuit)
        return;
    m_forgotten = KeptConnections::forgetOthers(Circuit, caption);
    m_forgetting = true;
}

void CElementSnapshotCmd::recreateElement()
{
    if (m_element || !CircuitElementFactory)
        return;
    QDomDocument doc;
    doc.setContent(m_snapshot);
    const QDomElement root = doc.documentElement();
    // A stand-in when its file cannot be used now.
    ICircuitElement* e = CircuitRecordReader::createElement(m_descName, root, CircuitElementFactory);
    if (!e)
        return;
    if (QObjectLoadSave && !root.isNull())
        QObjectLoadSave->loadProperties(e->containerObject(), doc, root);
    if (Circuit)
        Circuit->addElement(e);
    if (CircuitEditor)
        if (CCircuitEditorElementItem* item = CircuitEditor->elementItem(e)) {
            item->setPos(root.attribute(QStringLiteral("X")).toDouble(), root.attribute(QStringLiteral("Y")).toDouble());
            CCircuitEditorClipboard::readPropertyBoxes(item, root);
        }
    if (m_forgetting)
        KeptConnections::restoreOthers(Circuit, m_forgotten);
    m_forgetting = false;
    m_forgotten.clear();
    QObject* o = e->containerObject();
    notifyReferenceChange(0, o);
    m_element = e;
    m_elementObject = m_liveObject = o;
}

void CElementSnapshotCmd::referenceDestroyed(int, QObject*)
{
    m_element = nullptr;
    m_liveObject = nullptr;
}

void CElementSnapshotCmd::referenceChanged(int, QObject*, QObject* newObject)
{
    ICircuitElement* e = qobject_cast<ICircuitElement*>(newObject);
    m_elementObject = m_liveObject = newObject;
    // The element is in the circuit again: this command's removal applies to it.
    m_element = e && Circuit && e->parentCircuit() == Circuit ? e : nullptr;
}

CElementCreateCmd::CElementCreateCmd(ICircuitElement* element, const QDomElement& record)
    : CElementSnapshotCmd(element, true, record)
{
}

// Made as the element is removed: the others' kept connections forget it now.
CElementDeleteCmd::CElementDeleteCmd(ICircuitElement* element) : CElementSnapshotCmd(element, false)
{
    if (element)
        forgetInOthers(element->elementCaption());
}

// ---------------------------------------------------------------- node states

namespace
{
// The nodes of the circuit, for telling whether a node a change names is still in it.
QSet<ICircuitNode*> listedNodes()
{
    QSet<ICircuitNode*> nodes;
    if (!Circuit)
        return nodes;
    nodes.reserve(Circuit->nodeCount());
    for (int i = 0; i < Circuit->nodeCount(); ++i)
        nodes.insert(Circuit->node(i));
    return nodes;
}

// The terminals a node holds now.
QSet<ICircuitElementNode*> terminalSet(ICircuitNode* node)
{
    QSet<ICircuitElementNode*> set;
    set.reserve(node->elementNodeCount());
    for (int i = 0; i < node->elementNodeCount(); ++i)
        set.insert(node->elementNode(i));
    return set;
}

// The terminals of a state that can be found now, in its order, each once; and as a set.
QList<ICircuitElementNode*> terminalsOf(const SCircuitNodeState& state, QSet<ICircuitElementNode*>* set = nullptr)
{
    QList<ICircuitElementNode*> list;
    QSet<ICircuitElementNode*> own;
    QSet<ICircuitElementNode*>& seen = set ? *set : own;
    seen.clear();
    seen.reserve(state.terminals.count());
    for (const SCircuitNodeState::Terminal& t : state.terminals) {
        if (!t.element || !Circuit || t.element->parentCircuit() != Circuit)
            continue;
        if (ICircuitElementNode* terminal = t.element->elementNode(t.name))
            if (!seen.contains(terminal)) {
                seen.insert(terminal);
                list << terminal;
            }
    }
    return list;
}

QString storedProperties(QObject* object)
{
    if (!QObjectLoadSave || !object)
        return QString();
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement(QStringLiteral("NodeInfo"));
    QObjectLoadSave->writeProperties(object, xml);
    xml.writeEndElement();
    return text;
}

void loadStoredProperties(QObject* object, const QString& text)
{
    if (!QObjectLoadSave || !object || text.isEmpty())
        return;
    QDomDocument doc;
    doc.setContent(text);
    const QDomElement root = doc.documentElement();
    if (!root.isNull())
        QObjectLoadSave->loadProperties(object, doc, root);
}
} // namespace

SCircuitNodeState::Terminal SCircuitNodeState::terminalOf(ICircuitElementNode* t)
{
    Terminal terminal;
    ICircuitElement* e = t ? t->parentElement() : nullptr;
    if (!e)
        return terminal;
    terminal.element = e;
    terminal.elementObject = e->containerObject();
    terminal.name = t->nodeName();
    return terminal;
}

SCircuitNodeState SCircuitNodeState::of(ICircuitNode* node, bool withTerminals)
{
    SCircuitNodeState state;
    if (!node)
        return state;
    state.exists = true;
    for (int i = 0; withTerminals && i < node->elementNodeCount(); ++i) {
        const Terminal terminal = terminalOf(node->elementNode(i));
        if (terminal.element)
            state.terminals << terminal;
    }
    state.properties = storedProperties(node->containerObject());
    if (CCircuitEditorNodeItem* item = CircuitEditor ? CircuitEditor->nodeItem(node) : nullptr) {
        state.manual = item->isManuallyConnected();
        if (state.manual)
            state.path = item->internalShape();
    }
    return state;
}

CCircuitNodesChangeCmd::CCircuitNodesChangeCmd(const QList<Change>& changes) : m_changes(changes)
{
    for (int c = 0; c < m_changes.count(); ++c) {
        const Change& change = m_changes.at(c);
        m_nodeRefs.append(m_refs.count());
        m_refs.append({c, -1, 0});
        m_referencedObjects << change.nodeObject;
        for (int side = 0; side < 2; ++side) {
            const SCircuitNodeState& state = side ? change.after : change.before;
            for (int t = 0; t < state.terminals.count(); ++t) {
                m_refs.append({c, side, t});
                m_referencedObjects << state.terminals.at(t).elementObject;
            }
        }
    }
}

namespace KeptConnections
{
// Around a command's change of nodes: the kept connections of a port the user joined
// since they were kept are dropped first; the ports the change joins are counted as
// joined when they were kept, and a terminal of the restored state that its element
// does not have now (its file changed since) is kept with the element.
class Rebase
{
public:
    explicit Rebase(ICircuit* circuit) : m_circuit(circuit)
    {
        for (int i = 0; i < circuit->elementCount(); ++i)
            if (auto* saved = qobject_cast<ICircuitElementSavedTerminals*>(circuit->element(i)->containerObject()))
                saved->lostPortNames();
    }
    ~Rebase()
    {
        for (const auto& m : qAsConst(m_missing))
            add(m.first, m.second);
        for (int i = 0; i < m_circuit->elementCount(); ++i) {
            ICircuitElement* e = m_circuit->element(i);
            const QList<SKeptConnection> kept = of(e);
            if (!kept.isEmpty())
                set(e, kept);
        }
    }
    void keepMissing(const SCircuitNodeState& state, ICircuitNode* node) const
    {
        for (const SCircuitNodeState::Terminal& t : state.terminals) {
            if (!t.element || t.element->parentCircuit() != m_circuit || t.element->elementNode(t.name))
                continue;
            SKeptConnection kept;
            kept.terminal = t.name;
            kept.node = node ? node->nodeName() : QString();
            for (const SCircuitNodeState::Terminal& other : state.terminals)
                if (!(other == t) && other.element)
                    kept.others << qMakePair(other.element->elementCaption(), other.name);
            m_missing << qMakePair(t.element, kept);
        }
    }

private:
    ICircuit* m_circuit;
    mutable QList<QPair<ICircuitElement*, SKeptConnection>> m_missing;
};
} // namespace KeptConnections

void CCircuitNodesChangeCmd::apply(bool after)
{
    if (!CircuitSolver || !Circuit)
        return;
    auto target = [after](const Change& c) -> const SCircuitNodeState& { return after ? c.after : c.before; };
    // Kept connections: a port the user joined before counts; those this joins do not.
    const KeptConnections::Rebase rebase(Circuit);
    // Nodes that go and terminals that leave first: they may be wanted elsewhere. (Sets
    // for the look-ups: a ground net joins thousands of terminals.)
    const QSet<ICircuitNode*> listed = listedNodes();
    QSet<ICircuitElementNode*> set;
    for (Change& c : m_changes) {
        if (!c.node || !listed.contains(c.node)) {
            c.node = nullptr;
            continue;
        }
        const SCircuitNodeState& t = target(c);
        if (!t.exists) {
            CircuitSolver->breakConnection(c.node);
            Circuit->removeNode(c.node);
            c.node = nullptr;
            continue;
        }
        if (c.after.joinedOnly) {
            // Going back, the terminals joined leave, last first; they sit at the end.
            if (after)
                continue;
            terminalsOf(c.after, &set);
            for (int i = c.node->elementNodeCount() - 1; i >= 0 && !set.isEmpty() && c.node->elementNodeCount() > 1;
                 --i)
                if (set.remove(c.node->elementNode(i)))
                    CircuitSolver->breakConnection(c.node->elementNode(i), c.node);
            continue;
        }
        terminalsOf(t, &set);
        for (int i = c.node->elementNodeCount() - 1; i >= 0 && c.node->elementNodeCount() > 1; --i)
            if (!set.contains(c.node->elementNode(i)))
                CircuitSolver->breakConnection(c.node->elementNode(i), c.node);
    }
    for (int index = 0; index < m_changes.count(); ++index) {
        Change& c = m_changes[index];
        const SCircuitNodeState& t = target(c);
        if (!t.exists)
            continue;
        const QList<ICircuitElementNode*> terminals = terminalsOf(t, &set);
        rebase.keepMissing(t, c.node);
        if (c.after.joinedOnly) {
            // Going forward they join again, in their order (the solver refuses a second join).
            for (ICircuitElementNode* terminal : terminals)
                if (c.node)
                    CircuitSolver->makeConnection(terminal, c.node);
            continue;
        }
        if (!c.node) {
            if (terminals.count() < 2)
                continue;
            ICircuitNode* made = CircuitSolver->makeConnection(terminals.at(0), terminals.at(1));
            if (!made)
                continue;
            QObject* o = made->containerObject();
            notifyReferenceChange(m_nodeRefs.at(index), o);
            c.node = made;
            c.nodeObject = o;
        }
        QSet<ICircuitElementNode*> held = terminalSet(c.node);
        for (ICircuitElementNode* terminal : terminals)
            if (!held.contains(terminal) && CircuitSolver->makeConnection(terminal, c.node))
                held.insert(terminal);
        for (int i = c.node->elementNodeCount() - 1; i >= 0; --i)
            if (!set.contains(c.node->elementNode(i)))
                CircuitSolver->breakConnection(c.node->elementNode(i), c.node);
    }
    // Names, properties and drawings as they were.
    for (Change& c : m_changes) {
        const SCircuitNodeState& t = target(c);
        if (!t.exists || !c.node)
            continue;
        loadStoredProperties(c.node->containerObject(), t.properties);
        CCircuitEditorNodeItem* item = CircuitEditor ? CircuitEditor->nodeItem(c.node) : nullptr;
        if (!item)
            continue;
        if (t.manual)
            item->addShape(t.path, true);
        else if (item->isManuallyConnected())
            item->setManuallyConnected(false);
        else
            item->updateNode();
    }
}

void CCircuitNodesChangeCmd::referenceDestroyed(int index, QObject*)
{
    if (index < 0 || index >= m_refs.count())
        return;
    const Ref r = m_refs.at(index);
    Change& c = m_changes[r.change];
    if (r.side < 0)
        c.node = nullptr;
    else
        (r.side ? c.after : c.before).terminals[r.terminal].element = nullptr;
}

void CCircuitNodesChangeCmd::referenceChanged(int index, QObject*, QObject* newObject)
{
    if (index < 0 || index >= m_refs.count() || !newObject)
        return;
    const Ref r = m_refs.at(index);
    Change& c = m_changes[r.change];
    if (r.side < 0) {
        c.nodeObject = newObject;
        c.node = qobject_cast<ICircuitNode*>(newObject);
    } else {
        SCircuitNodeState::Terminal& t = (r.side ? c.after : c.before).terminals[r.terminal];
        t.elementObject = newObject;
        t.element = qobject_cast<ICircuitElement*>(newObject);
    }
}

// ---------------------------------------------------------------- output variables

QList<SOutputVariableState> SOutputVariableState::listOf(ICircuit* circuit)
{
    QList<SOutputVariableState> list;
    for (int i = 0; circuit && i < circuit->outputVariableCount(); ++i) {
        ICircuitOutputVariable* v = circuit->outputVariable(i);
        if (!v)
            continue;
        SOutputVariableState s;
        s.kind = v->outputVariableType();
        if (s.kind == ICircuitOutputVariable::NodeVariable) {
            s.owner = v->circuitNode() ? v->circuitNode()->containerObject() : nullptr;
        } else {
            s.owner = v->circuitElement() ? v->circuitElement()->containerObject() : nullptr;
            if (s.kind == ICircuitOutputVariable::TerminalVariable && v->circuitElementNode())
                s.terminal = v->circuitElementNode()->nodeName();
            else
                s.elementVariable = v->elementOutputVariableName();
        }
        s.name = v->outputVariableName();
        s.ac = v->isACType();
        list << s;
    }
    return list;
}

COutputVariablesChangeCmd::COutputVariablesChangeCmd(const QList<SOutputVariableState>& before,
                                                     const QList<SOutputVariableState>& after)
    : m_before(before), m_after(after)
{
    for (const SOutputVariableState& s : qAsConst(m_before))
        m_referencedObjects << s.owner;
    for (const SOutputVariableState& s : qAsConst(m_after))
        m_referencedObjects << s.owner;
}

SOutputVariableState& COutputVariablesChangeCmd::entry(int index)
{
    return index < m_before.count() ? m_before[index] : m_after[index - m_before.count()];
}

void COutputVariablesChangeCmd::apply(const QList<SOutputVariableState>& list)
{
    if (!Circuit)
        return;
    // Variables that stay keep their objects; the others go, the missing ones come.
    QList<SOutputVariableState> now = SOutputVariableState::listOf(Circuit);
    QList<ICircuitOutputVariable*> kept;
    for (int i = Circuit->outputVariableCount() - 1; i >= 0; --i) {
        SOutputVariableState s = now.value(i);
        if (list.contains(s))
            kept.prepend(Circuit->outputVariable(i));
        else
            Circuit->removeOutputVariable(Circuit->outputVariable(i));
    }
    now = SOutputVariableState::listOf(Circuit);
    QList<ICircuitOutputVariable*> order;
    for (const SOutputVariableState& s : list) {
        const int at = now.indexOf(s);
        if (at >= 0) {
            order << Circuit->outputVariable(at);
            continue;
        }
        if (!s.owner || !s.ownerLive)
            continue;
        ICircuitOutputVariable* made = nullptr;
        if (s.kind == ICircuitOutputVariable::NodeVariable) {
            if (ICircuitNode* n = qobject_cast<ICircuitNode*>(s.owner))
                made = Circuit->addOutputVariable(n);
        } else if (ICircuitElement* e = qobject_cast<ICircuitElement*>(s.owner)) {
            if (s.kind == ICircuitOutputVariable::TerminalVariable) {
                if (ICircuitElementNode* t = e->elementNode(s.terminal))
                    made = Circuit->addOutputVariable(e, t);
            } else {
                made = Circuit->addOutputVariable(e, s.elementVariable);
            }
        }
        if (!made)
            continue;
        made->setOutputVariableName(s.name);
        made->setACType(s.ac);
        order << made;
    }
    auto* reorder = qobject_cast<ICircuitOutputVariableReorderSupport*>(Circuit->containerObject());
    for (int i = 0; reorder && i < order.count(); ++i)
        reorder->moveOutputVariable(order.at(i), i);
}

void COutputVariablesChangeCmd::referenceDestroyed(int index, QObject*)
{
    if (index >= 0 && index < m_before.count() + m_after.count())
        entry(index).ownerLive = false;
}

void COutputVariablesChangeCmd::referenceChanged(int index, QObject*, QObject* newObject)
{
    if (index < 0 || index >= m_before.count() + m_after.count() || !newObject)
        return;
    entry(index).owner = newObject;
    entry(index).ownerLive = true;
}

// ---------------------------------------------------------------- node states

namespace
{
bool hasEditableProperties(ICircuitNode* node)
{
    auto* p = qobject_cast<IEditableProperties*>(node->containerObject());
    return p && p->propertyCount() > 0;
}

// The wait after the last node came before the idle slices begin (an opened file adds
// its nodes one by one), and the length of a slice.
const int FillDelayMs = 200;
const int FillSliceMs = 4;
} // namespace

CCircuitNodeStateLog::CCircuitNodeStateLog(std::function<ICircuit*()> circuit) : m_circuit(std::move(circuit))
{
    m_fill.setSingleShot(true);
    QObject::connect(&m_fill, &QTimer::timeout, [this]() { fill(); });
}

void CCircuitNodeStateLog::take(QObject* o, ICircuitNode* n)
{
    m_known.insert(o, SCircuitNodeState::of(n));
    if (hasEditableProperties(n))
        m_withProperties.insert(o, n);
    else
        m_withProperties.remove(o);
}

void CCircuitNodeStateLog::fill(bool all)
{
    if (m_open && !all)
        return;
    if (m_stale) {
        ICircuit* circuit = m_circuit ? m_circuit() : nullptr;
        if (!circuit)
            return;
        m_known.clear();
        m_order.clear();
        m_withProperties.clear();
        m_dirty.clear();
        m_pending.clear();
        m_pending.reserve(circuit->nodeCount());
        for (int i = 0; i < circuit->nodeCount(); ++i) {
            QObject* o = circuit->node(i)->containerObject();
            m_order.insert(o, ++m_next);
            m_pending.append(o);
        }
        m_stale = false;
    }
    QElapsedTimer slice;
    slice.start();
    while (!m_pending.isEmpty() && (all || slice.elapsed() < FillSliceMs)) {
        QObject* o = m_pending.takeLast();
        // A node gone since is left out; one changed since is taken as it is now.
        if (m_order.contains(o) && !m_known.contains(o))
            take(o, qobject_cast<ICircuitNode*>(o));
    }
    if (!m_pending.isEmpty())
        m_fill.start(0);
}

CCircuitNodeStateLog::Touch& CCircuitNodeStateLog::touch(ICircuitNode* node)
{
    Touch& t = m_touched[node->containerObject()];
    t.node = node;
    return t;
}

void CCircuitNodeStateLog::added(ICircuitNode* node)
{
    if (!node)
        return;
    m_order.insert(node->containerObject(), ++m_next);
    if (m_open)
        touch(node).whole = true;
    else if (!m_stale)
        m_dirty.insert(node->containerObject(), node);
    else
        m_fill.start(FillDelayMs); // the states are taken once the circuit is made
}

void CCircuitNodeStateLog::removed(ICircuitNode* node)
{
    if (!node)
        return;
    QObject* o = node->containerObject();
    left(node);
    const auto it = m_order.constFind(o);
    if (it == m_order.constEnd())
        return;
    if (m_open)
        m_gone.insert(o, it.value());
    m_order.erase(it);
}

void CCircuitNodeStateLog::touched(ICircuitNode* node)
{
    if (!node)
        return;
    if (m_open)
        touch(node);
    else if (!m_stale)
        m_dirty.insert(node->containerObject(), node);
}

void CCircuitNodeStateLog::joined(ICircuitNode* node, ICircuitElementNode* terminal)
{
    if (!node)
        return;
    if (m_open)
        touch(node).joined.append(terminal);
    else
        touched(node);
}

void CCircuitNodeStateLog::left(ICircuitNode* node)
{
    if (!node)
        return;
    if (m_open)
        touch(node).whole = true;
    else
        touched(node);
}

void CCircuitNodeStateLog::forgetAll()
{
    m_fill.stop();
    m_pending.clear();
    m_known.clear();
    m_dirty.clear();
    m_withProperties.clear();
    m_order.clear();
    m_stale = true;
}

void CCircuitNodeStateLog::open(ICircuit* circuit)
{
    m_open = true;
    m_touched.clear();
    m_gone.clear();
    m_fill.stop();
    if (!m_stale && !m_pending.isEmpty())
        fill(true); // all that is left
    if (m_stale) {
        m_known.clear();
        m_order.clear();
        m_withProperties.clear();
        for (int i = 0; circuit && i < circuit->nodeCount(); ++i) {
            ICircuitNode* n = circuit->node(i);
            m_order.insert(n->containerObject(), ++m_next);
            take(n->containerObject(), n);
        }
        m_dirty.clear();
        m_stale = false;
        return;
    }
    for (auto it = m_dirty.constBegin(); it != m_dirty.constEnd(); ++it)
        if (m_order.contains(it.key())) {
            take(it.key(), it.value());
        } else {
            m_known.remove(it.key());
            m_withProperties.remove(it.key());
        }
    m_dirty.clear();
    // Their properties may change without a signal (an element they name going away).
    for (auto it = m_withProperties.constBegin(); it != m_withProperties.constEnd(); ++it)
        m_known.insert(it.key(), SCircuitNodeState::of(it.value()));
}

QList<CCircuitNodesChangeCmd::Change> CCircuitNodeStateLog::close()
{
    QList<CCircuitNodesChangeCmd::Change> changes;
    if (!m_open)
        return changes;
    m_open = false;
    for (auto it = m_withProperties.constBegin(); it != m_withProperties.constEnd(); ++it)
        touch(it.value());
    QVector<QPair<quint64, QObject*>> present, gone;
    for (auto it = m_touched.constBegin(); it != m_touched.constEnd(); ++it) {
        const auto at = m_order.constFind(it.key());
        if (at != m_order.constEnd())
            present.append({at.value(), it.key()});
        else if (m_gone.contains(it.key()))
            gone.append({m_gone.value(it.key()), it.key()});
    }
    std::sort(present.begin(), present.end());
    std::sort(gone.begin(), gone.end());
    for (const auto& p : qAsConst(present)) {
        const Touch& t = m_touched[p.second];
        ICircuitNode* n = t.node;
        const auto known = m_known.find(p.second);
        if (!t.whole && known != m_known.end()) {
            // Terminals only joined: the change lists those, the rest is compared whole.
            SCircuitNodeState after = SCircuitNodeState::of(n, false);
            SCircuitNodeState& before = known.value();
            for (ICircuitElementNode* joined : t.joined) {
                const SCircuitNodeState::Terminal terminal = SCircuitNodeState::terminalOf(joined);
                if (terminal.element)
                    after.terminals << terminal;
            }
            if (!after.terminals.isEmpty() || !before.sameRest(after)) {
                SCircuitNodeState from = before;
                from.terminals.clear();
                from.joinedOnly = after.joinedOnly = true;
                changes.append({p.second, n, from, after});
            }
            before.terminals += after.terminals;
            before.properties = after.properties;
            before.manual = after.manual;
            before.path = after.path;
        } else {
            const SCircuitNodeState after = SCircuitNodeState::of(n);
            SCircuitNodeState& before = m_known[p.second];
            if (before != after)
                changes.append({p.second, n, before, after});
            before = after;
        }
        if (hasEditableProperties(n))
            m_withProperties.insert(p.second, n);
        else
            m_withProperties.remove(p.second);
    }
    for (const auto& g : qAsConst(gone)) {
        const SCircuitNodeState before = m_known.take(g.second);
        m_withProperties.remove(g.second);
        if (before.exists)
            changes.append({g.second, nullptr, before, SCircuitNodeState()});
    }
    m_touched.clear();
    m_gone.clear();
    return changes;
}

// ---------------------------------------------------------------- edit step

namespace
{
QHash<const CCircuitEditor*, int>& openSteps()
{
    static QHash<const CCircuitEditor*, int> steps;
    return steps;
}
} // namespace

CCircuitEditStep::CCircuitEditStep(CCircuitEditor* editor, const QString& text) : m_editor(editor)
{
    if (!editor || !editor->undoStack()) {
        m_editor = nullptr;
        return;
    }
    m_outermost = openSteps()[editor]++ == 0;
    editor->undoStack()->beginGroup(text);
    ICircuit* c = m_outermost ? editor->circuit() : nullptr;
    if (m_outermost)
        editor->nodeStateLog()->open(c);
    m_variables = SOutputVariableState::listOf(c);
}

CCircuitEditStep::~CCircuitEditStep()
{
    if (!m_editor)
        return;
    CUndoRedoStack* stack = m_editor->undoStack();
    CUndoRedoGroupCmd* group = stack->openGroup();
    ICircuit* c = m_editor->circuit();
    const QList<CCircuitNodesChangeCmd::Change> changes =
        m_outermost ? m_editor->nodeStateLog()->close() : QList<CCircuitNodesChangeCmd::Change>();
    if (m_outermost && group && c) {
        const QList<SOutputVariableState> variables = SOutputVariableState::listOf(c);
        // Deleted elements come back first on undo: the nodes and variables hold them.
        int at = group->commandCount();
        for (int i = 0; i < group->commandCount(); ++i)
            if (dynamic_cast<CElementDeleteCmd*>(group->command(i))) {
                at = i;
                break;
            }
        if (!changes.isEmpty())
            group->insert(at, new CCircuitNodesChangeCmd(changes));
        if (!(variables == m_variables))
            group->insert(at, new COutputVariablesChangeCmd(m_variables, variables));
    }
    if (--openSteps()[m_editor] <= 0)
        openSteps().remove(m_editor);
    stack->endGroup();
}
