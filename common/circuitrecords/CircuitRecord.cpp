/*
 * Builds a tree of records from a stream reader or a document element, writes it back as a
 * document element, and looks up records in it. The stream path keeps its own stack of open
 * records, while the document paths and the search at any depth recurse. The look-ups return
 * pointers into the tree's own lists, so they hold only while the tree lives and its lists are not
 * changed.
 */
#include "CircuitRecord.h"

#include <Zef/XmlScan.h>

namespace
{
// The names records use most, shared instead of made anew for each attribute; the
// most frequent first.
QString sharedName(const QStringRef& name)
{
    // A QString copy shares its data, so records that use these names hold references to one text
    // instead of a copy each.
    static const QString known[] = {
        QStringLiteral("Value"),       QStringLiteral("Name"),           QStringLiteral("Property"),
        QStringLiteral("Group"),       QStringLiteral("ElementNode"),    QStringLiteral("ElementID"),
        QStringLiteral("X"),           QStringLiteral("Y"),              QStringLiteral("ID"),
        QStringLiteral("ElementType"), QStringLiteral("ModelName"),      QStringLiteral("CircuitElement"),
        QStringLiteral("CircuitNode"), QStringLiteral("Encoding"),       QStringLiteral("Shape"),
        QStringLiteral("ShapeElement"), QStringLiteral("Type"),          QStringLiteral("LostConnection"),
        QStringLiteral("Terminal"),    QStringLiteral("Node"),           QStringLiteral("Port")};
    const int size = name.size();
    // Length and first letter are compared before the whole name, which rules out most entries
    // cheaply. An empty name matches none and falls through to toString().
    const QChar first = size ? name.at(0) : QChar();
    for (const QString& k : known)
        if (k.size() == size && k.at(0) == first && name == k)
            return k;
    return name.toString();
}

// Leaves r.line alone, so a record from a stream keeps -1. Values are copied as they are; only the
// tag and attribute names are shared.
void takeStart(const QXmlStreamReader& xml, CircuitRecord& r)
{
    r.tag = sharedName(xml.qualifiedName());
    const QXmlStreamAttributes attributes = xml.attributes();
    r.attributes.reserve(attributes.size());
    for (const QXmlStreamAttribute& a : attributes)
        r.attributes.append(qMakePair(sharedName(a.qualifiedName()), a.value().toString()));
}

// Adds a match before searching below it, which gives file order, and searches below a match too,
// so nested records of the same tag are all found. The record r itself is not tested.
void collect(const CircuitRecord& r, const QString& tag, QVector<const CircuitRecord*>& into)
{
    for (const CircuitRecord& c : r.children) {
        if (c.tag == tag)
            into << &c;
        collect(c, tag, into);
    }
}
} // namespace

CircuitRecord CircuitRecord::read(QXmlStreamReader& xml)
{
    CircuitRecord root;
    // A reader that is not on a start element is not moved, and the result is a null record.
    if (!xml.isStartElement())
        return root;
    takeStart(xml, root);
    // The records open, innermost last; each child is placed when it ends, so that no
    // pointer into a growing list is held.
    QVector<CircuitRecord> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            open.append(CircuitRecord());
            takeStart(xml, open.last());
            break;
        case QXmlStreamReader::EndElement:
            // The root is not in the list of open records, so an end met while the list is empty
            // is the root's own.
            if (open.isEmpty())
                return root;
            {
                // Moved out before the parent is looked up, since only after removeLast() is
                // open.last() the parent. For <A><B><C/></B></A> the list grows to B, C; C's end
                // puts it into B, B's end puts B into the root A, and A's end returns.
                CircuitRecord done = std::move(open.last());
                open.removeLast();
                CircuitRecord& parent = open.isEmpty() ? root : open.last();
                parent.children.append(std::move(done));
            }
            break;
        case QXmlStreamReader::Characters:
            // White space between elements is layout and is dropped, but inside CDATA it was
            // written on purpose and is kept.
            if (xml.isCDATA() || !xml.isWhitespace())
                (open.isEmpty() ? root : open.last()).text += xml.text();
            break;
        default:
            break;
        }
    }
    // The text ended early: what was read, the open records placed.
    while (!open.isEmpty()) {
        // Goes from the innermost outwards, so each record is complete before it moves into its
        // parent. The result does not show that it was cut short; the reader's error state does.
        CircuitRecord done = std::move(open.last());
        open.removeLast();
        (open.isEmpty() ? root : open.last()).children.append(std::move(done));
    }
    return root;
}

CircuitRecord CircuitRecord::fromDom(const QDomElement& e)
{
    CircuitRecord r;
    if (e.isNull())
        return r;
    r.tag = e.tagName();
    // The recursion below sets this for children too, unlike read().
    r.line = e.lineNumber();
    const QDomNamedNodeMap attributes = e.attributes();
    r.attributes.reserve(attributes.size());
    for (int i = 0; i < attributes.size(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        r.attributes.append(qMakePair(a.name(), Zef::ownText(a.value())));
    }
    for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) {
        if (c.isElement())
            r.children.append(fromDom(c.toElement()));
        else if (c.isText() || c.isCDATASection())
            r.text += c.nodeValue();
    }
    return r;
}

// The element belongs to doc but is not placed in it; the caller appends it where it should go.
// Text that stood between children is gathered at the end: <a>x<b/>y</a> comes out as
// <a><b/>xy</a>.
QDomElement CircuitRecord::toDom(QDomDocument& doc) const
{
    QDomElement e = doc.createElement(tag);
    for (const auto& a : attributes)
        e.setAttribute(a.first, a.second);
    for (const CircuitRecord& c : children)
        e.appendChild(c.toDom(doc));
    if (!text.isEmpty())
        e.appendChild(doc.createTextNode(text));
    return e;
}

const CircuitRecord* CircuitRecord::firstChild(const QString& t) const
{
    for (const CircuitRecord& c : children)
        if (c.tag == t)
            return &c;
    return nullptr;
}

QVector<const CircuitRecord*> CircuitRecord::childrenOf(const QString& t) const
{
    QVector<const CircuitRecord*> list;
    for (const CircuitRecord& c : children)
        if (c.tag == t)
            list << &c;
    return list;
}

QVector<const CircuitRecord*> CircuitRecord::descendantsOf(const QString& t) const
{
    QVector<const CircuitRecord*> list;
    collect(*this, t, list);
    return list;
}

// Gives one entry for each "Property" child, in file order and with repeated names kept. A missing
// attribute leaves that field of the entry at its default.
Zef::PropertyRecords CircuitRecord::properties() const
{
    static const QString propertyTag = QStringLiteral("Property"), nameAttr = QStringLiteral("Name"),
                         valueAttr = QStringLiteral("Value"), groupAttr = QStringLiteral("Group"),
                         encodingAttr = QStringLiteral("Encoding");
    Zef::PropertyRecords list;
    for (const CircuitRecord& c : children) {
        if (c.tag != propertyTag)
            continue;
        Zef::PropertyRecord p;
        p.line = c.line;
        for (const auto& a : c.attributes) {
            if (a.first == nameAttr)
                p.name = a.second;
            else if (a.first == valueAttr)
                p.value = a.second;
            else if (a.first == groupAttr) {
                p.group = a.second;
                // Tells an empty Group attribute from none at all, which the group text alone
                // cannot.
                p.grouped = true;
            } else if (a.first == encodingAttr)
                p.binary = a.second == QLatin1String("base64");
        }
        list << p;
    }
    return list;
}
