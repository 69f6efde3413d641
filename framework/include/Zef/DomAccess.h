#pragma once
#include <QDomDocument>
#include <QList>

namespace Zef
{
class DomElement
{
public:
    DomElement() = default;
    explicit DomElement(const QList<QDomElement>& elements) : m_elements(elements) {}
    QDomElement element() const; // first match, null when none
    QList<QDomElement> elements() const { return m_elements; }

private:
    QList<QDomElement> m_elements;
};

// Path queries: element names joined by ".". Over a document the path starts below
// the document element; over a file it starts with the root element's name.
class DomAccess
{
public:
    explicit DomAccess(const QDomDocument& doc);
    // A file larger than maxSize bytes, nested too deep or not well-formed gives an
    // invalid access (and a warning).
    explicit DomAccess(const QString& filePath, qint64 maxSize = 64 * 1024 * 1024);
    bool isValid() const { return !m_doc.isNull(); }
    QDomDocument document() const { return m_doc; }
    DomElement query(const QString& path) const;

private:
    QDomDocument m_doc;
    bool m_fromFile = false;
};
} // namespace Zef
