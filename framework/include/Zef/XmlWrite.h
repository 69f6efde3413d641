#pragma once
// The XML writer of project, clipboard and snapshot texts, and DOM nodes written
// through it, for documents that stream most of their content and hold a few parts
// as DOM.
#include <Zef/Export.h>

#include <QByteArray>
#include <QDomElement>
#include <QDomNode>
#include <QLatin1String>
#include <QString>
#include <QVector>

#include <functional>

namespace Zef
{
// Writes UTF-8 straight into the end of a byte array, markup and escaped values alike:
// no text is made per name or value. The text is the UTF-8 form of what a
// QXmlStreamWriter on a string writes for the same calls (formatting, escapes,
// characters it drops and the error it then reports; a lone surrogate becomes "?").
// With Escapes::Dom, values and text take the escapes a DOM document writes instead
// (">" bare except after "]]"; in a value "&#xa;", "&#xd;", "&#x9;" for line feed,
// return and tab; in text quotes bare and a return as "&#xd;").
class ZEF_EXPORT XmlWriter
{
public:
    enum class Escapes
    {
        Stream,
        Dom
    };
    explicit XmlWriter(QByteArray* out, Escapes escapes = Escapes::Stream);
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    void setAutoFormatting(bool on) { m_autoFormatting = on; }
    void setAutoFormattingIndent(int spaces);
    // The declaration naming UTF-8.
    void writeStartDocument();
    void writeDTD(const QString& dtd);
    void writeStartElement(QLatin1String name);
    void writeStartElement(const QString& name);
    void writeEmptyElement(QLatin1String name);
    void writeEmptyElement(const QString& name);
    void writeAttribute(QLatin1String name, const QString& value);
    void writeAttribute(const QString& name, const QString& value);
    void writeAttribute(QLatin1String name, QLatin1String value);
    // An integer value, as QString::number writes it.
    void writeAttribute(QLatin1String name, qint64 value);
    void writeAttribute(QLatin1String name, int value) { writeAttribute(name, qint64(value)); }
    // A real value as QString::number(value, format, precision) writes it ('f' or 'g').
    void writeAttribute(QLatin1String name, double value, char format, int precision);
    void writeCharacters(const QString& text);
    void writeCDATA(const QString& text);
    void writeComment(const QString& text);
    void writeProcessingInstruction(const QString& target, const QString& data = QString());
    void writeEndElement();
    // Ends every open element and the line.
    void writeEndDocument();
    // A character was dropped that XML cannot carry.
    bool hasError() const { return m_error; }
    // Makes room for about bytes more text at once, so that a long writing does not
    // copy its text each time the array would grow.
    void reserveMore(qint64 bytes);
    qint64 bytesWritten() const { return m_out->size(); }

private:
    char* grow(int n);
    void shrinkTo(char* end) { setSize(int(end - m_out->constData())); }
    void setSize(int n);
    char* putText(char* p, const QString& s); // unescaped
    char* putEscaped(char* p, const QString& s, bool attribute);
    char* putIndent(char* p, int level);
    int markupRoom() const;
    char* finishStartElement(char* p, bool contents, bool* hadSomethingWritten);
    char* openTag(int nameRoom);
    void closeTag(char* name, char* end);
    void startElement(const char* name, int n);
    void startElement(const QString& name);
    void writeMarkup(bool contents, const char* open, const QString& first, const QString* second, const char* close);

    QByteArray* m_out;
    Escapes m_escapes;
    bool m_autoFormatting = false;
    QByteArray m_indent = QByteArray(4, ' ');
    // Open elements, as the positions of their names in m_names.
    QByteArray m_names;
    QVector<QPair<int, int>> m_tags;
    bool m_inStartElement = false;
    bool m_inEmptyElement = false;
    bool m_lastWasStartElement = false;
    bool m_wroteSomething = false;
    bool m_error = false;
    // The last byte written is a "?" standing for a high surrogate that a low one may
    // still complete.
    ushort m_high = 0;
};

// Starts a document as files are written: the XML declaration, the document type and
// the open root element, both named type; two spaces of indentation a level.
ZEF_EXPORT void startDocument(XmlWriter& xml, const QString& type);
// The same after an XML declaration written ahead of the writer.
ZEF_EXPORT void continueDocument(XmlWriter& xml, const QString& type);
// Writes node and everything under it: elements with their attributes, text, CDATA
// sections, comments and processing instructions (other kinds are left out).
ZEF_EXPORT void writeDomNode(XmlWriter& xml, const QDomNode& node);
// Writes the attributes and then the children of element into the element the writer
// has open.
ZEF_EXPORT void writeDomContent(XmlWriter& xml, const QDomElement& element);
// The DOM form of streamed content: element (empty) gets the attributes and children
// that write puts into an open element. False when write fails.
ZEF_EXPORT bool readWrittenContent(QDomElement element, const std::function<bool(XmlWriter&)>& write);
} // namespace Zef
