#pragma once
// The text form of canvas text boxes and the symbol groups of their documents.
// In the text form "{|?|}" is a paragraph break and "{|" c "|}" the symbol c. In a
// document a symbol group is U+FFFC carrying the marker property, c in the "Symbol"
// family, and U+FFFC in the surrounding format.
#include <QString>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

namespace TextBoxMarkup
{
const int MarkerProperty = QTextFormat::UserProperty + 1;

// The character at pos opens a symbol group.
bool isMarker(const QTextDocument* doc, int pos);
QTextCharFormat markerFormat(const QTextCharFormat& normal);
QTextCharFormat symbolFormat(qreal pointSize);
// Inserts a group for c (no symbol character for a null c) at the cursor.
void insertSymbolGroup(QTextCursor& cursor, QChar c, const QTextCharFormat& normal, qreal pointSize);

// Replaces the document's content by the pieces of a text form.
void read(QTextDocument* doc, const QString& text, const QTextCharFormat& normal, qreal symbolPointSize);
// The text a text form shows: each break a line end, each symbol its character.
QString plainText(const QString& text);
// The text form of a document. Plain text holding "{|" is written as "{", U+200B, "|"
// so that it reads back as text.
QString write(const QTextDocument* doc);
// Rebuilds a document from plain text in which each U+FFFC is followed by a symbol.
void readPlain(QTextDocument* doc, const QString& plain, const QTextCharFormat& normal, qreal symbolPointSize);
} // namespace TextBoxMarkup
