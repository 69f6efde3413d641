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
    // The record's properties read once, attribute by attribute, before anything is written.
    struct Kept
    {
        QVector<QPair<QString, QString>> attributes;
        int value = -1; // the caption's value among them, else -1
    };
    QVector<Kept> kept;
    bool hasCaption = false;
    for (QDomElement p = record.firstChildElement(property); !p.isNull(); p = p.nextSiblingElement(property)) {
        if (p.hasChildNodes())
            return false;
        Kept k;
        const QDomNamedNodeMap attributes = p.attributes();
        k.attributes.reserve(attributes.count());
        bool grouped = false, named = false, nodes = false;
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            k.attributes.append({a.name(), a.value()});
            const QPair<QString, QString>& at = k.attributes.last();
            if (at.first == groupAttr) {
                grouped = true;
                nodes = at.second == nodesGroup;
            } else if (at.first == nameAttr) {
                named = at.second == caption;
            } else if (at.first == valueAttr) {
                k.value = k.attributes.size() - 1;
            }
        }
        const bool isCaption = !grouped && named;
        hasCaption = hasCaption || isCaption;
        if (!isCaption)
            k.value = -1;
        if (!nodes)
            kept.append(k);
    }
    if (!hasCaption)
        return false;
    const QString now = element->elementCaption();
    for (const Kept& k : qAsConst(kept)) {
        xml.writeEmptyElement(QLatin1String("Property"));
        for (int i = 0; i < k.attributes.size(); ++i)
            xml.writeAttribute(k.attributes.at(i).first, i == k.value ? now : k.attributes.at(i).second);
    }
    auto* props = qobject_cast<IEditableProperties*>(element->containerObject());
    auto* ext = qobject_cast<IEditablePropertiesExt*>(element->containerObject());
    for (int i = 0; props && i < props->propertyCount(); ++i)
        if (props->propertyGroup(i) == nodesGroup && (!ext || ext->canLoadSaveProperty(i))) {
            xml.writeEmptyElement(QLatin1String("Property"));
            xml.writeAttribute(QLatin1String("Name"), props->propertyName(i));
            xml.writeAttribute(QLatin1String("Group"), nodesGroup);
            xml.writeAttribute(QLatin1String("Value"), props->propertyValueString(i));
        }
    return true;
}
} // namespace ElementRecordProperties
