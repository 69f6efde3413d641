/*
 * Joins the terminals of elements into a node with one name. Each joining is recorded twice, in
 * the node's own list and in a map across all circuits, and the two must change together. The
 * names live in the elements' "Nodes" properties: a name set on the node is written to its
 * terminals, and one edited at a terminal is passed to the others, while a flag stops the echo. A
 * node that has met an "assign_power" element also offers one property that refers to an element.
 */
#include "CCircuitNode.h"

#include "CCircuit.h"
#include "CCircuitElement.h"
#include "CCircuitSolverComponent.h"

#include <IElementDesc.h>
#include <NodeNameRule.h>
#include <RemoveFromEnds.h>

#include <IPropertyEditor.h>

#include <QComboBox>
#include <QHash>
#include <QMultiHash>
#include <QPointer>
#include <QSet>

namespace
{
// Every node a terminal is joined to, over all circuits (a terminal sits in two nodes
// only for the time of a merge).
QMultiHash<ICircuitElementNode*, CCircuitNode*>& membershipMap()
{
    static QMultiHash<ICircuitElementNode*, CCircuitNode*> map;
    return map;
}

// Counts requests for a change, not real changes, so it may rise while the map stays the same. An
// answer kept with an older count is then merely worked out again.
quint64 s_membershipChanges = 0;

const QMultiHash<ICircuitElementNode*, CCircuitNode*>& memberships() { return membershipMap(); }

// The map for a change: counted, so that answers kept from it can tell they are stale.
QMultiHash<ICircuitElementNode*, CCircuitNode*>& changedMemberships()
{
    ++s_membershipChanges;
    return membershipMap();
}

IEditableProperties* propertiesOf(ICircuitElement* element)
{
    // Null stands for a missing element, a missing object or one without editable properties;
    // indexOfProperty() turns it into -1.
    QObject* object = element ? element->containerObject() : nullptr;
    return object ? qobject_cast<IEditableProperties*>(object) : nullptr;
}
} // namespace

class CCircuitNodeData
{
public:
    ICircuit* circuit = nullptr;
    // The interface pointer beside it cannot tell when the circuit is gone. This one becomes null
    // by itself, so it is tested before the circuit is called in the destructor.
    QPointer<QObject> circuitObject;
    QList<ICircuitElementNode*> terminals;
    QString nodeType;
    QString nodeName;
    // Set while this node writes names itself; on_nodeNameChanged() returns at once during that
    // time.
    bool renaming = false;
    int bendDistance = 30;
    bool assignPower = false;
    ICircuitElement* assignedElement = nullptr;
    // The object behind assignedElement. Once it is null, assignedElement must not be followed.
    QPointer<QObject> watchedObject;
    // A blank name was refused since the property editor last heard of it.
    bool blankRefused = false;

    static int indexOfProperty(IEditableProperties* properties, const QString& name)
    {
        if (!properties)
            return -1;
        // Elements of this model put their "Nodes" properties first and index them by name.
        if (CCircuitElement* ce = qobject_cast<CCircuitElement*>(properties->containerObject()))
            return ce->nodePropertyIndex(name);
        const int count = properties->propertyCount();
        for (int i = 0; i < count; ++i)
            if (properties->propertyName(i) == name)
                return i;
        return -1;
    }

    // Writes a name into the terminal's "Nodes" property; false without a property.
    static bool writeName(ICircuitElementNode* t, const QString& name)
    {
        IEditableProperties* p = propertiesOf(t->parentElement());
        // The property is found by the terminal's own name, and its value is the name of the node:
        // a terminal "p" joined to "net1" has the property "p" with the value "net1".
        const int index = indexOfProperty(p, t->nodeName());
        if (index < 0)
            return false;
        p->setPropertyValue(index, QVariant(name));
        return true;
    }

    int terminalsOf(ICircuitElement* element) const
    {
        int n = 0;
        for (ICircuitElementNode* t : terminals)
            if (t->parentElement() == element)
                ++n;
        return n;
    }
};

CCircuitNode::CCircuitNode(QObject* parent) : QObject(parent), d(new CCircuitNodeData) {}

CCircuitNode::~CCircuitNode()
{
    CCircuit::objectGoing(this);
    // Deleted while still listed: the circuit lets go of it first.
    if (d->circuitObject && d->circuit)
        d->circuit->removeNode(this);
    // The map outlives the node, so joinings still listed here are taken out; otherwise it would
    // hold a pointer to a deleted node.
    for (ICircuitElementNode* t : qAsConst(d->terminals))
        changedMemberships().remove(t, this);
    delete d;
}

void CCircuitNode::setParentCircuit(ICircuit* circuit)
{
    d->circuit = circuit;
    d->circuitObject = circuit ? circuit->containerObject() : nullptr;
}

bool CCircuitNode::hasElementNode(ICircuitElementNode* terminal) const
{
    // Asks the map and not the list, which saves a walk over the terminals. The cast only matches
    // the map's value type.
    return terminal && memberships().contains(terminal, const_cast<CCircuitNode*>(this));
}

void CCircuitNode::addElementNode(ICircuitElementNode* terminal)
{
    if (!terminal || hasElementNode(terminal))
        return;
    d->terminals.append(terminal);
    changedMemberships().insert(terminal, this);
    ICircuitElement* element = terminal->parentElement();
    QObject* object = element ? element->containerObject() : nullptr;
    IEditableProperties* properties = propertiesOf(element);

    // Nothing in this class clears the flag again, so the property stays after the "assign_power"
    // element leaves, and the signal comes once.
    if (!d->assignPower && element && element->elementDesc() &&
        element->elementDesc()->name() == QLatin1String("assign_power")) {
        d->assignPower = true;
        emit propertyConfigurationChanged();
    }

    const int index = CCircuitNodeData::indexOfProperty(properties, terminal->nodeName());
    // The first terminal gives the node its name and type, and later ones take over the name.
    // Joining a terminal named "A" and then one named "B" leaves the node at "A" and writes "A"
    // into the second terminal's property.
    if (d->terminals.count() == 1) {
        if (index >= 0) {
            d->nodeName = properties->propertyValue(index).toString();
            d->nodeType = terminal->nodeType();
        }
    } else if (index >= 0) {
        // The terminal's old name is given up by its element once nothing bears it.
        const bool renaming = d->renaming;
        // The terminal is already in the map, so the element's report of this write could come
        // back here; the flag stops it. The former value is restored, not false, so that an outer
        // renaming stays guarded.
        d->renaming = true;
        properties->setPropertyValue(index, QVariant(d->nodeName));
        d->renaming = renaming;
    }

    // An element of this model is called directly, another one by slot name. The direct connection
    // runs that slot now, so in both cases the element has been told before nodeChanged() goes
    // out.
    CCircuitElement* ce = qobject_cast<CCircuitElement*>(object);
    if (ce)
        ce->connectionNotify(this);
    else if (object)
        QMetaObject::invokeMethod(object, "connectionNotify", Qt::DirectConnection,
                                  Q_ARG(ICircuitNode*, static_cast<ICircuitNode*>(this)));
    emit nodeChanged();
    emit elementNodeAdded(terminal);
    // Elements of this model tell the nodes of a terminal directly (nameEdited).
    if (!ce && object)
        connect(object, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)), this,
                SLOT(on_nodeNameChanged(ICircuitElementNode*, QString)), Qt::UniqueConnection);
}

void CCircuitNode::removeElementNode(ICircuitElementNode* terminal)
{
    if (!terminal || !hasElementNode(terminal))
        return;
    ICircuitElement* element = terminal->parentElement();
    QObject* object = element ? element->containerObject() : nullptr;
    IEditableProperties* properties = propertiesOf(element);

    // The element is told first, while the terminal is still in the list and the map and
    // hasElementNode() still answers true for it.
    CCircuitElement* ce = qobject_cast<CCircuitElement*>(object);
    if (ce)
        ce->disconnectionNotify(this);
    else if (object)
        QMetaObject::invokeMethod(object, "disconnectionNotify", Qt::DirectConnection,
                                  Q_ARG(ICircuitNode*, static_cast<ICircuitNode*>(this)));
    removeFromEnds(d->terminals, terminal);
    changedMemberships().remove(terminal, this);
    emit nodeChanged();
    emit elementNodeRemoved(terminal);
    // Keep following the element while another of its terminals stays joined.
    if (!ce && object && d->terminalsOf(element) == 0)
        disconnect(object, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)), this,
                   SLOT(on_nodeNameChanged(ICircuitElementNode*, QString)));

    // The terminal has left the map by now, so the name written below does not travel back to this
    // node and rename the terminals that remain.
    const int index = CCircuitNodeData::indexOfProperty(properties, terminal->nodeName());
    if (index >= 0) {
        QString name;
        CCircuitNode* other = memberships().value(terminal, nullptr);
        if (other) {
            // Still joined elsewhere (a merge in progress): it keeps that node's name.
            name = other->nodeName();
        } else {
            // A terminal on its own gets a new name made from its type: the type "electrical"
            // gives the base "electrical$". Without a name service the base itself becomes the
            // name.
            const QString base = terminal->nodeType() + QLatin1Char('$');
            CCircuitSolverComponent* component = CCircuitSolverComponent::instance();
            INameService* service = component ? component->nameService() : nullptr;
            name = service ? service->generateName(base) : base;
        }
        if (properties->propertyValue(index).toString() != name)
            properties->setPropertyValue(index, QVariant(name));
    }
    // Deletion waits for the event loop, so the caller may still use the node after this call
    // returns.
    if (d->terminals.isEmpty())
        deleteLater();
}

// Takes a terminal out of its nodes without calling anything on the terminal or its element.
// Unlike removeElementNode(), it gives no notice to the element and writes no new name.
void CCircuitNode::detachTerminal(ICircuitElementNode* terminal)
{
    // The nodes are copied out before the map forgets them; afterwards they could no longer be
    // found from the terminal.
    const QList<CCircuitNode*> nodes = memberships().values(terminal);
    changedMemberships().remove(terminal);
    for (CCircuitNode* node : nodes) {
        removeFromEnds(node->d->terminals, terminal);
        emit node->nodeChanged();
        emit node->elementNodeRemoved(terminal);
        // An emptied node leaves its circuit at once, while its deletion waits for the event loop.
        if (node->d->terminals.isEmpty()) {
            if (node->d->circuit && node->d->circuitObject)
                node->d->circuit->removeNode(node);
            node->deleteLater();
        }
    }
}

void CCircuitNode::releaseTerminals()
{
    // Done silently: no signal, no new names and no deletion, even though the node ends up empty.
    for (ICircuitElementNode* t : qAsConst(d->terminals))
        changedMemberships().remove(t, this);
    d->terminals.clear();
}

// Empties the map in one step when the given nodes hold all its joinings. Nodes with 2, 2 and 3
// terminals make 7: a map of 7 entries is cleared, while with 8 nothing changes and the answer is
// false, so the caller must release the nodes singly. Each node may be listed only once, or the
// sum is too high.
bool CCircuitNode::releaseAllTerminals(const QList<CCircuitNode*>& nodes)
{
    qint64 joined = 0;
    for (const CCircuitNode* node : nodes)
        joined += node->d->terminals.count();
    // Each joining is one entry in both places: equal counts mean no other circuit's.
    if (joined != memberships().size())
        return false;
    changedMemberships().clear();
    for (CCircuitNode* node : nodes)
        node->d->terminals.clear();
    return true;
}

void CCircuitNode::setNodeType(const QString& type) { d->nodeType = type; }

void CCircuitNode::setBendDistance(int distance)
{
    d->bendDistance = distance;
    emit nodeChanged();
}

QObject* CCircuitNode::containerObject() { return this; }
// A node needs a circuit and at least two terminals to connect something.
bool CCircuitNode::isValid() { return d->circuit && d->terminals.count() > 1; }
ICircuit* CCircuitNode::parentCircuit() { return d->circuit; }
int CCircuitNode::elementNodeCount() { return d->terminals.count(); }
// An index outside the list gives null.
ICircuitElementNode* CCircuitNode::elementNode(int index) { return d->terminals.value(index, nullptr); }

void CCircuitNode::setNodeName(QString name)
{
    if (name == d->nodeName)
        return;
    // Any other name is accepted: nodes that share a name are one net.
    if (isBlankNodeName(name)) {
        qWarning("A node name cannot be empty; the node keeps '%s'", qPrintable(d->nodeName));
        // Remembered until the name's editor closes, when editorAboutToDestroyNotification() tells
        // the user.
        d->blankRefused = true;
        return;
    }
    const bool renaming = d->renaming;
    d->renaming = true;
    // A copy, because writing a property runs the element's code, which could change the node's
    // list during the loop.
    const QList<ICircuitElementNode*> terminals = d->terminals;
    for (ICircuitElementNode* t : terminals)
        CCircuitNodeData::writeName(t, name);
    d->renaming = renaming;
    // Set after the writes, so nodeName() answers the old name to code that runs during them.
    d->nodeName = name;
    emit nodeChanged();
}

QString CCircuitNode::nodeName() { return d->nodeName; }
int CCircuitNode::bendDistance() { return d->bendDistance; }
QString CCircuitNode::nodeType() { return d->nodeType; }

QList<CCircuitNode*> CCircuitNode::nodesOf(ICircuitElementNode* terminal)
{
    return memberships().values(terminal);
}

quint64 CCircuitNode::membershipChanges() { return s_membershipChanges; }
// Raises the count without touching the map, which makes answers kept with the earlier count
// stale.
void CCircuitNode::noteMembershipChange() { ++s_membershipChanges; }
int CCircuitNode::membershipCount() { return memberships().size(); }

bool CCircuitNode::anyNodeOf(ICircuitElementNode* terminal, const std::function<bool(CCircuitNode*)>& test)
{
    const auto& all = memberships();
    // Entries of one key lie next to each other, so the walk stops at the first other key and
    // needs no list. The test must not change the map, as that could invalidate the iterator.
    for (auto it = all.constFind(terminal); it != all.constEnd() && it.key() == terminal; ++it)
        if (test(it.value()))
            return true;
    return false;
}

void CCircuitNode::nameEdited(ICircuitElementNode* terminal, const QString& name)
{
    // During a merge the terminal sits in two nodes, and both get the new name. The list is a
    // copy, so changes to the map do not disturb the loop.
    const QList<CCircuitNode*> nodes = memberships().values(terminal);
    for (CCircuitNode* node : nodes)
        node->on_nodeNameChanged(terminal, name);
}

void CCircuitNode::on_nodeNameChanged(ICircuitElementNode* terminal, QString name)
{
    // Writes made by this node return here through nameEdited() or the signal and end at this
    // test.
    if (d->renaming || !hasElementNode(terminal))
        return;
    d->renaming = true;
    // The edited terminal already has the name and is skipped. With terminals a, b and c, an edit
    // of a to "X" writes "X" to b and c, and then the node takes it.
    const QList<ICircuitElementNode*> terminals = d->terminals;
    for (ICircuitElementNode* t : terminals)
        if (t != terminal)
            CCircuitNodeData::writeName(t, name);
    d->nodeName = name;
    emit nodeChanged();
    d->renaming = false;
}

// ---- "Assign Power" ----

static ICircuitElement* elementOf(const QVariant& value)
{
    return value.userType() == qMetaTypeId<ICircuitElement*>() ? value.value<ICircuitElement*>() : nullptr;
}

// There is at most one property, so the methods below ignore their index and test the flag
// instead.
int CCircuitNode::propertyCount() { return d->assignPower ? 1 : 0; }
QString CCircuitNode::propertyName(int) { return d->assignPower ? QStringLiteral("ECE_Element") : QString(); }
QString CCircuitNode::propertyGroup(int) { return d->assignPower ? QStringLiteral("Assign Power") : QString(); }

QVariant CCircuitNode::propertyValue(int)
{
    if (!d->assignPower)
        return QVariant();
    // When the object is gone, the value is a null pointer that still has the element type, so
    // readers can rely on the type.
    return QVariant::fromValue<ICircuitElement*>(d->watchedObject ? d->assignedElement : nullptr);
}

void CCircuitNode::setPropertyValue(int, const QVariant& value)
{
    if (!d->assignPower)
        return;
    ICircuitElement* element = elementOf(value);
    // A new element may get the address of a deleted one, so equal pointers count as "no change"
    // only while the watched object lives.
    if (element == d->assignedElement && (element == nullptr || d->watchedObject))
        return;
    if (d->watchedObject)
        disconnect(d->watchedObject.data(), nullptr, this, nullptr);
    d->assignedElement = element;
    d->watchedObject = element ? element->containerObject() : nullptr;
    if (d->watchedObject)
        connect(d->watchedObject.data(), &QObject::destroyed, this, &CCircuitNode::on_eelement_destroyed);
}

bool CCircuitNode::hasEditor(int) { return d->assignPower; }

QWidget* CCircuitNode::createEditor(int)
{
    if (!d->assignPower)
        return nullptr;
    // Items show the caption but carry the element pointer, so elements that share a caption stay
    // distinct. Without a circuit the box is empty.
    QComboBox* combo = new QComboBox;
    if (!d->circuit)
        return combo;
    for (int i = 0; i < d->circuit->elementCount(); ++i) {
        ICircuitElement* e = d->circuit->element(i);
        if (e && e->elementDesc() && e->elementDesc()->type() == ElementDescType::ElectricalCompound)
            combo->addItem(e->elementCaption(), QVariant::fromValue<ICircuitElement*>(e));
    }
    return combo;
}

void CCircuitNode::setEditorValue(int, QWidget* editor, const QVariant& value)
{
    QComboBox* combo = qobject_cast<QComboBox*>(editor);
    if (!d->assignPower || !combo)
        return;
    ICircuitElement* element = elementOf(value);
    for (int i = 0; i < combo->count(); ++i) {
        // Compares pointers, not captions. A null element or one not in the box leaves the choice
        // as it is.
        if (elementOf(combo->itemData(i)) == element && element) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

QVariant CCircuitNode::editorValue(int, QWidget* editor)
{
    QComboBox* combo = qobject_cast<QComboBox*>(editor);
    // With nothing chosen the answer is an invalid value, which setPropertyValue() takes as no
    // element.
    if (!d->assignPower || !combo || combo->currentIndex() < 0)
        return QVariant();
    return combo->itemData(combo->currentIndex());
}

void CCircuitNode::connectEditor(int, QWidget* editor, QObject* receiver, const char* member)
{
    QComboBox* combo = qobject_cast<QComboBox*>(editor);
    if (d->assignPower && combo && receiver && member)
        connect(combo, SIGNAL(currentIndexChanged(int)), receiver, member);
}

QString CCircuitNode::propertyValueString(int)
{
    // The watched object is tested before the caption is asked for, since the element pointer may
    // outlive its element.
    if (!d->assignPower || !d->assignedElement || !d->watchedObject)
        return QString();
    return d->assignedElement->elementCaption();
}

QVariant CCircuitNode::propertyValueFromString(int, const QString& text)
{
    if (!d->assignPower || !d->circuit)
        return QVariant();
    for (int i = 0; i < d->circuit->elementCount(); ++i) {
        ICircuitElement* e = d->circuit->element(i);
        // The first element in circuit order with exactly this caption is taken; no match gives an
        // invalid value.
        if (e && e->elementCaption() == text)
            return QVariant::fromValue<ICircuitElement*>(e);
    }
    return QVariant();
}

void CCircuitNode::editorCreatedNotification(IProperty*, QWidget*) {}
void CCircuitNode::editorEditedNotification(IProperty*, QWidget*) {}

void CCircuitNode::editorAboutToDestroyNotification(IProperty* property, QWidget*)
{
    // Only closing the editor of "NodeName" reports a refused blank, and the mark is cleared so
    // that it is told once. The node still has its old name, so nothing is reset.
    if (!property || !d->blankRefused || property->propertyName() != QLatin1String("NodeName"))
        return;
    d->blankRefused = false;
    tellBlankNodeName(property->propertyName(), d->nodeName, d->nodeName);
}

void CCircuitNode::on_eelement_destroyed(QObject* object)
{
    // Qt clears guarded pointers before destroyed() is sent, so for the watched object the pointer
    // is normally null here and the reset goes on. A late signal from another object is ignored
    // while a live one is watched.
    if (object != d->watchedObject.data() && d->watchedObject)
        return;
    d->assignedElement = nullptr;
    d->watchedObject = nullptr;
}
