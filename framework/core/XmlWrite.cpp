#include <Zef/XmlWrite.h>

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <cstring>

namespace Zef
{
XmlWriter::XmlWriter(QByteArray* out, Escapes escapes) : m_out(out), m_escapes(escapes) {}

void XmlWriter::setAutoFormattingIndent(int spaces) { m_indent = QByteArray(qMax(0, spaces), ' '); }

char* XmlWriter::grow(int n)
{
    const int at = m_out->size();
    m_out->resize(at + n);
    return m_out->data() + at;
}

void XmlWriter::raw(const char* s, int n)
{
    m_high = 0;
    std::memcpy(grow(n), s, size_t(n));
}

namespace
{
inline char* utf8(char* p, uint c)
{
    if (c < 0x80) {
        *p++ = char(c);
    } else if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

inline char* put(char* p, const char* s)
{
    while (*s)
        *p++ = *s++;
    return p;
}
} // namespace

// Every character goes through here but the ASCII run of plain ones: a surrogate
// pairs with the one before it, else stands as "?".
#define ZEF_PUT_CHAR(c)                                                                                               \
    do {                                                                                                              \
        const ushort u_ = (c);                                                                                        \
        if (u_ < 0x80) {                                                                                              \
            *p++ = char(u_);                                                                                          \
            high = 0;                                                                                                 \
        } else if (QChar::isLowSurrogate(u_) && high) {                                                               \
            p = utf8(p - 1, QChar::surrogateToUcs4(high, u_));                                                        \
            high = 0;                                                                                                 \
        } else if (QChar::isSurrogate(u_)) {                                                                          \
            *p++ = '?';                                                                                               \
            high = QChar::isHighSurrogate(u_) ? u_ : 0;                                                               \
        } else {                                                                                                      \
            p = utf8(p, u_);                                                                                          \
            high = 0;                                                                                                 \
        }                                                                                                             \
    } while (false)

void XmlWriter::text(const QString& s)
{
    const int n = s.size();
    char* p = grow(3 * n);
    ushort high = m_high;
    const QChar* c = s.constData();
    for (int i = 0; i < n; ++i)
        ZEF_PUT_CHAR(c[i].unicode());
    m_high = high;
    shrinkTo(p);
}

void XmlWriter::escaped(const QChar* s, int n, bool attribute)
{
    // At most six bytes a character ("&quot;").
    char* p = grow(6 * n);
    ushort high = m_high;
    const bool dom = m_escapes == Escapes::Dom;
    for (int i = 0; i < n; ++i) {
        const ushort u = s[i].unicode();
        if (u >= 0x20 && u < 0x80 && u != '<' && u != '>' && u != '&' && u != '"') {
            *p++ = char(u);
            high = 0;
            continue;
        }
        switch (u) {
        case '<':
            p = put(p, "&lt;");
            break;
        case '>':
            // A DOM document escapes only the end of "]]>".
            if (dom && !(p - m_out->constData() >= 2 && p[-1] == ']' && p[-2] == ']'))
                *p++ = '>';
            else
                p = put(p, "&gt;");
            break;
        case '&':
            p = put(p, "&amp;");
            break;
        case '"':
            if (dom && !attribute)
                *p++ = '"';
            else
                p = put(p, "&quot;");
            break;
        case '\t':
            p = attribute ? put(p, dom ? "&#x9;" : "&#9;") : put(p, "\t");
            break;
        case '\n':
            p = attribute ? put(p, dom ? "&#xa;" : "&#10;") : put(p, "\n");
            break;
        case '\r':
            p = attribute || dom ? put(p, dom ? "&#xd;" : "&#13;") : put(p, "\r");
            break;
        default:
            if (u > 0x1F && u < 0xFFFE) {
                ZEF_PUT_CHAR(u);
                continue;
            }
            m_error = true; // no XML character: dropped
            continue;
        }
        high = 0;
    }
    m_high = high;
    shrinkTo(p);
}

#undef ZEF_PUT_CHAR

void XmlWriter::indent(int level)
{
    raw('\n');
    for (int i = level; i > 0; --i)
        raw(m_indent.constData(), m_indent.size());
}

bool XmlWriter::finishStartElement(bool contents)
{
    const bool hadSomethingWritten = m_wroteSomething;
    m_wroteSomething = contents;
    if (!m_inStartElement)
        return hadSomethingWritten;
    if (m_inEmptyElement) {
        raw("/>", 2);
        m_tags.removeLast();
        m_lastWasStartElement = false;
    } else {
        raw('>');
    }
    m_inStartElement = m_inEmptyElement = false;
    return hadSomethingWritten;
}

void XmlWriter::startElement(const char* name, int n)
{
    if (!finishStartElement(false) && m_autoFormatting)
        indent(m_tags.size());
    if (m_tags.isEmpty())
        m_names.clear();
    const int at = m_tags.isEmpty() ? 0 : m_tags.last().first + m_tags.last().second;
    m_names.resize(at);
    m_names.append(name, n);
    m_tags.append({at, n});
    raw('<');
    raw(name, n);
    m_inStartElement = m_lastWasStartElement = true;
}

void XmlWriter::startElement(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    startElement(bytes.constData(), bytes.size());
}

void XmlWriter::writeStartDocument()
{
    finishStartElement(false);
    raw(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

void XmlWriter::writeDTD(const QString& dtd)
{
    finishStartElement();
    if (m_autoFormatting)
        raw('\n');
    text(dtd);
    if (m_autoFormatting)
        raw('\n');
}

void XmlWriter::writeStartElement(QLatin1String name) { startElement(name.data(), name.size()); }
void XmlWriter::writeStartElement(const QString& name) { startElement(name); }

void XmlWriter::writeEmptyElement(QLatin1String name)
{
    startElement(name.data(), name.size());
    m_inEmptyElement = true;
}

void XmlWriter::writeEmptyElement(const QString& name)
{
    startElement(name);
    m_inEmptyElement = true;
}

void XmlWriter::attributeStart(const char* name, int n)
{
    char* p = grow(n + 3);
    *p++ = ' ';
    std::memcpy(p, name, size_t(n));
    p[n] = '=';
    p[n + 1] = '"';
    m_high = 0;
}

void XmlWriter::writeAttribute(QLatin1String name, const QString& value)
{
    attributeStart(name.data(), name.size());
    escaped(value.constData(), value.size(), true);
    raw('"');
}

void XmlWriter::writeAttribute(const QString& name, const QString& value)
{
    raw(' ');
    text(name);
    raw("=\"", 2);
    escaped(value.constData(), value.size(), true);
    raw('"');
}

void XmlWriter::writeAttribute(QLatin1String name, QLatin1String value)
{
    writeAttribute(name, QString(value));
}

void XmlWriter::writeAttribute(QLatin1String name, qint64 value)
{
    attributeStart(name.data(), name.size());
    char digits[24];
    char* end = digits + sizeof digits - 1;
    *end = '"';
    char* d = end;
    quint64 v = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--d = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        *--d = '-';
    raw(d, int(end + 1 - d));
}

void XmlWriter::writeCharacters(const QString& text)
{
    finishStartElement();
    escaped(text.constData(), text.size(), false);
}

void XmlWriter::writeCDATA(const QString& text)
{
    finishStartElement();
    QString copy(text);
    copy.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    raw(QLatin1String("<![CDATA["));
    this->text(copy);
    raw(QLatin1String("]]>"));
}

void XmlWriter::writeComment(const QString& text)
{
    if (!finishStartElement(false) && m_autoFormatting)
        indent(m_tags.size());
    raw(QLatin1String("<!--"));
    this->text(text);
    raw(QLatin1String("-->"));
    m_inStartElement = m_lastWasStartElement = false;
}

void XmlWriter::writeProcessingInstruction(const QString& target, const QString& data)
{
    if (!finishStartElement(false) && m_autoFormatting)
        indent(m_tags.size());
    raw(QLatin1String("<?"));
    text(target);
    if (!data.isNull()) {
        raw(' ');
        text(data);
    }
    raw(QLatin1String("?>"));
    m_inStartElement = m_lastWasStartElement = false;
}

void XmlWriter::writeEndElement()
{
    if (m_tags.isEmpty())
        return;
    // Nothing written inside: closed as an empty element.
    if (m_inStartElement && !m_inEmptyElement) {
        raw("/>", 2);
        m_lastWasStartElement = m_inStartElement = false;
        m_tags.removeLast();
        return;
    }
    if (!finishStartElement(false) && !m_lastWasStartElement && m_autoFormatting)
        indent(m_tags.size() - 1);
    if (m_tags.isEmpty())
        return;
    m_lastWasStartElement = false;
    const QPair<int, int> tag = m_tags.takeLast();
    raw("</", 2);
    raw(m_names.constData() + tag.first, tag.second);
    raw('>');
}

void XmlWriter::writeEndDocument()
{
    while (!m_tags.isEmpty())
        writeEndElement();
    raw('\n');
}

void startDocument(XmlWriter& xml, const QString& type)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    continueDocument(xml, type);
}

void continueDocument(XmlWriter& xml, const QString& type)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeDTD(QStringLiteral("<!DOCTYPE %1>").arg(type));
    xml.writeStartElement(type);
}

void writeDomContent(XmlWriter& xml, const QDomElement& element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        xml.writeAttribute(a.name(), a.value());
    }
    for (QDomNode c = element.firstChild(); !c.isNull(); c = c.nextSibling())
        writeDomNode(xml, c);
}

void writeDomNode(XmlWriter& xml, const QDomNode& node)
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

bool readWrittenContent(QDomElement element, const std::function<bool(XmlWriter&)>& write)
{
    QByteArray bytes;
    XmlWriter xml(&bytes);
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
