/*
 * Builds the ports of a subcircuit element from saved "Node" entries and answers the terminal
 * interface for them from plain fields. fromDocument reads and clamps the position, then resolves
 * the binding in two steps: the saved name to a terminal of the internal element, and that
 * terminal's name to the index of its "Nodes" property. A port whose binding fails is still
 * returned, with isBound false. Its parent element is set later by the caller, and isValid stays
 * false until then.
 */
#include "CSubCircuitElementNode.h"

#include "CSubCircuit.h"
#include "CSubCircuitDesc.h"

#include <IEditableProperties.h>

CSubCircuitElementNode::CSubCircuitElementNode() = default;
CSubCircuitElementNode::~CSubCircuitElementNode() = default;

CSubCircuitElementNode* CSubCircuitElementNode::fromDocument(CSubCircuit* element, const QDomElement& node)
{
    double x = 0;
    double y = 0;
    // Checked before the port is allocated, so the null return leaves nothing to free.
    if (!CSubCircuitDesc::finiteCoordinate(node, QStringLiteral("X"), &x)
        || !CSubCircuitDesc::finiteCoordinate(node, QStringLiteral("Y"), &y)) {
        qWarning("Subcircuit port '%s' left out: its position (%s, %s) is not a finite number",
                 qPrintable(node.attribute(QStringLiteral("ElementNodeName"))),
                 qPrintable(node.attribute(QStringLiteral("X"))), qPrintable(node.attribute(QStringLiteral("Y"))));
        return nullptr;
    }
    // A far port is drawn on the edge of the picture, of the box its description draws
    // inside the picture's blank margin when there is one.
    const QPixmap box = element ? element->unflippedPixmap() : QPixmap();
    // Without an element or a picture there is no box to measure, and the saved coordinates are
    // kept as they are.
    if (!box.isNull()) {
        double halfWidth = box.width() / 2.0;
        double halfHeight = box.height() / 2.0;
        void* sub = nullptr;
        IElementDesc* desc = element->elementDesc();
        if (desc && desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &sub) && sub) {
            const QRectF drawn = static_cast<CSubCircuitDesc*>(sub)->drawnBox();
            // The drawn box can narrow the limits but not widen them: with a picture 64 wide and a
            // drawn box 40 wide, halfWidth goes from 32 to 20, and a saved x of 35 becomes 20.
            if (!drawn.isNull()) {
                halfWidth = qMin(halfWidth, drawn.width() / 2);
                halfHeight = qMin(halfHeight, drawn.height() / 2);
            }
        }
        x = qBound(-halfWidth, x, halfWidth);
        y = qBound(-halfHeight, y, halfHeight);
    }
    auto* port = new CSubCircuitElementNode;
    port->name = node.attribute(QStringLiteral("ElementNodeName"));
    port->type = node.attribute(QStringLiteral("ElementNodeType"));
    port->color = QColor(node.attribute(QStringLiteral("Color")));
    port->unflippedPosition = QPointF(x, y);
    port->position = port->unflippedPosition;
    bool ok = false;
    // toInt gives 0 on a missing or malformed number, so ok is needed to keep such an entry from
    // being bound to an element with id 0.
    const int id = node.attribute(QStringLiteral("ElementID")).toInt(&ok);
    port->internalElement = element && ok ? element->circuitElement(id) : nullptr;
    port->internalTerminal = findTerminal(port->internalElement, node.attribute(QStringLiteral("ElementNodeOriginalName")));
    // The index is looked up once and stored, so it stays right only while the internal element
    // keeps the order of its properties.
    if (port->internalTerminal)
        port->nodesPropertyIndex =
            nodesPropertyOf(propertiesOf(port->internalElement), port->internalTerminal->nodeName());
    return port;
}

ICircuitElementNode* CSubCircuitElementNode::findTerminal(ICircuitElement* internal, const QString& savedName)
{
    if (!internal || savedName.isEmpty())
        return nullptr;
    QObject* object = internal->containerObject();
    QString caption = object ? object->property("__OriginalElementCaption__").toString() : QString();
    if (caption.isEmpty())
        caption = internal->elementCaption();
    // With the caption "R_1", the saved name "R_1_A" leaves "A". The size test turns down a bare
    // "R_1_", which would leave an empty name. A prefix that fits but yields no terminal falls
    // through to the guesses below.
    const QString prefix = caption + QLatin1Char('_');
    if (!caption.isEmpty() && savedName.size() > prefix.size() && savedName.startsWith(prefix))
        if (ICircuitElementNode* t = internal->elementNode(savedName.mid(prefix.size())))
            return t;
    // The guesses do not need the caption, so a name saved under another caption can still be
    // resolved. The last part goes first: "U_IN_P" tries "P".
    const QStringList parts = savedName.split(QLatin1Char('_'));
    if (ICircuitElementNode* t = internal->elementNode(parts.last()))
        return t;
    // For terminal names that contain "_" themselves: "U_IN_P" now tries "IN_P". With two parts
    // this would only repeat the lookup of the last one.
    if (parts.size() > 2)
        return internal->elementNode(parts.mid(1).join(QLatin1Char('_')));
    return nullptr;
}

int CSubCircuitElementNode::nodesPropertyOf(IEditableProperties* properties, const QString& terminalName)
{
    if (!properties)
        return -1;
    const int count = properties->propertyCount();
    for (int i = 0; i < count; ++i)
        if (properties->propertyGroup(i) == nodesGroup() && properties->propertyName(i) == terminalName)
            return i;
    return -1;
}

IEditableProperties* CSubCircuitElementNode::propertiesOf(ICircuitElement* element)
{
    QObject* object = element ? element->containerObject() : nullptr;
    return object ? qobject_cast<IEditableProperties*>(object) : nullptr;
}

const QString& CSubCircuitElementNode::nodesGroup()
{
    // Built on the first call and kept, so the returned reference stays good after the call.
    static const QString group = QStringLiteral("Nodes");
    return group;
}

bool CSubCircuitElementNode::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    // ICircuitElementNode is a virtual base, so its address may differ from that of the object.
    // The caller must cast the void pointer back to exactly the type it asked for by name.
    if (name == QLatin1String("CSubCircuitElementNode"))
        *out = this;
    else if (name == QLatin1String("ICircuitElementNode"))
        *out = static_cast<ICircuitElementNode*>(this);
    return *out != nullptr;
}

bool CSubCircuitElementNode::destroySelf()
{
    // The port must have been made with new, as fromDocument does, and must not be touched after
    // this call.
    delete this;
    return true;
}

bool CSubCircuitElementNode::isValid() { return parentElementPtr != nullptr; }
ICircuitElement* CSubCircuitElementNode::parentElement() { return parentElementPtr; }
QString CSubCircuitElementNode::nodeName() { return name; }
QString CSubCircuitElementNode::nodeType() { return type; }
QPointF CSubCircuitElementNode::nodePoint() { return position; }
QColor CSubCircuitElementNode::nodeColor() { return color; }
