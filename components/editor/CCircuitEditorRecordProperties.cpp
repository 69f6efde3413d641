/*
 * Rebuilds an element's property entries mostly from its record, reading few values from the live
 * object. A first pass over the record decides whether it can be used at all. The second pass
 * copies its entries with the present caption put in, and the terminal names then follow from the
 * element itself.
 */
#include "CCircuitEditorRecordProperties.h"
#include "CCircuitEditorKept.h"

#include <ICircuitElement.h>
#include <IEditableProperties.h>
#include <IElementDesc.h>

#include <Zef/XmlWrite.h>

namespace ElementRecordProperties
{
bool write(Zef::XmlWriter& xml, ICircuitElement* element, const QDomElement& record)
{
    IElementDesc* desc = element->elementDesc();
    if (record.isNull() || !desc || desc->type() > ElementDescType::GeneralMixed ||
        KeptConnections::heldByElement(element))
        return false;
    static const QString property = QStringLiteral("Property"), nameAttr = QStringLiteral("Name"),
                         groupAttr = QStringLiteral("Group"), valueAttr = QStringLiteral("Value"),
                         caption = QStringLiteral("Caption"), nodesGroup = QStringLiteral("Nodes");
    bool hasCaption = false;
    for (QDomElement p = record.firstChildElement(property); !p.isNull(); p = p.nextSiblingElement(property)) {
        // The whole record is checked before the first write, since a refusal halfway would leave
        // entries behind in the caller's stream.
        if (p.hasChildNodes())
            return false;
        hasCaption = hasCaption || (!p.hasAttribute(groupAttr) && p.attribute(nameAttr) == caption);
    }
    if (!hasCaption)
        return false;
    const QString now = element->elementCaption();
    for (QDomElement p = record.firstChildElement(property); !p.isNull(); p = p.nextSiblingElement(property)) {
        const bool isCaption = !p.hasAttribute(groupAttr) && p.attribute(nameAttr) == caption;
        if (p.attribute(groupAttr) == nodesGroup)
            continue;
        xml.writeEmptyElement(property);
        const QDomNamedNodeMap attributes = p.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            // Only the caption's Value changes: with Name "Caption" and Value "R1" in the record
            // and R7 on the element, the entry goes out with "R7".
            xml.writeAttribute(a.name(), isCaption && a.name() == valueAttr ? now : a.value());
        }
    }
    auto* props = qobject_cast<IEditableProperties*>(element->containerObject());
    auto* ext = qobject_cast<IEditablePropertiesExt*>(element->containerObject());
    // A null props ends the loop at once. Without the Ext interface each property of the "Nodes"
    // group is written, with it only those it lets be saved.
    for (int i = 0; props && i < props->propertyCount(); ++i)
        if (props->propertyGroup(i) == nodesGroup && (!ext || ext->canLoadSaveProperty(i))) {
            xml.writeEmptyElement(property);
            xml.writeAttribute(nameAttr, props->propertyName(i));
            xml.writeAttribute(groupAttr, nodesGroup);
            xml.writeAttribute(valueAttr, props->propertyValueString(i));
        }
    return true;
}
} // namespace ElementRecordProperties
