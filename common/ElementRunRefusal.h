#pragma once
// Why an element cannot take part in a run as it stands (a subcircuit element standing
// in for a file that is gone, or one whose saved connections named ports its file no
// longer has); empty when it can.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitElementRunRefusal.h>
#include <IElementDesc.h>

#include <QObject>
#include <QStringList>

inline QString elementRunRefusal(ICircuitElement* element)
{
    auto* refusal = qobject_cast<ICircuitElementRunRefusal*>(element ? element->containerObject() : nullptr);
    return refusal ? refusal->runRefusal() : QString();
}

// One line per element of the circuit that cannot take part: "caption (type): reason".
inline QStringList circuitRunRefusals(ICircuit* circuit)
{
    QStringList lines;
    const int count = circuit ? circuit->elementCount() : 0;
    for (int i = 0; i < count; ++i) {
        ICircuitElement* element = circuit->element(i);
        const QString why = elementRunRefusal(element);
        if (why.isEmpty())
            continue;
        const QString type = element->elementDesc() ? element->elementDesc()->name() : QString();
        lines << QStringLiteral("%1 (%2): %3").arg(element->elementCaption(), type, why);
    }
    return lines;
}
