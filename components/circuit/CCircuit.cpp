/*
 * Holds the lists that make up one circuit, keeps the look-up tables beside them in step, and
 * announces elements, nodes, global variables and output variables by signal as they come and go.
 * The state lives in CCircuitData; elements and nodes are refused until setCircuitSolver has given
 * a solver. Output variables are filed under the QObject of their element or node, so that
 * on_object_destroyed can drop them when that owner goes. A global variable is a record that
 * points by index into the property list, where its value is kept. A static set of the live
 * circuits lets one circuit refuse what another lists, and lets a dying object reach each circuit
 * that has variables on it.
 */
#include "CCircuit.h"

#include "CCircuitElement.h"
#include "CCircuitElementNode.h"
#include "CCircuitNode.h"
#include "CCircuitOutputVariable.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"
#include "CircuitNodesByName.h"
#include "RemoveFromEnds.h"

#include <ICircuitSolver.h>
#include <IElementDesc.h>

#include <QHash>
#include <climits>
#include <QMap>
#include <QPointer>
#include <QSet>

namespace
{
const QString GlobalGroup = QStringLiteral("Global Parameters");

// Describes a global variable without its value, which is the entry of CCircuitData::properties at
// propertyIndex. An index of -1 points nowhere, and globalValue then gives an invalid QVariant.
struct SGlobalVariable
{
    QString name;
    bool isReal = false;
    bool isString = false;
    int propertyIndex = -1;
};

// The number between the first "$" and the next one; 0 when missing or not a number.
int captionNumber(const QString& caption)
{
    const int first = caption.indexOf(QLatin1Char('$'));
    if (first < 0)
        return 0;
    const int next = caption.indexOf(QLatin1Char('$'), first + 1);
    bool ok = false;
    // A length of -1 takes the rest of the text, so "R$12" and "R$12$a" both give 12. "R$" and
    // "R$1k" fail the conversion and give 0.
    const int n = caption.mid(first + 1, next < 0 ? -1 : next - first - 1).toInt(&ok, 10);
    return ok ? n : 0;
}
} // namespace

// The elements and elementSet pair, like nodes and nodeSet, must hold the same members: the list
// gives the order and the index, the hash a quick membership test. Change both together.
class CCircuitData
{
public:
    // While this is null, adding or removing elements and nodes and clearing the circuit do
    // nothing.
    ICircuitSolver* solver = nullptr;
    QList<ICircuitElement*> elements;
    QSet<ICircuitElement*> elementSet;
    QList<ICircuitNode*> nodes;
    // The listed nodes, each with its place in the order of addition (the list's order).
    QHash<ICircuitNode*, quint64> nodeSet;
    // Incremented before use, so the first node gets place 1 and 0 stays free to mean "not
    // listed". Clearing the circuit does not set it back.
    quint64 nextNodePlace = 0;
    // The mark isCircuitNode gave the terminals of the listed nodes once it had been
    // asked often with no joining changed (a save asks for each terminal property);
    // good while CCircuitNode::membershipChanges() stays at joinedAt, 0 for none.
    quint64 joinedMark = 0;
    quint64 joinedAt = 0;
    int askedSinceChange = 0;
    QList<SGlobalVariable> globals;
    QList<ICircuitOutputVariable*> outputVariables;
    QList<SCircuitElementProperty> properties;
    // An owner has an entry only while it has variables; addVariable connects to the owner's
    // destroyed() signal when it makes the entry.
    QHash<QObject*, QList<ICircuitOutputVariable*>> variablesByOwner;
    QHash<ICircuitOutputVariable*, QObject*> ownerOfVariable;
    QList<SModelInfo> models;
    QString title;
    bool realtime = false;
    // The number for the next made name. outputVariableNamed pushes it past the numbers of names
    // that are given from outside.
    int outputVariableCounter = 1;

    // Captions of the listed elements: how many carry each caption and each number.
    // Elements of this model report caption edits; other element classes are read
    // anew at each addition.
    QHash<QString, int> captionCount;
    // A sorted map, so that lastKey() gives the largest caption number in use, which addElement
    // needs for a new caption.
    QMap<int, int> numberCount;
    // The caption each element was counted under. forgetCaption needs it to undo exactly that
    // count, even when the element already bears another caption.
    QHash<ICircuitElement*, QString> recordedCaption;
    bool clearing = false; // clearCircuit is emptying the circuit
    QList<ICircuitElement*> foreignElements;

    // The element must have no record yet: a second call would replace the recorded caption but
    // leave the old one counted. captionEdited therefore calls forgetCaption first.
    void recordCaption(ICircuitElement* e, const QString& caption)
    {
        recordedCaption.insert(e, caption);
        ++captionCount[caption];
        ++numberCount[captionNumber(caption)];
    }
    void forgetCaption(ICircuitElement* e)
    {
        if (clearing)
            return; // the records go all together at the end
        auto it = recordedCaption.find(e);
        if (it == recordedCaption.end())
            return;
        const QString caption = it.value();
        recordedCaption.erase(it);
        // Entries are removed at zero rather than kept, because addElement tests captionCount with
        // contains() and takes numberCount.lastKey(): a leftover zero would count as a caption or
        // number in use.
        if (--captionCount[caption] <= 0)
            captionCount.remove(caption);
        const int n = captionNumber(caption);
        if (--numberCount[n] <= 0)
            numberCount.remove(n);
    }

    void appendGlobal(const QString& name, const QVariant& value, bool isReal, bool isString)
    {
        SGlobalVariable g;
        g.name = name;
        g.isReal = isReal;
        g.isString = isString;
        // Taken before the append below, so the count is the index the new property is about to
        // get.
        g.propertyIndex = properties.count();
        globals.append(g);
        properties.append({name, GlobalGroup, value});
    }

    QVariant globalValue(int index) const
    {
        if (index < 0 || index >= globals.count())
            return QVariant();
        const int p = globals.at(index).propertyIndex;
        if (p < 0 || p >= properties.count())
            return QVariant();
        // The value comes back as text whatever type was stored: a number 5 is returned as "5".
        return QVariant(properties.at(p).value.toString());
    }

    // Names may repeat, since adding a variable does not check for one; the earliest wins. An
    // unknown name gives -1, which globalValue accepts and answers with an invalid QVariant.
    int firstGlobal(const QString& name) const
    {
        for (int i = 0; i < globals.count(); ++i)
            if (globals.at(i).name == name)
                return i;
        return -1;
    }
};

// Takes a listed element out of the lists.
static void takeElementOut(CCircuitData* d, ICircuitElement* element)
{
    removeFromEnds(d->elements, element);
    d->elementSet.remove(element);
    // This goes by the recorded caption and does not ask the element, which may already be in
    // destruction when elementGoing comes here.
    d->forgetCaption(element);
    d->foreignElements.removeOne(element);
}

// A static inside the function is built at first use, so it is ready even for a circuit made
// during static initialisation.
static QSet<CCircuit*>& liveCircuits()
{
    static QSet<CCircuit*> circuits;
    return circuits;
}

CCircuit::CCircuit(QObject* parent) : QObject(parent), d(new CCircuitData)
{
    liveCircuits().insert(this);
}

CCircuit::~CCircuit()
{
    // Leaving the set first keeps objectGoing from reaching this circuit after d is deleted. Child
    // objects are destroyed later still, by the QObject destructor.
    liveCircuits().remove(this);
    // Elements that go with the circuit (when it is destroyed) must not reach it then.
    for (auto it = d->variablesByOwner.constBegin(); it != d->variablesByOwner.constEnd(); ++it)
        disconnect(it.key(), &QObject::destroyed, this, &CCircuit::on_object_destroyed);
    // The variables go without outputVariableRemoved, unlike in removeOutputVariable.
    for (ICircuitOutputVariable* v : qAsConst(d->outputVariables))
        v->destroySelf();
    delete d;
}

void CCircuit::objectGoing(QObject* object)
{
    const QSet<CCircuit*> circuits = liveCircuits(); // listeners may add or delete circuits
    // The copy may hold a circuit that a listener has deleted since, so each one is looked up
    // again in the live set before its data is touched.
    for (CCircuit* c : circuits)
        if (liveCircuits().contains(c) && c->d->variablesByOwner.contains(object))
            c->on_object_destroyed(object);
}

void CCircuit::captionEdited(ICircuitElement* element, const QString& caption)
{
    // Elements without a record are ignored: those not listed, and those of other classes, whose
    // captions addElement reads directly.
    if (!d->recordedCaption.contains(element))
        return;
    d->forgetCaption(element);
    d->recordCaption(element, caption);
}

// Corrects only the lists and the caption records. Unlike removeListedElement it calls neither the
// solver nor the factory, because the element is already being destroyed.
void CCircuit::elementGoing(ICircuitElement* element)
{
    if (!d->elementSet.contains(element))
        return;
    takeElementOut(d, element);
    emit elementRemoved(element);
}

void CCircuit::setCircuitSolver(ICircuitSolver* solver)
{
    // The first solver stays for the life of the circuit; later calls change nothing.
    if (!d->solver)
        d->solver = solver;
}

// Only nodes of this model are listed (addNode): the terminal's memberships asked.
static bool joinedInListedNode(const CCircuitData* d, ICircuitElementNode* terminal)
{
    return terminal && CCircuitNode::anyNodeOf(terminal, [d](CCircuitNode* node) { return d->nodeSet.contains(node); });
}

bool CCircuit::isCircuitNode(ICircuitElementNode* terminal)
{
    // Only this model's own terminals can carry a mark, so they go to the overload that uses it.
    // Others, and null, take the plain look-up, which answers false for null.
    if (auto* own = dynamic_cast<CCircuitElementNode*>(terminal))
        return isCircuitNode(own);
    return joinedInListedNode(d, terminal);
}

bool CCircuit::isCircuitNode(CCircuitElementNode* terminal)
{
    if (!terminal)
        return false;
    const quint64 now = CCircuitNode::membershipChanges();
    // The counter is shared by all circuits, so a joining changed in another circuit also voids
    // the mark here. That costs time but never gives a wrong answer.
    if (now != d->joinedAt) {
        d->joinedAt = now;
        d->askedSinceChange = 0;
        d->joinedMark = 0;
    }
    // Marking costs about a look-up per joining: the terminals are marked once the
    // questions have paid for it, and a mark holds until any joining changes.
    if (!d->joinedMark && ++d->askedSinceChange > CCircuitNode::membershipCount() / 8 + 64) {
        // One sequence serves all circuits, so a mark left on a terminal by an earlier round or by
        // another circuit never equals the current one.
        static quint64 lastMark = 0;
        d->joinedMark = ++lastMark;
        for (ICircuitNode* node : qAsConst(d->nodes))
            for (int i = 0, n = node->elementNodeCount(); i < n; ++i)
                if (auto* t = dynamic_cast<CCircuitElementNode*>(node->elementNode(i)))
                    t->joinedMark = d->joinedMark;
    }
    // A matching mark proves a yes, but a missing one is not taken as a no: the terminal is then
    // looked up properly.
    if (d->joinedMark && terminal->joinedMark == d->joinedMark)
        return true;
    return joinedInListedNode(d, terminal);
}

// Whether another live circuit still lists the element or node.
static bool listedElsewhere(const CCircuit* self, ICircuitElement* element, ICircuitNode* node)
{
    // A non-null element selects the element test; with a null element the node is tested instead.
    for (CCircuit* c : qAsConst(liveCircuits()))
        if (c != self && (element ? c->listsElement(element) : c->listsNode(node)))
            return true;
    return false;
}

bool CCircuit::listsElement(ICircuitElement* element) const { return d->elementSet.contains(element); }
bool CCircuit::listsNode(ICircuitNode* node) const { return d->nodeSet.contains(node); }
quint64 CCircuit::nodePlace(ICircuitNode* node) const { return d->nodeSet.value(node, 0); }

QObject* CCircuit::containerObject() { return this; }
ICircuitSolver* CCircuit::solver() { return d->solver; }

void CCircuit::addElement(ICircuitElement* element)
{
    // Adding an element twice is ignored, so it is neither renamed nor announced again.
    if (!d->solver || !element || d->elementSet.contains(element))
        return;
    if (listedElsewhere(this, element, nullptr)) {
        qWarning("Element '%s' belongs to another circuit", qPrintable(element->elementCaption()));
        return;
    }
    const QString caption = element->elementCaption();
    bool clash = d->captionCount.contains(caption);
    int largest = d->numberCount.isEmpty() ? 0 : d->numberCount.lastKey();
    // These elements do not report caption edits, so their present captions are compared one by
    // one.
    for (ICircuitElement* f : qAsConst(d->foreignElements)) {
        const QString fc = f->elementCaption();
        clash = clash || fc == caption;
        largest = qMax(largest, captionNumber(fc));
    }
    if (!d->elements.isEmpty() && clash) {
        // The number follows the largest in the circuit, whatever its prefix: with "R$1" and "C$7"
        // listed, another "R$1" becomes "R$8". Text after a second "$" is lost, so a clashing
        // "R$1$a" would become "R$8" too.
        const QString prefix = caption.section(QLatin1Char('$'), 0, 0);
        element->setElementCaption(QStringLiteral("%1$%2").arg(prefix).arg(largest + 1));
    }
    d->elements.append(element);
    d->elementSet.insert(element);
    // The caption is read again, because a clash may have changed it just above.
    if (qobject_cast<CCircuitElement*>(element->containerObject()))
        d->recordCaption(element, element->elementCaption());
    else
        d->foreignElements.append(element);
    // Done before the signal, so that listeners of elementAdded find the parent in place.
    // removeElement later relies on it, as it ignores an element whose parentCircuit() is not this
    // circuit.
    if (ICircuitElementEx* ex = qobject_cast<ICircuitElementEx*>(element->containerObject()))
        ex->setParentCircuit(this);
    emit elementAdded(element);
}

void CCircuit::removeElement(ICircuitElement* element)
{
    if (!d->solver || !element || !d->elementSet.contains(element) || element->parentCircuit() != this)
        return;
    removeListedElement(element);
}

// The order matters: the solver disconnects the element while it is still listed, then the element
// leaves the lists, its variables go and its parent is cleared. elementRemoved comes before the
// deletion, so listeners can still use the element.
void CCircuit::removeListedElement(ICircuitElement* element)
{
    // A circuit being cleared let its nodes go first: nothing is left to disconnect.
    if (!d->clearing)
        d->solver->disconnectElement(element);
    takeElementOut(d, element);
    QObject* object = element->containerObject();
    // Its variables go with it, not later with the object.
    on_object_destroyed(object);
    if (ICircuitElementEx* ex = qobject_cast<ICircuitElementEx*>(object))
        ex->setParentCircuit(nullptr);
    emit elementRemoved(element);
    CCircuitElement* ce = qobject_cast<CCircuitElement*>(object);
    // An element with a factory is handed back to it for deletion. Without one, deleteLater waits
    // for the event loop, so code still running on the element can finish.
    if (ce && ce->elementFactory())
        ce->elementFactory()->deleteElement(element);
    else if (object)
        object->deleteLater();
}

int CCircuit::elementCount() { return d->elements.count(); }
// value() gives null for an index out of range, where at() would assert.
ICircuitElement* CCircuit::element(int index) { return d->elements.value(index, nullptr); }

void CCircuit::addNode(ICircuitNode* node)
{
    // Nodes of other classes are refused without a message, because joinedInListedNode can find
    // only CCircuitNode memberships.
    if (!d->solver || !node || d->nodeSet.contains(node) || !qobject_cast<CCircuitNode*>(node->containerObject()))
        return;
    if (listedElsewhere(this, nullptr, node)) {
        qWarning("Node '%s' belongs to another circuit", qPrintable(node->nodeName()));
        return;
    }
    d->nodes.append(node);
    // Places only grow and are not reused, so comparing two of them still gives the list order
    // after nodes between them are removed.
    d->nodeSet.insert(node, ++d->nextNodePlace);
    // The joined mark reflects which nodes are listed, so a change of the list has to void it just
    // as a change of joining does.
    CCircuitNode::noteMembershipChange();
    emit nodeAdded(node);
}

// Unlists the node and drops its output variables, but does not delete it: the object remains with
// its owner. clearCircuit does its own freeing.
void CCircuit::removeNode(ICircuitNode* node)
{
    if (!d->solver || !node || !d->nodeSet.contains(node))
        return;
    removeFromEnds(d->nodes, node);
    d->nodeSet.remove(node);
    CCircuitNode::noteMembershipChange();
    on_object_destroyed(node->containerObject()); // its variables go with it
    emit nodeRemoved(node);
}

int CCircuit::nodeCount() { return d->nodes.count(); }
ICircuitNode* CCircuit::node(int index) { return d->nodes.value(index, nullptr); }

QList<ICircuitNode*> CCircuit::circuitNodesByName(const QString& name) const
{
    // The leading "::" calls the free function; without it the name would resolve to this method.
    return ::circuitNodesByName(d->nodes, name);
}

void CCircuit::clearCircuit()
{
    if (!d->solver)
        return;
    // Nodes first, then elements, each announced and taken out. An element is freed at
    // once (with the deletion its factory scheduled); the nodes are freed together at
    // the end in the order their parent made them, which keeps large circuits linear.
    QList<QPointer<QObject>> doomed;
    // The pointers turn null if a listener deletes a node meanwhile, and the later steps then skip
    // it.
    doomed.reserve(d->nodes.count());
    // The look-up sets keep their size while they empty one by one (no rehash at
    // every shrink); they are cleared at the end.
    d->nodeSet.reserve(d->nodeSet.size());
    d->elementSet.reserve(d->elementSet.size());
    while (!d->nodes.isEmpty()) {
        ICircuitNode* n = d->nodes.first();
        QObject* object = n->containerObject();
        removeNode(n);
        // A listener of nodeRemoved may have put a new variable on the node after removeNode
        // dropped the old ones. With none there, this does nothing.
        on_object_destroyed(object);
        doomed.append(object);
    }
    // Their terminals let go at once when these nodes hold every joining, else node by node.
    QList<CCircuitNode*> released;
    released.reserve(doomed.count());
    for (const QPointer<QObject>& o : qAsConst(doomed))
        if (CCircuitNode* cn = qobject_cast<CCircuitNode*>(o.data()))
            released.append(cn);
    if (!CCircuitNode::releaseAllTerminals(released))
        for (CCircuitNode* cn : qAsConst(released))
            cn->releaseTerminals();
    // Null when the solver is of another class; the elements are then removed without telling it
    // which one is being deleted.
    CCircuitSolver* own = qobject_cast<CCircuitSolver*>(d->solver->containerObject());
    // This has to run while the elements are still listed, since it adds up the names they hold.
    dropNamesAtOnce();
    // From here removeListedElement skips the solver's disconnecting, as the nodes are gone, and
    // forgetCaption skips its counting, as the caption tables are emptied whole below.
    d->clearing = true;
    while (!d->elements.isEmpty()) {
        ICircuitElement* e = d->elements.first();
        QPointer<QObject> object = e->containerObject();
        if (own)
            own->setDeletingAtOnce(e);
        removeListedElement(e);
        if (own)
            own->setDeletingAtOnce(nullptr);
        // The object may still be waiting for a scheduled deletion. Deleting it now also discards
        // its pending events, and the pointer is null if it is already gone, which makes this a
        // no-op.
        delete object.data();
    }
    // Variables whose owner gave no container object are filed under nobody, so they are still
    // here after the nodes and elements have gone.
    while (!d->outputVariables.isEmpty())
        removeOutputVariable(d->outputVariables.first());
    // The title, the realtime flag and the solver stay as they were. Global variables and models
    // go without a signal of their own.
    d->elements.clear();
    d->elementSet.clear();
    d->nodes.clear();
    d->nodeSet.clear();
    CCircuitNode::noteMembershipChange();
    d->outputVariables.clear();
    d->globals.clear();
    d->properties.clear();
    d->models.clear();
    d->variablesByOwner.clear();
    d->ownerOfVariable.clear();
    d->captionCount.clear();
    d->numberCount.clear();
    d->recordedCaption.clear();
    d->clearing = false;
    d->foreignElements.clear();
    // The next made name after a clear is "var0", whereas a new circuit starts with "var1".
    d->outputVariableCounter = 0;
    // This counter belongs to the CCircuitElement class and not to the circuit, so the reset
    // applies to all circuits.
    CCircuitElement::ElementCount() = 0;
    deleteInParentOrder(doomed);
    // The names this circuit's terminals bore went with them; the counters are
    // forgotten once no circuit holds any name.
    if (CCircuitSolverComponent* c = CCircuitSolverComponent::instance())
        c->forgetCountersIfIdle();
}

void CCircuit::dropNamesAtOnce()
{
    // When this circuit's terminals make every hold of the name service, the whole
    // registry goes at once instead of name by name as each element goes.
    CCircuitSolverComponent* service = CCircuitSolverComponent::instance();
    if (!service || service->holdCount() == 0)
        return;
    QList<CCircuitElement*> own;
    own.reserve(d->elements.size());
    qint64 held = 0;
    for (ICircuitElement* e : qAsConst(d->elements)) {
        auto* ce = qobject_cast<CCircuitElement*>(e->containerObject());
        // An element of another class cannot say how many names it holds, so the comparison below
        // would prove nothing; the names then go element by element.
        if (!ce)
            return;
        held += ce->heldNameCount();
        own.append(ce);
    }
    // Equal counts mean that nobody else holds a name. With 10 holds in the service and 7 here, 3
    // belong elsewhere and the registry must be left alone.
    if (held != service->holdCount())
        return;
    service->dropAllBearers();
    // Each element must forget its own count too, so that it does not later give back names to a
    // registry already emptied.
    for (CCircuitElement* ce : qAsConst(own))
        ce->forgetHeldNames();
}

// A QObject being destroyed is searched for in its parent's child list. Deleting in the order of
// that list finds each one near the front, where another order could make each deletion scan far
// into it.
void CCircuit::deleteInParentOrder(const QList<QPointer<QObject>>& objects)
{
    QSet<QObject*> pending;
    QSet<QObject*> parents;
    for (const QPointer<QObject>& o : objects) {
        if (o) {
            pending.insert(o.data());
            parents.insert(o->parent());
        }
    }
    for (QObject* parent : qAsConst(parents)) {
        if (!parent)
            continue;
        // A copy, because each deletion takes the child out of the parent's own list.
        const QObjectList children = parent->children();
        for (QObject* child : children) {
            // remove() is true only for an object that was asked for and not yet deleted, so other
            // children of the same parent are left alone.
            if (pending.remove(child))
                delete child;
        }
    }
    // Objects without a parent, or that moved meanwhile.
    for (const QPointer<QObject>& o : objects)
        if (o && pending.remove(o.data()))
            delete o.data();
}

void CCircuit::addGlobalVariable(QString name, QVariant value, bool isReal)
{
    // The name is not checked against existing ones, so a second variable of the same name may be
    // added beside the first.
    d->appendGlobal(name, value, isReal, false);
    emit propertyConfigurationChanged();
    emit globalVariableAdded(name);
}

void CCircuit::addStringGlobalVariable(QString name, QString value)
{
    // Only adding turns an empty text into "none"; setGlobalVariable stores an empty text as it
    // is.
    d->appendGlobal(name, value.isEmpty() ? QStringLiteral("none") : value, false, true);
    emit propertyConfigurationChanged();
    emit globalVariableAdded(name);
}

// Removes every variable of that name, yet raises globalVariableRemoved just once.
// propertyConfigurationChanged is raised even when the name was unknown.
void CCircuit::removeGlobalVariable(QString name)
{
    QList<SGlobalVariable> globals;
    for (const SGlobalVariable& g : qAsConst(d->globals))
        if (g.name != name)
            globals.append(g);
    const bool dropped = globals.count() != d->globals.count();
    QList<SCircuitElementProperty> properties;
    for (const SCircuitElementProperty& p : qAsConst(d->properties))
        if (p.name != name)
            properties.append(p);
    // Properties are appended only together with a global, and both lists were filtered by the
    // same name, so they still run in parallel. With a, b, c at 0, 1, 2, removing b leaves a at 0
    // and c at 1.
    for (int i = 0; i < globals.count(); ++i)
        globals[i].propertyIndex = i;
    d->globals = globals;
    d->properties = properties;
    emit propertyConfigurationChanged();
    if (dropped)
        emit globalVariableRemoved(name);
}

void CCircuit::setGlobalVariable(QString name, QString value)
{
    const int i = d->firstGlobal(name);
    // Going through setPropertyValue raises globalVariableValueModified as an edit of the property
    // would. An unknown name is ignored.
    if (i >= 0)
        setPropertyValue(d->globals.at(i).propertyIndex, QVariant(value));
}

QVariant CCircuit::globalVariableValue(QString name) { return d->globalValue(d->firstGlobal(name)); }
int CCircuit::globalVariableCount() { return d->globals.count(); }

QString CCircuit::globalVariableName(int index)
{
    return index >= 0 && index < d->globals.count() ? d->globals.at(index).name : QString();
}

bool CCircuit::globalVariableIsReal(int index)
{
    return index >= 0 && index < d->globals.count() && d->globals.at(index).isReal;
}

QVariant CCircuit::globalVariableValue(int index) { return d->globalValue(index); }

bool CCircuit::globalVariableIsString(int index) const
{
    return index >= 0 && index < d->globals.count() && d->globals.at(index).isString;
}

bool CCircuit::changeGlobalVariableName(const QString& oldName, const QString& newName)
{
    if (oldName == newName || oldName.isEmpty() || newName.isEmpty())
        return false;
    const int i = d->firstGlobal(oldName);
    return i >= 0 && changeGlobalVariableName(i, newName);
}

bool CCircuit::changeGlobalVariableName(int index, const QString& newName)
{
    if (index < 0 || index >= d->globals.count() || newName.isEmpty())
        return false;
    SGlobalVariable& g = d->globals[index];
    // Copied before g.name is overwritten, since the signal below reports both names.
    const QString oldName = g.name;
    if (newName == oldName)
        return false;
    g.name = newName;
    // The variable's own property follows, also when another variable shares the old name.
    const int p = g.propertyIndex;
    if (p >= 0 && p < d->properties.count() && d->properties.at(p).group == GlobalGroup) {
        d->properties[p].name = newName;
        emit propertyConfigurationChanged();
        emit globalVariableNameModified(oldName, newName);
    }
    return true;
}

// Makes, names, lists and announces a variable of any kind. The callers must give a non-null
// element for element and terminal variables, and a non-null node when the element is null.
ICircuitOutputVariable* CCircuit::addVariable(int kind, ICircuitElement* element, ICircuitElementNode* terminal,
                                              ICircuitNode* node, const QString& variableName,
                                              const QString& givenName, const ICircuitOutputVariable* likeAC)
{
    CCircuitOutputVariable* v = new CCircuitOutputVariable(this, kind, element, terminal, node, variableName);
    // A made name uses up a number; a given one goes through outputVariableNamed, so that the
    // counter moves past it.
    if (givenName.isEmpty())
        v->initName(QStringLiteral("var%1").arg(d->outputVariableCounter++));
    else
        outputVariableNamed(v, givenName);
    if (kind == ICircuitOutputVariable::ElementVariable) {
        // AC only for a name of the AC list alone: a name of both lists ("i", "v") is
        // the plain variable, which the panel's AC switch turns into the AC form.
        bool ac = false;
        IElementDesc* desc = element->elementDesc();
        IElementBasicParametersDesc* basic = nullptr;
        if (desc && desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"),
                                         reinterpret_cast<void**>(&basic)) &&
            basic)
            ac = basic->outputVariables_AC().hasKey(variableName) && !basic->outputVariables().hasKey(variableName);
        v->initACType(ac);
    }
    // When a variable is made again for a merged node, the flag of the old one decides.
    if (likeAC)
        v->initACType(const_cast<ICircuitOutputVariable*>(likeAC)->isACType());
    d->outputVariables.append(v);
    emit outputVariableAdded(v);
    QObject* owner = element ? element->containerObject() : node->containerObject();
    if (owner) {
        auto it = d->variablesByOwner.find(owner);
        // The connection is made with the owner's first variable only; further ones join the
        // existing entry.
        if (it == d->variablesByOwner.end()) {
            it = d->variablesByOwner.insert(owner, {});
            connect(owner, &QObject::destroyed, this, &CCircuit::on_object_destroyed);
        }
        it.value().append(v);
        d->ownerOfVariable.insert(v, owner);
    }
    return v;
}

ICircuitOutputVariable* CCircuit::addOutputVariable(ICircuitElement* element, QString variableName)
{
    if (!element)
        return nullptr;
    return addVariable(ICircuitOutputVariable::ElementVariable, element, nullptr, nullptr, variableName);
}

ICircuitOutputVariable* CCircuit::addOutputVariable(ICircuitElement* element, ICircuitElementNode* terminal)
{
    if (!element || !terminal)
        return nullptr;
    return addVariable(ICircuitOutputVariable::TerminalVariable, element, terminal, nullptr, QString());
}

ICircuitOutputVariable* CCircuit::addOutputVariable(ICircuitNode* node)
{
    if (!node)
        return nullptr;
    return addVariable(ICircuitOutputVariable::NodeVariable, nullptr, nullptr, node, QString());
}

void CCircuit::nodeMerged(ICircuitNode* from, ICircuitNode* to)
{
    if (!from || !to || from == to)
        return;
    // A variable's referents never change: each one is made again on the surviving node,
    // with its name, AC flag and place in the list.
    const QList<ICircuitOutputVariable*> variables = d->variablesByOwner.value(from->containerObject());
    // This list is a copy, because removeOutputVariable below edits the owner's own entry.
    for (ICircuitOutputVariable* old : variables) {
        if (old->outputVariableType() != ICircuitOutputVariable::NodeVariable)
            continue;
        const int index = d->outputVariables.indexOf(old);
        ICircuitOutputVariable* made = addVariable(ICircuitOutputVariable::NodeVariable, nullptr, nullptr, to,
                                                   QString(), old->outputVariableName(), old);
        // With [a, old, c] and index 1, the new variable is appended last, then moved to give [a,
        // made, old, c]; removing the old one leaves [a, made, c]. Removing first would shift the
        // places.
        moveOutputVariable(made, index);
        removeOutputVariable(old);
    }
}

void CCircuit::outputVariableNamed(CCircuitOutputVariable* variable, const QString& name)
{
    variable->initName(name);
    // The counter passes every "var" and number held, so that a made name is never one in use.
    if (!name.startsWith(QLatin1String("var"), Qt::CaseInsensitive) || name.size() == 3)
        return;
    // The digits are checked by hand because toInt would also accept a sign, as in "var+5". Names
    // such as "var1a" leave the counter alone.
    for (int i = 3; i < name.size(); ++i)
        if (name.at(i).unicode() < '0' || name.at(i).unicode() > '9')
            return;
    bool ok = false;
    const int number = name.midRef(3).toInt(&ok);
    // With the counter at 3, "var7" moves it to 8 and "VAR2" leaves it. A number too large for an
    // int fails the conversion, and INT_MAX is left out because adding 1 would overflow.
    if (ok && number < INT_MAX && number >= d->outputVariableCounter)
        d->outputVariableCounter = number + 1;
}

void CCircuit::removeOutputVariable(ICircuitOutputVariable* variable)
{
    // Null or a variable no longer listed is ignored, so a second removal of the same one does
    // nothing.
    const int index = variable ? d->outputVariables.indexOf(variable) : -1;
    if (index < 0)
        return;
    // The owner was recorded when the variable was made: its referent may be going.
    QObject* owner = d->ownerOfVariable.take(variable);
    auto it = d->variablesByOwner.find(owner);
    if (it != d->variablesByOwner.end()) {
        it.value().removeOne(variable);
        if (it.value().isEmpty()) {
            d->variablesByOwner.erase(it);
            if (owner)
                disconnect(owner, &QObject::destroyed, this, &CCircuit::on_object_destroyed);
        }
    }
    d->outputVariables.removeAt(index);
    // Announced after it has left the list but before it is destroyed, so listeners can still read
    // it.
    emit outputVariableRemoved(variable);
    variable->destroySelf();
}

int CCircuit::outputVariableCount() { return d->outputVariables.count(); }
ICircuitOutputVariable* CCircuit::outputVariable(int index) { return d->outputVariables.value(index, nullptr); }

// The pointer serves only as a key and is never dereferenced, because destroyed() arrives when
// just the QObject part of the owner is left.
void CCircuit::on_object_destroyed(QObject* object)
{
    auto it = d->variablesByOwner.find(object);
    if (it == d->variablesByOwner.end())
        return;
    // Copied and erased before the loop: removeOutputVariable then finds no entry to edit during
    // the iteration, and no owner to disconnect from.
    const QList<ICircuitOutputVariable*> variables = it.value();
    d->variablesByOwner.erase(it);
    for (ICircuitOutputVariable* v : variables) {
        d->ownerOfVariable.remove(v);
        removeOutputVariable(v);
    }
}

void CCircuit::moveOutputVariable(ICircuitOutputVariable* variable, int newIndex)
{
    if (!variable || newIndex < 0 || newIndex >= d->outputVariables.count())
        return;
    const int oldIndex = d->outputVariables.indexOf(variable);
    if (oldIndex < 0 || oldIndex == newIndex)
        return;
    // newIndex is the place after the move: in [a, b, c], moving a to 2 takes it out, giving [b,
    // c], and inserts it last, giving [b, c, a].
    d->outputVariables.removeAt(oldIndex);
    d->outputVariables.insert(newIndex, variable);
    emit outputVariableMoved(variable, oldIndex, newIndex);
}

void CCircuit::moveOutputVariable(int oldIndex, int newIndex)
{
    if (oldIndex >= 0 && oldIndex < d->outputVariables.count())
        moveOutputVariable(d->outputVariables.at(oldIndex), newIndex);
}

void CCircuit::emitOutputVariableEdited(ICircuitOutputVariable* variable) { emit outputVariableEdited(variable); }

void CCircuit::addModel(QString name, QString file)
{
    // A model of the same name is redefined; a second model from the same file is kept
    // beside the first (one file may define several models).
    for (SModelInfo& m : d->models) {
        // A redefined model keeps its place in the list, so the indexes of the others do not
        // change.
        if (m.name == name) {
            m.file = file;
            return;
        }
    }
    d->models.append({name, file});
}

void CCircuit::removeModel(QString name)
{
    for (int i = 0; i < d->models.count(); ++i) {
        if (d->models.at(i).name == name) {
            d->models.removeAt(i);
            return;
        }
    }
}

int CCircuit::modelCount() { return d->models.count(); }

QString CCircuit::modelName(int index)
{
    return index >= 0 && index < d->models.count() ? d->models.at(index).name : QString();
}

QString CCircuit::modelFile(int index)
{
    return index >= 0 && index < d->models.count() ? d->models.at(index).file : QString();
}

int CCircuit::propertyCount() { return d->properties.count(); }

QString CCircuit::propertyName(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).name : QString();
}

QString CCircuit::propertyGroup(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).group : QString();
}

QVariant CCircuit::propertyValue(int index)
{
    if (index < 0 || index >= d->properties.count())
        return QVariant();
    return QVariant(d->properties.at(index).value.toString());
}

void CCircuit::setPropertyValue(int index, const QVariant& value)
{
    if (index < 0 || index >= d->properties.count())
        return;
    SCircuitElementProperty& p = d->properties[index];
    p.value = value;
    if (p.group != GlobalGroup)
        return;
    // Name and text are copied before any signal, because a listener may change the property list
    // and leave the reference p dangling.
    const QString name = p.name;
    const QString text = value.toString();
    // The signal is raised once for each variable bearing the name, even if the value is the same
    // as before. The count is read anew at each step, as listeners may add or remove variables.
    for (int i = 0; i < d->globals.count(); ++i)
        if (d->globals.at(i).name == name)
            emit globalVariableValueModified(name, text);
}

// The circuit offers no editors of its own, so the editor calls below do nothing and give empty
// results.
bool CCircuit::hasEditor(int) { return false; }
QWidget* CCircuit::createEditor(int) { return nullptr; }
void CCircuit::setEditorValue(int, QWidget*, const QVariant&) {}
QVariant CCircuit::editorValue(int, QWidget*) { return QVariant(); }
void CCircuit::connectEditor(int, QWidget*, QObject*, const char*) {}

QString CCircuit::propertyValueString(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).value.toString() : QString();
}

// The text is taken as it is, for any index; this matches propertyValue, which hands values out as
// text.
QVariant CCircuit::propertyValueFromString(int, const QString& text) { return QVariant(text); }

void CCircuit::setTitle(QString title) { d->title = title; }
QString CCircuit::title() const { return d->title; }
void CCircuit::setRealtime(bool realtime) { d->realtime = realtime; }
bool CCircuit::isRealtime() const { return d->realtime; }
