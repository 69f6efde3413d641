#include <Zef/PropertyRecords.h>
#include <Zef/XmlScan.h>

namespace Zef
{
namespace
{
const QString tagProperty = QStringLiteral("Property");
const QString attrName = QStringLiteral("Name");
const QString attrValue = QStringLiteral("Value");
const QString attrGroup = QStringLiteral("Group");
const QString attrEncoding = QStringLiteral("Encoding");
const QLatin1String encodingDataStream("base64");
} // namespace

PropertyRecords propertyRecords(const QDomElement& element)
{
    PropertyRecords records;
    for (QDomElement e = element.firstChildElement(tagProperty); !e.isNull(); e = e.nextSiblingElement(tagProperty)) {
        PropertyRecord p;
        p.name = e.attribute(attrName);
        p.value = ownText(e.attribute(attrValue));
        p.grouped = e.hasAttribute(attrGroup);
        p.group = e.attribute(attrGroup);
        p.binary = e.attribute(attrEncoding) == encodingDataStream;
        p.line = e.lineNumber();
        records << p;
    }
    return records;
}
} // namespace Zef
