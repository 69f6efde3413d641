/*
 * Keeps terminals of internal elements joined under one node name. A joining terminal gets the
 * node's name written into its property, and a leaving one gets a fresh generated name. Renaming
 * starts either in setNodeName or from an element's nodeNameChanged signal, and both paths pass
 * the name on to the joined terminals. They share a busy flag, which stops the signals caused by
 * the node's own writes from being handled again. A separate part serves the one editable
 * property, a reference to another element, which appears once an "assign_power" element has
 * joined.
 */
#include "CSubCircuitInternalNode.h"

#include "CSubCircuitData.h"

#include <IElementDesc.h>
#include <INameService.h>
#include <Zef/ObjectIterator.h>

#include <QComboBox>

namespace
{
// Null when a link of the chain is absent: no terminal, no parent element, no object behind it, or
// an object without editable properties.
IEditableProperties* propertiesOf(ICircuitElementNode* terminal)
{
    ICircuitElement* element = terminal ? terminal->parentElement() : nullptr;
    QObject* object = element ? element->containerObject() : nullptr;
    return object ? qobject_cast<IEditableProperties*>(object) : nullptr;
}

QObject* objectOf(ICircuitElementNode* terminal)
{
    ICircuitElement* element = terminal ? terminal->parentElement() : nullptr;
    return element ? element->containerObject() : nullptr;
}

// Found once, not once a joined terminal.
INameService* nameService() { return CSubCircuitData::names(); }

// Reads the pointer directly when the value holds exactly that type, and otherwise only through a
// conversion Qt knows. Anything else, an invalid QVariant included, gives null.
ICircuitElement* elementOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<ICircuitElement*>())
        return value.value<ICircuitElement*>();
    return value.canConvert<ICircuitElement*>() ? value.value<ICircuitElement*>() : nullptr;
}
} // namespace

class CSubCircuitInternalNodeData
{
public:
    ICircuit* circuit = nullptr;
    // In the order of joining and without duplicates. The pointers are not owned.
    QList<ICircuitElementNode*> terminals;
    QString nodeType;
    QString nodeName;
    // True while the node itself writes names; on_nodeNameChanged returns at once then.
    bool busy = false;
    int bendDistance = 30;
    bool assignPower = false;
    ICircuitElement* assignedElement = nullptr;
    // The object behind assignedElement. It is kept separately because the destroyed signal
    // delivers a QObject, when the element can no longer be asked for its object.
    QObject* assignedObject = nullptr;

    // The terminal's "Nodes" property: the first editable property named like it.
    static int indexOfProperty(IEditableProperties* properties, ICircuitElementNode* terminal)
    {
        if (!properties)
            return -1;
        const QString name = terminal->nodeName();
        const int count = properties->propertyCount();
        for (int i = 0; i < count; ++i)
            if (properties->propertyName(i) == name)
                return i;
        return -1;
    }

    static void writeName(ICircuitElementNode* terminal, const QString& name)
    {
        // p may be null here. indexOfProperty then answers -1, so the test below also guards the
        // call through p.
        IEditableProperties* p = propertiesOf(terminal);
        const int index = indexOfProperty(p, terminal);
        if (index >= 0)
            p->setPropertyValue(index, QVariant(name));
    }

    int terminalsOf(QObject* object) const
    {
        int n = 0;
        for (ICircuitElementNode* t : terminals)
            if (objectOf(t) == object)
                ++n;
        return n;
    }
};

CSubCircuitInternalNode::CSubCircuitInternalNode(QObject* parent) : QObject(parent), d(new CSubCircuitInternalNodeData)
{
}

CSubCircuitInternalNode::~CSubCircuitInternalNode() { delete d; }

void CSubCircuitInternalNode::setParentCircuit(ICircuit* circuit) { d->circuit = circuit; }
void CSubCircuitInternalNode::setNodeType(const QString& type) { d->nodeType = type; }

void CSubCircuitInternalNode::setBendDistance(int distance)
{
    d->bendDistance = distance;
    emit nodeChanged();
}

void CSubCircuitInternalNode::addElementNode(ICircuitElementNode* terminal)
{
    // A terminal joins only once; a second entry would make it count twice in isValid and
    // elementNodeCount.
    if (!terminal || d->terminals.contains(terminal))
        return;
    d->terminals.append(terminal);
    ICircuitElement* element = terminal->parentElement();
    QObject* object = objectOf(terminal);
    IEditableProperties* properties = propertiesOf(terminal);

    // The property appears with the first such element, and the signal tells listeners to read the
    // property list again. Further "assign_power" elements change nothing.
    if (!d->assignPower && element && element->elementDesc() &&
        element->elementDesc()->name() == QLatin1String("assign_power")) {
        d->assignPower = true;
        emit propertyConfigurationChanged();
    }

    const int index = CSubCircuitInternalNodeData::indexOfProperty(properties, terminal);
    // The first terminal gives the node its name and type: if its property holds "N1", the node
    // becomes "N1" and nothing is written back. Later terminals take over the node's name instead.
    // A first terminal without such a property leaves name and type as they were.
    if (d->terminals.count() == 1) {
        if (index >= 0) {
            d->nodeName = properties->propertyValue(index).toString();
            d->nodeType = terminal->nodeType();
        }
    } else if (index >= 0) {
        // The joining terminal's own name goes back to the name service before it is overwritten,
        // since it cannot be read from the property afterwards.
        if (INameService* names = nameService())
            names->releaseName(properties->propertyValue(index).toString());
        // The earlier state is restored rather than set to false, so a join made in the middle of
        // a rename does not end that rename's protection.
        const bool busy = d->busy;
        d->busy = true;
        properties->setPropertyValue(index, QVariant(d->nodeName));
        d->busy = busy;
    }

    // Called by name, because the element's class is not known here. The direct call finishes
    // before the node's own signals go out.
    if (object)
        QMetaObject::invokeMethod(object, "connectionNotify", Qt::DirectConnection,
                                  Q_ARG(ICircuitNode*, static_cast<ICircuitNode*>(this)));
    emit nodeChanged();
    emit elementNodeAdded(terminal);
    // Looked up first, because a string-based connect to a missing signal fails with a warning.
    // The connection is unique because an element with two joined terminals passes here twice, and
    // each of its name changes would otherwise be handled twice.
    if (object && object->metaObject()->indexOfSignal("nodeNameChanged(ICircuitElementNode*,QString)") >= 0)
        connect(object, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)), this,
                SLOT(on_nodeNameChanged(ICircuitElementNode*, QString)), Qt::UniqueConnection);
}

void CSubCircuitInternalNode::removeElementNode(ICircuitElementNode* terminal)
{
    if (!terminal || !d->terminals.contains(terminal))
        return;
    INameService* names = nameService();
    QObject* object = objectOf(terminal);
    IEditableProperties* properties = propertiesOf(terminal);
    if (object)
        QMetaObject::invokeMethod(object, "disconnectionNotify", Qt::DirectConnection,
                                  Q_ARG(ICircuitNode*, static_cast<ICircuitNode*>(this)));
    // Taken out before the signals, so listeners that count or list the terminals no longer see
    // it.
    d->terminals.removeOne(terminal);
    emit nodeChanged();
    emit elementNodeRemoved(terminal);
    // Keep following the element while another of its terminals stays joined.
    if (object && d->terminalsOf(object) == 0)
        disconnect(object, SIGNAL(nodeNameChanged(ICircuitElementNode*, QString)), this,
                   SLOT(on_nodeNameChanged(ICircuitElementNode*, QString)));

    const int index = CSubCircuitInternalNodeData::indexOfProperty(properties, terminal);
    if (index >= 0) {
        // A terminal of type "E" asks for a name generated from "E$", and takeName reserves the
        // result. Without a name service the base itself, "E$", is written.
        const QString base = terminal->nodeType() + QLatin1Char('$');
        QString name = base;
        if (names) {
            name = names->generateName(base);
            names->takeName(name);
        }
        // Written only after the terminal has left the list. If its element is still followed
        // through another terminal, the signal of this write is dropped by the contains test in
        // on_nodeNameChanged, and the node keeps its name.
        properties->setPropertyValue(index, QVariant(name));
    }
    // Deletion waits for the event loop, since callers and signal handlers further up may still be
    // using the node. With one terminal left the node lives on but isValid is false.
    if (d->terminals.isEmpty())
        deleteLater();
}

QObject* CSubCircuitInternalNode::containerObject() { return this; }
bool CSubCircuitInternalNode::isValid() { return d->circuit && d->terminals.count() > 1; }
ICircuit* CSubCircuitInternalNode::parentCircuit() { return d->circuit; }
int CSubCircuitInternalNode::elementNodeCount() { return d->terminals.count(); }
// An index out of range gives null.
ICircuitElementNode* CSubCircuitInternalNode::elementNode(int index) { return d->terminals.value(index, nullptr); }

void CSubCircuitInternalNode::setNodeName(QString name)
{
    if (name == d->nodeName)
        return;
    d->busy = true;
    // The loop runs over a copy, because a write may set off code that joins or removes terminals.
    const QList<ICircuitElementNode*> terminals = d->terminals;
    for (ICircuitElementNode* t : terminals)
        CSubCircuitInternalNodeData::writeName(t, name);
    d->nodeName = name;
    // Sent with the new name already stored and busy still set, so name changes that listeners
    // cause on the terminals are not passed on again.
    emit nodeChanged();
    d->busy = false;
}

QString CSubCircuitInternalNode::nodeName() { return d->nodeName; }
QString CSubCircuitInternalNode::nodeType() { return d->nodeType; }
int CSubCircuitInternalNode::bendDistance() { return d->bendDistance; }

void CSubCircuitInternalNode::on_nodeNameChanged(ICircuitElementNode* terminal, QString name)
{
    // The signal reports for a whole element, so it may concern a terminal that is not joined
    // here; that one is ignored, as are the echoes of the node's own writes.
    if (d->busy || !d->terminals.contains(terminal))
        return;
    d->busy = true;
    const QList<ICircuitElementNode*> terminals = d->terminals;
    // The reporting terminal is skipped because its change is what brought the name here.
    for (ICircuitElementNode* t : terminals)
        if (t != terminal)
            CSubCircuitInternalNodeData::writeName(t, name);
    d->nodeName = name;
    emit nodeChanged();
    d->busy = false;
}

// ---- "Assign Power" ----

int CSubCircuitInternalNode::propertyCount() { return d->assignPower ? 1 : 0; }
// The index is ignored in these methods, because there is at most one property.
QString CSubCircuitInternalNode::propertyName(int) { return d->assignPower ? QStringLiteral("ECE_Element") : QString(); }
QString CSubCircuitInternalNode::propertyGroup(int) { return d->assignPower ? QStringLiteral("Assign Power") : QString(); }

QVariant CSubCircuitInternalNode::propertyValue(int)
{
    if (!d->assignPower)
        return QVariant();
    // With nothing assigned this is a valid value that holds a null pointer, whereas a node
    // without the property returns an invalid one.
    return QVariant::fromValue<ICircuitElement*>(d->assignedElement);
}

void CSubCircuitInternalNode::setPropertyValue(int, const QVariant& value)
{
    if (!d->assignPower)
        return;
    ICircuitElement* element = elementOf(value);
    if (element == d->assignedElement)
        return;
    if (d->assignedObject)
        disconnect(d->assignedObject, nullptr, this, nullptr);
    d->assignedElement = element;
    d->assignedObject = element ? element->containerObject() : nullptr;
    // Without this connection assignedElement would dangle once the element is deleted, and
    // propertyValueString would call through it.
    if (d->assignedObject)
        connect(d->assignedObject, &QObject::destroyed, this, &CSubCircuitInternalNode::on_eelement_destroyed);
}

bool CSubCircuitInternalNode::hasEditor(int) { return d->assignPower; }

QWidget* CSubCircuitInternalNode::createEditor(int)
{
    if (!d->assignPower)
        return nullptr;
    // Created without a parent, so the caller has to take ownership. Without a circuit the box
    // comes back empty.
    auto* combo = new QComboBox;
    combo->setEditable(false);
    if (!d->circuit)
        return combo;
    for (int i = 0; i < d->circuit->elementCount(); ++i) {
        ICircuitElement* e = d->circuit->element(i);
        // The element pointer travels as item data, so two elements that show the same name remain
        // distinct choices.
        if (e && e->elementDesc() && e->elementDesc()->type() == ElementDescType::ElectricalCompound)
            combo->addItem(e->elementName(), QVariant::fromValue<ICircuitElement*>(e));
    }
    return combo;
}

void CSubCircuitInternalNode::setEditorValue(int, QWidget* editor, const QVariant& value)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!d->assignPower || !combo)
        return;
    const ICircuitElement* element = elementOf(value);
    // Entries are matched by pointer, not by text. When the element is not on offer, the current
    // choice stays as it is.
    for (int i = 0; i < combo->count(); ++i)
        if (elementOf(combo->itemData(i, Qt::UserRole)) == element) {
            combo->setCurrentIndex(i);
            return;
        }
}

QVariant CSubCircuitInternalNode::editorValue(int, QWidget* editor)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!d->assignPower || !combo || combo->currentIndex() < 0)
        return QVariant();
    return combo->itemData(combo->currentIndex(), Qt::UserRole);
}

void CSubCircuitInternalNode::connectEditor(int, QWidget* editor, QObject* receiver, const char* member)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    // The string form of connect is used, so member must come from the SLOT or SIGNAL macro.
    if (d->assignPower && combo && receiver && member)
        connect(combo, SIGNAL(currentIndexChanged(int)), receiver, member);
}

QString CSubCircuitInternalNode::propertyValueString(int)
{
    if (!d->assignPower || !d->assignedElement)
        return QString();
    return d->assignedElement->elementName();
}

QVariant CSubCircuitInternalNode::propertyValueFromString(int, const QString& text)
{
    if (!d->assignPower || !d->circuit)
        return QVariant();
    // The first element of that name wins. An unknown name gives an invalid value, which
    // setPropertyValue reads as null and so clears the assignment.
    for (int i = 0; i < d->circuit->elementCount(); ++i) {
        ICircuitElement* e = d->circuit->element(i);
        if (e && e->elementName() == text)
            return QVariant::fromValue<ICircuitElement*>(e);
    }
    return QVariant();
}

void CSubCircuitInternalNode::on_eelement_destroyed(QObject* object)
{
    // The object is already being destroyed, so its address is compared and nothing is called on
    // it.
    if (object != d->assignedObject)
        return;
    d->assignedElement = nullptr;
    d->assignedObject = nullptr;
}
