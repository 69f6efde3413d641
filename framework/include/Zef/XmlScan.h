#pragma once
// A bounded look at XML text before it is parsed into a document. A document
// parse recurses once per level of nesting, so a deep text from outside (a file,
// the clipboard) overflows the stack; this scan reads the text as a stream of
// tokens, without recursion, and refuses it when it is larger than the reader's
// limit, nested deeper than XmlScanDepth or not well-formed. Before that, one pass in
// time linear in the text counts what a parse would build beyond the bytes: attributes
// (of one element and of all), comments, processing instructions, and the text that
// entity references expand to, which is bounded before anything expands it. A document
// type declaring parameter entities or attribute defaults is refused: either would make
// text the pass cannot see.
#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <functional>

class QIODevice;
class QXmlStreamReader;

namespace Zef
{
const int XmlScanDepth = 256;
const int XmlScanElementAttributes = 256;        // of one element
const qint64 XmlScanAttributes = 8000000;        // of the whole text
const qint64 XmlScanComments = 100000;
const qint64 XmlScanInstructions = 10000;        // processing instructions
const qint64 XmlScanEntityText = 1 << 20;        // characters that entities expand to, in all
const qint64 XmlScanEntityValue = 1 << 16;       // the same in one value or run of text
const int XmlScanEntityDepth = 32;               // entities within entities

struct XmlScan
{
    bool ok = true;
    QString error; // the reason of a refusal
    int line = 0;
    int column = 0;
    explicit operator bool() const { return ok; }
};

// maxSize counts bytes, or the characters of a text.
XmlScan scanXml(const QByteArray& bytes, qint64 maxSize);
XmlScan scanXml(const QString& text, qint64 maxSize);

// The device's bytes (at most maxSize of them) read into *bytes and scanned, for a
// reader that streams them; bytes are left empty when the device holds more.
XmlScan readXml(QIODevice* device, qint64 maxSize, QByteArray* bytes);
// The same, each token the scan reads shown to observe (the reader on it), so that a
// count of the text needs no pass of its own.
using XmlObserver = std::function<void(const QXmlStreamReader&)>;
XmlScan readXml(QIODevice* device, qint64 maxSize, QByteArray* bytes, const XmlObserver& observe);

// The scan, then the document parse (without namespace processing) into *doc: false
// with the reason and its place when either refuses. The device is read only when it
// holds at most maxSize bytes.
bool parseXml(const QByteArray& bytes, qint64 maxSize, QDomDocument* doc, QString* error = nullptr,
              int* line = nullptr, int* column = nullptr);
bool parseXml(const QString& text, qint64 maxSize, QDomDocument* doc, QString* error = nullptr,
              int* line = nullptr, int* column = nullptr);
bool parseXml(QIODevice* device, qint64 maxSize, QDomDocument* doc, QString* error = nullptr,
              int* line = nullptr, int* column = nullptr);

// A text read from a document (an attribute value, say) in memory of its own. A value
// kept after the document is gone would otherwise hold the document's text, and with
// it the allocator's pages around that text.
inline QString ownText(const QString& text) { return text.isEmpty() ? text : QString(text.unicode(), text.size()); }
} // namespace Zef
