// Large structured XML made from a small input: each byte pair is a step of a
// generator (elements deep and wide, many attributes, comments, processing
// instructions, entities and their references, markup made by character references),
// so that a few hundred bytes reach the scan's limits at full size. The scan must end,
// and a text it takes must hold no more than its limits allow: counted again by the
// stream parser, the attributes, comments, instructions, depth and the characters
// beyond the text's own. A text it takes is then counted and, when small, parsed.
#include "FuzzSupport.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <Zef/RecordLimits.h>
#include <Zef/XmlScan.h>

namespace
{
const int MaxText = 4 << 20; // every limit but the attributes of the whole text is within reach

class Generator
{
public:
    QByteArray doctype, body;
    int open = 0, entities = 0;

    bool full() const { return doctype.size() + body.size() > MaxText; }

    void step(uint8_t op, uint8_t arg)
    {
        const int count = 1 + arg * arg * (op >> 4 & 3 ? 16 : 1); // up to about a million
        switch (op & 15) {
        case 0:
            body += "<e k=\"" + QByteArray::number(arg) + "\">";
            ++open;
            break;
        case 1:
            if (open > 0) {
                body += "</e>";
                --open;
            }
            break;
        case 2: {
            body += "<a";
            for (int i = 0; i < count && !full(); ++i)
                body += " n" + QByteArray::number(i) + "=\"v\"";
            body += "/>";
            break;
        }
        case 3:
            body += QByteArray("<!--c-->").repeated(qMin(count, MaxText / 8));
            break;
        case 4:
            body += QByteArray("<?p d?>").repeated(qMin(count, MaxText / 8));
            break;
        case 5: // an entity of text, markup, or references to the one before
            entity(arg);
            break;
        case 6:
            if (entities > 0)
                body += ("<t>"
                    + ("&x" + QByteArray::number(arg % entities) + ";").repeated(qMin(count, MaxText / 8))
                    + "</t>");
            break;
        case 7:
            if (entities > 0)
                body += "<v a=\""
                    + ("&x" + QByteArray::number(arg % entities) + ";").repeated(qMin(count, MaxText / 8))
                    + "\"/>";
            break;
        case 8: // deep
            body += QByteArray("<d>").repeated(qMin(count, 4096))
                + QByteArray("</d>").repeated(qMin(count, 4096));
            break;
        case 9: // wide
            body += QByteArray("<w k=\"1\"><p/></w>").repeated(qMin(count, MaxText / 16));
            break;
        default:
            body += QByteArray(qMin(count, 4096), 't');
            break;
        }
    }

    QByteArray text() const
    {
        QByteArray close;
        for (int i = 0; i < open; ++i)
            close += "</e>";
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [" + doctype + "]>\n<r>" + body + close + "</r>";
    }

private:
    void entity(uint8_t arg)
    {
        const QByteArray name = "x" + QByteArray::number(entities);
        QByteArray value;
        switch (arg % 5) {
        case 0:
            value = QByteArray(64 * (1 + arg), 'q');
            break;
        case 1:
            value = QByteArray("<m k=\"1\"/><!--c-->").repeated(1 + arg);
            break;
        case 2:
            value = QByteArray("&#60;!--c--&#62;").repeated(1 + arg);
            break;
        case 3:
            if (entities > 0)
                value = ("&x" + QByteArray::number(entities - 1) + ";").repeated(1 + arg % 16);
            break;
        default:
            value = "&x" + name.mid(1) + ";"; // refers to itself
            break;
        }
        doctype += "<!ENTITY " + name + " \"" + value + "\">";
        ++entities;
    }
};

// The stream parser's count of what a taken text holds.
void checkTaken(const QByteArray& text)
{
    QXmlStreamReader xml(text);
    qint64 attributes = 0, comments = 0, instructions = 0, characters = 0;
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const int here = xml.attributes().size();
            if (here > Zef::XmlScanElementAttributes || ++depth > Zef::XmlScanDepth)
                std::abort();
            attributes += here;
            for (const QXmlStreamAttribute& a : xml.attributes())
                characters += a.value().size();
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Comment:
            ++comments;
            characters += xml.text().size();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            ++instructions;
            break;
        case QXmlStreamReader::Characters:
            characters += xml.text().size();
            break;
        default:
            break;
        }
    }
    if (attributes > Zef::XmlScanAttributes || comments > Zef::XmlScanComments
        || instructions > Zef::XmlScanInstructions + 1 || characters > text.size() + Zef::XmlScanEntityText)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::app();
    Generator g;
    for (size_t i = 0; i + 1 < size && i < 512 && !g.full(); i += 2)
        g.step(data[i], data[i + 1]);
    const QByteArray text = g.text();
    const Zef::XmlScan scan = Zef::scanXml(text, MaxText * 2);
    if (!scan)
        return 0;
    checkTaken(text);
    const QVector<Zef::RecordLimit> limits {{QString(), QString(), QStringLiteral("records"), 1000000}};
    Zef::checkProjectRecords(text, limits);
    if (text.size() < (1 << 20)) {
        QDomDocument doc;
        Zef::parseXml(text, MaxText * 2, &doc);
    }
    return 0;
}
