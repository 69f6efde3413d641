#pragma once
// The name of the node joined at a terminal: the value of the element's editable
// property named like the terminal; empty when there is none.
#include <ICircuitElement.h>
#include <IEditableProperties.h>

#include <QString>

inline QString terminalNodeName(ICircuitElement* element, ICircuitElementNode* terminal)
{
    if (!element || !terminal || !element->containerObject())
        return QString();
    auto* props = qobject_cast<IEditableProperties*>(element->containerObject());
    if (!props)
        return QString();
    const QString name = terminal->nodeName();
    for (int i = 0; i < props->propertyCount(); ++i)
        if (props->propertyName(i) == name)
            return props->propertyValue(i).toString();
    return QString();
}
