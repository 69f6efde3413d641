/*
 * Writes XML as UTF-8 straight into a byte array, with optional line breaks and indents, and
 * copies DOM trees through the same writer. A start tag stays open after its name so that
 * attributes can follow; the next content adds the ">" through finishStartElement, or the tag ends
 * in "/>" when nothing came inside. Open tags are kept in m_tags as places in the name buffer
 * m_names, and a few flags decide where a line may break. The functions at the end start a
 * document and move content between the writer and QDomElement.
 */
#include <Zef/XmlWrite.h>

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <climits>
#include <cmath>
#include <cstring>

namespace Zef
{
XmlWriter::XmlWriter(QByteArray* out, Escapes escapes) : m_out(out), m_escapes(escapes) {}

void XmlWriter::setAutoFormattingIndent(int spaces) { m_indent = QByteArray(qMax(0, spaces), ' '); }

// Each call makes room once for the most it can write and gives back what it did not
// use: growing the array is the costly part.
char* XmlWriter::grow(int n)
{
    // The caller fills the new bytes and passes the end it reached to shrinkTo. The pointer is
    // good only until the array changes size again, so nothing may grow it while a write is under
    // way.
    const int at = m_out->size();
    setSize(at + n);
    return m_out->data() + at;
}

// As QByteArray::resize, without its call where the array holds the room already
// (most calls: the writer grows and shrinks it by a few bytes each time).
void XmlWriter::setSize(int n)
{
    QByteArray::DataPtr d = m_out->data_ptr();
    // The shortcut needs an unshared array with room for n bytes and the closing zero: with 64
    // allocated, n = 63 fits and n = 64 does not. Static or raw data and size zero go to resize.
    if (n > 0 && !d->ref.isShared() && d->alloc && uint(n) + 1u <= d->alloc) {
        d->size = n;
        d->data()[n] = '\0';
        return;
    }
    m_out->resize(n);
}

void XmlWriter::reserveMore(qint64 bytes)
{
    const qint64 wanted = qMin<qint64>(m_out->size() + qMax<qint64>(bytes, 0), INT_MAX / 2);
    if (wanted > m_out->capacity())
        m_out->reserve(int(wanted));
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

inline char* put(char* p, const char* s, int n)
{
    std::memcpy(p, s, size_t(n));
    return p + n;
}

template <int N>
inline char* put(char* p, const char (&s)[N])
{
    return put(p, s, N - 1);
}

// One character as UTF-8: a low surrogate completes the high one just written (as "?"),
// a surrogate on its own stands as "?". At most three bytes a character.
inline char* putChar(char* p, ushort u, ushort& high)
{
    if (u < 0x80) {
        *p++ = char(u);
        high = 0;
    } else if (QChar::isLowSurrogate(u) && high) {
        // The "?" of the high half is the last byte written, so p - 1 overwrites it: D83D writes
        // one byte, then DE00 turns it into F0 9F 98 80. That is why high must be zero once
        // anything else has been written.
        p = utf8(p - 1, QChar::surrogateToUcs4(high, u));
        high = 0;
    } else if (QChar::isSurrogate(u)) {
        *p++ = '?';
        high = QChar::isHighSurrogate(u) ? u : 0;
    } else {
        p = utf8(p, u);
        high = 0;
    }
    return p;
}
} // namespace

char* XmlWriter::putText(char* p, const QString& s)
{
    // Kept between calls, so a surrogate pair split over two texts written in a row is still
    // joined.
    ushort high = m_high;
    const QChar* c = s.constData();
    for (int i = 0, n = s.size(); i < n; ++i)
        p = putChar(p, c[i].unicode(), high);
    m_high = high;
    return p;
}

// At most six bytes a character ("&quot;").
char* XmlWriter::putEscaped(char* p, const QString& s, bool attribute)
{
    ushort high = m_high;
    const bool dom = m_escapes == Escapes::Dom;
    const QChar* c = s.constData();
    for (int i = 0, n = s.size(); i < n; ++i) {
        const ushort u = c[i].unicode();
        if (u >= 0x20 && u < 0x80 && u != '<' && u != '>' && u != '&' && u != '"') {
            *p++ = char(u);
            high = 0;
            continue;
        }
        switch (u) {
        case '<':
            p = put(p, "&lt;");
            break;
        // The test looks back into the output, not into s, so a "]]" from an earlier call counts
        // too. In DOM mode "a>b" stays as it is.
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
        // An XML parser turns raw tabs and line breaks in an attribute into spaces, so they go out
        // as character references. The modes differ only in writing the number as hexadecimal or
        // decimal.
        case '\t':
            p = !attribute ? put(p, "\t") : dom ? put(p, "&#x9;") : put(p, "&#9;");
            break;
        case '\n':
            p = !attribute ? put(p, "\n") : dom ? put(p, "&#xa;") : put(p, "&#10;");
            break;
        case '\r':
            p = !attribute && !dom ? put(p, "\r") : dom ? put(p, "&#xd;") : put(p, "&#13;");
            break;
        default:
            if (u > 0x1F && u < 0xFFFE) {
                p = putChar(p, u, high);
                continue;
            }
            m_error = true; // no XML character: dropped
            // Nothing was written, so a "?" waiting for its low half is still the last byte and
            // high may stay.
            continue;
        }
        high = 0;
    }
    m_high = high;
    return p;
}

char* XmlWriter::putIndent(char* p, int level)
{
    *p++ = '\n';
    for (int i = level; i > 0; --i)
        p = put(p, m_indent.constData(), m_indent.size());
    return p;
}

// The most finishStartElement and an indent at the depth after it write.
int XmlWriter::markupRoom() const { return 3 + (m_tags.size() + 1) * m_indent.size(); }

// Tells through hadSomethingWritten whether contents came just before, and notes whether contents
// come now. Callers break the line only if none came before: after text the next tag stays on the
// same line, so no white space is added to the text.
char* XmlWriter::finishStartElement(char* p, bool contents, bool* hadSomethingWritten)
{
    *hadSomethingWritten = m_wroteSomething;
    m_wroteSomething = contents;
    if (!m_inStartElement)
        return p;
    if (m_inEmptyElement) {
        p = put(p, "/>");
        // An empty element gets no end tag and leaves the stack here, so callers must take the
        // indent depth from m_tags after this call.
        m_tags.removeLast();
        m_lastWasStartElement = false;
    } else {
        *p++ = '>';
    }
    m_inStartElement = m_inEmptyElement = false;
    m_high = 0;
    return p;
}

char* XmlWriter::openTag(int nameRoom)
{
    char* p = grow(markupRoom() + 1 + nameRoom);
    bool had;
    p = finishStartElement(p, false, &had);
    if (!had && m_autoFormatting)
        p = putIndent(p, m_tags.size());
    *p++ = '<';
    m_high = 0;
    return p;
}

void XmlWriter::closeTag(char* name, char* end)
{
    if (m_tags.isEmpty())
        m_names.clear();
    // Names of open tags lie end to end: with "root" at (0, 4), "item" goes to (4, 4). Closing a
    // tag only pops m_tags, so the resize drops the names left over from closed ones.
    const int at = m_tags.isEmpty() ? 0 : m_tags.last().first + m_tags.last().second;
    const int n = int(end - name);
    m_names.resize(at);
    m_names.append(name, n);
    m_tags.append({at, n});
    m_inStartElement = m_lastWasStartElement = true;
    shrinkTo(end);
}

void XmlWriter::startElement(const char* name, int n)
{
    char* p = openTag(n);
    closeTag(p, put(p, name, n));
}

void XmlWriter::startElement(const QString& name)
{
    char* p = openTag(3 * name.size());
    closeTag(p, putText(p, name));
}

void XmlWriter::writeStartDocument()
{
    bool had;
    char* p = finishStartElement(grow(64), false, &had);
    shrinkTo(put(p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    m_high = 0;
}

void XmlWriter::writeDTD(const QString& dtd)
{
    bool had;
    // The DTD counts as contents because it ends its own line when formatting; the next start tag
    // must not add a second break.
    char* p = finishStartElement(grow(4 + 3 * dtd.size()), true, &had);
    if (m_autoFormatting)
        *p++ = '\n';
    p = putText(p, dtd);
    if (m_autoFormatting) {
        *p++ = '\n';
        m_high = 0;
    }
    shrinkTo(p);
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

void XmlWriter::writeAttribute(QLatin1String name, const QString& value)
{
    // Valid only while the start tag is open. The 4 is the space, the equals sign and two quotes.
    char* p = grow(name.size() + 4 + 6 * value.size());
    *p++ = ' ';
    p = put(p, name.data(), name.size());
    p = put(p, "=\"");
    m_high = 0;
    p = putEscaped(p, value, true);
    *p++ = '"';
    m_high = 0;
    shrinkTo(p);
}

void XmlWriter::writeAttribute(const QString& name, const QString& value)
{
    char* p = grow(3 * name.size() + 4 + 6 * value.size());
    *p++ = ' ';
    m_high = 0;
    p = putText(p, name);
    p = put(p, "=\"");
    m_high = 0;
    p = putEscaped(p, value, true);
    *p++ = '"';
    m_high = 0;
    shrinkTo(p);
}

void XmlWriter::writeAttribute(QLatin1String name, QLatin1String value)
{
    writeAttribute(name, QString(value));
}

void XmlWriter::writeAttribute(QLatin1String name, qint64 value)
{
    // Twenty bytes just hold the minimum, -9223372036854775808, with its sign and 19 digits.
    // Negating it as unsigned avoids the overflow of -value, and the do loop still writes "0" for
    // zero.
    char digits[20];
    char* end = digits + sizeof digits;
    char* d = end;
    quint64 v = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--d = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        *--d = '-';
    char* p = grow(name.size() + 4 + int(end - d));
    *p++ = ' ';
    p = put(p, name.data(), name.size());
    p = put(p, "=\"");
    p = put(p, d, int(end - d));
    *p++ = '"';
    m_high = 0;
    shrinkTo(p);
}

void XmlWriter::writeAttribute(QLatin1String name, double value, char format, int precision)
{
    // Whole numbers, as places on the grid mostly are, skip the real formatting: below
    // 10^12 every format and precision used writes them as integers ('f' with its zeros).
    if (value == std::trunc(value) && std::fabs(value) < 1e12 && (format == 'f' || (format == 'g' && precision >= 12))) {
        // So 25.0 gives "25" here, while 'f' with precision 2 goes on to "25.00". NaN and
        // infinities fail the test above and reach QString::number.
        if (format == 'g' || precision <= 0) {
            writeAttribute(name, qint64(value));
            return;
        }
        char* p = grow(name.size() + 28 + precision);
        *p++ = ' ';
        p = put(p, name.data(), name.size());
        p = put(p, "=\"");
        const QByteArray digits = QByteArray::number(qint64(value));
        p = put(p, digits.constData(), digits.size());
        *p++ = '.';
        for (int i = 0; i < precision; ++i)
            *p++ = '0';
        *p++ = '"';
        m_high = 0;
        shrinkTo(p);
        return;
    }
    writeAttribute(name, QString::number(value, format, precision));
}

void XmlWriter::writeCharacters(const QString& text)
{
    // Even an empty text finishes the start tag, so the element then gets an end tag instead of
    // "/>".
    bool had;
    char* p = finishStartElement(grow(2 + 6 * text.size()), true, &had);
    shrinkTo(putEscaped(p, text, false));
}

// Unescaped text in markup: the open start tag finished, for a comment or an instruction
// (not contents) a line break where the writer breaks lines, then open, the texts (a
// space between them) and close.
void XmlWriter::writeMarkup(bool contents, const char* open, const QString& first, const QString* second,
                            const char* close)
{
    bool had;
    const int room = markupRoom() + 14 + 3 * (first.size() + (second ? second->size() + 1 : 0));
    char* p = finishStartElement(grow(room), contents, &had);
    if (!contents && !had && m_autoFormatting)
        p = putIndent(p, m_tags.size());
    p = put(p, open, int(std::strlen(open)));
    m_high = 0;
    p = putText(p, first);
    if (second) {
        *p++ = ' ';
        m_high = 0;
        p = putText(p, *second);
    }
    p = put(p, close, int(std::strlen(close)));
    m_high = 0;
    shrinkTo(p);
    // The end tag after a comment or an instruction goes on a line of its own, as after a child
    // element.
    if (!contents)
        m_inStartElement = m_lastWasStartElement = false;
}

void XmlWriter::writeCDATA(const QString& text)
{
    QString copy(text);
    // A section cannot hold its own end mark, so the text is split there: "a]]>b" becomes a
    // section with "a]]" and one with ">b".
    copy.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    writeMarkup(true, "<![CDATA[", copy, nullptr, "]]>");
}

void XmlWriter::writeComment(const QString& text) { writeMarkup(false, "<!--", text, nullptr, "-->"); }

void XmlWriter::writeProcessingInstruction(const QString& target, const QString& data)
{
    // Null data writes the target alone; data that is empty but not null still adds the space.
    writeMarkup(false, "<?", target, data.isNull() ? nullptr : &data, "?>");
}

void XmlWriter::writeEndElement()
{
    if (m_tags.isEmpty())
        return;
    // Nothing written inside: closed as an empty element.
    if (m_inStartElement && !m_inEmptyElement) {
        shrinkTo(put(grow(2), "/>"));
        m_high = 0;
        m_lastWasStartElement = m_inStartElement = false;
        m_tags.removeLast();
        return;
    }
    const QPair<int, int> last = m_tags.last();
    char* p = grow(markupRoom() + 3 + last.second);
    bool had;
    p = finishStartElement(p, false, &had);
    // After child elements the end tag gets its own line at the depth of its start tag, one less
    // than the tags still open.
    if (!had && !m_lastWasStartElement && m_autoFormatting)
        p = putIndent(p, m_tags.size() - 1);
    // The only open element was an empty one that finishStartElement has just closed, so no end
    // tag is due.
    if (m_tags.isEmpty()) {
        shrinkTo(p);
        return;
    }
    m_lastWasStartElement = false;
    const QPair<int, int> tag = m_tags.takeLast();
    p = put(p, "</");
    p = put(p, m_names.constData() + tag.first, tag.second);
    *p++ = '>';
    m_high = 0;
    shrinkTo(p);
}

void XmlWriter::writeEndDocument()
{
    // An unfinished empty element is still on m_tags, so the loop closes it as well.
    while (!m_tags.isEmpty())
        writeEndElement();
    shrinkTo(put(grow(1), "\n"));
    m_high = 0;
}

// Puts the declaration, the DOCTYPE and the root's start tag on a line each. The root stays open
// until writeEndElement or writeEndDocument.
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
    // Attributes must go first, while the start tag written by the caller is still open; the first
    // child closes it.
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
    // Other kinds, such as entity references, write nothing.
    default:
        break;
    }
}

// Turns what write produces into nodes of element: the output is wrapped in a helper root and
// parsed, then its attributes and children are copied over. Attributes of the same name are
// replaced and children go after those already there. If write returns false or the parse fails,
// element stays as it was.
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
    // The nodes belong to doc, so the owner document needs its own deep copies. Copying also
    // leaves root's child list whole while the loop walks it.
    for (QDomNode c = root.firstChild(); !c.isNull(); c = c.nextSibling())
        element.appendChild(owner.importNode(c, true));
    return true;
}
} // namespace Zef
