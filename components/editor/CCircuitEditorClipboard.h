#pragma once
// The clipboard document of the canvas: the checked reading of a pasted text.
#include <QDomDocument>
#include <QFont>
#include <QString>

#include <memory>

namespace Zef
{
class XmlWriter;
}

class CCircuitEditorElementItem;

namespace CCircuitEditorClipboard
{
const char* const DocumentType = "TarvelGUICircuitEditor";
const int MaxTextLength = 16 * 1024 * 1024;
const int MaxEntries = 100000;
const int MaxShapePoints = 100000;
const double MaxCoordinate = 1.0e7;

// Parses a pasted text into a document: the document type declaration (and any
// internal subset) is skipped, the root must be a group, an element or a text box,
// entry and point counts are capped, and every coordinate and size must be a finite
// number within the canvas's range. False, with doc untouched, when refused.
bool read(const QString& text, QDomDocument* doc);
// Whether the text's root element is one read() takes: only the text up to the
// root's start tag is read, so a check on every clipboard change stays cheap
// (read() may still refuse the rest).
bool hasPastableRoot(const QString& text);
// Keeps the text last written for the clipboards (one at a time, until the next): the
// first reading of that same text parses and checks it, and later readings take the
// document and the verdict kept from that.
void remember(const QString& text);
// A writer for the clipboard text with its indentation (one or two spaces a level),
// opened on text. It writes the escapes of a DOM document written with that indentation
// (">" and quotes in text left bare, "&#xa;" for a line feed in a value and so on), so
// that the text is the same either way; finish() ends the document into text.
class TextWriter
{
public:
    TextWriter(QString* text, int indent);
    ~TextWriter();
    Zef::XmlWriter& xml() { return *m_xml; }
    void finish();

private:
    QString* m_text;
    QByteArray m_bytes;
    std::unique_ptr<Zef::XmlWriter> m_xml;
};
// A coordinate attribute; a missing one is 0.
double number(const QDomElement& e, const char* name);
// The font of a box record ("FontFamily", "FontSize"); without a size, 8 points.
QFont recordFont(const QDomElement& e);
// The item's element-property boxes as "EPTextBox" children of the element the writer
// has open, placed relative to the element, with their fonts.
void writePropertyBoxes(Zef::XmlWriter& xml, CCircuitEditorElementItem* item);
// Makes a box for each "EPTextBox" child of entry on the item's element.
void readPropertyBoxes(CCircuitEditorElementItem* item, const QDomElement& entry);
} // namespace CCircuitEditorClipboard
