#include "CCircuitEditorKeptRebase.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <QSet>

#include <algorithm>

namespace KeptConnections
{
Rebase::~Rebase()
{
    if (m_missing.isEmpty())
        return;
    // The state restored says where the terminal is now: it replaces one kept before
    // (whose ports then it keeps). Where none was, the ports the element had then are not
    // known: those joined now cannot stand for it.
    const QHash<ICircuitElementNode*, ICircuitNode*> nodes = terminalNodes(m_circuit);
    for (auto m : qAsConst(m_missing)) {
        QList<SKeptConnection> kept = of(m.first);
        auto was = std::find_if(kept.begin(), kept.end(),
                                [&](const SKeptConnection& k) { return k.terminal == m.second.terminal; });
        if (was == kept.end()) {
            m.second.portsThen = portsThen(m.first, m.second.terminal, QStringList(), nodes);
            kept << m.second;
        } else {
            m.second.portsThen = was->portsThen;
            *was = m.second;
        }
        if (!(kept == of(m.first)))
            set(m.first, kept);
    }
}

void Rebase::leave(const SCircuitNodeState& joined) const
{
    QSet<QPair<QString, QString>> leaving;
    for (const SCircuitNodeState::Terminal& t : joined.terminals)
        if (t.element)
            leaving.insert(qMakePair(t.element->elementCaption(), t.name));
    if (leaving.isEmpty())
        return;
    QList<ICircuitElement*> holders;
    const NamedTerminals named = namedTerminals(m_circuit);
    for (auto it = named.constBegin(); it != named.constEnd(); ++it)
        if (leaving.contains(it.key()))
            for (ICircuitElement* e : it.value())
                if (!holders.contains(e))
                    holders << e;
    for (ICircuitElement* e : qAsConst(holders)) {
        QList<SKeptConnection> kept = of(e);
        for (SKeptConnection& k : kept) {
            const bool own = leaving.contains(qMakePair(e->elementCaption(), k.terminal));
            QList<QPair<QString, QString>> side;
            for (const auto& other : qAsConst(k.others))
                if (leaving.contains(other) == own)
                    side << other;
            if (!side.isEmpty())
                k.others = side;
        }
        if (!(kept == of(e)))
            set(e, kept);
    }
}

void Rebase::keepMissing(const SCircuitNodeState& state, ICircuitNode* node) const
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
} // namespace KeptConnections
