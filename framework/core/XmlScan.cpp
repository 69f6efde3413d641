/*
 * Decides whether XML text may be parsed, and parses it into a DOM document when it may. A text
 * goes through a size check, then boundXml, then a full run of QXmlStreamReader for
 * well-formedness and depth, and only then to QDomDocument; the first refusal ends the chain. The
 * order matters, since the cheap checks bound the work of the later ones. Device input is first
 * read whole by readBytes, so the scan and the parse see the same bytes.
 */
#include <QIODevice>
#include <QXmlStreamReader>

#include <new>
#include <Zef/XmlScan.h>

#include "XmlBounds.h"
#include "XmlStreamScan.h"

namespace Zef
{
// The place as the document parser counts it: lines and columns from 1 (the stream
// reader counts columns from 0).
XmlScan refused(const QString& error, qint64 line, qint64 column)
{
    XmlScan scan;
    scan.ok = false;
    scan.error = error;
    scan.line = int(qMin<qint64>(line, INT_MAX));
    scan.column = int(qMin<qint64>(column + 1, INT_MAX));
    return scan;
}

XmlScan readerRefusal(const QXmlStreamReader& reader)
{
    return refused(reader.errorString(), reader.lineNumber(), reader.columnNumber());
}

namespace
{
XmlScan tooLarge(qint64 maxSize)
{
    return refused(QStringLiteral("the text is larger than %1 bytes").arg(maxSize));
}
} // namespace

XmlScan scanStream(QXmlStreamReader& reader, const XmlObserver& observe)
{
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The observer runs before the depth test, so it also sees the element that is refused. An
        // empty observer is not called.
        if (observe && token != QXmlStreamReader::Invalid)
            observe(reader);
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (++depth > XmlScanDepth)
                return refused(QStringLiteral("the elements are nested more than %1 levels deep").arg(XmlScanDepth),
                               reader.lineNumber(), reader.columnNumber());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so leaving the loop does not by itself mean the text
    // was read whole.
    if (reader.hasError())
        return readerRefusal(reader);
    return XmlScan();
}

namespace
{
bool report(const XmlScan& scan, QString* error, int* line, int* column)
{
    // Each out pointer may be null. The result is always false, so callers can refuse in one
    // statement.
    if (error)
        *error = scan.error;
    if (line)
        *line = scan.line;
    if (column)
        *column = scan.column;
    return false;
}

// The document parse; memory that runs out (the scan bounds what a text builds, not
// what the machine has left) is a refusal like any other, not the program's end.
template <typename Text>
bool setContent(QDomDocument* doc, const Text& text, QString* error, int* line, int* column)
{
    try {
        return doc->setContent(text, false, error, line, column);
    } catch (const std::bad_alloc&) {
        // Drops the part built so far, so the caller does not get half a document.
        doc->clear();
        return report(refused(QStringLiteral("the document is too large to be held in memory")), error, line, column);
    }
}

template <typename Text>
bool parse(const Text& text, qint64 maxSize, QDomDocument* doc, QString* error, int* line, int* column)
{
    const XmlScan scan = scanXml(text, maxSize);
    if (!scan)
        return report(scan, error, line, column);
    return setContent(doc, text, error, line, column);
}
} // namespace

XmlScan scanXml(const QByteArray& bytes, qint64 maxSize)
{
    if (bytes.size() > maxSize)
        return tooLarge(maxSize);
    const XmlScan bounded = boundXml(bytes);
    if (!bounded)
        return bounded;
    QXmlStreamReader reader(bytes);
    return scanStream(reader);
}

XmlScan scanXml(const QString& text, qint64 maxSize)
{
    if (text.size() > maxSize)
        return tooLarge(maxSize);
    const XmlScan bounded = boundXml(text);
    if (!bounded)
        return bounded;
    QXmlStreamReader reader(text);
    return scanStream(reader);
}

bool parseXml(const QByteArray& bytes, qint64 maxSize, QDomDocument* doc, QString* error, int* line, int* column)
{
    return parse(bytes, maxSize, doc, error, line, column);
}

bool parseXml(const QString& text, qint64 maxSize, QDomDocument* doc, QString* error, int* line, int* column)
{
    return parse(text, maxSize, doc, error, line, column);
}

XmlScan readXml(QIODevice* device, qint64 maxSize, QByteArray* bytes)
{
    return readXml(device, maxSize, bytes, XmlObserver());
}

XmlScan readXml(QIODevice* device, qint64 maxSize, QByteArray* bytes, const XmlObserver& observe)
{
    const XmlScan read = readBytes(device, maxSize, bytes);
    if (!read)
        return read;
    const XmlScan bounded = boundXml(*bytes);
    if (!bounded)
        return bounded;
    QXmlStreamReader reader(*bytes);
    return scanStream(reader, observe);
}

XmlScan readBytes(QIODevice* device, qint64 maxSize, QByteArray* bytes)
{
    bytes->clear();
    // A sequential device has no size to ask for, so only the loop below limits it. For others
    // this refuses before anything is read.
    if (!device->isSequential() && device->size() - device->pos() > maxSize)
        return tooLarge(maxSize);
    char chunk[65536];
    qint64 got = 0;
    while ((got = device->read(chunk, sizeof chunk)) > 0) {
        // Checked before each append, so bytes never grows past maxSize even if the device
        // delivers more than size() told. With maxSize 100, a chunk of 100 is kept and one more
        // byte is a refusal.
        if (bytes->size() + got > maxSize) {
            bytes->clear();
            return tooLarge(maxSize);
        }
        bytes->append(chunk, int(got));
    }
    // read() gives 0 at the end and a negative value on failure; both leave the loop and are told
    // apart here.
    if (got < 0)
        return refused(device->errorString());
    return XmlScan();
}

bool parseXml(QIODevice* device, qint64 maxSize, QDomDocument* doc, QString* error, int* line, int* column)
{
    QByteArray bytes;
    const XmlScan scan = readXml(device, maxSize, &bytes);
    if (!scan)
        return report(scan, error, line, column);
    return setContent(doc, bytes, error, line, column);
}
} // namespace Zef
