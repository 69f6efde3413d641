/*
 * Keeps a last known state for the circuit's nodes and turns one editing step into a list of
 * before and after states. Outside a step the notifications merely mark nodes as dirty; open()
 * brings the known states up to date, the notifications that follow collect touched nodes, and
 * close() compares those with the known states and stores the new ones. While m_stale is set the
 * known states count for nothing and are read from the circuit anew, either in idle slices by
 * fill() or at once by open(). Nodes are keyed by their container object, and m_order gives each a
 * rising number that fixes the order of the changes.
 */
#include "CCircuitEditorCmds.h"

#include <ICircuit.h>
#include <ICircuitNode.h>
#include <IEditableProperties.h>

#include <QElapsedTimer>

#include <algorithm>

using namespace CCircuitEditorCmds;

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

// Also keeps m_withProperties in line with the node, since a node may gain or lose its editable
// properties between two readings.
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
    // A slice run in the middle of a step would store states already changed by it, and close()
    // would then miss the change. open() sets m_open before it calls fill(true), so all has to get
    // past this test.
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
        // Cleared while m_pending is still full: from here on added() and touched() mark nodes as
        // dirty instead of waiting for a full reading, and open() finishes whatever the slices
        // have left.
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
    // A zero wait lets the event loop handle what is queued before the next slice.
    if (!m_pending.isEmpty())
        m_fill.start(0);
    else if (!all)
        KeptConnections::lookThrough(m_circuit ? m_circuit() : nullptr); // what the first step would
}

CCircuitNodeStateLog::Touch& CCircuitNodeStateLog::touch(ICircuitNode* node)
{
    // The first touch of a node makes its entry; later ones in the same step add to it, so a node
    // has one entry however often it is reported.
    Touch& t = m_touched[node->containerObject()];
    t.node = node;
    return t;
}

void CCircuitNodeStateLog::added(ICircuitNode* node)
{
    if (!node)
        return;
    // m_next is not set back when the maps are cleared, so a later node has a higher number than
    // any before it.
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
    // Must come before the number is erased: within a step this makes the m_touched entry that
    // close() looks up in m_gone, and outside one it marks the node as dirty, so that open() drops
    // its known state.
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
    // Without the whole flag close() compares properties and drawing but does not read the
    // terminals again.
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
    // A terminal that leaves cannot be told by a list of joined ones, so the node is compared with
    // all its terminals.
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
    // Nothing is known yet, so the whole circuit is read here, before the step changes anything. A
    // null circuit leaves the log empty but no longer stale.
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
    // A dirty node still in m_order is read again; one without a number has left the circuit, and
    // its known state goes.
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

// Ends the step. The changes list the nodes present first and the nodes gone after them, both by
// rising number; without an open step the list is empty.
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
    // The hash gives its keys in no fixed order. Pairs sort by their number first, so nodes 7 and
    // 3 are reported as 3, 7.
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
                // Both sides carry just the joined terminals. When C joins a node of A and B, the
                // change goes from none to C, while the known state below grows to A, B, C for the
                // next step.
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
            // A node new in this step gets an empty state here, whose exists is false, so the
            // change reads as the node being made.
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
        // A node both added and removed within the step has no known state: take() returns an
        // empty one and no change is listed.
        if (before.exists)
            changes.append({g.second, nullptr, before, SCircuitNodeState()});
    }
    m_touched.clear();
    m_gone.clear();
    return changes;
}
