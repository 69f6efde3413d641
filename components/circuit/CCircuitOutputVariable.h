/*
 * Describes an output of a circuit as a kind plus the pointers or name that kind needs, with a
 * link back to the circuit that hears of edits.
 */
#pragma once
// An output variable made and owned by a circuit.
#include <ICircuitOutputVariable.h>

class CCircuit;

class CCircuitOutputVariable : virtual public ICircuitOutputVariable
{
public:
    CCircuitOutputVariable(CCircuit* circuit, int kind, ICircuitElement* element,
                           ICircuitElementNode* terminal, ICircuitNode* node,
                           const QString& elementVariableName);
    ~CCircuitOutputVariable() override = default;

    // IQueryable
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;

    // ICircuitOutputVariable
    QString outputVariableName() override;
    void setOutputVariableName(QString name) override;
    void setACType(bool ac) override;
    bool isACType() override;
    int outputVariableType() override;
    ICircuitElement* circuitElement() override;
    ICircuitElementNode* circuitElementNode() override;
    ICircuitNode* circuitNode() override;
    QString elementOutputVariableName() override;

    // Set by the circuit when it makes the variable; raise nothing.
    void initName(const QString& name);
    void initACType(bool ac);

private:
    QString m_name;
    bool m_ac = false;
    // 0 exposes the node, 1 the element and its terminal, 2 the element and its variable name.
    int m_kind;
    // These pointers are borrowed: the defaulted destructor deletes none of them.
    ICircuitElement* m_element;
    ICircuitElementNode* m_terminal;
    ICircuitNode* m_node;
    QString m_elementVariable;
    // May be null; name and AC changes are then stored without any report.
    CCircuit* m_circuit;
};
