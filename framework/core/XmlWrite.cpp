#include <Zef/XmlWrite.h>

#include <QDomDocument>
#include <QDomNamedNodeMap>

namespace Zef
{
void startDocument(QXmlStreamWriter& xml, const QString& type)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    continueDocument(xml, type);
}

void continueDocument(QXmlStreamWriter& xml, const QString& type)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeDTD(QStringLiteral("<!DOCTYPE %1>").arg(type));
    xml.writeStartElement(type);
}

void writeDomContent(QXmlStreamWriter& xml, const QDomElement& element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        xml.writeAttribute(a.name(), a.value());
    }
    for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling())
        writeDomNode(xml, c);
}

void writeDomNode(QXmlStreamWriter& xml, const QDomNode& node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        xml.writeStartElement(node.nodeName());
        writeDomContent(xml, node.toElement());
        xml.writeEndElement();
        break;
    case QDomNode::TextNode:
        xml.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        xml.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        xml.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode:
        xml.writeProcessingInstruction(node.nodeName(), node.nodeValue());
        break;
    default:
        break;
    }
}

bool readWrittenContent(QDomElement element, const std::function<bool(QXmlStreamWriter&)>& write)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartElement(QStringLiteral("Content"));
    const bool written = write(xml);
    xml.writeEndElement();
    QDomDocument doc;
    if (!written || !doc.setContent(bytes))
        return false;
    QDomDocument owner = element.ownerDocument();
    const QDomElement root = doc.documentElement();
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        element.setAttribute(a.name(), a.value());
    }
    for (QDomNode c = root.firstChild(); !c.isNull(); c = c.nextSibling())
        element.appendChild(owner.importNode(c, true));
    return true;
}
} // namespace Zef
