#include "CCircuitEditorKept.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <ElementRunRefusal.h>
#include <Zef/XmlScan.h>

#include <QDomElement>
#include <QObject>
#include <QPointer>
#include <QVector>

namespace
{
// Beside an element that does not hold them itself.
class KeptBeside : public QObject
{
public:
    static const char* name() { return keptBesideObjectName(); }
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
// elsewhere, so that deleting many elements one by one (in any order) does not walk the
// whole circuit for each. Elements that joined since are looked at alone: they stand
// after every element known, at the end of the circuit's list (an element leaves its
// circuit only to be destroyed).
struct KeepingElements
{
    quint64 changes = 0;
    int count = 0; // the circuit's elements when last looked at
    // Every element seen (some may be gone since).
    QHash<QObject*, QPointer<QObject>> all;
    QVector<QPair<QPointer<QObject>, ICircuitElement*>> elements;
};

// Held by the circuit's object (and gone with it), found through a property of it.
class KeepingElementsOfCircuit : public QObject
{
public:
    KeepingElements k;
    static KeepingElements* of(QObject* circuit)
    {
        static const char* const name = "_KeepingElements_";
        if (auto* known = dynamic_cast<KeepingElementsOfCircuit*>(circuit->property(name).value<QObject*>()))
            return &known->k;
        auto* made = new KeepingElementsOfCircuit;
        made->setParent(circuit);
        circuit->setProperty(name, QVariant::fromValue<QObject*>(made));
        return &made->k;
    }
};

bool mayKeep(ICircuitElement* e);

const QVector<QPair<QPointer<QObject>, ICircuitElement*>>& keepingElements(ICircuit* circuit)
{
    static const QVector<QPair<QPointer<QObject>, ICircuitElement*>> none;
    QObject* object = circuit->containerObject();
    if (!object)
        return none;
    const int count = circuit->elementCount();
    KeepingElements& k = *KeepingElementsOfCircuit::of(object);
    const auto seen = [&k](QObject* o) {
        const auto it = k.all.constFind(o);
        return it != k.all.constEnd() && it.value() == o;
    };
    // The elements that joined since (none known among them), newest first.
    QVector<QPair<QObject*, ICircuitElement*>> joined;
    bool whole = k.changes != keptChanges() || k.all.size() > 2 * count + 64;
    for (int i = count - 1; i >= 0 && !whole; --i) {
        ICircuitElement* e = circuit->element(i);
        QObject* o = e ? e->containerObject() : nullptr;
        if (!o)
            continue;
        if (seen(o))
            break;
        whole = k.all.contains(o); // a new element where a gone one was
        joined.append(qMakePair(o, e));
    }
    // More elements than the known and the joined ones: one left and came back.
    whole = whole || count > k.count + joined.size();
    if (!whole) {
        k.count = count;
        for (auto it = joined.crbegin(); it != joined.crend(); ++it) {
            k.all.insert(it->first, it->first);
            if (mayKeep(it->second))
                k.elements.append(qMakePair(QPointer<QObject>(it->first), it->second));
        }
        return k.elements;
    }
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
        if (mayKeep(e))
            k.elements.append(qMakePair(QPointer<QObject>(o), e));
    }
    return k.elements;
}

// Those of keepingElements() still in the circuit.
QVector<ICircuitElement*> keepingIn(ICircuit* circuit)
{
    QVector<ICircuitElement*> elements;
    if (!circuit)
        return elements;
    for (const auto& candidate : keepingElements(circuit))
        if (candidate.first && candidate.second->parentCircuit() == circuit)
            elements << candidate.second;
    return elements;
}

void setKept(ICircuitElement* element, const QList<SKeptConnection>& kept);
ICircuitElementNode* terminalOf(ICircuit* circuit, const QPair<QString, QString>& other);
} // namespace

bool KeptConnections::heldByElement(ICircuitElement* element) { return holder(element) != nullptr; }

namespace
{
bool mayKeep(ICircuitElement* e) { return holder(e) || !KeptConnections::of(e).isEmpty(); }
} // namespace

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
    else if (KeptBeside* beside = KeptBeside::of(element ? element->containerObject() : nullptr, true)) {
        beside->list = kept;
        QStringList terminals;
        for (const SKeptConnection& k : kept)
            terminals << k.terminal;
        beside->setProperty("terminals", terminals);
    }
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
    for (ICircuitElement* e : keepingIn(circuit)) {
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

void KeptConnections::lookThrough(ICircuit* circuit)
{
    if (circuit)
        keepingElements(circuit);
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

QList<QPair<QString, QString>> KeptConnections::nodeMates(ICircuit* circuit, ICircuitElement* element,
                                                         const SKeptConnection& kept)
{
    QList<QPair<QString, QString>> mates;
    const QPair<QString, QString> self(element->elementCaption(), kept.terminal);
    QSet<ICircuitNode*> nodes;
    for (const auto& other : kept.others)
        if (ICircuitNode* n = nodeOfTerminal(circuit, terminalOf(circuit, other)))
            nodes.insert(n);
    if (nodes.isEmpty())
        return mates;
    const NamedTerminals named = namedTerminals(circuit);
    QSet<QPair<QString, QString>> seen(kept.others.begin(), kept.others.end());
    for (ICircuitNode* n : qAsConst(nodes))
        for (int j = 0; j < n->elementNodeCount(); ++j) {
            ICircuitElementNode* t = n->elementNode(j);
            ICircuitElement* e = t ? t->parentElement() : nullptr;
            if (!e)
                continue;
            const QPair<QString, QString> ref(e->elementCaption(), t->nodeName());
            QList<QPair<QString, QString>> here{ref};
            for (ICircuitElement* keeper : named.value(ref))
                for (const SKeptConnection& k : of(keeper))
                    if (k.others.contains(ref))
                        here << qMakePair(keeper->elementCaption(), k.terminal);
            for (const auto& m : qAsConst(here))
                if (m != self && !seen.contains(m)) {
                    seen.insert(m);
                    mates << m;
                }
        }
    return mates;
}

void KeptConnections::renameOthers(ICircuit* circuit, ICircuitElement* element, const QHash<QString, QString>& copies,
                                   const QHash<QString, QList<QPair<QString, QString>>>& mates)
{
    QList<SKeptConnection> kept = of(element);
    if (kept.isEmpty())
        return;
    QList<SKeptConnection> still;
    for (SKeptConnection k : qAsConst(kept)) {
        QSet<QPair<QString, QString>> named(k.others.begin(), k.others.end());
        for (const auto& mate : mates.value(k.terminal))
            if (!named.contains(mate)) {
                named.insert(mate);
                k.others << mate;
            }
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

void KeptConnections::restore(ICircuit* circuit, const Sets& sets)
{
    for (auto it = sets.constBegin(); it != sets.constEnd(); ++it)
        if (ICircuitElement* e = byCaption(circuit, it.key())) {
            if (!(of(e) == it.value()))
                set(e, it.value());
            // Its file has the port again (it changed since the step): joined as a load joins it.
            for (const SKeptConnection& k : it.value())
                if (e->elementNode(k.terminal)) {
                    join(circuit, circuit->solver(), e);
                    break;
                }
        }
}

QHash<ICircuitElementNode*, ICircuitNode*> KeptConnections::terminalNodes(ICircuit* circuit)
{
    QHash<ICircuitElementNode*, ICircuitNode*> nodes;
    for (int i = 0; circuit && i < circuit->nodeCount(); ++i)
        if (ICircuitNode* n = circuit->node(i))
            for (int j = 0; j < n->elementNodeCount(); ++j)
                nodes.insert(n->elementNode(j), n);
    return nodes;
}

KeptConnections::NamedTerminals KeptConnections::namedTerminals(ICircuit* circuit)
{
    NamedTerminals named;
    for (ICircuitElement* e : keepingIn(circuit))
        for (const SKeptConnection& k : of(e))
            for (const auto& other : k.others)
                if (!named.value(other).contains(e))
                    named[other] << e;
    return named;
}

QStringList KeptConnections::recordPorts(const QDomElement& record) { return recordPorts(Zef::propertyRecords(record)); }

QStringList KeptConnections::recordPorts(const Zef::PropertyRecords& properties)
{
    QStringList ports;
    for (const Zef::PropertyRecord& p : properties)
        if (p.group == QLatin1String("Nodes") && !ports.contains(p.name))
            ports << p.name;
    return ports;
}

QStringList KeptConnections::portsThen(ICircuitElement* element, const QString& terminal, const QStringList& recordPorts,
                                       const QHash<ICircuitElementNode*, ICircuitNode*>& nodes)
{
    if (!element)
        return QStringList();
    // The record had the terminal: its file lost the port, and every port it had is another.
    if (heldByElement(element) && !terminal.isEmpty() && recordPorts.contains(terminal))
        return recordPorts;
    // A damaged record (or none known): the terminal was one of those free now.
    QStringList joined;
    for (const QString& name : element->elementNodeNames())
        if (nodes.contains(element->elementNode(name)))
            joined << name;
    return joined;
}

namespace
{
ICircuitElementNode* terminalOf(ICircuit* circuit, const QPair<QString, QString>& other)
{
    ICircuitElement* e = KeptConnections::byCaption(circuit, other.first);
    return e ? e->elementNode(other.second) : nullptr;
}

KeptConnections::Sets keptNow(ICircuit* circuit)
{
    KeptConnections::Sets sets;
    for (ICircuitElement* e : keepingIn(circuit)) {
        const QList<SKeptConnection> kept = KeptConnections::of(e);
        if (!kept.isEmpty())
            sets.insert(e->elementCaption(), kept);
    }
    return sets;
}
} // namespace

void KeptConnections::Step::open(ICircuit* circuit)
{
    m_circuit = circuit;
    m_holders.clear();
    m_atOpen.clear();
    m_deleted.clear();
    m_mates.clear();
    if (!circuit)
        return;
    for (ICircuitElement* e : keepingIn(circuit)) {
        const QList<SKeptConnection> kept = of(e);
        if (!kept.isEmpty())
            m_holders << Holder{e->containerObject(), e, e->elementCaption(), kept};
    }
    // A step of a circuit that keeps nothing costs nothing more.
    if (m_holders.isEmpty())
        return;
    m_atOpen = terminalNodes(circuit);
    // The lost ports that were on each node: those whose kept connections name one of
    // its terminals.
    QHash<ICircuitNode*, QList<QPair<QString, QString>>> lostOn;
    for (const Holder& h : qAsConst(m_holders))
        for (const SKeptConnection& k : h.kept)
            for (const auto& other : k.others) {
                ICircuitElementNode* t = terminalOf(circuit, other);
                ICircuitNode* n = t ? m_atOpen.value(t) : nullptr;
                const QPair<QString, QString> port(h.caption, k.terminal);
                if (n && !lostOn.value(n).contains(port))
                    lostOn[n] << port;
            }
    // The terminals and lost ports beside each terminal a kept connection names: they
    // stand for its node when its element is deleted.
    for (const Holder& h : qAsConst(m_holders))
        for (const SKeptConnection& k : h.kept)
            for (const auto& other : k.others) {
                ICircuitElementNode* t = terminalOf(circuit, other);
                ICircuitNode* n = t ? m_atOpen.value(t) : nullptr;
                if (!n || m_mates.contains(other))
                    continue;
                QList<QPair<QString, QString>>& mates = m_mates[other];
                for (int j = 0; j < n->elementNodeCount(); ++j)
                    if (ICircuitElementNode* m = n->elementNode(j))
                        if (m != t && m->parentElement())
                            mates << qMakePair(m->parentElement()->elementCaption(), m->nodeName());
                mates << lostOn.value(n);
            }
}

bool KeptConnections::Step::lostPortThere(const QPair<QString, QString>& port) const
{
    for (const Holder& h : m_holders)
        if (h.caption == port.first && h.object && byCaption(m_circuit, h.caption) == h.element)
            for (const SKeptConnection& k : h.kept)
                if (k.terminal == port.second)
                    return true;
    return false;
}

bool KeptConnections::Step::reconnected(const Holder& h, const SKeptConnection& k,
                                        const QHash<ICircuitElementNode*, ICircuitNode*>& now) const
{
    const QPair<QString, QString> self(h.caption, k.terminal);
    for (const QString& name : h.element->elementNodeNames()) {
        ICircuitElementNode* port = h.element->elementNode(name);
        // A port joined already (whose node may have merged with another) stands for no
        // lost one, nor does one the element had when the connection was kept.
        ICircuitNode* node = now.value(port);
        if (!node || m_atOpen.value(port) || k.portsThen.contains(name))
            continue;
        for (int j = 0; j < node->elementNodeCount(); ++j) {
            ICircuitElementNode* t = node->elementNode(j);
            ICircuitElement* e = t ? t->parentElement() : nullptr;
            if (!e || e == h.element)
                continue;
            if (k.others.contains(qMakePair(e->elementCaption(), t->nodeName())))
                return true;
            // A port of another element that kept the same connection, joined by this step.
            if (m_atOpen.value(t))
                continue;
            for (const Holder& other : m_holders)
                if (other.element == e && other.object)
                    for (const SKeptConnection& ok : other.kept)
                        if (ok.others.contains(self) && !ok.portsThen.contains(t->nodeName()))
                            return true;
        }
    }
    return false;
}

void KeptConnections::Step::nodeDeleted(ICircuitNode* node)
{
    if (m_holders.isEmpty() || !node)
        return;
    for (int j = 0; j < node->elementNodeCount(); ++j)
        if (ICircuitElementNode* t = node->elementNode(j))
            if (ICircuitElement* e = t->parentElement())
                m_deleted.insert(qMakePair(e->elementCaption(), t->nodeName()));
}

bool KeptConnections::Step::close()
{
    if (m_holders.isEmpty())
        return false;
    const QHash<ICircuitElementNode*, ICircuitNode*> now = terminalNodes(m_circuit);
    for (const Holder& h : qAsConst(m_holders)) {
        if (!h.object || h.element->parentCircuit() != m_circuit)
            continue;
        const QList<SKeptConnection> kept = of(h.element);
        QList<SKeptConnection> still;
        for (SKeptConnection k : kept) {
            const QPair<QString, QString> self(h.caption, k.terminal);
            // An element deleted: the terminals that were on its node stand for it.
            bool hadOthers = false;
            for (const SKeptConnection& was : h.kept) {
                if (was.terminal != k.terminal)
                    continue;
                hadOthers = !was.others.isEmpty();
                for (const auto& other : was.others)
                    if (!k.others.contains(other) && !byCaption(m_circuit, other.first))
                        for (const auto& mate : m_mates.value(other))
                            if (mate != self && !k.others.contains(mate) &&
                                (terminalOf(m_circuit, mate) || lostPortThere(mate)))
                                k.others << mate;
            }
            // The terminals of a node the user deleted leave it; when no terminal that is
            // there is left, it was on that node (with the ports other elements lost) and goes.
            bool left = false, there = false;
            for (int j = k.others.size() - 1; j >= 0; --j)
                if (m_deleted.contains(k.others.at(j))) {
                    k.others.removeAt(j);
                    left = true;
                } else {
                    there = there || terminalOf(m_circuit, k.others.at(j));
                }
            // One that joins nothing now (the elements it joined are deleted) goes too.
            if ((left && !there) || (hadOthers && k.others.isEmpty()) || reconnected(h, k, now))
                continue;
            still << k;
        }
        if (!(still == kept))
            set(h.element, still);
    }
    before.clear();
    for (const Holder& h : qAsConst(m_holders))
        before.insert(h.caption, h.kept);
    after = keptNow(m_circuit);
    if (before == after)
        return false;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!after.contains(it.key()))
            after.insert(it.key(), QList<SKeptConnection>());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        if (!before.contains(it.key()))
            before.insert(it.key(), QList<SKeptConnection>());
    return true;
}
