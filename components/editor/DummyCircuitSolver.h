#pragma once
// The solver of a canvas that shows a still picture of a circuit: it holds the
// circuit and refuses every connection change.
#include <ICircuitSolver.h>

#include <QObject>

class DummyCircuitSolver : public QObject, virtual public ICircuitSolver, virtual public ICircuitSolverEx
{
public:
    DummyCircuitSolver(ICircuit* circuit, QObject* parent) : QObject(parent), m_circuit(circuit) {}

    QObject* containerObject() override { return this; }
    QString circuitSolverName() override { return QStringLiteral("DummyCircuitSolver"); }
    ICircuit* circuit() override { return m_circuit; }
    ICircuitNode* makeConnection(ICircuitElementNode*, ICircuitElementNode*) override { return nullptr; }
    bool makeConnection(ICircuitElementNode*, ICircuitNode*) override { return false; }
    bool makeConnection(ICircuitNode*, ICircuitNode*) override { return false; }
    bool breakConnection(ICircuitNode*) override { return false; }
    bool breakConnection(ICircuitElementNode*, ICircuitNode*) override { return false; }
    bool disconnectElement(ICircuitElement*) override { return false; }
    bool disconnectElement(ICircuitElement*, ICircuitElement*) override { return false; }

private:
    ICircuit* m_circuit;
};
