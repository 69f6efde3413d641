#pragma once
// The clipboard document of the canvas: the checked reading of a pasted text.
#include <QDomDocument>
#include <QFont>
#include <QString>

class QXmlStreamWriter;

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
// Keeps the document behind the text last written for the clipboards (one at a time, until
// the next): reading that same text again takes the document instead of parsing the text,
// and the verdict of its checks, made here once.
void remember(const QString& text, const QDomDocument& doc);
// A coordinate attribute; a missing one is 0.
double number(const QDomElement& e, const char* name);
// The font of a box record ("FontFamily", "FontSize"); without a size, 8 points.
QFont recordFont(const QDomElement& e);
// The item's element-property boxes as "EPTextBox" children of entry, placed relative
// to the element, with their fonts.
void writePropertyBoxes(QDomDocument doc, QDomElement entry, CCircuitEditorElementItem* item);
// The same children written into the element the writer has open.
void writePropertyBoxes(QXmlStreamWriter& xml, CCircuitEditorElementItem* item);
// Makes a box for each "EPTextBox" child of entry on the item's element.
void readPropertyBoxes(CCircuitEditorElementItem* item, const QDomElement& entry);
} // namespace CCircuitEditorClipboard
