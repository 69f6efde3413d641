/*
 * Turns parsed records into live elements and nodes of one circuit. setCircuit supplies the
 * targets; readElement then files each element it makes under its numeric ID, and readNode by
 * default finds terminals through those IDs, so elements have to be read before the nodes that
 * join them. Derived readers finish each object in elementRead and nodeRead. Unusable records end
 * in skip, which either counts and logs them or stores a refusal, after which readElement and
 * readNode return null.
 */
#include "CircuitRecordReader.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitElementStandIn.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <Zef/ObjectIterator.h>
#include <Zef/XmlScan.h>

#include <QMetaObject>

#include <cmath>

namespace
{
const QString ElementNodeTag = QStringLiteral("ElementNode");
const QString ElementIdAttr = QStringLiteral("ElementID");
const QString NameAttr = QStringLiteral("Name");
// Counted per reason: eight nodes dropped for one reason log five lines, and reportSkipped
// accounts for the other three.
constexpr qint64 LoggedSkips = 5;
} // namespace

double CircuitRecordReader::realValue(const QString& text)
{
    const double v = text.toDouble();
    return std::isfinite(v) ? qBound(-MaxCoordinate, v, MaxCoordinate) : 0.0;
}

QList<QDomElement> CircuitRecordReader::childRecords(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> list;
    for (QDomElement c = parent.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        list << c;
    return list;
}

QList<QDomElement> CircuitRecordReader::descendantRecords(const QDomElement& parent, const QString& tag)
{
    QList<QDomElement> list;
    // The DOM's list is live and follows later changes to the tree; the copy keeps the elements
    // found now.
    const QDomNodeList all = parent.elementsByTagName(tag);
    list.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        list << all.at(i).toElement();
    return list;
}
QList<QDomElement> CircuitRecordReader::circuitParts(const QDomElement& project)
{
    QList<QDomElement> parts;
    for (const QDomElement& part : childRecords(project, QStringLiteral("ProjectPart")))
        if (part.attribute(QStringLiteral("ID")) == QLatin1String("TarvelCircuit"))
            parts << part;
    return parts;
}

CircuitRecordReader::CircuitRecordReader(const Options& options) : m_options(options) {}

CircuitRecordReader::~CircuitRecordReader() = default;

// A null collection leaves the earlier one in place, while the other three pointers are
// overwritten even by null.
void CircuitRecordReader::setCircuit(ICircuit* circuit, ICircuitSolver* solver, ICircuitElementFactory* factory,
                                     ICircuitElementFactoryCollection* factories)
{
    m_circuit = circuit;
    m_solver = solver;
    m_factory = factory;
    if (factories)
        m_factories = factories;
}

namespace
{
// The element of a type from the factory, else from the type's factory of the
// collection; else the stand-in factory of the type (null when none).
ICircuitElement* madeElement(const QString& type, ICircuitElementFactory* factory,
                             ICircuitElementFactoryCollection* factories, ICircuitElementStandInFactory** standIns)
{
    *standIns = nullptr;
    ICircuitElement* element = factory ? factory->createElement(type) : nullptr;
    if (element)
        return element;
    // The factory of the type's last dot-separated part: it makes the element, or a
    // stand-in keeping the record.
    if (!factories)
        factories = ZEF_FIND_FIRST(ICircuitElementFactoryCollection);
    // "a.b.Coil" asks for the factory of "Coil"; a type without dots is asked for whole.
    ICircuitElementFactory* typed = factories ? factories->factory(type.section(QLatin1Char('.'), -1)) : nullptr;
    if (!factory && typed)
        element = typed->createElement(type);
    if (!element)
        *standIns = qobject_cast<ICircuitElementStandInFactory*>(typed ? typed->containerObject() : nullptr);
    return element;
}

// A stand-in of the record, its "ElementType" the type asked for.
ICircuitElement* standIn(ICircuitElementStandInFactory* standIns, const QString& type, const QDomElement& rec)
{
    QDomElement record = rec;
    if (record.attribute(QStringLiteral("ElementType")) != type) {
        // QDomElement copies share one node, so setting the attribute without a deep clone would
        // change the caller's document.
        record = rec.cloneNode(true).toElement();
        record.setAttribute(QStringLiteral("ElementType"), type);
    }
    return standIns->standInElement(record);
}
} // namespace

ICircuitElement* CircuitRecordReader::createElement(const QString& type, const QDomElement& rec,
                                                    ICircuitElementFactory* factory,
                                                    ICircuitElementFactoryCollection* factories)
{
    ICircuitElementStandInFactory* standIns = nullptr;
    ICircuitElement* element = madeElement(type, factory, factories, &standIns);
    return element || !standIns ? element : standIn(standIns, type, rec);
}

ICircuitElement* CircuitRecordReader::createElement(const QString& type, const CircuitRecord& rec,
                                                    ICircuitElementFactory* factory,
                                                    ICircuitElementFactoryCollection* factories)
{
    ICircuitElementStandInFactory* standIns = nullptr;
    ICircuitElement* element = madeElement(type, factory, factories, &standIns);
    if (element || !standIns)
        return element;
    QDomDocument doc;
    return standIn(standIns, type, rec.toDom(doc));
}

ICircuitElement* CircuitRecordReader::readElement(const CircuitRecord& rec)
{
    if (refused() || !m_circuit)
        return nullptr;
    const QString type = rec.attribute(QStringLiteral("ElementType"));
    ICircuitElement* element = type.isEmpty() ? nullptr : createElement(type, rec, m_factory, m_factories);
    if (!element) {
        skip(rec, "element types cannot be made", QStringLiteral("element type \"%1\" cannot be made").arg(type));
        return nullptr;
    }
    m_circuit->addElement(element);
    const int id = intAttr(rec, QStringLiteral("ID"));
    // Two records of ID 7 both put an element in the circuit; the option decides just which of
    // them nodes naming 7 will join. A record without an ID is filed under 0.
    if (m_options.laterIdReplaces || !m_byId.contains(id))
        m_byId.insert(id, element);
    // Runs after the element is in the circuit and filed, so the hook can rely on both.
    elementRead(element, rec);
    return element;
}

ICircuitNode* CircuitRecordReader::readNode(const CircuitRecord& rec)
{
    if (refused() || !m_solver)
        return nullptr;
    const QString name = rec.attribute(NameAttr);
    const QVector<const CircuitRecord*> terms =
        m_options.nestedTerminals ? rec.descendantsOf(ElementNodeTag) : rec.childrenOf(ElementNodeTag);
    if (terms.size() < 2) {
        skip(rec, "nodes join fewer than two terminals", QStringLiteral("node \"%1\" joins fewer than two terminals").arg(name));
        return nullptr;
    }
    // An unresolved terminal is passed over; the others are joined.
    QVector<ICircuitElementNode*> found;
    found.reserve(terms.size());
    QVector<const CircuitRecord*> missing;
    for (const CircuitRecord* t : terms) {
        const CircuitRecord& term = *t;
        // A missing ID would read as 0 and could join the element filed under 0, so the
        // attribute's presence is tested first.
        ICircuitElement* e = term.hasAttribute(ElementIdAttr) ? elementOfId(intAttr(term, ElementIdAttr)) : nullptr;
        ICircuitElementNode* joined = e ? e->elementNode(term.attribute(NameAttr)) : nullptr;
        if (joined) {
            found << joined;
        } else {
            // The hook below runs before it is known whether the node will be made, so an override
            // cannot count on a node following.
            missing << t;
            terminalMissing(rec, term, e);
        }
    }
    // A damaged terminal is told whatever becomes of the node.
    for (const CircuitRecord* t : qAsConst(missing))
        if (const CircuitRecord& term = *t; term.attribute(NameAttr).isEmpty())
            skip(term, "terminals have no name",
                 QStringLiteral("an ElementNode of element %1 in node \"%2\" has no \"Name\"; its element keeps the "
                                "connection")
                     .arg(term.attribute(ElementIdAttr), name));
    // Three terminals with one unresolved still make a node of two; two terminals with one
    // unresolved make none.
    if (found.size() < 2) {
        skip(rec, "nodes join fewer than two terminals that are there",
             QStringLiteral("node \"%1\" joins fewer than two terminals that are there").arg(name));
        return nullptr;
    }
    // Named terminals are told only now that enough others remain; for a dropped node the message
    // above stands for them.
    for (const CircuitRecord* t : qAsConst(missing))
        if (const CircuitRecord& term = *t; !term.attribute(NameAttr).isEmpty())
            skip(term, "terminals are not there",
                 QStringLiteral("ElementNode \"%1\" of element %2 is not there").arg(term.attribute(NameAttr), term.attribute(ElementIdAttr)));
    // With refuseUnusable, a terminal skipped above has set the refusal, and leaving here keeps
    // the solver from being asked for connections.
    if (refused())
        return nullptr;
    ICircuitNode* node = m_solver->makeConnection(found.at(0), found.at(1));
    // Runs once per refused join, so one record can be counted several times.
    const auto refusedByService = [&] {
        skip(rec, "nodes were refused by the connection service",
             QStringLiteral("node \"%1\" was refused by the connection service").arg(name));
    };
    if (!node) {
        refusedByService();
        return nullptr;
    }
    node->setNodeName(Zef::ownText(name));
    // The first two terminals made the node; the rest are attached to it one by one, and a refused
    // one does not stop those after it.
    for (int i = 2; i < found.size(); ++i)
        if (!m_solver->makeConnection(found.at(i), node))
            refusedByService();
    // Reached with a refusal when a later join failed: nodeRead is not called, and joins already
    // made are not undone here.
    if (refused())
        return nullptr;
    nodeRead(node, rec);
    return node;
}

// Checks direct children against m_byId itself, so neither nestedTerminals nor an override of
// elementOfId affects the answer. A record without terminals gives true.
bool CircuitRecordReader::joinsReadElements(const CircuitRecord& node) const
{
    for (const CircuitRecord& t : node.children)
        if (t.tag == ElementNodeTag && !m_byId.contains(intAttr(t, ElementIdAttr)))
            return false;
    return true;
}

QPainterPath CircuitRecordReader::shape(const CircuitRecord& node, const Options& options)
{
    QPainterPath path;
    const CircuitRecord* shape = node.firstChild(QStringLiteral("Shape"));
    if (!shape)
        return path;
    const QString tag = QStringLiteral("ShapeElement");
    for (const CircuitRecord* se : options.nestedTerminals ? shape->descendantsOf(tag) : shape->childrenOf(tag)) {
        // A missing type reads as 0 and starts a new subpath: types 0, 1, 1, 0, 1 give a line of
        // two segments and a separate one of one segment.
        const int type = intAttr(*se, QStringLiteral("Type"));
        const QPointF p = position(*se);
        if (type == 0)
            path.moveTo(p);
        else if (type == 1 || options.anyShapeTypeDraws)
            path.lineTo(p);
    }
    return path;
}

// Calls the method by name through the meta-object, so an element class needs no common interface,
// just an invokable method of that signature.
void CircuitRecordReader::resolveControls(ICircuit* circuit)
{
    // Whether a class offers it, asked once per class.
    QHash<const QMetaObject*, bool> offers;
    for (int i = 0; circuit && i < circuit->elementCount(); ++i) {
        QObject* o = circuit->element(i) ? circuit->element(i)->containerObject() : nullptr;
        if (!o)
            continue;
        const QMetaObject* mo = o->metaObject();
        auto it = offers.constFind(mo);
        if (it == offers.constEnd())
            it = offers.insert(mo, mo->indexOfMethod("resolveControlNodesAndBranches()") >= 0);
        // A direct call finishes before the loop goes on, so the references are resolved on
        // return.
        if (*it)
            QMetaObject::invokeMethod(o, "resolveControlNodesAndBranches", Qt::DirectConnection);
    }
}

void CircuitRecordReader::readGlobalVariable(ICircuit* circuit, const QDomElement& rec)
{
    auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(circuit->containerObject());
    const QString name = rec.attribute(NameAttr);
    const QString value = rec.attribute(QStringLiteral("Value"));
    // A string variable falls back to the plain call when the circuit has no string support. The
    // circuit must not be null.
    if (intAttr(rec, QStringLiteral("IsString")) != 0 && strings)
        strings->addStringGlobalVariable(name, value);
    else
        circuit->addGlobalVariable(name, QVariant(value), intAttr(rec, QStringLiteral("IsReal")) != 0);
}

void CircuitRecordReader::skip(const QString& tag, int recordLine, const char* reason, const QString& why, int line)
{
    // The record's own line wins, then the caller's, then the one from setLine.
    const int at = recordLine > 0 ? recordLine : (line >= 0 ? line : m_line);
    // The first refusal is kept and later ones are dropped; nothing is counted or logged in this
    // mode.
    if (m_options.refuseUnusable) {
        if (m_refusal.isEmpty())
            m_refusal = QStringLiteral("line %1: %2").arg(at).arg(why);
        return;
    }
    // The key is the pointer, not its text, so a reason should be a string literal: it must stay
    // valid until reportSkipped prints it.
    if (++m_skipped[reason] > LoggedSkips)
        return;
    qWarning("Circuit: %s record at line %d skipped: %s", qPrintable(tag), at, qPrintable(why));
}

// Twelve skips for one reason report seven more. Clearing the counts lets the next circuit log its
// first five again.
void CircuitRecordReader::reportSkipped()
{
    for (auto it = m_skipped.constBegin(); it != m_skipped.constEnd(); ++it)
        if (it.value() > LoggedSkips)
            qWarning("Circuit: %lld more records skipped (%s)", it.value() - LoggedSkips, it.key());
    m_skipped.clear();
}

void CircuitRecordReader::terminalMissing(const CircuitRecord&, const CircuitRecord&, ICircuitElement*) {}

// An unknown ID gives null, which readNode treats as a missing terminal.
ICircuitElement* CircuitRecordReader::elementOfId(int id) const { return m_byId.value(id); }
