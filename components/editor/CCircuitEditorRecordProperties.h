#pragma once
#include <QDomElement>

class ICircuitElement;
namespace Zef
{
class XmlWriter;
}

namespace ElementRecordProperties
{
// Writes the "Property" children of the record an element was just made from, as
// writing its properties would, without reading every one: the caption it has now,
// and of its terminal names those it stores now instead of the record's. False, with
// nothing written, where the record may not stand for them: an element of another
// factory or holding its kept connections (a paste renames those), a record without
// the caption or with more than attributes in a property.
bool write(Zef::XmlWriter& xml, ICircuitElement* element, const QDomElement& record);
} // namespace ElementRecordProperties
