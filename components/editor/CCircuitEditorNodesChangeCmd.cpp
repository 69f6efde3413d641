/*
 * Reads a node's state (terminals, stored properties and hand-drawn path) and brings a list of
 * nodes to their state before or after a step. apply() starts from what the circuit holds now and
 * goes through the changes three times: it takes away nodes and terminals, then joins terminals
 * and makes lost nodes again, then restores properties and drawings. Terminals are held as an
 * element and a name and looked up when needed. The reference list built by the constructor lets
 * referenceDestroyed() and referenceChanged() keep the pointers in the changes current while
 * objects go and are made anew.
 */
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorKept.h"
#include "CCircuitEditorKeptRebase.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorNodeItem.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IQObjectLoadSave.h>

#include <QDomDocument>
#include <QSet>
#include <Zef/XmlWrite.h>

using namespace CCircuitEditorCmds;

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
    // A set given by the caller is emptied and filled again, so one set can serve change after
    // change; it then holds the same terminals as the list.
    QSet<ICircuitElementNode*>& seen = set ? *set : own;
    seen.clear();
    seen.reserve(state.terminals.count());
    for (const SCircuitNodeState::Terminal& t : state.terminals) {
        // The element is null once referenceDestroyed() has been told of it; such a terminal is
        // left out and the rest of the node is still restored.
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

QByteArray storedProperties(QObject* object)
{
    if (!QObjectLoadSave || !object)
        return QByteArray();
    QByteArray text;
    Zef::XmlWriter xml(&text);
    // The properties need one root element around them, as loadStoredProperties() parses the text
    // as a document and hands over its root.
    xml.writeStartElement(QStringLiteral("NodeInfo"));
    QObjectLoadSave->writeProperties(object, xml);
    xml.writeEndElement();
    return text;
}

void loadStoredProperties(QObject* object, const QByteArray& text)
{
    // Empty text means that nothing was stored, so the object keeps the properties it has.
    if (!QObjectLoadSave || !object || text.isEmpty())
        return;
    QDomDocument doc;
    doc.setContent(text);
    const QDomElement root = doc.documentElement();
    if (!root.isNull())
        QObjectLoadSave->loadProperties(object, doc, root);
}
} // namespace

// A null terminal or one without a parent element gives an empty record; callers test its element
// before they use it.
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

// Without terminals the cost does not grow with the size of the net; the caller then adds the few
// terminals that matter.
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
        // The path is kept for hand-drawn nodes alone, so a routed wire that merely takes another
        // way does not count as a change.
        if (state.manual)
            state.path = item->internalShape();
    }
    return state;
}

// Numbers the references: for each change the node, then the terminals before, then those after.
// With 2 terminals before and 3 after, change 0 takes indexes 0 to 5 (node 0, before 1 and 2,
// after 3 to 5) and the node of change 1 has index 6. m_refs and m_referencedObjects must grow
// together, since an index is used for both.
CCircuitNodesChangeCmd::CCircuitNodesChangeCmd(const QList<Change>& changes) : m_changes(changes)
{
    for (int c = 0; c < m_changes.count(); ++c) {
        const Change& change = m_changes.at(c);
        m_nodeRefs.append(m_refs.count());
        // Side -1 stands for the node itself; 0 and 1 are the before and after terminals.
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

void CCircuitNodesChangeCmd::apply(bool after)
{
    if (!CircuitSolver || !Circuit)
        return;
    auto target = [after](const Change& c) -> const SCircuitNodeState& { return after ? c.after : c.before; };
    const KeptConnections::Rebase rebase(Circuit);
    // Nodes that go and terminals that leave first: they may be wanted elsewhere. (Sets
    // for the look-ups: a ground net joins thousands of terminals.)
    const QSet<ICircuitNode*> listed = listedNodes();
    QSet<ICircuitElementNode*> set;
    for (Change& c : m_changes) {
        // The pointer is looked up in the set and not followed. A node no longer in the circuit
        // becomes null, which makes the second pass build it again where the target state exists.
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
            rebase.leave(c.after);
            // Uses the after side, not the target: going back, the target is the before side,
            // whose terminal list is empty for such a change.
            terminalsOf(c.after, &set);
            // Stops as soon as the joined terminals are found, so a long net is walked only at its
            // end. Counting down keeps the positions still to visit valid when one is removed.
            for (int i = c.node->elementNodeCount() - 1; i >= 0 && !set.isEmpty() && c.node->elementNodeCount() > 1;
                 --i)
                if (set.remove(c.node->elementNode(i)))
                    CircuitSolver->breakConnection(c.node->elementNode(i), c.node);
            continue;
        }
        terminalsOf(t, &set);
        // One terminal stays even if it is unwanted, so that the node object lives on. For a node
        // of A and B that should hold C and D, B leaves here, C and D join in the second pass, and
        // A leaves last.
        for (int i = c.node->elementNodeCount() - 1; i >= 0 && c.node->elementNodeCount() > 1; --i)
            if (!set.contains(c.node->elementNode(i)))
                CircuitSolver->breakConnection(c.node->elementNode(i), c.node);
    }
    // Starts once all the first pass's departures are done, so a terminal that moves from one node
    // to another is free whichever change is listed first.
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
            // The solver makes a node out of two terminals; with fewer left the node stays absent
            // and the other changes go on.
            if (terminals.count() < 2)
                continue;
            ICircuitNode* made = CircuitSolver->makeConnection(terminals.at(0), terminals.at(1));
            if (!made)
                continue;
            QObject* o = made->containerObject();
            // Takes the index of the node's reference, not that of the change: in the
            // constructor's example change 1 is reference 6.
            notifyReferenceChange(m_nodeRefs.at(index), o);
            c.node = made;
            c.nodeObject = o;
        }
        // Kept up to date by hand as terminals join, and entered only when the solver accepts one,
        // so each look-up stays cheap on a large net.
        QSet<ICircuitElementNode*> held = terminalSet(c.node);
        for (ICircuitElementNode* terminal : terminals)
            if (!held.contains(terminal) && CircuitSolver->makeConnection(terminal, c.node))
                held.insert(terminal);
        // Drops what the target does not list, including the terminal the first pass held back. It
        // must follow the joins, or the node could run empty before its new terminals arrive.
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
        // A hand-drawn target gets its path back; a node drawn by hand since then returns to
        // routed wires; any other is redrawn for its present terminals.
        if (t.manual)
            item->addShape(t.path, true);
        else if (item->isManuallyConnected())
            item->setManuallyConnected(false);
        else
            item->updateNode();
    }
}

// Clears the pointer used for work but keeps the object pointer beside it. The state stays in the
// list, so a later referenceChanged() can fill the same place again.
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

// Puts the new object in the place of the old one, found by index. A null object is ignored and
// leaves the entry as it was.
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
