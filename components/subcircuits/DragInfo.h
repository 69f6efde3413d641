#pragma once
// The payload of a terminal dragged from the circuit preview onto the symbol designer.
// It holds addresses within this process, so it means nothing elsewhere: check it
// against a live circuit (namesLiveObject) before following them.
#include <QByteArray>

class ICircuit;
class ICircuitElementNode;
class ICircuitNode;

struct DragInfo
{
    static const char* const MimeType; // "tarvelgui/sub-circuit-node"
    enum { TerminalKind = 2, NodeKind = 3 };
    enum { PayloadSize = 20 };

    int kind = 0;
    ICircuitElementNode* elementNode = nullptr;
    ICircuitNode* circuitNode = nullptr;

    // 20 bytes, big-endian: kind (int32), node address, terminal address (8 bytes each).
    void save(QByteArray& bytes) const;
    // False, and an empty payload, for bytes of another size or form.
    bool load(const QByteArray& bytes);

    bool isNull() const { return !elementNode && !circuitNode; }
    // Whether the payload names a terminal (or, without one, a node) of the circuit.
    // Compares addresses only; nothing of the payload is dereferenced.
    bool namesLiveObject(ICircuit* circuit) const;

    bool operator==(const DragInfo& other) const
    {
        return kind == other.kind && elementNode == other.elementNode && circuitNode == other.circuitNode;
    }
    bool operator!=(const DragInfo& other) const { return !(*this == other); }
};
