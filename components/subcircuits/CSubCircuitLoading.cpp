// Building a subcircuit element's internal circuit from its subcircuit document.
#include "CSubCircuit.h"

#include "CSubCircuitData.h"
#include "CSubCircuitInternalNode.h"

#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <Zef/DomAccess.h>

#include <QMetaMethod>

namespace
{
// An attribute that is missing, is not a whole number in base 10 or does not fit an int gives the
// fallback, so a parameter without a Group counts as group 0.
int decimal(const QDomElement& e, const QString& name, int fallback = 0)
{
    bool ok = false;
    const int value = e.attribute(name).toInt(&ok);
    return ok ? value : fallback;
}

// The direct children of a tag, through the XML utilities when known.
QList<QDomElement> childElements(const QDomElement& e, const QString& tag)
{
    if (IXmlUtils* xml = CSubCircuit::xmlUtils())
        return xml->childElements(e, tag);
    QList<QDomElement> list;
    for (QDomElement c = e.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        list.append(c);
    return list;
}
} // namespace

// The order matters: nodes, output variables and parameters refer to inner elements by their saved
// ID, so the elements are made first. Output variables and parameters are added in document order,
// apart from the two passes over the parameters below.
void CSubCircuitData::build(const QDomDocument& document)
{
    const Zef::DomAccess dom(document);
    ICircuitElementFactory* elementFactory =
        ZEF_FIND_FIRST(ICircuitElementFactory);
    for (const QDomElement& e : dom.query(QStringLiteral("CircuitInfo.Elements.Element")).elements())
        loadElement(e, elementFactory);
    for (const QDomElement& e : dom.query(QStringLiteral("CircuitInfo.Nodes.Node")).elements())
        loadNode(e);
    // The loop runs over a copy, so a call that changes the element list does not disturb it.
    const QList<ICircuitElement*> list = elements;
    for (ICircuitElement* e : list) {
        QObject* o = e->containerObject();
        // The method is looked up by name, so elements without it are passed over. The calls come
        // once all elements and nodes are loaded, and each one finishes before the next starts.
        if (o && o->metaObject()->indexOfMethod("resolveControlNodesAndBranches()") >= 0)
            QMetaObject::invokeMethod(o, "resolveControlNodesAndBranches", Qt::DirectConnection);
    }
    // The value is handed over as text whatever its type; the last argument is true only when Type
    // is exactly "real".
    for (const QDomElement& g : dom.query(QStringLiteral("CircuitInfo.GlobalVariables.GlobalVariable")).elements())
        owner->addGlobalVariable(g.attribute(QStringLiteral("Name")), QVariant(g.attribute(QStringLiteral("Value"))),
                                 g.attribute(QStringLiteral("Type")) == QLatin1String("real"));
    for (const QDomElement& v : dom.query(QStringLiteral("SubCircuitInfo.OutputVariables.OutputVariable")).elements())
        loadOutputVariable(v);
    // Numbers from an earlier build must not carry over, or the first group here would not get
    // number 1.
    groupNumbers.clear();
    const QList<QDomElement> parameters = dom.query(QStringLiteral("SubCircuitInfo.Parameters.Parameter")).elements();
    // Grouped parameters go first, then those of group 0, so in the property list the ungrouped
    // ones follow every group. A negative Group matches neither pass and its parameter is left
    // out.
    for (const QDomElement& p : parameters)
        if (decimal(p, QStringLiteral("Group")) > 0)
            loadParameter(p);
    for (const QDomElement& p : parameters)
        if (decimal(p, QStringLiteral("Group")) == 0)
            loadParameter(p);
    ensureInternalCircuitNodeNamesAreUnique();
}

void CSubCircuitData::loadElement(const QDomElement& e, ICircuitElementFactory* elementFactory)
{
    const QString type = e.attribute(QStringLiteral("ElementType"));
    if (e.isNull() || type.isEmpty())
        return;
    // A type being built here (this one, or one enclosing it) would hold itself.
    if (CSubCircuit::isBeingBuilt(type)) {
        qWarning("Subcircuit '%s' leaves out its inner element of type '%s': that would contain itself",
                 qPrintable(desc ? desc->completeName() : caption), qPrintable(type));
        return;
    }
    // Without a factory every element takes the path for one that cannot be made.
    ICircuitElement* element = elementFactory ? elementFactory->createElement(type) : nullptr;
    if (!element) {
        // Left out: the element cannot be run without it.
        qWarning("Subcircuit '%s' leaves out its inner element of type '%s': it cannot be made",
                 qPrintable(desc ? desc->completeName() : caption), qPrintable(type));
        // Each type is listed once, though the warning above comes for every element of it.
        if (!innerMissing.contains(type))
            innerMissing << type;
        return;
    }
    QObject* object = element->containerObject();
    IEditableProperties* properties = qobject_cast<IEditableProperties*>(object);
    // Pairs of property index and node name, taken before the saved properties are loaded over
    // them. The indices are used again after the load, so they must still mean the same properties
    // then.
    QList<QPair<int, QString>> terminalNames;
    for (int i = 0; properties && i < properties->propertyCount(); ++i) {
        if (properties->propertyGroup(i) != CSubCircuitElementNode::nodesGroup())
            continue;
        const QVariant value = properties->propertyValue(i);
        if (value.isValid())
            terminalNames.append({i, value.toString()});
    }
    if (ICircuitElementEx* ex = qobject_cast<ICircuitElementEx*>(object))
        ex->setParentCircuit(owner);
    object->setProperty("_UniqueId_", decimal(e, QStringLiteral("ID")));
    // The model comes before the saved properties, so that values saved with the element are
    // applied on top of it.
    if (e.hasAttribute(QStringLiteral("ModelName")))
        element->assignModel(e.attribute(QStringLiteral("ModelName")));
    if (IQObjectLoadSave* loader = qobjectLoadSave.get())
        loader->loadProperties(object, e.ownerDocument(), e);
    // Taken after the load and before the element joins the circuit, so it is the caption the
    // element has from its saved properties.
    object->setProperty("__OriginalElementCaption__", element->elementCaption());
    // The saved circuit's node names give way to the fresh ones the factory gave.
    for (const auto& t : qAsConst(terminalNames))
        if (properties->propertyValue(t.first).toString() != t.second)
            properties->setPropertyValue(t.first, QVariant(t.second));
    owner->addElement(element);
}

// Null when the ID is missing or not a number, when no element has it, or when the element has no
// terminal of that name.
ICircuitElementNode* CSubCircuitData::savedTerminal(const QDomElement& e) const
{
    bool ok = false;
    const int id = e.attribute(QStringLiteral("ElementID")).toInt(&ok);
    ICircuitElement* element = ok ? circuitElement(id) : nullptr;
    return element ? element->elementNode(e.attribute(QStringLiteral("ElementNodeName"))) : nullptr;
}

void CSubCircuitData::loadNode(const QDomElement& e)
{
    // A node joins at least two terminals; a record with fewer makes none.
    const QList<QDomElement> children = childElements(e, QStringLiteral("ElementNode"));
    if (children.count() < 2)
        return;
    // A terminal an inner element does not have leaves the element unfit to run.
    for (const QDomElement& c : children) {
        bool ok = false;
        ICircuitElement* element = circuitElement(c.attribute(QStringLiteral("ElementID")).toInt(&ok));
        const QString name = c.attribute(QStringLiteral("ElementNodeName"));
        if (ok && element && !element->elementNode(name)) {
            // For example, an element captioned R1 without a terminal named x is noted as "R1: x",
            // once however many nodes refer to it.
            const QString lost = QStringLiteral("%1: %2").arg(element->elementCaption(), name);
            if (!innerLost.contains(lost))
                innerLost << lost;
        }
    }
    // The first two terminals must both be found. If either is not, no node is made, even when
    // later ones could be found.
    ICircuitElementNode* first = savedTerminal(children.at(0));
    ICircuitElementNode* second = savedTerminal(children.at(1));
    if (!first || !second)
        return;
    auto* node = new CSubCircuitInternalNode(owner);
    node->setParentCircuit(owner);
    node->addElementNode(first);
    node->addElementNode(second);
    // A later terminal that cannot be found is left out; the node is finished all the same.
    for (int i = 2; i < children.count(); ++i)
        if (ICircuitElementNode* t = savedTerminal(children.at(i)))
            node->addElementNode(t);
    if (IQObjectLoadSave* loader = qobjectLoadSave.get())
        loader->loadProperties(node, e.ownerDocument(), e);
    owner->addNode(node);
    // The name is set last, so the saved one stands over any name from the load or from joining
    // the circuit.
    node->setNodeName(e.attribute(QStringLiteral("Name")));
}

void CSubCircuitData::loadOutputVariable(const QDomElement& e)
{
    SSubOutputVariable v;
    v.name = e.attribute(QStringLiteral("Name"));
    bool ok = false;
    const int id = e.attribute(QStringLiteral("ElementID")).toInt(&ok);
    // A variable whose element cannot be found is still appended, with a null element, so code
    // using the list must allow for that.
    v.element = ok ? circuitElement(id) : nullptr;
    v.variableName = e.attribute(QStringLiteral("OutVarName"));
    v.proposedName = e.attribute(QStringLiteral("OriginalName"));
    outputVariables.append(v);
}

void CSubCircuitData::loadParameter(const QDomElement& e)
{
    const QString type = e.attribute(QStringLiteral("ParameterType"));
    const QString parameter = e.attribute(QStringLiteral("ElementParameter"));
    const int group = decimal(e, QStringLiteral("Group"));
    SSubCircuitElementProperty record;
    record.name = e.attribute(QStringLiteral("Name"));
    record.group = type;
    record.value = QVariant(e.attribute(QStringLiteral("ParameterValue")));
    if (group > 0) {
        auto it = groupNumbers.constFind(group);
        // Groups are renumbered from 1 in order of first appearance: saved groups 7, 3, 7 become
        // 1, 2, 1. The key is the saved number alone, so parameters of different types in one
        // group share its number, under headings such as "A - Group 1" and "B - Group 1".
        const int number = it != groupNumbers.constEnd() ? it.value() : groupNumbers.count() + 1;
        groupNumbers.insert(group, number);
        record.group = QStringLiteral("%1 - Group %2").arg(type).arg(number);
    }
    bool ok = false;
    const int id = e.attribute(QStringLiteral("ElementID")).toInt(&ok);
    ICircuitElement* element = ok ? circuitElement(id) : nullptr;
    record.target = CSubCircuitElementNode::propertiesOf(element);
    // The first property matching both group and name is the target. The saved type is compared
    // here, not record.group, which may carry the group suffix.
    for (int i = 0; record.target && i < record.target->propertyCount(); ++i)
        if (record.target->propertyGroup(i) == type && record.target->propertyName(i) == parameter) {
            record.targetIndex = i;
            break;
        }
    // The parameter is appended even when its element or property was not found. The saved value
    // is only recorded here, not written to the target.
    properties.append(record);
}
