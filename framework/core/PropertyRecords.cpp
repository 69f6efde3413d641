#include <Zef/PropertyRecords.h>
#include <Zef/XmlScan.h>

namespace Zef
{
PropertyRecords propertyRecords(const QDomElement& element)
{
    PropertyRecords records;
    const QString tag = QStringLiteral("Property");
    for (QDomElement e = element.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
        PropertyRecord p;
        p.name = e.attribute(QStringLiteral("Name"));
        p.value = ownText(e.attribute(QStringLiteral("Value")));
        p.grouped = e.hasAttribute(QStringLiteral("Group"));
        p.group = e.attribute(QStringLiteral("Group"));
        p.binary = e.attribute(QStringLiteral("Encoding")) == QLatin1String("base64");
        p.line = e.lineNumber();
        records << p;
    }
    return records;
}
} // namespace Zef
