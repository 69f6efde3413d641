/*
 * Implements the element side of a subcircuit and the upkeep of the circuit inside it, with all
 * state in the private record d. setElementDesc names the element and builds the internals from
 * the description's XML, and addElementNode then adds the ports, each with a property record
 * holding its outer node name. Flips are recomputed from the unflipped originals, and both flip
 * and rotation are locked while connections are counted. The parent circuit's signals decide
 * ownership: an element still listed when its circuit is destroyed deletes itself, a removed one
 * lives on. Destruction leaves the parent first, then frees inner nodes, inner elements and ports.
 */
#include "CSubCircuit.h"

#include "CSubCircuitData.h"
#include "CSubCircuitDesc.h"
#include "CSubCircuitElementNode.h"
#include "CSubCircuitInternalNode.h"

#include <IElementDesc.h>
#include <INameService.h>
#include <IQObjectLoadSave.h>
#include <IXmlUtils.h>
#include <Zef/ObjectIterator.h>

#include <QImage>
#include <QSet>

namespace
{
// Holds a subcircuit type's complete name as being built while it lives.
class BuildGuard
{
public:
    // A count rather than a flag, because builds of one type may overlap: two guards on the same
    // name make 2, and the name stays marked until both are gone.
    explicit BuildGuard(const QString& name) : m_name(name) { ++CSubCircuitData::typesBeingBuilt[name]; }
    ~BuildGuard()
    {
        // The entry must be erased at zero, since isBeingBuilt only asks whether the name is
        // present, not what its count is.
        auto it = CSubCircuitData::typesBeingBuilt.find(m_name);
        if (it != CSubCircuitData::typesBeingBuilt.end() && --it.value() <= 0)
            CSubCircuitData::typesBeingBuilt.erase(it);
    }
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;

private:
    QString m_name;
};

// Mirrors about the origin: (10, 4) becomes (-10, 4) when flipped horizontally and (10, -4)
// vertically. Any other flip value returns the point unchanged.
QPointF mirrored(const QPointF& point, CSubCircuit::EFlip flip)
{
    if (flip == CSubCircuit::Horizontal)
        return QPointF(-point.x(), point.y());
    if (flip == CSubCircuit::Vertical)
        return QPointF(point.x(), -point.y());
    return point;
}
} // namespace

// ---- The private record ----

ICircuitElement* CSubCircuitData::circuitElement(int id) const
{
    auto idOf = [](ICircuitElement* e) {
        QObject* o = e ? e->containerObject() : nullptr;
        const QVariant v = o ? o->property("_UniqueId_") : QVariant();
        return v.isValid() ? v.toInt() : -1;
    };
    // Tries the position equal to the id first, then scans. With ids 0 to 3 in order, id 3 is
    // found at once; after element 1 is removed it sits at position 2 and the loop finds it.
    if (id >= 0 && id < elements.count() && idOf(elements.at(id)) == id)
        return elements.at(id);
    for (ICircuitElement* e : elements)
        if (idOf(e) == id)
            return e;
    return nullptr;
}

void CSubCircuitData::updatePixmapAndNodes()
{
    // Picture, hotspot and port positions all start from their unflipped originals, so repeated
    // flips do not add up and going back to None restores them exactly.
    QPixmap picture = unflippedPixmap;
    if (flip != CSubCircuit::None && !picture.isNull())
        picture = QPixmap::fromImage(picture.toImage().mirrored(flip == CSubCircuit::Horizontal, flip == CSubCircuit::Vertical));
    pixmap = picture;
    hotspot = mirrored(unflippedHotspot, flip);
    for (CSubCircuitElementNode* port : qAsConst(ports))
        port->position = mirrored(port->unflippedPosition, flip);
}

void CSubCircuitData::findServices()
{
    qobjectLoadSave.find();
    xmlUtils.find();
    names();
}

INameService* CSubCircuitData::names()
{
    return nameService.find();
}

void CSubCircuitData::ensureInternalCircuitNodeNamesAreUnique()
{
    INameService* names = CSubCircuitData::names();
    if (!names)
        return;
    const QList<ICircuitNode*> list = nodes;
    for (ICircuitNode* n : list) {
        // Keeps the part before the first "$", so renaming does not pile up suffixes: both "N1"
        // and "N1$7" give the base "N1$", from which the name service makes the new name.
        const QString base = n->nodeName().section(QLatin1Char('$'), 0, 0) + QLatin1Char('$');
        const QString name = names->generateName(base);
        n->setNodeName(name);
        names->takeName(name);
    }
    // A node a port is bound to carries the port's outer name again: renamed, it would
    // leave the inner terminals off the outer node the port is joined to.
    const QList<SSubCircuitElementProperty> records = properties;
    for (const SSubCircuitElementProperty& record : records)
        if (record.port && record.group == CSubCircuitElementNode::nodesGroup())
            writePortName(record, record.value);
}

bool CSubCircuitData::isSelfOrEncloser(ICircuitElement* element) const
{
    // Walks outwards from the owner through the enclosing subcircuit elements. With A holding B
    // and B the owner, both A and B are matched; an element that is no subcircuit can't enclose
    // anything.
    CSubCircuit* candidate = CSubCircuit::fromElement(element);
    if (!candidate)
        return false;
    // Ends the walk should the chain of parents ever lead back to an element already visited.
    QSet<CSubCircuit*> seen;
    for (CSubCircuit* c = owner; c && !seen.contains(c); c = CSubCircuit::fromCircuit(c->d->parentCircuit)) {
        if (c == candidate)
            return true;
        seen.insert(c);
        // Without a live parent object the stored parentCircuit pointer may be unset or dangling,
        // so the loop must stop before its step follows it.
        if (!c->d->parentObject)
            break;
    }
    return false;
}

void CSubCircuitData::destroyInternals()
{
    // Nodes first (they point at terminals of the elements), then each element once
    // (a nested element takes its own internals with it).
    const QList<ICircuitNode*> nodeList = nodes;
    // The lists are emptied before the deletions, and each object is cut off from the owner first,
    // so that no signal sent while it dies reaches the owner and no half-deleted entry can be
    // looked up.
    nodes.clear();
    nodeObjects.clear();
    for (ICircuitNode* n : nodeList) {
        QObject* o = n->containerObject();
        QObject::disconnect(o, nullptr, owner, nullptr);
        delete o;
    }
    const QList<ICircuitElement*> elementList = elements;
    elements.clear();
    elementObjects.clear();
    for (ICircuitElement* e : elementList) {
        QObject* o = e->containerObject();
        QObject::disconnect(o, nullptr, owner, nullptr);
        delete o;
    }
}

// ---- Construction and building ----

CSubCircuit::CSubCircuit(QObject* parent) : QObject(parent), d(new CSubCircuitData(this))
{
    qRegisterMetaType<ICircuitNode*>("ICircuitNode*");
    qRegisterMetaType<ICircuitElement*>("ICircuitElement*");
    qRegisterMetaType<ICircuitElementNode*>("ICircuitElementNode*");
}

CSubCircuit::~CSubCircuit()
{
    // Deleted while a circuit of the model still lists it: that circuit lets go of it
    // first, releasing its ports (an enclosing subcircuit element forgets it by itself).
    if (d->parentObject && d->listedInParent && !fromCircuit(d->parentCircuit)) {
        // Disconnected before removeElement, so the circuit's own signals do not call back into an
        // element that is already being destroyed.
        disconnect(d->parentObject.data(), nullptr, this, nullptr);
        d->parentCircuit->removeElement(this);
        d->listedInParent = false;
    }
    d->destroyInternals();
    qDeleteAll(d->ports);
    d->ports.clear();
    delete d;
}

void CSubCircuit::setElementPixmap(const QPixmap& pixmap)
{
    d->unflippedPixmap = pixmap;
    d->pixmap = pixmap;
}

void CSubCircuit::setElementDesc(IElementDesc* desc)
{
    d->desc = desc;
    if (!desc)
        return;
    // The counter is shared by all subcircuit elements and grows with each description set. A type
    // named "Amp.v2" at counter 7 gives "Amp.v2$7", and after the dots are replaced "Amp_v2$7".
    d->caption = QStringLiteral("%1$%2").arg(desc->name()).arg(CSubCircuitData::scElementCounter++);
    d->caption.replace(QLatin1Char('.'), QLatin1Char('_'));
    void* sub = nullptr;
    // A description that does not answer to this name leaves the element with its caption but no
    // internal circuit. The untyped pointer is cast straight back below, so the description must
    // hand out a CSubCircuitDesc pointer.
    if (!desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &sub) || !sub)
        return;
    d->findServices();
    // An inner element of a type being built here would hold itself.
    BuildGuard guard(desc->completeName());
    d->build(static_cast<CSubCircuitDesc*>(sub)->xmlDocument());
}

void CSubCircuit::setSymbol(ICircuitElementSymbol* symbol) { d->symbol = symbol; }

void CSubCircuit::setElementFactory(ICircuitElementFactory* factory) { d->factory = factory; }

ICircuitElementFactory* CSubCircuit::elementFactory() const { return d->factory; }

// Takes ownership even on refusal: a port whose name is already used is deleted here, so the
// caller must not touch it afterwards. Adding the same port object twice is ignored and leaves it
// alive.
void CSubCircuit::addElementNode(CSubCircuitElementNode* port)
{
    if (!port || d->ports.contains(port))
        return;
    if (elementNode(port->name)) {
        qWarning("Subcircuit element '%s' has a port named '%s' already; the second one is left out",
                 qPrintable(d->caption), qPrintable(port->name));
        delete port;
        return;
    }
    d->ports.append(port);
    port->parentElementPtr = this;
    // A port added after a flip is placed to match at once, since updatePixmapAndNodes only
    // reaches ports already in the list when the flip changes.
    port->position = mirrored(port->unflippedPosition, d->flip);
    QString name = QStringLiteral("sc_%1$").arg(port->type);
    if (INameService* names = CSubCircuitData::names()) {
        name = names->generateName(name);
        names->takeName(name);
    }
    SSubCircuitElementProperty record;
    record.name = port->name;
    record.group = CSubCircuitElementNode::nodesGroup();
    record.value = QVariant(name);
    record.port = port;
    // Prepending puts the new record at index 0, which the next call relies on. Ports added as A,
    // B, C are therefore listed as C, B, A, and every earlier property index moves up by one.
    d->properties.prepend(record);
    setPropertyValue(0, QVariant(name));
    emit propertyConfigurationChanged();
}

void CSubCircuit::setElementName(QString name) { d->caption = name; }

CSubCircuit::ERotation CSubCircuit::getRotation() const { return d->rotation; }

void CSubCircuit::setRotation(ERotation rotation)
{
    // While anything is connected the request is dropped without a signal, so the element does not
    // turn under its wires.
    if (d->connectionCount.loadRelaxed() > 0 || rotation == d->rotation)
        return;
    d->rotation = rotation;
    emit elementChanged();
    emit propertyChanged(QStringLiteral("Rotation"));
}

CSubCircuit::EFlip CSubCircuit::getFlip() const { return d->flip; }

void CSubCircuit::setFlip(EFlip flip)
{
    if (d->connectionCount.loadRelaxed() > 0 || flip == d->flip)
        return;
    d->flip = flip;
    // Must precede the signals, so that a listener reading pixmap, hotspot or port positions
    // already gets the flipped ones.
    d->updatePixmapAndNodes();
    emit elementChanged();
    emit propertyChanged(QStringLiteral("Flip"));
}

ICircuitElement* CSubCircuit::circuitElement(int id) const { return d->circuitElement(id); }
int CSubCircuit::connectionCount() const { return d->connectionCount.loadRelaxed(); }
int CSubCircuit::portCount() const { return d->ports.count(); }
CSubCircuitElementNode* CSubCircuit::port(int index) const { return d->ports.value(index, nullptr); }
QPixmap CSubCircuit::unflippedPixmap() const { return d->unflippedPixmap; }

bool CSubCircuit::isBeingBuilt(const QString& completeName)
{
    return CSubCircuitData::typesBeingBuilt.contains(completeName);
}

CSubCircuit* CSubCircuit::fromCircuit(ICircuit* circuit)
{
    // Null for a null circuit and for one whose container is not a subcircuit element; callers use
    // this to tell an enclosing subcircuit from a circuit of the model.
    return circuit ? qobject_cast<CSubCircuit*>(circuit->containerObject()) : nullptr;
}

CSubCircuit* CSubCircuit::fromElement(ICircuitElement* element)
{
    return element ? qobject_cast<CSubCircuit*>(element->containerObject()) : nullptr;
}

IQObjectLoadSave* CSubCircuit::objectLoadSave() { return CSubCircuitData::qobjectLoadSave.get(); }
IXmlUtils* CSubCircuit::xmlUtils() { return CSubCircuitData::xmlUtils.get(); }
INameService* CSubCircuit::nameService() { return CSubCircuitData::nameService.get(); }
int& CSubCircuit::elementCounter() { return CSubCircuitData::scElementCounter; }

// ---- IQueryable, element face ----

bool CSubCircuit::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    // Each interface is a separate base with its own address, so every branch converts before
    // storing to void*, and the caller must cast back to exactly that type. Both names here yield
    // a QObject pointer.
    if (name == QLatin1String("CSubCircuit") || name == QLatin1String("QObject"))
        *out = static_cast<QObject*>(this);
    else if (name == QLatin1String("ICircuitElement"))
        *out = static_cast<ICircuitElement*>(this);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol*>(this);
    else if (name == QLatin1String("IEditableProperties"))
        *out = static_cast<IEditableProperties*>(this);
    else if (name == QLatin1String("IDefaultProperty"))
        *out = static_cast<IDefaultProperty*>(this);
    else if (name == QLatin1String("IEditablePropertiesExt"))
        *out = static_cast<IEditablePropertiesExt*>(this);
    else if (name == QLatin1String("ICircuitElementComment"))
        *out = static_cast<ICircuitElementComment*>(this);
    else if (name == QLatin1String("IObjectPropertyVisibility"))
        *out = static_cast<IObjectPropertyVisibility*>(this);
    return *out != nullptr;
}

bool CSubCircuit::destroySelf()
{
    delete this;
    return true;
}

QObject* CSubCircuit::containerObject() { return this; }
bool CSubCircuit::isValid() { return false; }
QString CSubCircuit::elementName() { return d->caption; }
QString CSubCircuit::elementCaption() { return d->caption; }

void CSubCircuit::setElementCaption(QString caption)
{
    // Unlike setElementName, this also gives the inner nodes fresh names and writes the bound
    // ports' outer names back.
    d->caption = caption;
    d->ensureInternalCircuitNodeNamesAreUnique();
    emit propertyChanged(QStringLiteral("Caption"));
}

// None once the circuit removed it (an element a command holds for Undo is in no circuit).
ICircuit* CSubCircuit::parentCircuit() { return d->parentObject && d->listedInParent ? d->parentCircuit : nullptr; }
// The element's own face: the picture as the flip shows it.
ICircuitElementSymbol* CSubCircuit::symbol() { return this; }
IElementDesc* CSubCircuit::elementDesc() { return d->desc; }

QStringList CSubCircuit::elementNodeNames()
{
    QStringList names;
    names.reserve(d->ports.count());
    for (CSubCircuitElementNode* p : qAsConst(d->ports))
        names.append(p->name);
    return names;
}

ICircuitElementNode* CSubCircuit::elementNode(QString name)
{
    for (CSubCircuitElementNode* p : qAsConst(d->ports))
        if (p->name == name)
            return p;
    return nullptr;
}

int CSubCircuit::flip() { return d->flip; }
int CSubCircuit::rotation() { return d->rotation; }
void CSubCircuit::assignModel(QString) {}
QString CSubCircuit::assignedModelName() { return QString(); }

QPixmap CSubCircuit::pixmap() { return d->pixmap; }
QPointF CSubCircuit::hotspot() { return d->hotspot; }
QSvgRenderer* CSubCircuit::svgRenderer() { return nullptr; }

void CSubCircuit::setComment(QString) {}
QString CSubCircuit::comment() const { return QString(); }

void CSubCircuit::setParentCircuit(ICircuit* circuit)
{
    // Null does not detach the element: the old parent stays, and only that circuit's
    // elementRemoved signal clears listedInParent.
    if (!circuit)
        return;
    // Otherwise the former circuit's destruction would still reach this element and delete it
    // while it belongs to another one.
    if (d->parentObject)
        disconnect(d->parentObject.data(), nullptr, this, nullptr);
    d->parentCircuit = circuit;
    d->parentObject = circuit->containerObject();
    d->listedInParent = true;
    if (d->parentObject && !fromCircuit(circuit)) {
        // A circuit of the model: it lists the element until it removes it; when it is
        // destroyed still listing it, the element goes with it.
        connect(d->parentObject.data(), SIGNAL(elementRemoved(ICircuitElement*)), this,
                SLOT(on_parentCircuit_elementRemoved(ICircuitElement*)));
        connect(d->parentObject.data(), SIGNAL(destroyed()), this, SLOT(on_parentCircuit_destroyed()));
    }
}

void CSubCircuit::connectionNotify(ICircuitNode*) { d->connectionCount.ref(); }

void CSubCircuit::disconnectionNotify(ICircuitNode*)
{
    // Keeps the count from going below zero on an unmatched notice; a negative count would swallow
    // the next connection and leave rotation and flip unlocked.
    if (d->connectionCount.loadRelaxed() > 0)
        d->connectionCount.deref();
}

void CSubCircuit::propValueObjectDestroyed(QObject*) {}

void CSubCircuit::on_parentCircuit_elementRemoved(ICircuitElement* element)
{
    // The circuit announces every removal, so the element reacts only to its own. From then on
    // parentCircuit returns null and the circuit's destruction no longer deletes it.
    if (element == static_cast<ICircuitElement*>(this))
        d->listedInParent = false;
}

void CSubCircuit::on_parentCircuit_destroyed()
{
    if (d->listedInParent)
        delete this;
}

void CSubCircuit::on_internalObject_destroyed(QObject* object)
{
    // By the time destroyed is emitted the object is a bare QObject and can't be cast to its
    // interface any more, so the maps supply the interface pointer. An object found in neither map
    // changes nothing.
    if (ICircuitElement* e = d->elementObjects.take(object))
        d->elements.removeOne(e);
    if (ICircuitNode* n = d->nodeObjects.take(object))
        d->nodes.removeOne(n);
}
