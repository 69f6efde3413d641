/*
 * Looks up XML elements by dotted path, starting at the root and widening each step to all
 * matching children of all current elements. A file that cannot be opened or parsed leaves the
 * document null, and query then returns an empty DomElement.
 */
#include <QFile>
#include <QStringList>
#include <Zef/DomAccess.h>
#include <Zef/XmlScan.h>

namespace Zef
{

QDomElement DomElement::element() const
{
    return m_elements.isEmpty() ? QDomElement() : m_elements.first();
}

DomAccess::DomAccess(const QDomDocument& doc)
    : m_doc(doc)
{ }

DomAccess::DomAccess(const QString& filePath, qint64 maxSize)
    : m_fromFile(true)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Zef: cannot read XML file %s: %s", qPrintable(filePath), qPrintable(file.errorString()));
        return;
    }
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!parseXml(&file, maxSize, &doc, &error, &line, &column)) {
        qWarning("Zef: XML file %s is malformed at line %d, column %d: %s", qPrintable(filePath), line,
            column, qPrintable(error));
        return;
    }
    m_doc = doc;
}

DomElement DomAccess::query(const QString& path) const
{
    const QDomElement root = m_doc.documentElement();
    if (root.isNull())
        return DomElement();
    // Empty parts are dropped, so "a..b" equals "a.b", and an empty path on an in-memory document
    // yields the root itself.
    QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (m_fromFile) {
        // A file path names the root element first.
        if (parts.isEmpty() || parts.first() != root.tagName())
            return DomElement();
        parts.removeFirst();
    }
    QList<QDomElement> current {root};
    for (const QString& part : qAsConst(parts)) {
        QList<QDomElement> next;
        // With two "row" elements holding two "cell" each, "row.cell" passes from two elements to
        // four, in document order.
        for (const QDomElement& e : qAsConst(current))
            for (QDomElement c = e.firstChildElement(part); !c.isNull(); c = c.nextSiblingElement(part))
                next << c;
        current = next;
        if (current.isEmpty())
            break;
    }
    return DomElement(current);
}

} // namespace Zef
