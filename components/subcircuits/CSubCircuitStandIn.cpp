// Subcircuit elements that cannot be run as they stand: stand-ins for saved records
// whose file cannot be used, and elements whose saved connections named ports their
// file no longer has.
#include "CSubCircuit.h"

#include "CSubCircuitComponent.h"
#include "CSubCircuitData.h"
#include "CSubCircuitElementNode.h"

#include <ICircuitNode.h>
#include <IElementDesc.h>

#include <QFontMetrics>
#include <QPainter>

namespace
{
// Vertical distance between ports in pixels. The picture's height and the port positions in
// makeStandIn both use it, which keeps the ports within the box.
const int PortPitch = 20;

// A plain box with the type's name, ports on its left and right sides.
QPixmap standInPicture(const QString& typeName, int rows)
{
    QFont font;
    font.setPixelSize(11);
    // The box is 16 pixels wider than the name but stays between 60 and 240. Its height leaves one
    // pitch above the first row and one below the last: 3 rows give 80, and 0 or 1 row gives the
    // least height of 40.
    const int width = qBound(60, QFontMetrics(font).horizontalAdvance(typeName) + 16, 240);
    const int height = qMax(40, (rows + 1) * PortPitch);
    QPixmap picture(width, height);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 2));
    // The inset of 1 keeps the whole stroke of the 2-pixel pen inside the picture.
    painter.drawRect(QRectF(1, 1, width - 2, height - 2));
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, typeName);
    return picture;
}
} // namespace

// Builds an element from its saved record alone: the properties are kept as they were read, and
// ports are made up for every terminal name found, so the circuit's connections have something to
// join. The description may be null; the type name then comes from the record.
CSubCircuit* CSubCircuit::makeStandIn(IElementDesc* desc, const QDomElement& record, const QString& reason)
{
    auto* element = new CSubCircuit;
    CSubCircuitData* d = element->d;
    d->desc = desc;
    d->standInReason = reason.isEmpty() ? QStringLiteral("its subcircuit file cannot be used") : reason;
    d->findServices();

    // The record's editable properties in their order; a "Nodes" one is a port.
    QStringList portNames;
    const QString nodes = CSubCircuitElementNode::nodesGroup();
    for (QDomElement p = record.firstChildElement(QStringLiteral("Property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Property"))) {
        if (!p.hasAttribute(QStringLiteral("Group")))
            continue;
        SSubCircuitElementProperty kept;
        kept.name = p.attribute(QStringLiteral("Name"));
        kept.group = p.attribute(QStringLiteral("Group"));
        kept.value = QVariant(p.attribute(QStringLiteral("Value")));
        // A repeated port name makes one port only, though each property record is kept.
        if (kept.group == nodes && !portNames.contains(kept.name))
            portNames << kept.name;
        d->properties << kept;
    }
    // Terminals the circuit's node records join at this element, in case a record
    // lists one without its property.
    const QString id = record.attribute(QStringLiteral("ID"));
    // The node records are siblings of the element record, so the record must still be in its
    // document. A detached one has no parent, and the loop then finds nothing.
    const QDomElement circuit = record.parentNode().toElement();
    for (QDomElement n = circuit.firstChildElement(QStringLiteral("CircuitNode")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("CircuitNode")))
        for (QDomElement t = n.firstChildElement(QStringLiteral("ElementNode")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("ElementNode")))
            if (t.attribute(QStringLiteral("ElementID")) == id && !portNames.contains(t.attribute(QStringLiteral("Name"))))
                portNames << t.attribute(QStringLiteral("Name"));

    // Half the ports, rounded up, go on the left side: 5 ports give 3 rows, with 3 on the left and
    // 2 on the right.
    const int rows = (portNames.size() + 1) / 2;
    const QString typeName = desc ? desc->name() : record.attribute(QStringLiteral("ElementType"));
    d->unflippedPixmap = d->pixmap = standInPicture(typeName, rows);
    // Positions are measured from the middle of the picture. With 5 ports the height is 80 and the
    // top is -40, so the left ports lie at -20, 0 and 20; the fourth port starts again at row 0 on
    // the right, at -20.
    const double halfWidth = d->pixmap.width() / 2.0;
    const double top = -d->pixmap.height() / 2.0;
    for (int i = 0; i < portNames.size(); ++i) {
        auto* port = new CSubCircuitElementNode;
        port->name = portNames.at(i);
        port->type = QStringLiteral("e");
        port->color = QColor(Qt::black);
        const int row = i < rows ? i : i - rows;
        port->unflippedPosition = QPointF(i < rows ? -halfWidth : halfWidth, top + (row + 1) * PortPitch);
        port->position = port->unflippedPosition;
        port->parentElementPtr = element;
        d->ports << port;
        // Ties the kept "Nodes" properties to their port. A port known only from the node records
        // has no such property and stays without one.
        for (SSubCircuitElementProperty& kept : d->properties)
            if (kept.group == nodes && kept.name == port->name)
                kept.port = port;
    }
    d->caption = QStringLiteral("%1$%2").arg(typeName).arg(CSubCircuitData::scElementCounter++);
    // Dots are replaced after the caption is put together, so type "lib.Amp" with counter 7
    // becomes "lib_Amp$7".
    d->caption.replace(QLatin1Char('.'), QLatin1Char('_'));
    return element;
}

bool CSubCircuit::isStandIn() const { return !d->standInReason.isEmpty(); }

void CSubCircuit::savedTerminalsMissing(const QStringList& names)
{
    if (names.isEmpty() || isStandIn())
        return;
    const QString type = d->desc ? d->desc->name() : QString();
    // A port the file has: not joined again because an element it joined is renamed.
    QStringList lost, renamed;
    // A name that still finds a port here was not lost by the file, so it is reported under the
    // other cause.
    for (const QString& name : names)
        (elementNode(name) ? renamed : lost) << name;
    if (!lost.isEmpty())
        qWarning("Subcircuit element %s (%s): its saved connections to %s are lost: the file has no such port; "
                 "reconnect or remove it before running",
                 qPrintable(d->caption), qPrintable(type), qPrintable(lost.join(QStringLiteral(", "))));
    if (!renamed.isEmpty())
        qWarning("Subcircuit element %s (%s): its saved connections to %s are not joined again: an element they "
                 "joined is renamed; reconnect or remove it before running",
                 qPrintable(d->caption), qPrintable(type), qPrintable(renamed.join(QStringLiteral(", "))));
    // The remark is added only after the warnings, which need the bare names. In the single list
    // given to the component it tells the two causes apart.
    for (QString& name : renamed)
        name += QStringLiteral(" (not joined again: an element it joined is renamed)");
    if (CSubCircuitComponent* component = CSubCircuitComponent::instance())
        component->noteLostPorts(d->caption, type, lost + renamed);
}

// The counterpart of savedTerminalsMissing; it too only reports and does not remove anything from
// the kept list.
void CSubCircuit::savedTerminalsJoined(const QStringList& names)
{
    if (names.isEmpty() || isStandIn())
        return;
    const QString type = d->desc ? d->desc->name() : QString();
    qWarning("Subcircuit element %s (%s): its saved connections to %s are joined again", qPrintable(d->caption),
          qPrintable(type), qPrintable(names.join(QStringLiteral(", "))));
    if (CSubCircuitComponent* component = CSubCircuitComponent::instance())
        component->noteRejoinedPorts(d->caption, type, names);
}

QList<SKeptConnection> CSubCircuit::keptConnections() { return d->kept; }

void CSubCircuit::setKeptConnections(const QList<SKeptConnection>& kept) { d->kept = kept; }

QString CSubCircuit::keptConnectionsText() const
{
    return KeptConnectionText::toText(d->kept);
}

// The text is read into a separate set first, so one that cannot be read does not wipe out the
// connections held already.
void CSubCircuit::setKeptConnectionsText(const QString& text)
{
    bool ok = false;
    const KeptConnectionText::Set set = KeptConnectionText::fromText(text, &ok);
    if (!ok)
        qWarning("Subcircuit element %s: its kept connections cannot be read; they are left as they were",
                 qPrintable(d->caption));
    else
        d->kept = set;
}

bool CSubCircuit::hasKeptConnections() const
{
    return !d->kept.isEmpty();
}

// Gathers the lost ports at every depth, each with the path to its element. If inner element X1
// holds X2, which keeps a connection at "out", X1 reports "X2: out" and this level turns it into
// "X1/X2: out". A terminal with several kept connections gives one line.
QStringList CSubCircuit::innerLostPorts() const
{
    QStringList lost = d->innerLost;
    for (ICircuitElement* inner : qAsConst(d->elements))
        if (CSubCircuit* nested = fromElement(inner)) {
            // Connections the inner element keeps itself (saved with it in the file).
            for (const SKeptConnection& k : qAsConst(nested->d->kept)) {
                const QString line = QStringLiteral("%1: %2").arg(inner->elementCaption(), k.terminal);
                if (!lost.contains(line))
                    lost << line;
            }
            for (const QString& deeper : nested->innerLostPorts())
                lost << inner->elementCaption() + QLatin1Char('/') + deeper;
        }
    return lost;
}

// Counts the element's own type too, then searches its inner subcircuits depth first. Inner
// elements that are not subcircuits are not compared.
bool CSubCircuit::holdsType(const QStringList& types) const
{
    if (d->desc && types.contains(d->desc->completeName()))
        return true;
    for (ICircuitElement* inner : qAsConst(d->elements))
        if (CSubCircuit* nested = fromElement(inner))
            if (nested->holdsType(types))
                return true;
    return false;
}

// Several kept connections may share a terminal; each name is listed once, in the order of first
// appearance.
QStringList CSubCircuit::lostPortNames()
{
    QStringList names;
    for (const SKeptConnection& k : qAsConst(d->kept))
        if (!names.contains(k.terminal))
            names << k.terminal;
    return names;
}

namespace
{
bool hasPort(const QList<CSubCircuitElementNode*>& ports, const QString& name)
{
    for (CSubCircuitElementNode* port : ports)
        if (port->name == name)
            return true;
    return false;
}
} // namespace

// Returns the first reason found, or an empty string when nothing stands in the way. The element's
// own state comes first, then its inner elements, and its kept connections last, so a user may
// meet a further reason after clearing one.
QString CSubCircuit::runRefusal()
{
    const auto portNamed = [this](const QString& name) { return hasPort(d->ports, name); };
    if (isStandIn())
        return d->standInReason;
    if (CSubCircuitComponent* component = CSubCircuitComponent::instance())
        if (d->desc && component->isFollowPending(d->desc->completeName()))
            return QStringLiteral("its file %1 changed and the element is not rebuilt yet; run again in a moment")
                .arg(d->desc->name());
    if (!d->innerMissing.isEmpty())
        return QStringLiteral("its inner elements of type %1 cannot be made").arg(d->innerMissing.join(QStringLiteral(", ")));
    if (!d->innerLost.isEmpty())
        return QStringLiteral("the saved connections of its inner elements to %1 are lost: their files have no such "
                              "ports")
            .arg(d->innerLost.join(QStringLiteral(", ")));
    for (ICircuitElement* inner : qAsConst(d->elements))
        if (CSubCircuit* nested = fromElement(inner)) {
            // Each level puts its inner element's caption in front, so a fault two levels down
            // reads "its inner element X1: its inner element X2: ..." and leads to the place.
            const QString why = nested->runRefusal();
            if (!why.isEmpty())
                return QStringLiteral("its inner element %1: %2").arg(inner->elementCaption(), why);
        }
    const QStringList lost = lostPortNames();
    if (lost.isEmpty())
        return QString();
    QStringList shown, there;
    // Splits the names by whether the element has such a port now, as savedTerminalsMissing does.
    // A nameless terminal gets a placeholder so that the message does not show a blank.
    for (const QString& name : lost)
        (portNamed(name) ? there : shown) << (name.isEmpty() ? QStringLiteral("(a terminal without a name)") : name);
    const QString type = d->desc ? d->desc->name() : QString();
    // The renaming message is used only if every name still has its port. With "a" present and "b"
    // gone, only "b" is named, by the message below.
    if (shown.isEmpty())
        return QStringLiteral("its saved connections to %1 are not joined again: an element they joined is renamed; "
                              "reconnect or remove it")
            .arg(there.join(QStringLiteral(", ")));
    return QStringLiteral("its saved connections to %1 are lost: %2 has no such port; reconnect or remove it")
        .arg(shown.join(QStringLiteral(", ")), type);
}
