/*
 * Turns clipboard text into a checked QDomDocument and supplies helpers that write such text and
 * the property box records in it. A pasted text loses its document type declaration, is parsed
 * under a length limit, and is then tested for its root tag, element counts and number ranges. The
 * text last passed to remember() is held in one shared record with its document and verdict, so
 * repeated pastes of it parse once. The record is used without a lock, so remember() and read()
 * belong on one thread.
 */
#include "CCircuitEditorClipboard.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitElementPropertyTextBox.h"

#include <Zef/XmlScan.h>

#include <QList>
#include <QVector>
#include <Zef/XmlWrite.h>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtMath>

namespace CCircuitEditorClipboard
{
namespace
{
// Digits, dots and hyphens may follow but not begin a name: "a1" passes and "1a" does not.
bool nameChar(QChar ch, bool first)
{
    return ch.isLetter() || ch == QLatin1Char('_') || ch == QLatin1Char(':') ||
           (!first && (ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('-')));
}

// The text with a leading document type declaration cut out, internal subset included.
// A plain "<!DOCTYPE Name>" declares nothing and reads as if it were absent: the text
// comes back as it is, uncopied.
QString withoutDoctype(const QString& text)
{
    const int start = text.indexOf(QLatin1String("<!DOCTYPE"));
    if (start < 0)
        return text;
    const int firstTag = text.indexOf(QLatin1Char('<'));
    if (firstTag != start && text.mid(firstTag, 2) != QLatin1String("<?") && text.mid(firstTag, 4) != QLatin1String("<!--"))
        return text; // a declaration after the root is not a declaration
    // depth counts the open brackets of the internal subset and quote holds the mark that opened a
    // literal, so a '>' inside either does not end the declaration. An entity declaration's own
    // '>' is met at depth 1 and passed over; the one after the closing bracket is met at depth 0
    // and ends the cut.
    int depth = 0;
    QChar quote;
    int names = 0;
    bool plain = start + 9 < text.size() && text.at(start + 9).isSpace();
    for (int i = start + 9; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A character after a space starts a name: "Foo" leaves names at 1, while "Foo SYSTEM"
        // reaches 2 and clears plain.
        if (plain && !ch.isSpace() && ch != QLatin1Char('>')) {
            const bool first = text.at(i - 1).isSpace();
            names += first ? 1 : 0;
            plain = names == 1 && nameChar(ch, first);
        }
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
        } else if (ch == QLatin1Char('[')) {
            ++depth;
        } else if (ch == QLatin1Char(']')) {
            --depth;
        } else if (ch == QLatin1Char('>') && depth <= 0) {
            if (plain && names == 1)
                return text;
            return text.left(start) + text.mid(i + 1);
        }
    }
    // No closing '>' was found: the null string makes parsed() refuse the text.
    return QString();
}

bool rootTag(const QStringRef& tag)
{
    return tag == QLatin1String("CircuitElementGroup") || tag == QLatin1String("CircuitElement") ||
           tag == QLatin1String("TextBox");
}

bool rootTag(const QString& tag) { return rootTag(QStringRef(&tag)); }

bool numberOk(const QDomElement& e, const QString& name, double limit)
{
    const QString s = e.attribute(name);
    if (s.isEmpty())
        return true;
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && qIsFinite(v) && qAbs(v) <= limit;
}

bool geometryOk(const QDomElement& e)
{
    static const QString x = QStringLiteral("X"), y = QStringLiteral("Y"), width = QStringLiteral("Width"),
                         height = QStringLiteral("Height");
    return numberOk(e, x, MaxCoordinate) && numberOk(e, y, MaxCoordinate) && numberOk(e, width, MaxCoordinate) &&
           numberOk(e, height, MaxCoordinate);
}

// Walks every element below root: counts them and checks their numbers.
bool treeOk(const QDomElement& root)
{
    int entries = 0;
    // An explicit stack in place of recursion, so deeply nested input cannot exhaust the call
    // stack. The root is on it too and counts as an entry.
    QList<QDomElement> stack{root};
    while (!stack.isEmpty()) {
        const QDomElement e = stack.takeLast();
        if (++entries > MaxEntries * 4)
            return false;
        if (!geometryOk(e))
            return false;
        if (e.tagName() == QLatin1String("Shape")) {
            // Points are counted before they are pushed, so an oversized shape is refused before
            // its children fill the stack.
            int points = 0;
            for (QDomElement p = e.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
                if (++points > MaxShapePoints)
                    return false;
        }
        if (e.tagName() == QLatin1String("TextBox") && !numberOk(e, QStringLiteral("FontSize"), 1000))
            return false;
        for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            stack.append(child);
    }
    return true;
}
} // namespace

double number(const QDomElement& e, const char* name)
{
    return e.attribute(QLatin1String(name)).toDouble();
}

QFont recordFont(const QDomElement& e)
{
    bool ok = false;
    const int size = e.attribute(QStringLiteral("FontSize")).toInt(&ok);
    QFont f(e.attribute(QStringLiteral("FontFamily")));
    // A missing, zero, negative or non-integer size, such as "9.5", falls back to 8.
    f.setPointSize(ok && size > 0 ? size : 8);
    return f;
}

void writePropertyBoxes(Zef::XmlWriter& xml, CCircuitEditorElementItem* item)
{
    for (CCircuitElementPropertyTextBox* box : item->propertyTextBoxes()) {
        const QRectF r = box->rect();
        xml.writeEmptyElement(QLatin1String("EPTextBox"));
        // Stored as an offset from the item: a box at (110, 80) on an item at (100, 50) is written
        // as 10 and 30.
        xml.writeAttribute(QLatin1String("X"), r.x() - item->pos().x(), 'g', 12);
        xml.writeAttribute(QLatin1String("Y"), r.y() - item->pos().y(), 'g', 12);
        xml.writeAttribute(QLatin1String("Width"), r.width(), 'g', 12);
        xml.writeAttribute(QLatin1String("Height"), r.height(), 'g', 12);
        xml.writeAttribute(QLatin1String("Property"), box->propertyName());
        xml.writeAttribute(QLatin1String("FontFamily"), box->font().family());
        xml.writeAttribute(QLatin1String("FontSize"), box->fontPointSize());
    }
}

void readPropertyBoxes(CCircuitEditorElementItem* item, const QDomElement& entry)
{
    for (QDomElement b = entry.firstChildElement(QStringLiteral("EPTextBox")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("EPTextBox"))) {
        auto* box = new CCircuitElementPropertyTextBox(item->circuitEditor());
        // The inverse of writePropertyBoxes(): the offset is added to the item's current position,
        // so the item must be placed before its boxes are read.
        box->setRect(QRectF(item->pos() + QPointF(number(b, "X"), number(b, "Y")),
                            QSizeF(number(b, "Width"), number(b, "Height"))));
        box->setFont(recordFont(b));
        box->setElementProperty(item->element(), b.attribute(QStringLiteral("Property")));
    }
}

namespace
{
struct Written
{
    QString text;
    QDomDocument doc;
    bool read = false; // whether text was parsed and checked (doc null when refused)
};

Written& written()
{
    static Written w;
    return w;
}

// Parses and checks a pasted text; a null document when refused.
QDomDocument parsed(const QString& text)
{
    const QString body = withoutDoctype(text);
    QDomDocument doc;
    if (body.isEmpty() || !Zef::parseXml(body, MaxTextLength, &doc))
        return QDomDocument();
    const QDomElement root = doc.documentElement();
    return rootTag(root.tagName()) && treeOk(root) ? doc : QDomDocument();
}
} // namespace

TextWriter::TextWriter(QString* text, int indent)
    : m_text(text), m_xml(new Zef::XmlWriter(&m_bytes, Zef::XmlWriter::Escapes::Dom))
{
    m_xml->setAutoFormatting(true);
    m_xml->setAutoFormattingIndent(indent);
    m_xml->writeDTD(QStringLiteral("<!DOCTYPE %1>").arg(QLatin1String(DocumentType)));
}

// Defined here, where Zef::XmlWriter is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TextWriter::~TextWriter() = default;

// The caller's text is set here and nowhere else in the class. The writer is released before the
// bytes are read, so xml() is not to be used afterwards.
void TextWriter::finish()
{
    m_xml->writeEndDocument();
    m_xml.reset();
    // (the writer puts a line break before the declaration)
    const int from = m_bytes.startsWith('\n') ? 1 : 0;
    *m_text = QString::fromUtf8(m_bytes.constData() + from, m_bytes.size() - from);
}

namespace
{
// Does nothing once the text has been read, so the timer and a paste that came sooner lead to one
// parse.
void readWritten()
{
    Written& w = written();
    if (w.read)
        return;
    w.doc = parsed(w.text);
    w.read = true;
}
} // namespace

void remember(const QString& text)
{
    // The document of the text before goes once the program is idle: freeing a large
    // one costs more than writing a small copy.
    QTimer::singleShot(0, [gone = written().doc]() { Q_UNUSED(gone) });
    // The lambda above already holds its own handle to the old document, so replacing it here
    // frees nothing yet.
    written().text = text;
    written().doc = QDomDocument();
    written().read = false;
    // Read once the program is idle again, ahead of a paste (or at the paste, if sooner).
    QTimer::singleShot(0, &readWritten);
}

bool read(const QString& text, QDomDocument* doc)
{
    if (text.isEmpty() || text.size() > MaxTextLength)
        return false;
    const bool remembered = text == written().text;
    // The copy just made: parsed and checked once, for each paste of it.
    if (remembered)
        readWritten();
    // A refused text leaves a null document in the record, so the refusal is remembered too.
    const QDomDocument result = remembered ? written().doc : parsed(text);
    if (result.isNull())
        return false;
    *doc = result;
    // QDomDocument copies are shallow: for a remembered text, doc shares its nodes with the
    // record, and a change made to them would show in the next paste.
    return true;
}

bool hasPastableRoot(const QString& text)
{
    if (text.isEmpty() || text.size() > MaxTextLength)
        return false;
    if (text == written().text)
        return true;
    QXmlStreamReader reader(withoutDoctype(text));
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return rootTag(reader.name());
    return false;
}
} // namespace CCircuitEditorClipboard
