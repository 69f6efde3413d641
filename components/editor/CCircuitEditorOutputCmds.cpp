/*
 * Takes the circuit's output variables as a list of plain states and brings the circuit back to
 * such a list. apply() removes the variables the list lacks, finds or makes those it names and
 * then puts them in its order. A state names its owner by object, so the command registers the
 * owners as references, the before list first and the after list behind it, and updates them as
 * owners go or are replaced.
 */
#include "CCircuitEditorCmds.h"

#include <ICircuit.h>
#include <ICircuitOutputVariable.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>

using namespace CCircuitEditorCmds;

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
            // A terminal is stored by name beside its element, so it can be found again on an
            // element that has been made anew.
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

// Maps a reference index to its state, in the order the constructor registered the owners. With 2
// states before and 3 after, index 1 is the second before state and index 4 the third after state.
// Callers check the range.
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
    // Runs from the end: removing a variable leaves the positions below it as they were, so they
    // still match the states read above.
    for (int i = Circuit->outputVariableCount() - 1; i >= 0; --i) {
        SOutputVariableState s = now.value(i);
        if (list.contains(s))
            kept.prepend(Circuit->outputVariable(i));
        else
            Circuit->removeOutputVariable(Circuit->outputVariable(i));
    }
    // Read again because the removals have shifted the positions, and the index found below is
    // used on the circuit.
    now = SOutputVariableState::listOf(Circuit);
    QList<ICircuitOutputVariable*> order;
    for (const SOutputVariableState& s : list) {
        const int at = now.indexOf(s);
        if (at >= 0) {
            order << Circuit->outputVariable(at);
            continue;
        }
        // A variable whose owner is gone and not replaced is passed over; the rest of the list is
        // still restored.
        if (!s.owner || !s.ownerLive)
            continue;
        ICircuitOutputVariable* made = nullptr;
        if (s.kind == ICircuitOutputVariable::NodeVariable) {
            if (ICircuitNode* n = qobject_cast<ICircuitNode*>(s.owner))
                made = Circuit->addOutputVariable(n);
        } else if (ICircuitElement* e = qobject_cast<ICircuitElement*>(s.owner)) {
            if (s.kind == ICircuitOutputVariable::TerminalVariable) {
                // An element that no longer has a terminal of this name gives no variable.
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
    // Moving is an optional interface; without it the variables keep the order the circuit gave
    // them. Positions are filled from the front: for B, A first B goes to 0, then A to 1.
    auto* reorder = qobject_cast<ICircuitOutputVariableReorderSupport*>(Circuit->containerObject());
    for (int i = 0; reorder && i < order.count(); ++i)
        reorder->moveOutputVariable(order.at(i), i);
}

void COutputVariablesChangeCmd::referenceDestroyed(int index, QObject*)
{
    // Only the flag changes. The owner pointer stays in the state, and apply() tests the flag
    // before it casts the owner.
    if (index >= 0 && index < m_before.count() + m_after.count())
        entry(index).ownerLive = false;
}

void COutputVariablesChangeCmd::referenceChanged(int index, QObject*, QObject* newObject)
{
    if (index < 0 || index >= m_before.count() + m_after.count() || !newObject)
        return;
    // Both are set together: a new owner makes the state usable again after referenceDestroyed()
    // had ruled it out.
    entry(index).owner = newObject;
    entry(index).ownerLive = true;
}
