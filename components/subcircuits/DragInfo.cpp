/*
 * Carries a kind number and two addresses through a byte array: save writes them, load reads them
 * back in the same order, and namesLiveObject looks the addresses up among the objects the circuit
 * has now.
 */
#include "DragInfo.h"

#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <QDataStream>

const char* const DragInfo::MimeType = "tarvelgui/sub-circuit-node";

void DragInfo::save(QByteArray& bytes) const
{
    bytes.clear();
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The casts widen each address to 64 bits, so the payload is 4 + 8 + 8 = 20 bytes even where
    // pointers have 32 bits.
    out << qint32(kind) << quint64(reinterpret_cast<quintptr>(circuitNode))
        << quint64(reinterpret_cast<quintptr>(elementNode));
}

bool DragInfo::load(const QByteArray& bytes)
{
    *this = DragInfo();
    if (bytes.size() != PayloadSize)
        return false;
    QDataStream in(bytes);
    qint32 k = 0;
    quint64 node = 0, terminal = 0;
    in >> k >> node >> terminal;
    if (in.status() != QDataStream::Ok)
        return false;
    kind = k;
    circuitNode = reinterpret_cast<ICircuitNode*>(quintptr(node));
    elementNode = reinterpret_cast<ICircuitElementNode*>(quintptr(terminal));
    return true;
}

bool DragInfo::namesLiveObject(ICircuit* circuit) const
{
    if (!circuit)
        return false;
    // A terminal address decides alone: when no element has it the answer is no, even if
    // circuitNode is in the circuit.
    if (elementNode) {
        for (int i = 0; i < circuit->elementCount(); ++i) {
            ICircuitElement* e = circuit->element(i);
            if (!e)
                continue;
            const QStringList names = e->elementNodeNames();
            for (const QString& name : names)
                if (e->elementNode(name) == elementNode)
                    return true;
        }
        return false;
    }
    if (circuitNode) {
        for (int i = 0; i < circuit->nodeCount(); ++i)
            if (circuit->node(i) == circuitNode)
                return true;
    }
    return false;
}
