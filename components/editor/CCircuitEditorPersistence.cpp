// The circuit as a project part and as a circuit document: element, node, global
// variable and box records.
#include "CCircuitEditor.h"
#include "CCircuitEditorClipboard.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorGlobaParamTextBox.h"
#include "CCircuitEditorKept.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorTextBox.h"
#include "ClipboardIcon.h"
#include "CCircuitElementPropertyTextBox.h"
#include "TextBoxColors.h"

#include <BoundedUncompress.h>
#include <CircuitRecordReader.h>
#include <ElementRunRefusal.h>
#include <FlatPointerMap.h>
#include <ProjectRecordLimits.h>
#include <Zef/RegularFile.h>
#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitElementSavedTerminals.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IQObjectLoadSave.h>
#include <IXmlUtils.h>
#include <Zef/DomAccess.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlRead.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>

#include <climits>
#include <memory>
#include <cmath>

namespace
{
const qint64 MaxCircuitDocumentSize = 256 * 1024 * 1024;

int s_nextElementId = 0; // labels of element records, for the whole process

const char* const kUniqueId = "_UniqueId_";

// Names are passed as QStringLiteral: no text is made per look-up.
double realAttr(const QDomElement& e, const QString& name) { return CircuitRecordReader::realAttr(e, name); }
int intAttr(const CircuitRecord& e, const QString& name) { return CircuitRecordReader::intAttr(e, name); }
QList<QDomElement> childRecords(const QDomElement& parent, const QString& tag)
{
    return CircuitRecordReader::childRecords(parent, tag);
}

QFont recordFont(const QDomElement& e) { return CCircuitEditorClipboard::recordFont(e); }

QRectF recordRect(const QDomElement& e)
{
    return QRectF(realAttr(e, QStringLiteral("X")), realAttr(e, QStringLiteral("Y")), realAttr(e, QStringLiteral("Width")),
                  realAttr(e, QStringLiteral("Height")));
}

// A real number as records have always held it.
void writeReal(Zef::XmlWriter& xml, const char* name, double v) { xml.writeAttribute(QLatin1String(name), v, 'g', 17); }

void writeRect(Zef::XmlWriter& xml, const QRectF& r)
{
    writeReal(xml, "X", r.x());
    writeReal(xml, "Y", r.y());
    writeReal(xml, "Width", r.width());
    writeReal(xml, "Height", r.height());
}

// The text and CDATA children of a record, joined.
QString textContent(const QDomElement& e) { return e.text(); }

// The DOM parser cuts character references beyond U+FFFF to 16 bits: such
// references (which the writer makes of characters outside Latin-1) become the
// characters themselves before parsing. Circuit documents hold no CDATA.
QString withAstralReferences(const QString& text)
{
    if (!text.contains(QLatin1String("&#")))
        return text;
    static const QRegularExpression ref(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    QString out;
    int last = 0;
    QRegularExpressionMatchIterator it = ref.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString digits = m.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        if (!ok || code <= 0xFFFF || code > 0x10FFFF)
            continue;
        out += text.midRef(last, m.capturedStart() - last);
        out += QString::fromUcs4(&code, 1);
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    out += text.midRef(last);
    return out;
}

// The element records written before the text makes room for all records at once.
const int kSampledRecords = 256;

// Room for the element records after the first kSampledRecords (which took
// sampleBytes) and for the node records, each terminal a line: the text of a large
// circuit is then not copied each time it would grow.
void reserveForRecords(Zef::XmlWriter& xml, ICircuit* c, qint64 sampleBytes)
{
    qint64 terminals = 0;
    for (int i = 0; i < c->nodeCount(); ++i)
        if (ICircuitNode* node = c->node(i))
            terminals += node->elementNodeCount();
    const qint64 elements = sampleBytes * (c->elementCount() - kSampledRecords) / kSampledRecords;
    xml.reserveMore(elements + elements / 16 + 256 * qint64(c->nodeCount()) + 64 * terminals + 4096);
}

// The point size of a box font: point size, else the pixel size taken as points.
int fontSizeOf(const QFont& f) { return f.pointSize() > 0 ? f.pointSize() : f.pixelSize(); }

// A node record's hand-drawn path ("Shape": move-to and line-to points) becomes the
// item's whole drawing; the item goes to the record's place. Without "Shape" the
// item keeps its routed wires.
void restoreDrawing(CCircuitEditorNodeItem* item, const CircuitRecord& rec)
{
    if (rec.firstChild(QStringLiteral("Shape")))
        item->addShape(CircuitRecordReader::shape(rec, CircuitRecordReader::Options()), true);
    item->setPos(CircuitRecordReader::position(rec));
}

// The project stored in a subcircuit document ("CircuitInfo.TarvelProjectFile", bytes
// in the compressed form), parsed; a null document when there is none or it cannot
// be read, uncompressed or parsed.
QDomDocument storedProject(const QDomDocument& subcircuit, IXmlUtils* xml)
{
    const QDomElement stored =
        Zef::DomAccess(subcircuit).query(QStringLiteral("CircuitInfo.TarvelProjectFile")).element();
    QByteArray packed, bytes;
    QDomDocument project;
    if (stored.isNull() || !xml || !xml->readBinaryData(stored, packed) ||
        !BoundedUncompress::uncompress(packed, &bytes) ||
        !Zef::parseXml(bytes, BoundedUncompress::MaxSize, &project))
        return QDomDocument();
    return project;
}
} // namespace

class CircuitRecords;

// The element and node records as the circuit's reader reads them; what it makes goes
// to the editor's records.
class EditorRecordReader : public CircuitRecordReader
{
public:
    explicit EditorRecordReader(CircuitRecords* records) : CircuitRecordReader(Options()), m_records(records) {}

protected:
    void elementRead(ICircuitElement* element, const CircuitRecord& rec) override;
    void nodeRead(ICircuitNode* node, const CircuitRecord& rec) override;
    void terminalMissing(const CircuitRecord& rec, const CircuitRecord& term, ICircuitElement* element) override;
    ICircuitElement* elementOfId(int id) const override;

private:
    CircuitRecords* m_records;
};

// Record writers and readers shared by the project part and the circuit document.
class CircuitRecords
{
public:
    explicit CircuitRecords(CCircuitEditor* ed) : m_ed(ed), m_reader(this) {}
    Q_DISABLE_COPY(CircuitRecords) // the reader points back at this one

    void saveElement(Zef::XmlWriter& xml, ICircuitElement* element)
    {
        xml.writeStartElement(QLatin1String("CircuitElement"));
        IElementDesc* desc = element->elementDesc();
        xml.writeAttribute(QLatin1String("ElementType"), desc ? desc->completeName() : QString());
        const int* numbered = m_ids.find(element);
        const int id = numbered ? *numbered : s_nextElementId++;
        element->containerObject()->setProperty(kUniqueId, id);
        xml.writeAttribute(QLatin1String("ID"), id);
        QPointF pos;
        if (CCircuitEditorElementItem* item = m_ed->elementItem(element))
            pos = item->pos();
        xml.writeAttribute(QLatin1String("X"), pos.x(), 'f', 2);
        xml.writeAttribute(QLatin1String("Y"), pos.y(), 'f', 2);
        xml.writeAttribute(QLatin1String("ModelName"), element->assignedModelName());
        if (IQObjectLoadSave* ls = m_ed->qobjectLoadSave())
            ls->writeProperties(element->containerObject(), xml);
        saveKept(xml, element);
        xml.writeEndElement();
    }

    // Numbers the circuit's elements before any record is written: a record's kept
    // connections name elements written after it.
    void numberElements(ICircuit* c)
    {
        m_ids = FlatPointerMap<ICircuitElement, int>(c->elementCount());
        for (int i = 0; i < c->elementCount(); ++i)
            if (c->element(i))
                m_ids.insert(c->element(i), s_nextElementId++);
    }

    // "LostConnection" records of an element that does not hold its kept connections
    // itself (one that does writes them with its properties): each with the terminals
    // it joined that are still in the circuit, and the ports that cannot stand for it.
    void saveKept(Zef::XmlWriter& xml, ICircuitElement* element)
    {
        if (KeptConnections::heldByElement(element))
            return;
        const QList<SKeptConnection> kept = KeptConnections::of(element);
        for (const SKeptConnection& k : kept) {
            xml.writeStartElement(QStringLiteral("LostConnection"));
            xml.writeAttribute(QStringLiteral("Terminal"), k.terminal);
            xml.writeAttribute(QStringLiteral("Node"), k.node);
            for (const auto& other : k.others) {
                ICircuitElement* oe = KeptConnections::byCaption(m_ed->circuit(), other.first);
                const int* id = m_ids.find(oe);
                if (!id)
                    continue;
                xml.writeEmptyElement(QStringLiteral("ElementNode"));
                xml.writeAttribute(QStringLiteral("Name"), other.second);
                xml.writeAttribute(QLatin1String("ElementID"), *id);
            }
            for (const QString& port : k.portsThen) {
                xml.writeEmptyElement(QStringLiteral("Port"));
                xml.writeAttribute(QStringLiteral("Name"), port);
            }
            xml.writeEndElement();
        }
    }

    void saveNode(Zef::XmlWriter& xml, ICircuitNode* node)
    {
        xml.writeStartElement(QLatin1String("CircuitNode"));
        xml.writeAttribute(QLatin1String("Name"), node->nodeName());
        CCircuitEditorNodeItem* item = m_ed->nodeItem(node);
        const QPointF pos = item ? item->pos() : QPointF();
        writeReal(xml, "X", pos.x());
        writeReal(xml, "Y", pos.y());
        for (int i = 0, n = node->elementNodeCount(); i < n; ++i) {
            ICircuitElementNode* t = node->elementNode(i);
            if (!t)
                continue;
            xml.writeEmptyElement(QLatin1String("ElementNode"));
            xml.writeAttribute(QLatin1String("Name"), t->nodeName());
            ICircuitElement* pe = t->parentElement();
            // The number this writing gave the element, else the one it was last saved with.
            const int* numbered = m_ids.find(pe);
            xml.writeAttribute(QLatin1String("ElementID"),
                               numbered ? *numbered : pe ? pe->containerObject()->property(kUniqueId).toInt() : -1);
        }
        if (item && item->isManuallyConnected()) {
            xml.writeStartElement(QStringLiteral("Shape"));
            const QPainterPath p = item->internalShape();
            for (int i = 0; i < p.elementCount(); ++i) {
                const QPainterPath::Element pe = p.elementAt(i);
                xml.writeEmptyElement(QStringLiteral("ShapeElement"));
                xml.writeAttribute(QLatin1String("Type"), int(pe.type));
                writeReal(xml, "X", pe.x);
                writeReal(xml, "Y", pe.y);
            }
            xml.writeEndElement();
        }
        if (IQObjectLoadSave* ls = m_ed->qobjectLoadSave())
            ls->writeProperties(node->containerObject(), xml);
        xml.writeEndElement();
    }

    // The element made, or null when the record was dropped.
    ICircuitElement* loadElement(const CircuitRecord& rec)
    {
        if (!m_ed->circuitElementFactory())
            return nullptr;
        m_reader.setCircuit(m_ed->circuit(), m_ed->circuitSolver(), m_ed->circuitElementFactory());
        return m_reader.readElement(rec);
    }

    // An element the reader made of its record: its item's place, its model and
    // properties and its kept connections.
    void elementRead(ICircuitElement* element, const CircuitRecord& rec)
    {
        element->containerObject()->setProperty(kUniqueId, intAttr(rec, QStringLiteral("ID")));
        CCircuitEditorElementItem* item = m_ed->elementItem(element);
        if (item) {
            const bool wasInternal = m_ed->isInternalMove();
            m_ed->setInternalMove(true);
            item->setPos(CircuitRecordReader::position(rec));
            m_ed->setInternalMove(wasInternal);
        }
        const Zef::PropertyRecords properties = rec.properties();
        {
            // Read quietly: a fresh element has no wires or boxes yet, and its item is
            // redrawn once below instead of once per property.
            const QSignalBlocker quiet(element->containerObject());
            if (rec.hasAttribute(QStringLiteral("ModelName")))
                element->assignModel(rec.attribute(QStringLiteral("ModelName")));
            if (IQObjectLoadSave* ls = m_ed->qobjectLoadSave())
                ls->loadPropertyRecords(element->containerObject(), properties);
        }
        for (const CircuitRecord* lost : rec.childrenOf(QStringLiteral("LostConnection"))) {
            SavedConnection c;
            c.terminal = lost->attribute(QStringLiteral("Terminal"));
            c.node = lost->attribute(QStringLiteral("Node"));
            for (const CircuitRecord* en : lost->childrenOf(QStringLiteral("ElementNode")))
                c.others << qMakePair(intAttr(*en, QStringLiteral("ElementID")), en->attribute(QStringLiteral("Name")));
            for (const CircuitRecord* port : lost->childrenOf(QStringLiteral("Port"))) {
                c.portsKnown = true;
                c.ports << port->attribute(QStringLiteral("Name"));
            }
            m_saved[element] << c;
        }
        m_read << element;
        // Most records list no ports: nothing is kept for them (an absent entry reads as none).
        QStringList ports = KeptConnections::recordPorts(properties);
        if (!ports.isEmpty())
            m_recordPorts.insert(element, ports);
        m_ed->reloadElementItem(item);
    }

    // The element and node records under parent; the elements by record position, a
    // dropped record keeping its place as null. Each element item is redrawn and each
    // wire routed once, after the last record: joining terminals renames them, and
    // each rename would redraw the element again.
    QList<ICircuitElement*> loadCircuit(const QDomElement& parent)
    {
        const bool wasInternal = m_ed->isInternalMove();
        m_ed->setInternalMove(true);
        m_ed->holdElementReloads(true);
        QList<ICircuitElement*> byIndex;
        static const QString elementTag = QStringLiteral("CircuitElement"), nodeTag = QStringLiteral("CircuitNode");
        for (QDomElement e = parent.firstChildElement(elementTag); !e.isNull(); e = e.nextSiblingElement(elementTag))
            byIndex << loadElement(CircuitRecord::fromDom(e));
        for (QDomElement e = parent.firstChildElement(nodeTag); !e.isNull(); e = e.nextSiblingElement(nodeTag))
            loadNode(CircuitRecord::fromDom(e));
        reportMissingTerminals();
        reportSkipped();
        m_ed->holdElementReloads(false);
        m_ed->setInternalMove(wasInternal);
        return byIndex;
    }

    ICircuitElement* circuitElement(int id) const
    {
        // Elements read by this reader are looked up by their ID at once.
        if (ICircuitElement* e = m_reader.readElementOfId(id))
            return e;
        // Else the first element of the circuit saved with that ID: the circuit's IDs
        // are taken once, at the first ID not read (a damaged or kept record's).
        if (!m_circuitIds) {
            m_circuitIds.reset(new QHash<int, ICircuitElement*>);
            ICircuit* c = m_ed->circuit();
            for (int i = 0; c && i < c->elementCount(); ++i) {
                ICircuitElement* e = c->element(i);
                const QVariant v = e ? e->containerObject()->property(kUniqueId) : QVariant();
                if (v.isValid() && !m_circuitIds->contains(v.toInt()))
                    m_circuitIds->insert(v.toInt(), e);
            }
        }
        return m_circuitIds->value(id);
    }

    // A terminal a node record names that its element does not have: the connection is
    // kept with the element (a terminal without a name too: it is there in the file).
    void terminalMissing(const CircuitRecord& rec, const CircuitRecord& term, ICircuitElement* e)
    {
        if (!e)
            return;
        SavedConnection c;
        c.terminal = term.attribute(QStringLiteral("Name"));
        c.node = rec.attribute(QStringLiteral("Name"));
        for (const CircuitRecord* other : rec.childrenOf(QStringLiteral("ElementNode")))
            if (other != &term)
                c.others << qMakePair(intAttr(*other, QStringLiteral("ElementID")), other->attribute(QStringLiteral("Name")));
        m_saved[e] << c;
    }

    // The connections of the elements read that no terminal shows: those the records
    // saved (element IDs become captions) join the element's own; each whose terminal
    // the element has now is joined again, the others stay kept, and the element is
    // told of both.
    void reportMissingTerminals()
    {
        ICircuit* circuit = m_ed->circuit();
        QList<ICircuitElement*> elements = m_read;
        QStringList damaged;
        if (!m_saved.isEmpty()) {
            const QSet<ICircuitElement*> read(m_read.cbegin(), m_read.cend());
            for (auto it = m_saved.constBegin(); it != m_saved.constEnd(); ++it)
                if (!read.contains(it.key()))
                    elements << it.key();
        }
        // The terminals joined by the node records (before any kept connection is joined).
        QHash<ICircuitElementNode*, ICircuitNode*> nodes;
        if (!m_saved.isEmpty())
            nodes = KeptConnections::terminalNodes(circuit);
        for (ICircuitElement* e : qAsConst(elements)) {
            QList<SKeptConnection> kept = KeptConnections::of(e);
            const bool had = !kept.isEmpty();
            for (const SavedConnection& c : m_saved.value(e)) {
                bool listed = false;
                for (const SKeptConnection& known : qAsConst(kept))
                    listed = listed || known.terminal == c.terminal;
                if (listed)
                    continue;
                SKeptConnection k;
                k.terminal = c.terminal;
                k.node = c.node;
                for (const auto& other : c.others)
                    if (ICircuitElement* oe = circuitElement(other.first))
                        k.others << qMakePair(oe->elementCaption(), other.second);
                k.portsThen = c.portsKnown ? c.ports
                                           : KeptConnections::portsThen(e, c.terminal, m_recordPorts.value(e), nodes);
                kept << k;
            }
            if (kept.isEmpty())
                continue;
            if (!had || kept.size() != KeptConnections::of(e).size())
                KeptConnections::set(e, kept);
            const QStringList joined = KeptConnections::join(circuit, m_ed->circuitSolver(), e);
            QStringList missing;
            for (const SKeptConnection& k : KeptConnections::of(e))
                if (!missing.contains(k.terminal))
                    missing << k.terminal;
            auto* saved = qobject_cast<ICircuitElementSavedTerminals*>(e->containerObject());
            if (saved && !joined.isEmpty())
                saved->savedTerminalsJoined(joined);
            if (saved && !missing.isEmpty())
                saved->savedTerminalsMissing(missing);
            else if (!missing.isEmpty())
                damaged << QStringLiteral("%1 (%2): %3")
                               .arg(e->elementCaption(), e->elementDesc() ? e->elementDesc()->name() : QString(),
                                    elementRunRefusal(e));
        }
        m_saved.clear();
        m_read.clear();
        m_recordPorts.clear();
        m_circuitIds.reset();
        // Elements of other kinds lose a connection only to a damaged record: told in one
        // box, and their run is refused until they are reconnected or removed.
        if (!damaged.isEmpty()) {
            for (const QString& line : qAsConst(damaged))
                qWarning("Circuit: %s", qPrintable(line));
            Zef::Prompts::notice(m_ed->window(), QMessageBox::Warning, QStringLiteral("Connections Lost"),
                                 QStringLiteral("Records of these connections are damaged: they name no terminal "
                                                "their element has. The solver is not run until you reconnect or "
                                                "remove them.\n\n")
                                     + damaged.join(QLatin1Char('\n')));
        }
    }

    void loadNode(const CircuitRecord& rec)
    {
        m_reader.setCircuit(m_ed->circuit(), m_ed->circuitSolver(), m_ed->circuitElementFactory());
        m_reader.readNode(rec);
    }

    // A node the reader joined: its drawing and properties.
    void nodeRead(ICircuitNode* node, const CircuitRecord& rec)
    {
        if (CCircuitEditorNodeItem* item = m_ed->nodeItem(node))
            restoreDrawing(item, rec);
        if (IQObjectLoadSave* ls = m_ed->qobjectLoadSave())
            ls->loadPropertyRecords(node->containerObject(), rec.properties());
    }

    void resolveControls() { CircuitRecordReader::resolveControls(m_ed->circuit()); }

    // The first records that cannot be used for one reason are logged, each with its
    // line (line stands for the record's own, which a record read from a stream lacks);
    // the others of that reason are counted and told in one line by reportSkipped.
    void skip(const QDomElement& rec, const char* reason, const QString& why, int line = -1)
    {
        m_reader.skip(rec, reason, why, line);
    }
    void reportSkipped() { m_reader.reportSkipped(); }

    // A record as it is read, with the line it starts on.
    struct Record
    {
        QDomElement element;
        int line;
    };

    // The records of a circuit read one by one as they come: an element is built at
    // once, a node as soon as the elements it joins are there (else after the last
    // record); other records are handed back. Between begin and end.
    void beginRecords()
    {
        m_wasInternal = m_ed->isInternalMove();
        m_ed->setInternalMove(true);
        m_ed->holdElementReloads(true);
    }
    // True for the records read here: elements and nodes.
    static bool isCircuitRecord(const QStringRef& tag)
    {
        return tag == QLatin1String("CircuitElement") || tag == QLatin1String("CircuitNode");
    }
    void readRecord(CircuitRecord&& e, int line)
    {
        m_reader.setLine(line);
        if (e.tag == QLatin1String("CircuitElement"))
            m_byIndex << loadElement(e);
        else if (m_reader.joinsReadElements(e))
            loadNode(e);
        else
            m_laterNodes.append(qMakePair(std::move(e), line));
        m_reader.setLine(-1);
    }
    QList<ICircuitElement*> endRecords()
    {
        for (const auto& r : qAsConst(m_laterNodes)) {
            m_reader.setLine(r.second);
            loadNode(r.first);
        }
        m_reader.setLine(-1);
        m_laterNodes.clear();
        reportMissingTerminals();
        reportSkipped();
        m_ed->holdElementReloads(false);
        m_ed->setInternalMove(m_wasInternal);
        return m_byIndex;
    }

private:
    // A saved connection as read: the other terminals by element ID.
    struct SavedConnection
    {
        QString terminal;
        QString node;
        QList<QPair<int, QString>> others;
        // The ports the record of a kept connection names (none in records of earlier versions).
        bool portsKnown = false;
        QStringList ports;
    };

    CCircuitEditor* m_ed;
    EditorRecordReader m_reader;
    QHash<ICircuitElement*, QList<SavedConnection>> m_saved;
    QList<ICircuitElement*> m_read; // this load's elements
    QHash<ICircuitElement*, QStringList> m_recordPorts; // the ports each one's record lists
    mutable std::unique_ptr<QHash<int, ICircuitElement*>> m_circuitIds; // see circuitElement
    FlatPointerMap<ICircuitElement, int> m_ids; // this writing's element numbers
    bool m_wasInternal = false;
    QList<ICircuitElement*> m_byIndex;
    QVector<QPair<CircuitRecord, int>> m_laterNodes; // with their lines
};

void EditorRecordReader::elementRead(ICircuitElement* element, const CircuitRecord& rec)
{
    m_records->elementRead(element, rec);
}
void EditorRecordReader::nodeRead(ICircuitNode* node, const CircuitRecord& rec) { m_records->nodeRead(node, rec); }
void EditorRecordReader::terminalMissing(const CircuitRecord& rec, const CircuitRecord& term, ICircuitElement* element)
{
    m_records->terminalMissing(rec, term, element);
}
ICircuitElement* EditorRecordReader::elementOfId(int id) const { return m_records->circuitElement(id); }

QString CCircuitEditor::projectPartID() { return QStringLiteral("TarvelCircuit"); }

// The circuit's records, and the bounds of a project as a whole.
QVector<Zef::RecordLimit> CCircuitEditor::projectRecordLimits()
{
    return ProjectRecordLimits::partLimits("TarvelCircuit") + ProjectRecordLimits::projectLimits();
}

void CCircuitEditor::layOutStudy(ICircuit* circuit, const QDomDocument& subcircuitDocument)
{
    const QDomDocument project = storedProject(subcircuitDocument, xmlUtils());
    QDomElement part;
    for (const QDomElement& p : childRecords(project.documentElement(), QStringLiteral("ProjectPart")))
        if (p.attribute(QStringLiteral("ID")) == projectPartID()) {
            part = p;
            break;
        }
    if (part.isNull())
        return;
    unhighlight();
    const bool wasInternal = isInternalMove();
    setInternalMove(true); // the wires are routed once, after the last element
    // Records go with the circuit's elements and nodes by position, not by "ID"; an
    // element past the last record stays at the origin, a node keeps its routed wires.
    const QList<QDomElement> elementRecords = childRecords(part, QStringLiteral("CircuitElement"));
    for (int i = 0; i < circuit->elementCount(); ++i) {
        const QDomElement rec = elementRecords.value(i);
        addStillElementItem(circuit->element(i), QPointF(realAttr(rec, QStringLiteral("X")), realAttr(rec, QStringLiteral("Y"))));
    }
    const QList<QDomElement> nodeRecords = childRecords(part, QStringLiteral("CircuitNode"));
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        CCircuitEditorNodeItem* item = addStillNodeItem(circuit->node(i));
        if (item && i < nodeRecords.size())
            restoreDrawing(item, CircuitRecord::fromDom(nodeRecords.at(i)));
    }
    setInternalMove(wasInternal);
    // The boxes in 8-point type and their default colours.
    const auto font = [](const QDomElement& rec) { return QFont(rec.attribute(QStringLiteral("FontFamily")), 8); };
    for (const QDomElement& t : childRecords(part, QStringLiteral("TextBox"))) {
        CCircuitEditorTextBox* box = addTextBox(recordRect(t));
        box->setDefaultFont(font(t));
        box->setText(textContent(t));
    }
    for (const QDomElement& t : childRecords(part, QStringLiteral("EPTextBox"))) {
        bool ok = false;
        const int index = t.attribute(QStringLiteral("ElementIndex")).toInt(&ok);
        ICircuitElement* element = ok && index >= 0 && index < circuit->elementCount() ? circuit->element(index) : nullptr;
        if (!element)
            continue;
        CCircuitElementPropertyTextBox* box = addElementPropertyTextBox(recordRect(t));
        box->setFont(font(t));
        box->setElementProperty(element, t.attribute(QStringLiteral("Property")));
    }
}

bool CCircuitEditor::newProjectPart()
{
    ClipboardIcon::makePending(); // copies' pictures of the drawing that goes
    undoStack()->clear();
    clearEditor();
    // The old project's title would head every netlist of the new one.
    if (ICircuit* c = circuitSolver() ? circuit() : nullptr)
        if (auto* t = qobject_cast<ICircuitTitle*>(c->containerObject()))
            t->setTitle(QString());
    return true;
}

bool CCircuitEditor::initializeProjectPart()
{
    // Centred on the shown items, and made smaller where they do not fit, until the
    // user moves the view.
    frameContent();
    return true;
}

bool CCircuitEditor::closeProjectPart() { return newProjectPart(); }

bool CCircuitEditor::saveProjectPart(QDomDocument, QDomElement part)
{
    return Zef::readWrittenContent(part, [this](Zef::XmlWriter& xml) { return writeProjectPart(xml); });
}

bool CCircuitEditor::writeProjectPart(Zef::XmlWriter& xml)
{
    ICircuit* c = circuitSolver() ? circuit() : nullptr;
    if (!c)
        return false;
    QObject* co = c->containerObject();
    auto* strings = qobject_cast<ICircuitStringGlobalVariableSupport*>(co);
    if (auto* title = qobject_cast<ICircuitTitle*>(co))
        xml.writeAttribute(QStringLiteral("Title"), title->title());
    CircuitRecords rec(this);
    // Element records by circuit position: the index property boxes name.
    const bool boxes = elementPropertyTextBoxCount() > 0;
    QHash<ICircuitElement*, int> written;
    if (boxes)
        written.reserve(c->elementCount());
    rec.numberElements(c);
    xml.writeComment(QStringLiteral("Circuit Element Information"));
    const qint64 start = xml.bytesWritten();
    for (int i = 0; i < c->elementCount(); ++i) {
        if (i == kSampledRecords)
            reserveForRecords(xml, c, xml.bytesWritten() - start);
        rec.saveElement(xml, c->element(i));
        if (boxes)
            written.insert(c->element(i), i);
    }
    xml.writeComment(QStringLiteral("Circuit Node Information"));
    for (int i = 0; i < c->nodeCount(); ++i)
        rec.saveNode(xml, c->node(i));
    xml.writeComment(QStringLiteral("Global Variables Information"));
    for (int i = 0; i < c->globalVariableCount(); ++i) {
        xml.writeEmptyElement(QStringLiteral("GlobalVar"));
        xml.writeAttribute(QStringLiteral("Name"), c->globalVariableName(i));
        xml.writeAttribute(QStringLiteral("Value"), c->globalVariableValue(i).toString());
        xml.writeAttribute(QStringLiteral("IsReal"), QString::number(c->globalVariableIsReal(i) ? 1 : 0));
        xml.writeAttribute(QStringLiteral("IsString"),
                           QString::number(strings && strings->globalVariableIsString(i) ? 1 : 0));
    }
    xml.writeComment(QStringLiteral("Text boxes"));
    for (int i = 0; i < textBoxCount(); ++i) {
        CCircuitEditorTextBox* box = textBox(i);
        xml.writeStartElement(QStringLiteral("TextBox"));
        xml.writeAttribute(QStringLiteral("FontFamily"), box->defaultFont().family());
        xml.writeAttribute(QStringLiteral("FontSize"), QString::number(fontSizeOf(box->defaultFont())));
        writeRect(xml, box->rect());
        const struct { const char* attr; const char* kind; QColor c; } colours[] = {
            {"BorderColor", "Border", box->borderColor()},
            {"FillColor", "Fill", box->fillColor()},
            {"TextColor", "Text", box->textColor()}};
        for (const auto& col : colours)
            if (col.c != TextBoxColors::defaultColor(QLatin1String(col.kind)))
                xml.writeAttribute(QLatin1String(col.attr), col.c.name());
        xml.writeCDATA(box->text());
        xml.writeEndElement();
    }
    xml.writeComment(QStringLiteral("Element Property Text Boxes"));
    for (int i = 0; i < elementPropertyTextBoxCount(); ++i) {
        CCircuitElementPropertyTextBox* box = elementPropertyTextBox(i);
        xml.writeEmptyElement(QStringLiteral("EPTextBox"));
        xml.writeAttribute(QStringLiteral("FontFamily"), box->font().family());
        xml.writeAttribute(QStringLiteral("FontSize"), QString::number(box->fontPointSize()));
        writeRect(xml, box->rect());
        xml.writeAttribute(QStringLiteral("ElementIndex"), QString::number(written.value(box->element(), -1)));
        xml.writeAttribute(QStringLiteral("Property"), box->propertyName());
    }
    xml.writeComment(QStringLiteral("Global Param Text boxes"));
    for (int i = 0; i < globalParamTextBoxCount(); ++i) {
        CCircuitEditorGlobaParamTextBox* box = globalParamTextBox(i);
        xml.writeStartElement(QStringLiteral("GlobalParamTextBox"));
        xml.writeAttribute(QStringLiteral("GlobalParamName"), box->globalParameterName());
        xml.writeAttribute(QStringLiteral("FontFamily"), box->defaultFont().family());
        xml.writeAttribute(QStringLiteral("FontSize"), QString::number(fontSizeOf(box->defaultFont())));
        writeRect(xml, box->rect());
        xml.writeCDATA(box->text());
        xml.writeEndElement();
    }
    return !xml.hasError();
}

namespace
{
void startPart(CCircuitEditor* ed, const QString& title)
{
    ed->clearEditor();
    ed->undoStack()->clear(); // commands of the old circuit have nothing to act on
    QObject* co = ed->circuit()->containerObject();
    if (auto* t = qobject_cast<ICircuitTitle*>(co))
        t->setTitle(title);
}

// The records after the circuit's (global variables and boxes), each kind in the order
// of the records; elements is the circuit's elements by record position.
void loadPartRecords(CCircuitEditor* ed, CircuitRecords& rec, const QList<ICircuitElement*>& byIndex,
                     const QList<CircuitRecords::Record>& records)
{
    ICircuit* c = ed->circuit();
    const auto ofKind = [&records](const char* tag) {
        QList<CircuitRecords::Record> kind;
        for (const CircuitRecords::Record& r : records)
            if (r.element.tagName() == QLatin1String(tag))
                kind << r;
        return kind;
    };
    for (const CircuitRecords::Record& r : ofKind("GlobalVar"))
        CircuitRecordReader::readGlobalVariable(c, r.element);
    for (const CircuitRecords::Record& r : ofKind("TextBox")) {
        const QDomElement& t = r.element;
        CCircuitEditorTextBox* box = ed->addTextBox(recordRect(t));
        box->setDefaultFont(recordFont(t));
        box->setText(textContent(t));
        if (t.hasAttribute(QStringLiteral("BorderColor")))
            box->setBorderColor(QColor(t.attribute(QStringLiteral("BorderColor"))));
        if (t.hasAttribute(QStringLiteral("FillColor")))
            box->setFillColor(QColor(t.attribute(QStringLiteral("FillColor"))));
        if (t.hasAttribute(QStringLiteral("TextColor")))
            box->setTextColor(QColor(t.attribute(QStringLiteral("TextColor"))));
    }
    for (const CircuitRecords::Record& r : ofKind("EPTextBox")) {
        const QDomElement& t = r.element;
        bool ok = false;
        const int index = t.attribute(QStringLiteral("ElementIndex")).toInt(&ok);
        // The index counts element records: a dropped record binds no box.
        ICircuitElement* element = ok && index >= 0 && index < byIndex.size() ? byIndex.at(index) : nullptr;
        if (!element) {
            rec.skip(t, "property boxes name no element",
                     QStringLiteral("ElementIndex %1 names no element").arg(t.attribute(QStringLiteral("ElementIndex"))),
                     r.line);
            continue;
        }
        CCircuitElementPropertyTextBox* box = ed->addElementPropertyTextBox(recordRect(t));
        box->setFont(recordFont(t));
        box->setElementProperty(element, t.attribute(QStringLiteral("Property")));
    }
    for (const CircuitRecords::Record& r : ofKind("GlobalParamTextBox")) {
        const QDomElement& t = r.element;
        CCircuitEditorGlobaParamTextBox* box = ed->addGlobalParamTextBox(recordRect(t));
        box->setDefaultFont(recordFont(t));
        box->setGlobalParameterName(t.attribute(QStringLiteral("GlobalParamName")));
        box->setText(textContent(t));
    }
    rec.reportSkipped();
    rec.resolveControls();
}
} // namespace

bool CCircuitEditor::loadProjectPart(QDomDocument, QDomElement part)
{
    ICircuit* c = circuitSolver() ? circuit() : nullptr;
    if (!c)
        return false;
    startPart(this, part.attribute(QStringLiteral("Title")));
    CircuitRecords rec(this);
    const QList<ICircuitElement*> byIndex = rec.loadCircuit(part);
    QList<CircuitRecords::Record> rest;
    for (QDomElement e = part.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() != QLatin1String("CircuitElement") && e.tagName() != QLatin1String("CircuitNode"))
            rest << CircuitRecords::Record{e, e.lineNumber()};
    loadPartRecords(this, rec, byIndex, rest);
    return true;
}

bool CCircuitEditor::readProjectPart(QXmlStreamReader& xml)
{
    ICircuit* c = circuitSolver() ? circuit() : nullptr;
    if (!c)
        return false;
    startPart(this, xml.attributes().value(QStringLiteral("Title")).toString());
    // Element and node records are read straight from the text, each let go once it
    // is built, so that the text's records are never all held beside the circuit they
    // make; the few others go into a document of their own.
    CircuitRecords rec(this);
    QDomDocument records;
    QList<CircuitRecords::Record> rest;
    rec.beginRecords();
    while (xml.readNextStartElement()) {
        const int line = int(qMin<qint64>(xml.lineNumber(), INT_MAX));
        if (CircuitRecords::isCircuitRecord(xml.qualifiedName()))
            rec.readRecord(CircuitRecord::read(xml), line);
        else
            rest << CircuitRecords::Record{Zef::readDomElement(xml, records), line};
    }
    const QList<ICircuitElement*> byIndex = rec.endRecords();
    loadPartRecords(this, rec, byIndex, rest);
    return true;
}


QByteArray CCircuitEditor::circuitDocument()
{
    ICircuit* c = circuitSolver() ? circuit() : nullptr;
    if (!c)
        return QByteArray();
    // Written ahead of the writer, which would open the text with a line break; the
    // writer breaks the line before the root.
    QByteArray bytes("<!DOCTYPE TarvelCircuit>");
    {
        Zef::XmlWriter xml(&bytes);
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(2);
        xml.writeStartElement(QStringLiteral("TarvelCircuit"));
        CircuitRecords rec(this);
        rec.numberElements(c);
        const qint64 start = xml.bytesWritten();
        for (int i = 0; i < c->elementCount(); ++i) {
            if (i == kSampledRecords)
                reserveForRecords(xml, c, xml.bytesWritten() - start);
            rec.saveElement(xml, c->element(i));
        }
        for (int i = 0; i < c->nodeCount(); ++i)
            rec.saveNode(xml, c->node(i));
        xml.writeEndDocument();
    }
    const QString text = QString::fromUtf8(bytes);
    // Latin-1 bytes; other characters become character references, so nothing is lost.
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const uint ch = text.at(i).unicode();
        if (ch < 0x100) {
            out.append(char(ch));
        } else {
            uint code = ch;
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            out.append("&#" + QByteArray::number(code) + ';');
        }
    }
    return out;
}

bool CCircuitEditor::save(const QString& fileName)
{
    if (!circuitSolver() || !circuit())
        return false;
    const QString error = Zef::saveFile(fileName, circuitDocument());
    if (!error.isEmpty()) {
        Zef::Prompts::warning(this, tr("Save failed"),
                              tr("Cannot write the circuit to \"%1\": %2").arg(fileName, error));
        return false;
    }
    return true;
}

bool CCircuitEditor::loadCircuitDocument(const QByteArray& data, QString* errorText)
{
    if (!circuitSolver() || !circuit())
        return false;
    QByteArray bytes = data;
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = withAstralReferences(QString::fromLatin1(bytes));
    bytes.clear();
    // Counted before the document is parsed: no file builds more than it can hold.
    if (const ProjectRecordLimits::Excess excess = ProjectRecordLimits::checkCircuitDocument(text)) {
        if (errorText)
            *errorText = tr("it holds %1").arg(excess.text());
        return false;
    }
    QDomDocument doc;
    QString msg;
    int line = 0, column = 0;
    if (!Zef::parseXml(text, MaxCircuitDocumentSize, &doc, &msg, &line, &column)) {
        if (errorText)
            *errorText = tr("not a TarvelGUI circuit file: %1 at line %2, column %3").arg(msg).arg(line).arg(column);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("TarvelCircuit")) {
        if (errorText)
            *errorText = tr("not a TarvelGUI circuit file: its root element is \"%1\"").arg(root.tagName());
        return false;
    }
    clearEditor();
    undoStack()->clear();
    CircuitRecords rec(this);
    rec.loadCircuit(root);
    rec.resolveControls();
    return true;
}

bool CCircuitEditor::load(const QString& fileName)
{
    if (!circuitSolver() || !circuit())
        return false;
    // A pipe or a device is refused before anything waits on it, a larger file unread.
    QFile f;
    QString why;
    if (Zef::RegularFile::open(&f, fileName, &why, MaxCircuitDocumentSize)
        && loadCircuitDocument(f.read(MaxCircuitDocumentSize + 1), &why))
        return true;
    Zef::Prompts::warning(this, tr("Load failed"), tr("Cannot load the circuit \"%1\": %2").arg(fileName, why));
    return false;
}
