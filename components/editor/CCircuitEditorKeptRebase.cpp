/*
 * Collects, while a command changes nodes, terminals that a restored state names but their
 * elements now lack; the destructor then hands them over as kept connections.
 */
#include "CCircuitEditorKeptRebase.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>

namespace KeptConnections
{
Rebase::~Rebase()
{
    for (const auto& m : qAsConst(m_missing))
        add(m.first, m.second);
}

void Rebase::keepMissing(const SCircuitNodeState& state, ICircuitNode* node) const
{
    for (const SCircuitNodeState::Terminal& t : state.terminals) {
        if (!t.element || t.element->parentCircuit() != m_circuit || t.element->elementNode(t.name))
            continue;
        SKeptConnection kept;
        kept.terminal = t.name;
        kept.node = node ? node->nodeName() : QString();
        // With A.1, A.2 and B.1 in the state and A.2 gone, A.2 is kept with A.1 and B.1 as its
        // others.
        for (const SCircuitNodeState::Terminal& other : state.terminals)
            if (!(other == t) && other.element)
                kept.others << qMakePair(other.element->elementCaption(), other.name);
        m_missing << qMakePair(t.element, kept);
    }
}
} // namespace KeptConnections
