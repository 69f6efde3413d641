#pragma once
// The least circuit the solver runs, put into the circuit model of loaded plug-ins: a
// ground and a resistor whose two terminals sit on the ground's node.
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <Zef/ObjectIterator.h>

namespace ZefTest
{
inline bool addRunnableCircuit()
{
    auto* solver = ZEF_FIND_FIRST(ICircuitSolver);
    auto* factory = ZEF_FIND_FIRST(ICircuitElementFactory);
    ICircuit* circuit = solver ? solver->circuit() : nullptr;
    if (!circuit || !factory)
        return false;
    ICircuitElement* ground = factory->createElement(QStringLiteral("ground.ece"));
    ICircuitElement* resistor = factory->createElement(QStringLiteral("resistor.ece"));
    if (!ground || !resistor)
        return false;
    circuit->addElement(ground);
    circuit->addElement(resistor);
    ICircuitNode* node = solver->makeConnection(ground->elementNode(QStringLiteral("ground")),
                                                resistor->elementNode(QStringLiteral("p")));
    return node && solver->makeConnection(resistor->elementNode(QStringLiteral("n")), node);
}
} // namespace ZefTest
