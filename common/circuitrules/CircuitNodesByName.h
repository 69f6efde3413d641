#pragma once
// The nodes of a circuit's node list that carry a name. When the matches are not
// next to each other they are brought to the front, so the next search finds them
// together.
#include <ICircuit.h>

#include <QList>
#include <QString>

inline QList<ICircuitNode*> circuitNodesByName(QList<ICircuitNode*>& nodes, const QString& name)
{
    QList<ICircuitNode*> result;
    if (name.isEmpty())
        return result;
    int previous = -2;
    bool adjacent = true;
    for (int i = 0; i < nodes.count(); ++i) {
        ICircuitNode* n = nodes.at(i);
        if (n->nodeName() != name)
            continue;
        adjacent = previous == i - 1;
        previous = i;
        result.append(n);
    }
    if (result.count() >= 2 && !adjacent) {
        for (ICircuitNode* n : qAsConst(result)) {
            nodes.removeOne(n);
            nodes.prepend(n);
        }
    }
    return result;
}
