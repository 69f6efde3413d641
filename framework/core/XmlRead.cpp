/*
 * Builds a DOM subtree from a stream reader standing on a start tag, and leaves the reader on the
 * matching end tag. Open elements are kept in a list instead of by recursion, so deep nesting does
 * not use up the call stack here. Names keep their prefixes as written, without namespace
 * processing.
 */
#include <Zef/XmlRead.h>

#include <QVector>

namespace Zef
{
namespace
{
QDomElement startedElement(const QXmlStreamReader& xml, QDomDocument& doc)
{
    QDomElement e = doc.createElement(xml.qualifiedName().toString());
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute& a : attributes)
        e.setAttribute(a.qualifiedName().toString(), a.value().toString());
    return e;
}
} // namespace

QDomElement readDomElement(QXmlStreamReader& xml, QDomDocument& doc)
{
    if (!xml.isStartElement())
        return QDomElement();
    QVector<QDomElement> open{startedElement(xml, doc)};
    while (!open.isEmpty() && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement child = startedElement(xml, doc);
            // QDomElement is a handle to a shared node, so children added later through the copy
            // in open also show in the tree.
            open.last().appendChild(child);
            open.append(child);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (open.size() == 1)
                return open.first();
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // CDATA is tested first, so a section of blanks is kept while blank text between
            // elements is dropped.
            if (xml.isCDATA())
                open.last().appendChild(doc.createCDATASection(xml.text().toString()));
            else if (!xml.isWhitespace())
                open.last().appendChild(doc.createTextNode(xml.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            open.last().appendChild(doc.createComment(xml.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            open.last().appendChild(doc.createProcessingInstruction(xml.processingInstructionTarget().toString(),
                                                                    xml.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    return open.first(); // the text ended early: what was read
}
} // namespace Zef
