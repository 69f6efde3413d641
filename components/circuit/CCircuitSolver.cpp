/*
 * Builds circuit elements from descriptions and symbol files, and joins or separates their
 * terminals in the one circuit it owns. Connection calls check that nodes and elements belong to
 * that circuit, change the node, and tell the circuit when a node is added, merged or emptied.
 * Disconnecting an element first gathers terminal and node pairs, then passes them to the
 * single-terminal breakConnection. Creation and deletion hand some description types to factories
 * registered by name. The description dictionary and the XML helper must be set before an element
 * can be made.
 */
#include "CCircuitSolver.h"

#include "CCircuitElement.h"
#include "CCircuitElementNode.h"
#include "CCircuitElementSymbol.h"
#include "CCircuitNode.h"
#include "ObjectHolders.h"

#include <IDefaultPropertyManager.h>
#include <IElementDesc.h>
#include <IElementDescDict.h>
#include <IXmlUtils.h>

#include <QSet>
#include <QVector>

#include <algorithm>
#include <QSvgRenderer>

// Members are destroyed in reverse order of declaration, so holders goes first and circuit last.
class CCircuitSolverData
{
public:
    explicit CCircuitSolverData(QObject* owner) : holders(owner) {}
    CCircuit circuit;
    QString symbolFilesPath;
    IElementDescDict* dict = nullptr;
    IXmlUtils* xmlUtils = nullptr;
    IDefaultPropertyManager* defaultPropertyManager = nullptr;
    // createElement and deleteElement search this by the last section of a name, so a factory
    // registered as "subckt" serves "Amp.subckt".
    QMap<QString, ICircuitElementFactory*> factories;
    QMap<QString, ICircuitElementSymbolLoader*> symbolLoaders;
    // Null except while an element is being deleted directly; deleteElement compares against it to
    // avoid scheduling a second deletion.
    ICircuitElement* deletingAtOnce = nullptr;
    CSymbolFileCache symbols;
    // The parents of the elements and nodes made here.
    ObjectHolders holders;
};

namespace
{
// The registry key of a complete element name: its last "."-section ("Amp.subckt" -> "subckt").
QString factoryKey(const QString& name) { return name.section(QLatin1Char('.'), -1); }

bool belongs(ICircuitElement* e, ICircuit* c) { return e && e->parentCircuit() == c; }

// Gives null for a null node and for an ICircuitNode whose container object is not a CCircuitNode,
// so callers need just one test.
CCircuitNode* usable(ICircuitNode* n) { return n ? qobject_cast<CCircuitNode*>(n->containerObject()) : nullptr; }

// Drops the value under every name it was registered with. erase already returns the next
// position, so the iterator advances by hand only when nothing was erased.
template <class T> void removeAll(QMap<QString, T*>& map, T* value)
{
    for (auto it = map.begin(); it != map.end();)
        it = it.value() == value ? map.erase(it) : it + 1;
}

typedef QList<QPair<ICircuitElementNode*, ICircuitNode*>> NodePairs;
} // namespace

CCircuitSolver::CCircuitSolver(QObject* parent) : QObject(parent), d(new CCircuitSolverData(this))
{
    d->circuit.setCircuitSolver(this);
}

CCircuitSolver::~CCircuitSolver()
{
    // Runs while the QObject base is still whole; Qt deletes the remaining child objects only
    // after this destructor body.
    delete d;
    d = nullptr;
}

void CCircuitSolver::setSymbolFilesPath(const QString& path) { d->symbolFilesPath = path; }
QString CCircuitSolver::symbolFilesPath() const { return d->symbolFilesPath; }
void CCircuitSolver::setElementDescDict(IElementDescDict* dict) { d->dict = dict; }
IElementDescDict* CCircuitSolver::elementDescDict() const { return d->dict; }
void CCircuitSolver::setXmlUtils(IXmlUtils* xmlUtils) { d->xmlUtils = xmlUtils; }
IXmlUtils* CCircuitSolver::xmlUtils() const { return d->xmlUtils; }
void CCircuitSolver::setDefaultPropertyManager(IDefaultPropertyManager* manager)
{
    d->defaultPropertyManager = manager;
}
void CCircuitSolver::setDeletingAtOnce(ICircuitElement* element) { d->deletingAtOnce = element; }

IDefaultPropertyManager* CCircuitSolver::defaultPropertyManager() const { return d->defaultPropertyManager; }

CCircuit* CCircuitSolver::circuitObject() { return &d->circuit; }
QObject* CCircuitSolver::containerObject() { return this; }
QString CCircuitSolver::circuitSolverName() { return QStringLiteral("TarvelGUI"); }
ICircuit* CCircuitSolver::circuit() { return &d->circuit; }

// ---- Connection service ----

ICircuitNode* CCircuitSolver::makeConnection(ICircuitElementNode* first, ICircuitElementNode* second)
{
    if (!first || !second || first == second)
        return nullptr;
    ICircuitElement* e1 = first->parentElement();
    ICircuitElement* e2 = second->parentElement();
    // Both ends must lie in this solver's circuit and have a description, otherwise no node is
    // made.
    if (!belongs(e1, circuit()) || !belongs(e2, circuit()) || !e1->elementDesc() || !e2->elementDesc())
        return nullptr;
    if (first->nodeType() != second->nodeType())
        return nullptr;
    auto* node = new CCircuitNode(d->holders.parentForNew());
    node->setParentCircuit(circuit());
    node->addElementNode(first);
    node->addElementNode(second);
    d->circuit.addNode(node); // listed only now, with both terminals joined
    return node;
}

bool CCircuitSolver::makeConnection(ICircuitElementNode* terminal, ICircuitNode* node)
{
    CCircuitNode* n = usable(node);
    if (!n || !terminal || !belongs(terminal->parentElement(), circuit()) || n->parentCircuit() != circuit())
        return false;
    // The count is tested first because an empty node has no terminal 0 to compare types with. A
    // terminal the node already holds is refused, so it cannot be listed twice.
    if (n->elementNodeCount() == 0 || n->elementNode(0)->nodeType() != terminal->nodeType() ||
        n->hasElementNode(terminal))
        return false;
    n->addElementNode(terminal);
    return true;
}

bool CCircuitSolver::makeConnection(ICircuitNode* first, ICircuitNode* second)
{
    CCircuitNode* a = usable(first);
    CCircuitNode* b = usable(second);
    // merging a node into itself would let the caller's dissolve of B empty A
    if (!a || !b || a == b || a->parentCircuit() != circuit() || b->parentCircuit() != circuit())
        return false;
    if (a->elementNodeCount() == 0 || b->elementNodeCount() == 0)
        return false;
    const QString typeA = a->elementNode(0)->nodeType();
    const QString typeB = b->elementNode(0)->nodeType();
    // The types are compared crosswise: each node's own type must match the first terminal of the
    // other, and the two first terminals must agree.
    if (b->nodeType() != typeA || a->nodeType() != typeB || typeA != typeB)
        return false;
    // Terminals are copied, not moved. With A holding 1, 2 and B holding 3, 4, A ends with all
    // four while B still has 3 and 4; the circuit is told of the merge in that state, and B
    // remains to be dissolved.
    const int count = b->elementNodeCount();
    for (int i = 0; i < count; ++i)
        a->addElementNode(b->elementNode(i));
    d->circuit.nodeMerged(b, a);
    return true;
}

bool CCircuitSolver::breakConnection(ICircuitNode* node)
{
    CCircuitNode* n = usable(node);
    if (!n || n->parentCircuit() != circuit())
        return false;
    // Index 0 is taken each time because every removal shortens the list. The last removal also
    // takes the node out of the circuit, but its deletion is deferred, so the count can still be
    // read. A failure stops the loop and leaves the terminals not yet reached joined.
    while (n->elementNodeCount() > 0) {
        if (!breakConnection(n->elementNode(0), n))
            return false;
    }
    return true;
}

bool CCircuitSolver::breakConnection(ICircuitElementNode* terminal, ICircuitNode* node)
{
    CCircuitNode* n = usable(node);
    if (!n || n->parentCircuit() != circuit() || !terminal || !belongs(terminal->parentElement(), circuit()))
        return false;
    // a terminal still joined in another node (during a merge) keeps that node's name
    n->removeElementNode(terminal);
    if (n->elementNodeCount() == 0)
        d->circuit.removeNode(n); // n deletes itself later
    return true;
}

namespace
{
bool breakPairs(CCircuitSolver* solver, const NodePairs& pairs)
{
    // The call stands to the left of && so that one failed pair does not keep the later ones from
    // being broken. An empty list gives true.
    bool ok = true;
    for (const auto& p : pairs)
        ok = solver->breakConnection(p.first, p.second) && ok;
    return ok;
}
} // namespace

bool CCircuitSolver::disconnectElement(ICircuitElement* element)
{
    if (!belongs(element, circuit()))
        return false;
    // Two names may lead to the same terminal, which is kept once so that it is not broken twice.
    const QStringList names = element->elementNodeNames();
    QVector<ICircuitElementNode*> terminals;
    terminals.reserve(names.size());
    for (const QString& name : names)
        if (ICircuitElementNode* t = element->elementNode(name))
            if (!terminals.contains(t))
                terminals.append(t);
    // Each node of its terminals (in the circuit's node order) with the terminals it
    // holds: found through the terminals, never by a walk over a node's terminals.
    struct Touched
    {
        quint64 place;
        ICircuitNode* node;
        QVector<ICircuitElementNode*> held;
        bool operator<(const Touched& o) const { return place < o.place; }
    };
    QVector<Touched> touched;
    for (ICircuitElementNode* t : qAsConst(terminals))
        for (CCircuitNode* node : CCircuitNode::nodesOf(t)) {
            ICircuitNode* n = node;
            // nodesOf may return nodes of any circuit; a place of 0 means this circuit does not
            // list the node, and it is skipped.
            const quint64 place = d->circuit.nodePlace(n);
            if (!place)
                continue;
            auto it = std::find_if(touched.begin(), touched.end(), [n](const Touched& e) { return e.node == n; });
            if (it == touched.end())
                touched.append(Touched{place, n, {t}});
            else
                it->held.append(t);
        }
    // Nodes were found in terminal order; sorting by place restores the circuit's order before
    // anything is broken.
    std::sort(touched.begin(), touched.end());
    NodePairs pairs;
    for (Touched& e : touched) {
        // Two or more in one node leave it in the node's order (one scan of it, rare).
        if (e.held.size() > 1) {
            // If the element's names gave terminals t3, t1 and the node lists t1, t2, t3, the scan
            // yields t1, t3 and stops once both are found.
            QVector<ICircuitElementNode*> ordered;
            for (int j = 0; j < e.node->elementNodeCount() && ordered.size() < e.held.size(); ++j)
                if (e.held.contains(e.node->elementNode(j)))
                    ordered.append(e.node->elementNode(j));
            e.held = ordered;
        }
        for (ICircuitElementNode* t : qAsConst(e.held))
            pairs.append(qMakePair(t, e.node));
    }
    // The pairs are complete by now, so breaking them cannot disturb the search. Suppose the
    // element shares one node with a single other terminal and another node with two: the first
    // node is left with one terminal and is dissolved below, the second keeps two and stays. The
    // listing test comes before the count because a node emptied here has already left the
    // circuit.
    bool ok = breakPairs(this, pairs);
    // A node left with one terminal joins nothing: it goes, and that terminal is free.
    for (const Touched& e : qAsConst(touched))
        if (d->circuit.listsNode(e.node) && e.node->elementNodeCount() == 1)
            ok = breakConnection(e.node) && ok;
    return ok;
}

bool CCircuitSolver::disconnectElement(ICircuitElement* first, ICircuitElement* second)
{
    if (!belongs(first, circuit()) || !belongs(second, circuit()))
        return false;
    // Pairs are collected before any is broken, since breaking shortens the lists being walked. In
    // a node joining a, b and c, disconnecting the elements of a and b leaves c in place. Two
    // elements with no common node give true, as there is nothing to break.
    NodePairs pairs;
    for (int i = 0; i < d->circuit.nodeCount(); ++i) {
        ICircuitNode* n = d->circuit.node(i);
        for (int j = 0; j < n->elementNodeCount(); ++j) {
            ICircuitElementNode* a = n->elementNode(j);
            if (a->parentElement() != first)
                continue;
            for (int k = 0; k < n->elementNodeCount(); ++k) {
                ICircuitElementNode* b = n->elementNode(k);
                if (b->parentElement() == second) {
                    pairs.append(qMakePair(a, n));
                    pairs.append(qMakePair(b, n));
                }
            }
        }
    }
    return breakPairs(this, pairs);
}

// ---- Element factory and symbol loader ----

void CCircuitSolver::holdSymbolFileChecks(bool on) { d->symbols.hold(on); }

ICircuitElement* CCircuitSolver::createElement(QString name)
{
    if (!d->dict || !d->xmlUtils)
        return nullptr;
    IElementDesc* desc = d->dict->desc(name);
    if (!desc) {
        qWarning("Element Description for '%s' not found", qPrintable(name));
        return nullptr;
    }
    // Types above GeneralMixed are not built here but by the factory registered for the name. The
    // test against this stops the solver from calling itself without end if it is registered
    // there.
    if (desc->type() > ElementDescType::GeneralMixed) {
        ICircuitElementFactory* f = d->factories.value(factoryKey(name));
        return f && f != this ? f->createElement(name) : nullptr;
    }
    // Optional: a description without this interface leaves it null, and the terminals then take
    // their colour from the symbol file and their type from that colour.
    IElementDescNodeInfo* nodeInfo = nullptr;
    if (!desc->queryInterface(QStringLiteral("IElementDescNodeInfo"), reinterpret_cast<void**>(&nodeInfo)))
        nodeInfo = nullptr;

    SSymbolFileContent symbol;
    // The symbol is read before the element is allocated, so a failed read leaves nothing to clean
    // up.
    if (!d->symbols.read(d->xmlUtils, d->symbolFilesPath, name, symbol))
        return nullptr;

    auto* element = new CCircuitElement(d->holders.parentForNew());
    element->setElementDesc(desc);
    element->setElementPixmap(symbol.pixmap);
    element->setElementFactory(this);
    element->setHotspot(symbol.hotspot);
    element->setSharedSvgRenderer(symbol.renderer);
    // Terminals are added from last to first: a symbol listing 0, 1, 2 adds 2, 1, 0. Code that
    // relies on the order of an element's terminals depends on this direction.
    for (int i = symbol.terminals.count() - 1; i >= 0; --i) {
        const SSymbolFileTerminal& t = symbol.terminals.at(i);
        const QColor color = nodeInfo ? nodeInfo->nodeColor(t.name) : QColor(t.color);
        const QString type = nodeInfo ? nodeInfo->nodeType(t.name) : GetNodeType(color);
        element->addElementNode(new CCircuitElementNode(t.name, type, t.point, color));
    }
    // Done last, so the manager receives an element that already has its description and
    // terminals.
    if (d->defaultPropertyManager)
        d->defaultPropertyManager->setDefaultProperty(element, static_cast<IDefaultProperty*>(element));
    return element;
}

bool CCircuitSolver::deleteElement(ICircuitElement* element)
{
    if (!element)
        return false;
    QObject* object = element->containerObject();
    // The default property is reset to null before any deletion, also when a registered factory
    // takes over below.
    if (d->defaultPropertyManager)
        d->defaultPropertyManager->setDefaultProperty(object, nullptr);
    IElementDesc* desc = element->elementDesc();
    if (desc && desc->type() == 6) {
        // An element handled here is never deleted by this solver: without a registered factory,
        // or if that factory is the solver itself, the answer is false.
        ICircuitElementFactory* f = d->factories.value(factoryKey(desc->completeName()));
        return f && f != this ? f->deleteElement(element) : false;
    }
    // The circuit being cleared deletes this element itself right after this.
    if (object && d->deletingAtOnce != element)
        object->deleteLater();
    // True also when the deletion was left to the circuit; false only means there was no object to
    // delete.
    return object != nullptr;
}

ICircuitElementValidator* CCircuitSolver::createValidator(ICircuitElement*) { return nullptr; }
bool CCircuitSolver::deleteValidator(ICircuitElementValidator*) { return false; }

ICircuitElementSymbol* CCircuitSolver::symbol(IElementDesc* desc)
{
    if (!desc || !d->xmlUtils)
        return nullptr;
    // A subcircuit's symbol belongs to its description and comes from the subcircuit
    // plug-in; a symbol handed out here would be released by the caller.
    if (desc->type() > ElementDescType::GeneralMixed)
        return nullptr;
    const QString name = desc->completeName();
    SSymbolFileContent content;
    if (!d->symbols.read(d->xmlUtils, d->symbolFilesPath, name, content))
        return nullptr;
    // Each call makes a new symbol object, which the caller has to release.
    return new CCircuitElementSymbol(content.pixmap, content.hotspot, content.renderer);
}

// ---- Registries ----

bool CCircuitSolver::addFactory(QString name, ICircuitElementFactory* factory)
{
    // The first registration of a name wins; a later one is refused rather than replacing it.
    if (!factory || d->factories.contains(name))
        return false;
    d->factories.insert(name, factory);
    return true;
}

void CCircuitSolver::removeFactory(ICircuitElementFactory* factory) { removeAll(d->factories, factory); }

QList<ICircuitElementFactory*> CCircuitSolver::factories() const { return d->factories.values(); }

ICircuitElementFactory* CCircuitSolver::factory(const QString& name) const
{
    // An unknown name falls back to this solver, so the result is never null. createElement and
    // deleteElement read the map directly instead, because they must tell a missing factory from a
    // registered one.
    ICircuitElementFactory* f = d->factories.value(name);
    return f ? f : const_cast<CCircuitSolver*>(this);
}

bool CCircuitSolver::addSymbolLoader(QString name, ICircuitElementSymbolLoader* loader)
{
    if (!loader || d->symbolLoaders.contains(name))
        return false;
    d->symbolLoaders.insert(name, loader);
    return true;
}

void CCircuitSolver::removeSymbolLoader(ICircuitElementSymbolLoader* loader) { removeAll(d->symbolLoaders, loader); }

QList<ICircuitElementSymbolLoader*> CCircuitSolver::symbolLoaders() const { return d->symbolLoaders.values(); }

ICircuitElementSymbolLoader* CCircuitSolver::symbolLoader(const QString& name) const
{
    // Unlike factory, there is no fallback: an unknown name gives null and the caller must check
    // for it.
    return d->symbolLoaders.value(name);
}
