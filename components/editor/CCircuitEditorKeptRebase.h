#pragma once
#include "CCircuitEditorCmds.h"
#include "CCircuitEditorKept.h"

#include <QList>
#include <QPair>

namespace KeptConnections
{
// Around a command's change of nodes: a terminal of the restored state that its element
// does not have now (its file changed since) is kept with the element.
class Rebase
{
public:
    explicit Rebase(ICircuit* circuit) : m_circuit(circuit) {}
    ~Rebase();
    void keepMissing(const SCircuitNodeState& state, ICircuitNode* node) const;

private:
    ICircuit* m_circuit;
    mutable QList<QPair<ICircuitElement*, SKeptConnection>> m_missing;
};
} // namespace KeptConnections
