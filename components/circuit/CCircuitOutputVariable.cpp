/*
 * Holds one circuit output in one of three kinds, with getters that answer null or an empty string
 * when the kind does not suit them. Changes of name or AC flag are reported through the circuit if
 * there is one, while the init calls write the fields directly.
 */
#include "CCircuitOutputVariable.h"

#include "CCircuit.h"

CCircuitOutputVariable::CCircuitOutputVariable(CCircuit* circuit, int kind, ICircuitElement* element,
                                               ICircuitElementNode* terminal, ICircuitNode* node,
                                               const QString& elementVariableName)
    : m_kind(kind), m_element(element), m_terminal(terminal), m_node(node),
      m_elementVariable(elementVariableName), m_circuit(circuit)
{
}

bool CCircuitOutputVariable::queryInterface(const QString& name, void** out)
{
    // The result is cleared before the names are compared, so an unknown name yields both false
    // and a null pointer.
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("CCircuitOutputVariable"))
        *out = this;
    else if (name == QLatin1String("ICircuitOutputVariable"))
        *out = static_cast<ICircuitOutputVariable*>(this);
    return *out != nullptr;
}

bool CCircuitOutputVariable::destroySelf()
{
    // No member may be touched after this, since the object is gone.
    delete this;
    return true;
}

QString CCircuitOutputVariable::outputVariableName() { return m_name; }

void CCircuitOutputVariable::setOutputVariableName(QString name)
{
    if (name == m_name)
        return;
    if (!m_circuit) {
        m_name = name;
        return;
    }
    // m_name is not assigned on this path: the circuit receives the wanted name while the old one
    // is still in place, and the edit is announced afterwards.
    m_circuit->outputVariableNamed(this, name);
    m_circuit->emitOutputVariableEdited(this);
}

void CCircuitOutputVariable::setACType(bool ac)
{
    if (ac == m_ac)
        return;
    m_ac = ac;
    if (m_circuit)
        m_circuit->emitOutputVariableEdited(this);
}

bool CCircuitOutputVariable::isACType() { return m_ac; }
int CCircuitOutputVariable::outputVariableType() { return m_kind; }
ICircuitElement* CCircuitOutputVariable::circuitElement() { return m_kind == 0 ? nullptr : m_element; }
ICircuitElementNode* CCircuitOutputVariable::circuitElementNode() { return m_kind == 1 ? m_terminal : nullptr; }
ICircuitNode* CCircuitOutputVariable::circuitNode() { return m_kind == 0 ? m_node : nullptr; }
QString CCircuitOutputVariable::elementOutputVariableName() { return m_kind == 2 ? m_elementVariable : QString(); }
void CCircuitOutputVariable::initName(const QString& name) { m_name = name; }
void CCircuitOutputVariable::initACType(bool ac) { m_ac = ac; }
