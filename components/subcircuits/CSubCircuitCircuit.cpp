// The circuit face of a subcircuit element: its internal elements, nodes, global
// variables and models.
#include "CSubCircuit.h"

#include "CSubCircuitData.h"
#include "CSubCircuitInternalNode.h"
#include "CircuitNodesByName.h"

#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <INameService.h>
#include <Zef/ObjectIterator.h>

#include <QPointer>
#include <QSet>

namespace
{
// Both add functions put this group on the property record of a global variable, so the variables
// share one heading among the element's properties.
const QString GlobalsGroup = QStringLiteral("Global Variables");

// Gives null for a null node and for a node whose object is of another class, so callers can use
// the result as the test for a node that belongs inside a subcircuit.
CSubCircuitInternalNode* internalNode(ICircuitNode* node)
{
    return node ? qobject_cast<CSubCircuitInternalNode*>(node->containerObject()) : nullptr;
}
} // namespace

ICircuitSolver* CSubCircuit::solver()
{
    // Up through enclosing subcircuit elements to the first other circuit; a chain
    // that comes back to an element already passed has none.
    QSet<CSubCircuit*> seen;
    ICircuit* circuit = parentCircuit();
    // The walk ends when the enclosing circuit is no subcircuit element. With element A inside B
    // inside the main circuit, A steps to B, then to the main circuit, and returns its solver.
    while (CSubCircuit* sub = fromCircuit(circuit)) {
        if (seen.contains(sub) || sub == this)
            return nullptr;
        seen.insert(sub);
        circuit = sub->parentCircuit();
    }
    return circuit ? circuit->solver() : nullptr;
}

void CSubCircuit::addElement(ICircuitElement* element)
{
    // Null and an element already held are ignored, so an element is listed, connected and
    // announced once.
    if (!element || d->elements.contains(element))
        return;
    QObject* object = element->containerObject();
    if (!object)
        return;
    if (d->isSelfOrEncloser(element)) {
        qWarning("Subcircuit element '%s' cannot hold '%s': it is the element itself or encloses it",
                 qPrintable(d->caption), qPrintable(element->elementCaption()));
        return;
    }
    // The caption is built from the type: "lib.amp" gives the base "lib_amp$", from which the name
    // service generates the name. Without that service the element keeps the caption it came with.
    IElementDesc* desc = element->elementDesc();
    const QString base = (desc ? desc->completeName() : QString()).replace(QLatin1Char('.'), QLatin1Char('_')) +
        QLatin1Char('$');
    if (INameService* names = CSubCircuitData::names()) {
        element->setElementCaption(names->generateName(base));
        // Reads the caption back from the element, so the name taken is the one the element
        // reports.
        names->takeName(element->elementCaption());
    }
    d->elements.append(element);
    // Maps the plain object back to its element. By the time destroyed() is emitted the derived
    // parts are gone and a cast from the QObject would fail.
    d->elementObjects.insert(object, element);
    // Held by this element from now on, whoever made it.
    object->setParent(this);
    connect(object, &QObject::destroyed, this, &CSubCircuit::on_internalObject_destroyed);
    if (ICircuitElementEx* ex = qobject_cast<ICircuitElementEx*>(object))
        ex->setParentCircuit(this);
    emit elementAdded(element);
}

void CSubCircuit::removeElement(ICircuitElement* element)
{
    // Without a solver, or for an element that is not held here or names another parent circuit,
    // nothing is changed and nothing is deleted.
    ICircuitSolver* s = solver();
    if (!s || !element || !d->elements.contains(element) || element->parentCircuit() != static_cast<ICircuit*>(this))
        return;
    s->disconnectElement(element);
    QObject* object = element->containerObject();
    // The internal nodes let go of its terminals, which would otherwise outlive it there.
    const QStringList terminals = element->elementNodeNames();
    for (const QString& t : terminals) {
        ICircuitElementNode* terminal = element->elementNode(t);
        // Loops over a copy of the list, so the loop stays valid whatever happens to the member
        // list while terminals are taken out.
        const QList<ICircuitNode*> nodes = d->nodes;
        for (ICircuitNode* n : nodes)
            if (CSubCircuitInternalNode* in = internalNode(n))
                in->removeElementNode(terminal);
    }
    // The lists are updated before elementRemoved is emitted, so a listener that asks for the
    // count no longer finds the element.
    d->elements.removeOne(element);
    d->elementObjects.remove(object);
    // The element is deleted further down; with the connection gone, that deletion does not come
    // back as an unexpected loss of an internal object.
    disconnect(object, &QObject::destroyed, this, &CSubCircuit::on_internalObject_destroyed);
    if (ICircuitElementEx* ex = qobject_cast<ICircuitElementEx*>(object))
        ex->setParentCircuit(nullptr);
    emit elementRemoved(element);
    // The factory may delete the element itself. When there is none or it returns false, as
    // CSubCircuitComponent::deleteElement does, the object is deleted once control is back in the
    // event loop, so listeners higher up the call stack can still finish with it.
    ICircuitElementFactory* factory = ZEF_FIND_FIRST(ICircuitElementFactory);
    if (!factory || !factory->deleteElement(element))
        object->deleteLater();
}

int CSubCircuit::elementCount() { return d->elements.count(); }
// An index out of range gives null.
ICircuitElement* CSubCircuit::element(int index) { return d->elements.value(index, nullptr); }

void CSubCircuit::addNode(ICircuitNode* node)
{
    // Only nodes of the internal kind are accepted; others, null and duplicates are ignored
    // without a message.
    CSubCircuitInternalNode* in = internalNode(node);
    if (!in || d->nodes.contains(node))
        return;
    // The caption is put in front of the name to tell apart equal node names of different
    // elements: node "N3" in element "X1" becomes "X1_N3".
    in->setNodeName(QStringLiteral("%1_%2").arg(d->caption, node->nodeName()));
    d->nodes.append(node);
    d->nodeObjects.insert(in, node);
    connect(in, &QObject::destroyed, this, &CSubCircuit::on_internalObject_destroyed);
    emit nodeAdded(node);
}

void CSubCircuit::removeNode(ICircuitNode* node)
{
    // Takes the node out of the lists but leaves its object alive; clearCircuit deletes it
    // afterwards.
    if (!solver() || !internalNode(node) || !d->nodes.contains(node))
        return;
    d->nodes.removeOne(node);
    d->nodeObjects.remove(node->containerObject());
    disconnect(node->containerObject(), &QObject::destroyed, this, &CSubCircuit::on_internalObject_destroyed);
    emit nodeRemoved(node);
}

int CSubCircuit::nodeCount() { return d->nodes.count(); }
ICircuitNode* CSubCircuit::node(int index) { return d->nodes.value(index, nullptr); }

QList<ICircuitNode*> CSubCircuit::circuitNodesByName(const QString& name) const
{
    return ::circuitNodesByName(d->nodes, name);
}

void CSubCircuit::clearCircuit()
{
    // removeNode does nothing without a solver, and the loop over the nodes relies on it to
    // shorten the list.
    if (!solver())
        return;
    // Nodes go before elements, so removeElement has no internal nodes left to search for each
    // terminal.
    while (!d->nodes.isEmpty()) {
        ICircuitNode* n = d->nodes.first();
        QObject* object = n->containerObject();
        removeNode(n);
        delete object;
    }
    while (!d->elements.isEmpty()) {
        ICircuitElement* e = d->elements.first();
        // A factory may already have deleted the object inside removeElement. The guarded pointer
        // is then null and the delete below has no effect.
        QPointer<QObject> object = e->containerObject();
        removeElement(e);
        // Destroyed at once: a deletion the factory scheduled goes with it.
        if (d->elements.contains(e))
            d->elements.removeOne(e);
        delete object.data();
    }
    d->outputVariables.clear();
}

// ---- Global variables ----

void CSubCircuit::addGlobalVariable(QString name, QVariant value, bool isReal)
{
    // The index is read before the record is appended, so it is the place the record is about to
    // take: with two records present the new variable gets 2.
    d->globals.append({name, isReal, false, int(d->globalProperties.count())});
    SSubCircuitElementProperty record;
    record.name = name;
    record.group = GlobalsGroup;
    record.value = value;
    d->globalProperties.append(record);
    emit propertyConfigurationChanged();
}

void CSubCircuit::addStringGlobalVariable(QString name, QString value)
{
    // Same steps as addGlobalVariable, but flagged as a string and never as real.
    d->globals.append({name, false, true, int(d->globalProperties.count())});
    SSubCircuitElementProperty record;
    record.name = name;
    record.group = GlobalsGroup;
    record.value = QVariant(value);
    d->globalProperties.append(record);
    emit propertyConfigurationChanged();
}

void CSubCircuit::removeGlobalVariable(QString name)
{
    int index = -1;
    for (int i = 0; i < d->globals.count() && index < 0; ++i)
        if (d->globals.at(i).name == name)
            index = i;
    if (index < 0)
        return;
    d->globals.removeAt(index);
    // The later records move up one place, so their indexes must follow. With a, b, c at 0, 1, 2,
    // removing b leaves c at 1.
    for (int i = index; i < d->globals.count(); ++i)
        --d->globals[i].propertyIndex;
    for (int i = 0; i < d->globalProperties.count(); ++i)
        if (d->globalProperties.at(i).name == name) {
            d->globalProperties.removeAt(i);
            break;
        }
    emit propertyConfigurationChanged();
}

// Changes the record of the first variable of that name; an unknown name is ignored. The set of
// properties stays as it was, and propertyConfigurationChanged is not emitted.
void CSubCircuit::setGlobalVariable(QString name, QString value)
{
    for (const SSubGlobalVariable& g : qAsConst(d->globals))
        if (g.name == name) {
            if (g.propertyIndex >= 0 && g.propertyIndex < d->globalProperties.count())
                d->globalProperties[g.propertyIndex].value = QVariant(value);
            return;
        }
}

// Finds the first variable of that name and reads it through the overload that takes an index; an
// unknown name gives an invalid QVariant.
QVariant CSubCircuit::globalVariableValue(QString name)
{
    for (int i = 0; i < d->globals.count(); ++i)
        if (d->globals.at(i).name == name)
            return globalVariableValue(i);
    return QVariant();
}

int CSubCircuit::globalVariableCount() { return d->globals.count(); }

QString CSubCircuit::globalVariableName(int index)
{
    return index >= 0 && index < d->globals.count() ? d->globals.at(index).name : QString();
}

bool CSubCircuit::globalVariableIsReal(int index)
{
    return index >= 0 && index < d->globals.count() && d->globals.at(index).real;
}

QVariant CSubCircuit::globalVariableValue(int index)
{
    if (index < 0 || index >= d->globals.count())
        return QVariant();
    // The value lives in the property record, not in the variable's entry, so the stored index
    // gets a range check of its own.
    const int p = d->globals.at(index).propertyIndex;
    return p >= 0 && p < d->globalProperties.count() ? d->globalProperties.at(p).value : QVariant();
}

bool CSubCircuit::globalVariableIsString(int index) const
{
    return index >= 0 && index < d->globals.count() && d->globals.at(index).string;
}

// ---- Output variables: the internal circuit has none ----

ICircuitOutputVariable* CSubCircuit::addOutputVariable(ICircuitElement*, QString) { return nullptr; }
ICircuitOutputVariable* CSubCircuit::addOutputVariable(ICircuitElement*, ICircuitElementNode*) { return nullptr; }
ICircuitOutputVariable* CSubCircuit::addOutputVariable(ICircuitNode*) { return nullptr; }
void CSubCircuit::removeOutputVariable(ICircuitOutputVariable*) {}
int CSubCircuit::outputVariableCount() { return 0; }
ICircuitOutputVariable* CSubCircuit::outputVariable(int) { return nullptr; }

// ---- Models ----

void CSubCircuit::addModel(QString name, QString file)
{
    // A known name takes the new file. Failing that, a known file takes the new name: with "a" on
    // "x.lib", adding "b" on "x.lib" renames the entry instead of adding a second.
    for (SSubModelInfo& m : d->models)
        if (m.name == name) {
            m.file = file;
            return;
        }
    for (SSubModelInfo& m : d->models)
        if (m.file == file) {
            m.name = name;
            return;
        }
    d->models.append({name, file});
}

void CSubCircuit::removeModel(QString name)
{
    for (int i = 0; i < d->models.count(); ++i)
        if (d->models.at(i).name == name) {
            d->models.removeAt(i);
            return;
        }
}

int CSubCircuit::modelCount() { return d->models.count(); }

QString CSubCircuit::modelName(int index)
{
    return index >= 0 && index < d->models.count() ? d->models.at(index).name : QString();
}

QString CSubCircuit::modelFile(int index)
{
    return index >= 0 && index < d->models.count() ? d->models.at(index).file : QString();
}
