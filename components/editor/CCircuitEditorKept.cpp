#include "CCircuitEditorKept.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <Zef/XmlScan.h>

#include <QObject>
#include <QPointer>
#include <QVector>

namespace
{
// Beside an element that does not hold them itself.
class KeptBeside : public QObject
{
public:
    static const char* name() { return "_KeptConnections_"; }
    QList<SKeptConnection> list;
    static KeptBeside* of(QObject* element, bool make)
    {
        auto* kept = element ? element->findChild<KeptBeside*>(QLatin1String(name()), Qt::FindDirectChildrenOnly)
                             : nullptr;
        if (!kept && make && element) {
            kept = new KeptBeside;
            kept->setObjectName(QLatin1String(name()));
            kept->setParent(element);
        }
        return kept;
    }
};

ICircuitElementSavedTerminals* holder(ICircuitElement* element)
{
    return qobject_cast<ICircuitElementSavedTerminals*>(element ? element->containerObject() : nullptr);
}

// Counts the changes of kept connections made through set().
quint64& keptChanges()
{
    static quint64 changes = 0;
    return changes;
}

// The elements of a circuit that may keep connections naming others: those that kept
// some when the circuit was last looked through, and every element holding its own
// (it may gain some with its properties). Looked through again once a list changed
// elsewhere or an element joined the circuit, so that deleting many elements one by
// one (in any order) does not walk the whole circuit for each.
struct KeepingElements
{
    quint64 changes = 0;
    int count = 0;
    // Every element then: additions come after the last of them, and once the circuit's
    // last element is one of these, every element added since is gone again.
    QHash<QObject*, QPointer<QObject>> all;
    QVector<QPair<QPointer<QObject>, ICircuitElement*>> elements;
};

const QVector<QPair<QPointer<QObject>, ICircuitElement*>>& keepingElements(ICircuit* circuit)
{
    static QHash<ICircuit*, KeepingElements> known;
    const int count = circuit->elementCount();
    ICircuitElement* lastElement = count > 0 ? circuit->element(count - 1) : nullptr;
    QObject* last = lastElement ? lastElement->containerObject() : nullptr;
    KeepingElements& k = known[circuit];
    if (k.changes == keptChanges() && last && count <= k.count && k.all.value(last) == last)
        return k.elements;
    k = KeepingElements();
    k.changes = keptChanges();
    k.count = count;
    k.all.reserve(count);
    for (int i = 0; i < count; ++i) {
        ICircuitElement* e = circuit->element(i);
        QObject* o = e ? e->containerObject() : nullptr;
        if (!o)
            continue;
        k.all.insert(o, o);
        if (holder(e) || !KeptConnections::of(e).isEmpty())
            k.elements.append(qMakePair(QPointer<QObject>(o), e));
    }
    return k.elements;
}

void setKept(ICircuitElement* element, const QList<SKeptConnection>& kept);
} // namespace

bool KeptConnections::heldByElement(ICircuitElement* element) { return holder(element) != nullptr; }

QList<SKeptConnection> KeptConnections::of(ICircuitElement* element)
{
    if (ICircuitElementSavedTerminals* h = holder(element))
        return h->keptConnections();
    KeptBeside* beside = KeptBeside::of(element ? element->containerObject() : nullptr, false);
    return beside ? beside->list : QList<SKeptConnection>();
}

void KeptConnections::set(ICircuitElement* element, const QList<SKeptConnection>& kept)
{
    ++keptChanges();
    setKept(element, kept);
}

namespace
{
void setKept(ICircuitElement* element, const QList<SKeptConnection>& kept)
{
    if (ICircuitElementSavedTerminals* h = holder(element)) {
        h->setKeptConnections(kept);
        return;
    }
    if (kept.isEmpty())
        delete KeptBeside::of(element ? element->containerObject() : nullptr, false);
    else if (KeptBeside* beside = KeptBeside::of(element ? element->containerObject() : nullptr, true))
        beside->list = kept;
}
} // namespace

void KeptConnections::add(ICircuitElement* element, const SKeptConnection& kept)
{
    QList<SKeptConnection> list = of(element);
    for (const SKeptConnection& k : qAsConst(list))
        if (k.terminal == kept.terminal)
            return;
    list << kept;
    set(element, list);
}

QList<KeptConnections::ForgottenOther> KeptConnections::forgetOthers(ICircuit* circuit, const QString& caption)
{
    QList<ForgottenOther> forgotten;
    if (!circuit)
        return forgotten;
    for (const auto& candidate : keepingElements(circuit)) {
        ICircuitElement* e = candidate.second;
        if (!candidate.first || e->parentCircuit() != circuit)
            continue;
        QList<SKeptConnection> kept = of(e);
        bool changed = false;
        for (SKeptConnection& k : kept)
            for (int j = k.others.size() - 1; j >= 0; --j)
                if (k.others.at(j).first == caption) {
                    forgotten << ForgottenOther{e->elementCaption(), k.terminal, k.others.takeAt(j)};
                    changed = true;
                }
        // Fewer kept connections: the elements that may keep some stay the same.
        if (changed)
            setKept(e, kept);
    }
    return forgotten;
}

void KeptConnections::restoreOthers(ICircuit* circuit, const QList<ForgottenOther>& forgotten)
{
    for (const ForgottenOther& f : forgotten) {
        ICircuitElement* e = byCaption(circuit, f.holder);
        QList<SKeptConnection> kept = of(e);
        for (SKeptConnection& k : kept)
            if (k.terminal == f.terminal && !k.others.contains(f.other)) {
                k.others << f.other;
                set(e, kept);
                break;
            }
    }
}

ICircuitElement* KeptConnections::byCaption(ICircuit* circuit, const QString& caption)
{
    for (int i = 0; circuit && i < circuit->elementCount(); ++i)
        if (ICircuitElement* e = circuit->element(i))
            if (e->elementCaption() == caption)
                return e;
    return nullptr;
}

ICircuitNode* KeptConnections::nodeOfTerminal(ICircuit* circuit, ICircuitElementNode* terminal)
{
    for (int i = 0; circuit && terminal && i < circuit->nodeCount(); ++i)
        if (ICircuitNode* n = circuit->node(i))
            for (int j = 0; j < n->elementNodeCount(); ++j)
                if (n->elementNode(j) == terminal)
                    return n;
    return nullptr;
}

QStringList KeptConnections::join(ICircuit* circuit, ICircuitSolver* solver, ICircuitElement* element)
{
    QStringList joined;
    const QList<SKeptConnection> kept = of(element);
    if (kept.isEmpty() || !solver)
        return joined;
    QList<SKeptConnection> still;
    for (const SKeptConnection& k : kept) {
        ICircuitElementNode* t = element->elementNode(k.terminal);
        if (!t) {
            still << k;
            continue;
        }
        if (nodeOfTerminal(circuit, t)) {
            joined << k.terminal; // joined already (by the node records, or as another's)
            continue;
        }
        // An element it joined that is not found by its caption was renamed (a removed
        // one is forgotten as it goes): the connection stays kept, refused, never guessed.
        bool unknown = false;
        for (const auto& other : k.others)
            unknown = unknown || !byCaption(circuit, other.first);
        if (unknown) {
            still << k;
            continue;
        }
        ICircuitNode* node = nullptr;
        QList<ICircuitElementNode*> free;
        for (const auto& other : k.others) {
            ICircuitElement* oe = byCaption(circuit, other.first);
            ICircuitElementNode* ot = oe ? oe->elementNode(other.second) : nullptr;
            if (!ot || ot == t)
                continue;
            ICircuitNode* on = nodeOfTerminal(circuit, ot);
            if (!node)
                node = on;
            if (!on)
                free << ot;
        }
        if (node) {
            solver->makeConnection(t, node);
        } else if (!free.isEmpty()) {
            node = solver->makeConnection(t, free.takeFirst());
            if (node && !k.node.trimmed().isEmpty())
                node->setNodeName(Zef::ownText(k.node));
        }
        for (ICircuitElementNode* f : qAsConst(free))
            if (node && !nodeOfTerminal(circuit, f))
                solver->makeConnection(f, node);
        if (node)
            joined << k.terminal;
        // The terminal is there: what it joined is joined, or is no longer there.
    }
    set(element, still);
    return joined;
}

void KeptConnections::renameOthers(ICircuit* circuit, ICircuitElement* element, const QHash<QString, QString>& copies)
{
    QList<SKeptConnection> kept = of(element);
    if (kept.isEmpty())
        return;
    QList<SKeptConnection> still;
    for (SKeptConnection k : qAsConst(kept)) {
        QList<QPair<QString, QString>> others;
        bool outside = false;
        for (const auto& other : qAsConst(k.others))
            if (copies.contains(other.first))
                others << qMakePair(copies.value(other.first), other.second);
            else
                outside = outside || byCaption(circuit, other.first);
        k.others = others;
        if (!outside && !k.others.isEmpty())
            still << k;
    }
    set(element, still);
}
