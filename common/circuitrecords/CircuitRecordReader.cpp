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
constexpr qint64 LoggedSkips = 5;
} // namespace

double CircuitRecordReader::realAttr(const QDomElement& e, const QString& name)
{
    const double v = e.attribute(name).toDouble();
    return std::isfinite(v) ? qBound(-MaxCoordinate, v, MaxCoordinate) : 0.0;
}

int CircuitRecordReader::intAttr(const QDomElement& e, const QString& name) { return e.attribute(name).toInt(); }

QPointF CircuitRecordReader::position(const QDomElement& rec)
{
    return QPointF(realAttr(rec, QStringLiteral("X")), realAttr(rec, QStringLiteral("Y")));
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

void CircuitRecordReader::setCircuit(ICircuit* circuit, ICircuitSolver* solver, ICircuitElementFactory* factory,
                                     ICircuitElementFactoryCollection* factories)
{
    m_circuit = circuit;
    m_solver = solver;
    m_factory = factory;
    if (factories)
        m_factories = factories;
}

ICircuitElement* CircuitRecordReader::createElement(const QString& type, const QDomElement& rec,
                                                    ICircuitElementFactory* factory,
                                                    ICircuitElementFactoryCollection* factories)
{
    ICircuitElement* element = factory ? factory->createElement(type) : nullptr;
    if (element)
        return element;
    // The factory of the type's last dot-separated part: it makes the element, or a
    // stand-in keeping the record.
    if (!factories)
        factories = ZEF_FIND_FIRST(ICircuitElementFactoryCollection);
    ICircuitElementFactory* typed = factories ? factories->factory(type.section(QLatin1Char('.'), -1)) : nullptr;
    if (!factory && typed)
        element = typed->createElement(type);
    auto* standIns = qobject_cast<ICircuitElementStandInFactory*>(typed ? typed->containerObject() : nullptr);
    if (!element && standIns) {
        QDomElement record = rec;
        if (record.attribute(QStringLiteral("ElementType")) != type) {
            record = rec.cloneNode(true).toElement();
            record.setAttribute(QStringLiteral("ElementType"), type);
        }
        element = standIns->standInElement(record);
    }
    return element;
}

ICircuitElement* CircuitRecordReader::makeElement(const QString& type, const QDomElement& rec) const
{
    return createElement(type, rec, m_factory, m_factories);
}

ICircuitElement* CircuitRecordReader::readElement(const QDomElement& rec)
{
    if (refused() || !m_circuit)
        return nullptr;
    const QString type = rec.attribute(QStringLiteral("ElementType"));
    ICircuitElement* element = type.isEmpty() ? nullptr : makeElement(type, rec);
    if (!element) {
        skip(rec, "element types cannot be made", QStringLiteral("element type \"%1\" cannot be made").arg(type));
        return nullptr;
    }
    m_circuit->addElement(element);
    const int id = intAttr(rec, QStringLiteral("ID"));
    if (m_options.laterIdReplaces || !m_byId.contains(id))
        m_byId.insert(id, element);
    elementRead(element, rec);
    return element;
}

ICircuitNode* CircuitRecordReader::readNode(const QDomElement& rec)
{
    if (refused() || !m_solver)
        return nullptr;
    const QString name = rec.attribute(NameAttr);
    const QList<QDomElement> terms =
        m_options.nestedTerminals ? descendantRecords(rec, ElementNodeTag) : childRecords(rec, ElementNodeTag);
    if (terms.size() < 2) {
        skip(rec, "nodes join fewer than two terminals", QStringLiteral("node \"%1\" joins fewer than two terminals").arg(name));
        return nullptr;
    }
    // An unresolved terminal is passed over; the others are joined.
    QList<ICircuitElementNode*> found;
    QList<QDomElement> missing;
    for (const QDomElement& term : terms) {
        ICircuitElement* e = term.hasAttribute(ElementIdAttr) ? elementOfId(intAttr(term, ElementIdAttr)) : nullptr;
        ICircuitElementNode* t = e ? e->elementNode(term.attribute(NameAttr)) : nullptr;
        if (t) {
            found << t;
        } else {
            missing << term;
            terminalMissing(rec, term, e);
        }
    }
    // A damaged terminal is told whatever becomes of the node.
    for (const QDomElement& term : qAsConst(missing))
        if (term.attribute(NameAttr).isEmpty())
            skip(term, "terminals have no name",
                 QStringLiteral("an ElementNode of element %1 in node \"%2\" has no \"Name\"; its element keeps the "
                                "connection")
                     .arg(term.attribute(ElementIdAttr), name));
    if (found.size() < 2) {
        skip(rec, "nodes join fewer than two terminals that are there",
             QStringLiteral("node \"%1\" joins fewer than two terminals that are there").arg(name));
        return nullptr;
    }
    for (const QDomElement& term : qAsConst(missing))
        if (!term.attribute(NameAttr).isEmpty())
            skip(term, "terminals are not there",
                 QStringLiteral("ElementNode \"%1\" of element %2 is not there").arg(term.attribute(NameAttr), term.attribute(ElementIdAttr)));
    if (refused())
        return nullptr;
    ICircuitNode* node = m_solver->makeConnection(found.at(0), found.at(1));
    const auto refusedByService = [&] {
        skip(rec, "nodes were refused by the connection service",
             QStringLiteral("node \"%1\" was refused by the connection service").arg(name));
    };
    if (!node) {
        refusedByService();
        return nullptr;
    }
    node->setNodeName(Zef::ownText(name));
    for (int i = 2; i < found.size(); ++i)
        if (!m_solver->makeConnection(found.at(i), node))
            refusedByService();
    if (refused())
        return nullptr;
    nodeRead(node, rec);
    return node;
}

bool CircuitRecordReader::joinsReadElements(const QDomElement& node) const
{
    for (QDomElement t = node.firstChildElement(ElementNodeTag); !t.isNull(); t = t.nextSiblingElement(ElementNodeTag))
        if (!m_byId.contains(intAttr(t, ElementIdAttr)))
            return false;
    return true;
}

QPainterPath CircuitRecordReader::shape(const QDomElement& node, const Options& options)
{
    QPainterPath path;
    const QDomElement shape = node.firstChildElement(QStringLiteral("Shape"));
    if (shape.isNull())
        return path;
    const QString tag = QStringLiteral("ShapeElement");
    for (const QDomElement& se : options.nestedTerminals ? descendantRecords(shape, tag) : childRecords(shape, tag)) {
        const int type = intAttr(se, QStringLiteral("Type"));
        const QPointF p = position(se);
        if (type == 0)
            path.moveTo(p);
        else if (type == 1 || options.anyShapeTypeDraws)
            path.lineTo(p);
    }
    return path;
}

void CircuitRecordReader::resolveControls(ICircuit* circuit)
{
    for (int i = 0; circuit && i < circuit->elementCount(); ++i) {
        QObject* o = circuit->element(i) ? circuit->element(i)->containerObject() : nullptr;
        if (o && o->metaObject()->indexOfMethod("resolveControlNodesAndBranches()") >= 0)
            QMetaObject::invokeMethod(o, "resolveControlNodesAndBranches", Qt::DirectConnection);
    }
}

void CircuitRecordReader::readGlobalVariable(ICircuit* circuit, const QDomElement& rec)
{
    auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(circuit->containerObject());
    const QString name = rec.attribute(NameAttr);
    const QString value = rec.attribute(QStringLiteral("Value"));
    if (intAttr(rec, QStringLiteral("IsString")) != 0 && strings)
        strings->addStringGlobalVariable(name, value);
    else
        circuit->addGlobalVariable(name, QVariant(value), intAttr(rec, QStringLiteral("IsReal")) != 0);
}

void CircuitRecordReader::skip(const QDomElement& rec, const char* reason, const QString& why, int line)
{
    const int at = rec.lineNumber() > 0 ? rec.lineNumber() : (line >= 0 ? line : m_line);
    if (m_options.refuseUnusable) {
        if (m_refusal.isEmpty())
            m_refusal = QStringLiteral("line %1: %2").arg(at).arg(why);
        return;
    }
    if (++m_skipped[reason] > LoggedSkips)
        return;
    qWarning("Circuit: %s record at line %d skipped: %s", qPrintable(rec.tagName()), at, qPrintable(why));
}

void CircuitRecordReader::reportSkipped()
{
    for (auto it = m_skipped.constBegin(); it != m_skipped.constEnd(); ++it)
        if (it.value() > LoggedSkips)
            qWarning("Circuit: %lld more records skipped (%s)", it.value() - LoggedSkips, it.key());
    m_skipped.clear();
}

void CircuitRecordReader::terminalMissing(const QDomElement&, const QDomElement&, ICircuitElement*) {}

ICircuitElement* CircuitRecordReader::elementOfId(int id) const { return m_byId.value(id); }
