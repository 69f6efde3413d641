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

// The child object in which the editor keeps the connections of an element of another
// kind that none of its terminals shows (a damaged record named no terminal it has),
// with their terminals in the property "terminals".
inline const char* keptBesideObjectName() { return "_KeptConnections_"; }

inline QString elementRunRefusal(ICircuitElement* element)
{
    QObject* object = element ? element->containerObject() : nullptr;
    auto* refusal = qobject_cast<ICircuitElementRunRefusal*>(object);
    if (refusal)
        return refusal->runRefusal();
    QObject* beside = object ? object->findChild<QObject*>(QLatin1String(keptBesideObjectName()), Qt::FindDirectChildrenOnly)
                             : nullptr;
    if (!beside)
        return QString();
    QStringList terminals = beside->property("terminals").toStringList();
    for (QString& t : terminals)
        if (t.isEmpty())
            t = QStringLiteral("(a terminal without a name)");
    return QStringLiteral("its saved connections to %1 are lost: their records name no terminal it has; "
                          "reconnect or remove it")
        .arg(terminals.join(QStringLiteral(", ")));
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
