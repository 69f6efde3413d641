/*
 * Keeps one element of a circuit: its descriptor's parameters, terminals, symbol and control
 * references, shown to the outside as one flat property list. setElementDesc rebuilds that list,
 * addElementNode puts an entry for each new terminal at its front, and setPropertyValue takes
 * later edits and passes them on to the name service, the nodes and the listeners. Control
 * properties may start as plain names, which resolveControlNodesAndBranches looks up in the parent
 * circuit and replaces with pointers. When such a target is destroyed, the property falls back to
 * the target's last name and waits for a match. A parent circuit must therefore be set before
 * names can be resolved.
 */
#include "CCircuitElement.h"

#include "CCircuit.h"
#include "CCircuitElementNode.h"
#include "CCircuitNode.h"
#include "CCircuitSolverComponent.h"

#include <IElementDesc.h>
#include <NodeNameRule.h>

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QSvgRenderer>

namespace
{
const QString NodesGroup = QStringLiteral("Nodes");
const QString ControlGroup = QStringLiteral("Control Nodes/Branches");

// The prefix of a generated caption. An unknown type gives an empty string, so the caption then
// begins with the underscore.
QString typeText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("ece");
    case 1: return QStringLiteral("dce");
    case 2: return QStringLiteral("gce");
    case 3: return QStringLiteral("tce");
    case 4: return QStringLiteral("gme");
    case -1: return QStringLiteral("xce");
    default: return QString();
    }
}

// The pointer travels as void*, so T must be exactly the interface that the name stands for; the
// compiler cannot check the pair. A null descriptor or a refused query gives null.
template <typename T>
T* queryDesc(IElementDesc* desc, const char* name)
{
    void* out = nullptr;
    if (!desc || !desc->queryInterface(QLatin1String(name), &out))
        return nullptr;
    return static_cast<T*>(out);
}

// A control property holds either text or an interface pointer. The exact type check makes text,
// or a pointer of the other kind, come out as null instead of being converted.
ICircuitNode* nodeRef(const QVariant& v)
{
    return v.userType() == qMetaTypeId<ICircuitNode*>() ? v.value<ICircuitNode*>() : nullptr;
}

ICircuitElement* elementRef(const QVariant& v)
{
    return v.userType() == qMetaTypeId<ICircuitElement*>() ? v.value<ICircuitElement*>() : nullptr;
}

// Can be null, so callers test it before use.
CCircuitSolverComponent* names() { return CCircuitSolverComponent::instance(); }
} // namespace

// Private state of one element. The descriptor, factory and circuit are borrowed and not deleted
// with it; the terminals are deleted by the element's destructor.
class CCircuitElementData
{
public:
    QString caption;
    int flip = 0;
    int rotation = 0;
    IElementDesc* desc = nullptr;
    ICircuit* parentCircuit = nullptr;
    // The same circuit as parentCircuit when that is a CCircuit, else null. It clears itself when
    // the circuit is destroyed.
    QPointer<CCircuit> parentCCircuit;
    QPixmap pixmap;
    // The unflipped picture. Each flip is made from it, so flips replace one another instead of
    // adding up; baseHotspot plays the same part for the hotspot.
    QPixmap basePixmap;
    QPointF hotspot;
    QPointF baseHotspot;
    QSvgRenderer* svgRenderer = nullptr;
    QSharedPointer<QSvgRenderer> sharedRenderer; // holds svgRenderer when shared, else empty
    ICircuitElementFactory* factory = nullptr;
    QList<CCircuitElementNode*> terminals;
    QList<SCircuitElementProperty> properties;
    QMap<QString, QVariant> defaults;
    // Keyed by the QObject behind the interface, because that is what sender() and destroyed()
    // deliver. An entry stays when its property is given another value; it then matches no
    // property when the object dies.
    QMap<QObject*, ICircuitNode*> controlNodes;
    QMap<QObject*, ICircuitElement*> controlElements;
    // Set when some control property holds a name still to be looked up, so that resolving costs
    // nothing otherwise.
    bool namesPending = false;
    QString assignedModel;
    QString comment;
    // While this is above zero, rotation and flip are locked.
    int connectionCount = 0;
    int heldNames = 0; // holds of the name service made for the terminals, not yet dropped

    // Last known name of every referenced node or element, kept for the time after
    // it is destroyed; and the control properties waiting for such a name to return.
    QHash<QObject*, QString> referenceNames;
    QSet<QString> orphanProperties;
    bool watchingCircuit = false;
    // "Nodes" properties: blank names refused since the property editor last heard of
    // it, and the name each held before it took one with inner white space.
    QSet<QString> blankRefused;
    QHash<QString, QString> nameBeforeSpaces;

    // Derives the shown picture, hotspot and terminal positions from their unflipped originals.
    // Flip 2 mirrors left to right and negates x, flip 1 mirrors top to bottom and negates y: a
    // terminal at (10, -5) goes to (-10, -5) under flip 2 and to (10, 5) under flip 1.
    void updatePixmapAndNodes()
    {
        if (flip == 2)
            pixmap = QPixmap::fromImage(basePixmap.toImage().mirrored(true, false));
        else if (flip == 1)
            pixmap = QPixmap::fromImage(basePixmap.toImage().mirrored(false, true));
        else
            pixmap = basePixmap;
        QPointF h = baseHotspot;
        // With a renderer the centre of its view box replaces the stored hotspot: a box at (0, 0)
        // of 40 by 20 gives (20, 10).
        if (svgRenderer) {
            const QRectF box = svgRenderer->viewBoxF();
            h = QPointF(box.x() + box.width() / 2, box.y() + box.height() / 2);
        }
        for (CCircuitElementNode* t : qAsConst(terminals)) {
            QPointF p = t->symbolPoint();
            if (flip == 2)
                p.setX(-p.x());
            else if (flip == 1)
                p.setY(-p.y());
            t->setCurrentPoint(p);
        }
        if (flip == 2)
            h.setX(-h.x());
        else if (flip == 1)
            h.setY(-h.y());
        hotspot = h;
    }

    // "Nodes" properties sit at the front of the list, newest first. Small elements
    // are walked; past a few terminals, look-ups by name go through indexes built on
    // first use and kept up to date while terminals are added (order k of a "Nodes"
    // property: it sits at index nodesCount - 1 - k).
    static constexpr int IndexFrom = 12;
    int nodesCount = 0;
    mutable bool indexed = false;
    mutable QHash<QString, CCircuitElementNode*> terminalByName;
    mutable QHash<QString, int> nodesOrder;

    // Both loops run backwards over their lists because insert overwrites: the entry nearest the
    // front is written last and stays. Duplicate names thus give the same answer as the linear
    // walks.
    void buildIndex() const
    {
        terminalByName.clear();
        nodesOrder.clear();
        for (int i = terminals.count() - 1; i >= 0; --i) // the first of a name wins
            terminalByName.insert(terminals.at(i)->nodeName(), terminals.at(i));
        for (int i = nodesCount - 1, order = 0; i >= 0; --i, ++order) // the front one wins
            nodesOrder.insert(properties.at(i).name, order);
        indexed = true;
    }

    // Returns the position in the property list, or -1. The stored order counts from the oldest
    // entry, so adding a terminal does not disturb the others: after A, B, C the list is C, B, A
    // and A has order 0, index 3 - 1 - 0 = 2; once D is added, A keeps order 0 and its index
    // becomes 3.
    int nodesIndex(const QString& terminalName) const
    {
        if (nodesCount <= IndexFrom) {
            for (int i = 0; i < nodesCount; ++i)
                if (properties.at(i).name == terminalName)
                    return i;
            return -1;
        }
        if (!indexed)
            buildIndex();
        const auto it = nodesOrder.constFind(terminalName);
        return it == nodesOrder.constEnd() ? -1 : nodesCount - 1 - it.value();
    }

    CCircuitElementNode* terminalNamed(const QString& name) const
    {
        if (terminals.count() <= IndexFrom) {
            for (CCircuitElementNode* t : terminals)
                if (t->nodeName() == name)
                    return t;
            return nullptr;
        }
        if (!indexed)
            buildIndex();
        return terminalByName.value(name, nullptr);
    }

    // Appends to the terminals but prepends to the properties, so the two lists run in opposite
    // directions.
    void addTerminal(CCircuitElementNode* terminal, const QVariant& value)
    {
        terminals.append(terminal);
        properties.prepend({terminal->nodeName(), NodesGroup, value});
        if (indexed) {
            // For a repeated name the older terminal stays in this index, while the newer property
            // replaces the older one in nodesOrder, as the walks would find them.
            if (!terminalByName.contains(terminal->nodeName()))
                terminalByName.insert(terminal->nodeName(), terminal);
            nodesOrder.insert(terminal->nodeName(), nodesCount);
        }
        // Must follow the insert above: the old count is the order of the new entry, which puts it
        // at index 0.
        ++nodesCount;
    }
};

CCircuitElement::CCircuitElement(QObject* parent) : QObject(parent), d(new CCircuitElementData)
{
    d->defaults.insert(QStringLiteral("Rotation"), 0);
    d->defaults.insert(QStringLiteral("Flip"), 0);
}

// Outside holders let go first, while caption, properties and terminals still exist. Each terminal
// is detached and its name dropped before it is deleted, since both calls take its pointer. An
// unshared renderer is a child object and goes with QObject; a shared one loses this element's
// share when the data is deleted.
CCircuitElement::~CCircuitElement()
{
    CCircuit::objectGoing(this);
    // Deleted while still listed (not through removeElement): the circuit lets go of it.
    if (d->parentCCircuit)
        d->parentCCircuit->elementGoing(this);
    CCircuitSolverComponent* service = names();
    if (service)
        service->releaseName(d->caption);
    for (CCircuitElementNode* t : qAsConst(d->terminals)) {
        // A node that still holds the terminal lets go of it quietly.
        CCircuitNode::detachTerminal(t);
        const int index = d->nodesIndex(t->nodeName());
        // The count can have been set to zero by forgetHeldNames, in which case there is nothing
        // left to give back.
        if (service && index >= 0 && d->heldNames > 0 && service->dropName(d->properties.at(index).value.toString(), t))
            --d->heldNames;
        delete t;
    }
    delete d;
}

int CCircuitElement::heldNameCount() const { return d->heldNames; }
void CCircuitElement::forgetHeldNames() { d->heldNames = 0; }

// One counter for all elements, handed out by reference so that a caller can advance or reset it.
int& CCircuitElement::ElementCount()
{
    static int count = 0;
    return count;
}

// Names are dropped before the list is cleared, because the list is where they are stored. The
// terminals themselves stay, but without "Nodes" entries. A null descriptor leaves the element
// with an empty list and its former caption.
void CCircuitElement::setElementDesc(IElementDesc* desc)
{
    // A terminal whose "Nodes" property goes no longer bears its name.
    for (const SCircuitElementProperty& p : qAsConst(d->properties))
        if (p.group == NodesGroup && names() && names()->dropName(p.value.toString(), elementNode(p.name)))
            --d->heldNames;
    d->properties.clear();
    d->nodesCount = 0;
    d->indexed = false;
    d->desc = desc;
    if (!desc)
        return;
    // With type 1, name R and the counter at 7 this gives "dce_R$7" and moves the counter to 8.
    // The caption is stored directly, so no change signal is sent.
    d->caption = typeText(desc->type()) + QLatin1Char('_') + desc->name() + QLatin1Char('$') +
                 QString::number(ElementCount()++);
    d->defaults.insert(QStringLiteral("Caption"), d->caption);

    IElementBasicParametersDesc* basic = queryDesc<IElementBasicParametersDesc>(desc, "IElementBasicParametersDesc");
    if (!basic)
        return;
    if (IElementControlNodes* control = queryDesc<IElementControlNodes>(desc, "IElementControlNodes")) {
        const QStringList controlNames = control->controlNodeNames();
        for (const QString& name : controlNames)
            d->properties.append({name, ControlGroup, QVariant(QString())});
    }
    // Values are stored as text, and the same text becomes the default. Appending keeps these
    // entries behind the "Nodes" block, on which the index arithmetic depends.
    auto appendGroup = [this](const QString& group, const Zef::DataStore& store) {
        const QStringList keys = store.keys();
        for (const QString& key : keys) {
            const QVariant value(store.value(key).toString());
            d->properties.append({key, group, value});
            d->defaults.insert(key, value);
        }
    };
    appendGroup(QStringLiteral("stparams"), basic->stparams());
    appendGroup(QStringLiteral("iparams"), basic->iparams());
    appendGroup(QStringLiteral("rparams"), basic->rparams());
    appendGroup(QStringLiteral("sparams"), basic->sparams());
    if (IGeneralMixedElementDesc* mixed = queryDesc<IGeneralMixedElementDesc>(desc, "IGeneralMixedElementDesc")) {
        appendGroup(QStringLiteral("stparms_anlg"), mixed->stparamsAnalog());
        appendGroup(QStringLiteral("stparms_dgtl"), mixed->stparamsDigital());
    }
}

void CCircuitElement::setElementPixmap(const QPixmap& pixmap)
{
    d->pixmap = pixmap;
    d->basePixmap = pixmap;
}

void CCircuitElement::setElementFactory(ICircuitElementFactory* factory) { d->factory = factory; }
ICircuitElementFactory* CCircuitElement::elementFactory() const { return d->factory; }

void CCircuitElement::setHotspot(const QPointF& hotspot)
{
    d->hotspot = hotspot;
    d->baseHotspot = hotspot;
}

// Takes ownership of the renderer by making it a child of this element. Passing the owned renderer
// again must return early, or it would be deleted and then stored.
void CCircuitElement::setSvgRenderer(QSvgRenderer* renderer)
{
    if (d->svgRenderer == renderer && !d->sharedRenderer)
        return;
    // A shared renderer belongs to the shared pointer and must not be deleted here; resetting that
    // pointer gives up the share.
    if (!d->sharedRenderer)
        delete d->svgRenderer;
    d->sharedRenderer.reset();
    d->svgRenderer = renderer;
    if (renderer)
        renderer->setParent(this);
}

void CCircuitElement::setSharedSvgRenderer(const QSharedPointer<QSvgRenderer>& renderer)
{
    if (d->svgRenderer == renderer.data())
        return;
    // Deletes an owned renderer or gives up the previous share, so that the two kinds of ownership
    // never overlap.
    setSvgRenderer(nullptr);
    d->sharedRenderer = renderer;
    d->svgRenderer = renderer.data();
}

// Takes over the terminal, which the destructor will delete. Its property value is the net name,
// generated from the node type and "$"; without a name service the bare base is used and nothing
// is held.
void CCircuitElement::addElementNode(CCircuitElementNode* terminal)
{
    if (!terminal || terminal->parentElement() == this) // already one of ours
        return;
    terminal->setParentElement(this);
    const QString base = terminal->nodeType() + QLatin1Char('$');
    CCircuitSolverComponent* service = names();
    INameService* ns = service ? service->nameService() : nullptr;
    const QString name = ns ? ns->generateName(base) : base;
    d->addTerminal(terminal, QVariant(name));
    if (ns && service->holdName(name, terminal))
        ++d->heldNames;
    emit propertyConfigurationChanged();
}

// Gives the terminal back without deleting it, so the caller must take care of it. The property
// index is looked up before anything is removed.
void CCircuitElement::removeElementNode(CCircuitElementNode* terminal)
{
    if (!terminal)
        return;
    terminal->setParentElement(nullptr);
    const int index = d->nodesIndex(terminal->nodeName());
    d->terminals.removeAll(terminal);
    // Removal shifts the stored orders, so the indexes are thrown away and rebuilt at the next
    // look-up that needs them.
    d->indexed = false;
    if (index >= 0) {
        if (names() && names()->dropName(d->properties.at(index).value.toString(), terminal))
            --d->heldNames;
        d->properties.removeAt(index);
        --d->nodesCount;
    }
    emit propertyConfigurationChanged();
}

ICircuitElementNode* CCircuitElement::elementNode(int index) { return d->terminals.value(index, nullptr); }
int CCircuitElement::elementNodeCount() const { return d->terminals.count(); }

CCircuitElement::ERotation CCircuitElement::getRotation() const { return ERotation(d->rotation); }

// Ignored while anything is connected, for an unchanged value and outside the enum's range. Only
// the number is stored; the pixmap and terminal points are not turned here.
void CCircuitElement::setRotation(ERotation rotation)
{
    if (d->connectionCount > 0 || rotation == d->rotation || rotation < Zero || rotation > TwoSeventy)
        return;
    d->rotation = rotation;
    emit elementChanged();
    emit propertyChanged(QStringLiteral("Rotation"));
}

CCircuitElement::EFlip CCircuitElement::getFlip() const { return EFlip(d->flip); }

void CCircuitElement::setFlip(EFlip flip)
{
    if (d->connectionCount > 0 || flip == d->flip || flip < None || flip > Horizontal)
        return;
    d->flip = flip;
    // Must come before the signals, so that listeners read the flipped picture and terminal
    // points.
    d->updatePixmapAndNodes();
    emit elementChanged();
    emit propertyChanged(QStringLiteral("Flip"));
}

const QList<SCircuitElementProperty>& CCircuitElement::properties() const { return d->properties; }
const QMap<QString, QVariant>& CCircuitElement::defaults() const { return d->defaults; }
// Answers once per refusal: reading the mark also removes it, so a second call gives false until
// another blank name is refused.
bool CCircuitElement::takeBlankRefusal(const QString& terminalName) { return d->blankRefused.remove(terminalName); }

QString CCircuitElement::nameBeforeSpaces(const QString& terminalName) const
{
    return d->nameBeforeSpaces.value(terminalName);
}

int CCircuitElement::connectionCount() const { return d->connectionCount; }
CCircuit* CCircuitElement::parentCCircuit() const { return d->parentCCircuit.data(); }
int CCircuitElement::nodePropertyIndex(const QString& terminalName) const { return d->nodesIndex(terminalName); }

QObject* CCircuitElement::containerObject() { return this; }

bool CCircuitElement::isValid()
{
    return d->desc && d->parentCircuit && d->factory && !d->pixmap.isNull();
}

QString CCircuitElement::elementName() { return d->caption; }
QString CCircuitElement::elementCaption() { return d->caption; }

// The circuit is told before the signal goes out, and both happen even if the caption is the same
// as before.
void CCircuitElement::setElementCaption(QString caption)
{
    d->caption = caption;
    if (d->parentCCircuit)
        d->parentCCircuit->captionEdited(this, caption);
    emit propertyChanged(QStringLiteral("Caption"));
}

ICircuit* CCircuitElement::parentCircuit() { return d->parentCircuit; }
ICircuitElementSymbol* CCircuitElement::symbol() { return this; }
IElementDesc* CCircuitElement::elementDesc() { return d->desc; }

QStringList CCircuitElement::elementNodeNames()
{
    QStringList result;
    result.reserve(d->terminals.count());
    for (CCircuitElementNode* t : qAsConst(d->terminals))
        result.append(t->nodeName());
    return result;
}

ICircuitElementNode* CCircuitElement::elementNode(QString name) { return d->terminalNamed(name); }
CCircuitElementNode* CCircuitElement::terminalNamed(const QString& name) const { return d->terminalNamed(name); }

int CCircuitElement::flip() { return d->flip; }
int CCircuitElement::rotation() { return d->rotation; }

// Makes the present values of these groups the new defaults: a parameter edited from 1 to 5 has
// default 5 afterwards. Entries of other groups keep their old defaults.
void CCircuitElement::assignModel(QString name)
{
    d->assignedModel = name;
    static const QStringList groups = {QStringLiteral("stparams"), QStringLiteral("iparams"),
                                       QStringLiteral("rparams"), QStringLiteral("igparams")};
    for (const SCircuitElementProperty& p : qAsConst(d->properties))
        if (groups.contains(p.group))
            d->defaults.insert(p.name, p.value);
    emit assignedModelChanged();
}

QString CCircuitElement::assignedModelName() { return d->assignedModel; }

// Each base is cast before it is stored, because with several base classes their addresses can
// differ. The caller must cast the void* back to exactly the type it named.
bool CCircuitElement::queryInterface(const QString& name, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("QObject"))
        *out = static_cast<QObject*>(this);
    else if (name == QLatin1String("CCircuitElement"))
        *out = this;
    else if (name == QLatin1String("ICircuitElement"))
        *out = static_cast<ICircuitElement*>(this);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol*>(this);
    else if (name == QLatin1String("IEditableProperties"))
        *out = static_cast<IEditableProperties*>(this);
    else if (name == QLatin1String("IDefaultProperty"))
        *out = static_cast<IDefaultProperty*>(this);
    return *out != nullptr;
}

bool CCircuitElement::destroySelf() { return true; }
QPixmap CCircuitElement::pixmap() { return d->pixmap; }
QPointF CCircuitElement::hotspot() { return d->hotspot; }
QSvgRenderer* CCircuitElement::svgRenderer() { return d->svgRenderer; }

int CCircuitElement::propertyCount() { return d->properties.count(); }

QString CCircuitElement::propertyName(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).name : QString();
}

QString CCircuitElement::propertyGroup(int index)
{
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).group : QString();
}

QVariant CCircuitElement::propertyValue(int index)
{
    // A bad index gives an empty string, not an invalid variant.
    return index >= 0 && index < d->properties.count() ? d->properties.at(index).value : QVariant(QString());
}

// Name, group and old value are copied first, since the stored value is overwritten and the later
// steps and signals still need them. A blank terminal name is refused before anything is stored or
// announced.
void CCircuitElement::setPropertyValue(int index, const QVariant& value)
{
    if (index < 0 || index >= d->properties.count())
        return;
    SCircuitElementProperty& p = d->properties[index];
    const QString name = p.name;
    const QString group = p.group;
    const QVariant old = p.value;
    ICircuitElementNode* terminal = group == NodesGroup ? elementNode(name) : nullptr;
    if (terminal && isBlankNodeName(value.toString())) {
        // Terminals without a name would all share the empty one. Any other name is
        // accepted: terminals that share a name are one net.
        qWarning("A node name cannot be empty; '%s' keeps '%s'", qPrintable(name), qPrintable(old.toString()));
        d->blankRefused.insert(name);
        return;
    }
    if (terminal) {
        // The name before one with inner white space, for the white-space rule to restore.
        if (!hasInnerWhiteSpace(value.toString()))
            d->nameBeforeSpaces.remove(name);
        else if (!d->nameBeforeSpaces.contains(name))
            d->nameBeforeSpaces.insert(name, old.toString());
    }
    p.value = value;

    if (group == ControlGroup) {
        // An explicit edit ends the wait for the old target; new text goes through the normal
        // look-up instead.
        d->orphanProperties.remove(name);
        if (value.userType() == QMetaType::QString && !value.toString().isEmpty())
            d->namesPending = true;
        else if (ICircuitNode* node = nodeRef(value))
            watchReference(node->containerObject(), node, nullptr);
        else if (ICircuitElement* element = elementRef(value))
            watchReference(element->containerObject(), nullptr, element);
    } else if (group == NodesGroup) {
        const QString text = value.toString();
        if (CCircuitSolverComponent* service = names()) {
            // Every name a terminal receives is taken; the old one is freed when nothing bears it.
            if (service->holdName(text, terminal))
                ++d->heldNames;
            if (service->dropName(old.toString(), terminal))
                --d->heldNames;
        }
        emit nodeNameChanged(terminal, text);
        // A "Nodes" property may have no terminal of its name, and then there is no node to tell.
        if (terminal)
            CCircuitNode::nameEdited(terminal, text);
        emit elementChanged();
    }
    emit propertyChanged(name);
}

// Records the target and its present name, and follows later renames, because the name can no
// longer be asked for once the target is destroyed. Exactly one of node and element is expected.
// Unique connections matter since several properties may refer to the same object.
void CCircuitElement::watchReference(QObject* object, ICircuitNode* node, ICircuitElement* element)
{
    if (!object)
        return;
    if (node) {
        d->controlNodes.insert(object, node);
        d->referenceNames.insert(object, node->nodeName());
        connect(object, SIGNAL(nodeChanged()), this, SLOT(referenceChanged()), Qt::UniqueConnection);
    } else {
        d->controlElements.insert(object, element);
        d->referenceNames.insert(object, element->elementCaption());
        connect(object, SIGNAL(propertyChanged(QString)), this, SLOT(referenceChanged()), Qt::UniqueConnection);
    }
    connect(object, &QObject::destroyed, this, &CCircuitElement::propValueObjectDestroyed, Qt::UniqueConnection);
}

void CCircuitElement::referenceChanged()
{
    QObject* object = sender();
    if (ICircuitNode* node = d->controlNodes.value(object, nullptr))
        d->referenceNames.insert(object, node->nodeName());
    else if (ICircuitElement* element = d->controlElements.value(object, nullptr))
        d->referenceNames.insert(object, element->elementCaption());
}

QObject* CCircuitElement::object() { return this; }
bool CCircuitElement::hasDefaultValue(const QString& name) { return d->defaults.contains(name); }
QVariant CCircuitElement::defaultValue(const QString& name) { return d->defaults.value(name); }

void CCircuitElement::setComment(QString comment)
{
    if (comment == d->comment)
        return;
    d->comment = comment;
    // Queued, so elementChanged arrives from the event loop, after propertyChanged has already
    // been sent.
    QMetaObject::invokeMethod(this, &CCircuitElement::elementChanged, Qt::QueuedConnection);
    emit propertyChanged(QStringLiteral("Comment"));
}

QString CCircuitElement::comment() const { return d->comment; }

// The old circuit is disconnected before the pointer to it is replaced. Properties still waiting
// for a name then start listening to the new circuit.
void CCircuitElement::setParentCircuit(ICircuit* circuit)
{
    if (d->parentCCircuit && d->watchingCircuit) {
        disconnect(d->parentCCircuit.data(), nullptr, this, SLOT(on_parentCircuit_changed()));
        d->watchingCircuit = false;
    }
    d->parentCircuit = circuit;
    d->parentCCircuit = circuit ? qobject_cast<CCircuit*>(circuit->containerObject()) : nullptr;
    watchCircuitForOrphans();
}

// Connects only when some property is waiting, and the flag keeps a second call from connecting
// twice.
void CCircuitElement::watchCircuitForOrphans()
{
    if (d->orphanProperties.isEmpty() || d->watchingCircuit || !d->parentCCircuit)
        return;
    connect(d->parentCCircuit.data(), SIGNAL(nodeAdded(ICircuitNode*)), this, SLOT(on_parentCircuit_changed()));
    connect(d->parentCCircuit.data(), SIGNAL(elementAdded(ICircuitElement*)), this,
            SLOT(on_parentCircuit_changed()));
    d->watchingCircuit = true;
}

void CCircuitElement::connectionNotify(ICircuitNode*) { ++d->connectionCount; }

void CCircuitElement::disconnectionNotify(ICircuitNode*)
{
    // Never goes below zero, so a surplus notice cannot unbalance later connections. After two
    // connections and one disconnection the count is 1 and the element is still locked.
    if (d->connectionCount > 0)
        --d->connectionCount;
}

// Runs from the QObject destructor, when the derived parts of the object are already gone. The
// interface pointers are therefore only compared, never called, and the name comes from
// referenceNames.
void CCircuitElement::propValueObjectDestroyed(QObject* object)
{
    ICircuitNode* node = d->controlNodes.take(object);
    ICircuitElement* element = d->controlElements.take(object);
    const QString lastName = d->referenceNames.take(object);
    if (!node && !element)
        return;
    // The reference falls back to the name it had; it is resolved again when a node
    // or element of that name turns up.
    for (SCircuitElementProperty& p : d->properties) {
        if (p.group != ControlGroup)
            continue;
        if ((node && nodeRef(p.value) == node) || (element && elementRef(p.value) == element)) {
            // Without a known name there is nothing to look for, so the property becomes invalid
            // and does not wait.
            p.value = lastName.isEmpty() ? QVariant() : QVariant(lastName);
            if (!lastName.isEmpty()) {
                d->orphanProperties.insert(p.name);
                d->namesPending = true;
            }
        }
    }
    if (!d->orphanProperties.isEmpty()) {
        watchCircuitForOrphans();
        // Queued so that the search runs after the destruction is over; another node or element
        // may already bear the name.
        QMetaObject::invokeMethod(this, &CCircuitElement::on_parentCircuit_changed, Qt::QueuedConnection);
    }
}

void CCircuitElement::on_parentCircuit_changed()
{
    if (d->orphanProperties.isEmpty())
        return;
    resolveNames(true);
    // Once nothing waits any more, further additions to the circuit need not be heard.
    if (d->orphanProperties.isEmpty() && d->watchingCircuit && d->parentCCircuit) {
        disconnect(d->parentCCircuit.data(), nullptr, this, SLOT(on_parentCircuit_changed()));
        d->watchingCircuit = false;
    }
}

void CCircuitElement::resolveControlNodesAndBranches()
{
    if (!d->namesPending)
        return;
    // Cleared before the search, because resolveNames sets it again for names that must go on
    // waiting.
    d->namesPending = false;
    resolveNames(false);
}

// Replaces names in control properties with pointers to nodes or elements of the parent circuit.
// The descriptor's lists decide which kind a property refers to; one in neither list is left as it
// is. With orphansOnly, just the properties whose target was destroyed are tried.
void CCircuitElement::resolveNames(bool orphansOnly)
{
    IElectricalCompoundElement* ece = queryDesc<IElectricalCompoundElement>(d->desc, "IElectricalCompoundElement");
    if (!ece)
        return;
    const QStringList nodesList = ece->independentNodes();
    const QStringList branchesList = ece->independentBranches();
    for (int i = 0; i < d->properties.count(); ++i) {
        // A copy, because the list entry is overwritten below while the name and text are still
        // needed.
        const SCircuitElementProperty p = d->properties.at(i);
        if (p.group != ControlGroup || p.value.userType() != QMetaType::QString || p.value.toString().isEmpty())
            continue;
        const bool orphan = d->orphanProperties.contains(p.name);
        if (orphansOnly && !orphan)
            continue;
        const QString text = p.value.toString();
        QVariant found;
        QObject* object = nullptr;
        if (nodesList.contains(p.name)) {
            const QList<ICircuitNode*> nodes =
                d->parentCircuit ? d->parentCircuit->circuitNodesByName(text) : QList<ICircuitNode*>();
            if (!nodes.isEmpty()) {
                found = QVariant::fromValue<ICircuitNode*>(nodes.first());
                object = nodes.first()->containerObject();
                d->properties[i].value = found;
                watchReference(object, nodes.first(), nullptr);
            }
        } else if (branchesList.contains(p.name)) {
            ICircuitElement* match = nullptr;
            const int count = d->parentCircuit ? d->parentCircuit->elementCount() : 0;
            for (int j = 0; j < count && !match; ++j) {
                ICircuitElement* e = d->parentCircuit->element(j);
                QObject* eo = e ? e->containerObject() : nullptr;
                // An element is also found by the caption kept in its dynamic property, even if
                // its present caption differs. The first match in circuit order wins.
                if (e && (e->elementCaption() == text ||
                          (eo && eo->property("__OriginalElementCaption__").toString() == text &&
                           eo->property("__OriginalElementCaption__").isValid())))
                    match = e;
            }
            if (match) {
                found = QVariant::fromValue<ICircuitElement*>(match);
                d->properties[i].value = found;
                watchReference(match->containerObject(), nullptr, match);
            }
        } else {
            continue;
        }
        if (found.isValid()) {
            d->orphanProperties.remove(p.name);
        } else if (!orphan) {
            // Marks a name that was not found: "n5" becomes "(n5)". A waiting name keeps its plain
            // text instead, so that it can still match later.
            d->properties[i].value = QVariant(QStringLiteral("(%1)").arg(text));
        } else {
            // A name whose node or element went away waits for it to come back.
            d->namesPending = true;
        }
    }
}
