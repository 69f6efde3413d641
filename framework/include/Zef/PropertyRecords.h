#pragma once
// The "Property" children of a saved object as the object loader reads them, taken
// from a document element or from a light record read straight from a stream.
#include <QDomElement>
#include <QString>
#include <QVector>

namespace Zef
{
struct PropertyRecord
{
    QString name;
    // In memory of its own (no document's text held by it).
    QString value;
    // The "Group" attribute; grouped false when the record has none.
    QString group;
    bool grouped = false;
    // "Encoding" is "base64".
    bool binary = false;
    // The line of the record, -1 when it has none.
    int line = -1;
};
using PropertyRecords = QVector<PropertyRecord>;

// The "Property" children of an element, in document order; a missing "Name" or
// "Value" reads as empty text.
PropertyRecords propertyRecords(const QDomElement& element);
} // namespace Zef
