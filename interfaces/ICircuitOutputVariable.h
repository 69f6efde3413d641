#pragma once
// An output variable of a circuit: a node (kind 0), an element's terminal (kind 1) or
// one of an element's own output variables (kind 2). A plain object owned by its
// circuit; no identifier string (query it by bare name).
#include <IContainer.h>

#include <QMetaType>
#include <QString>

class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;

class ICircuitOutputVariable : virtual public IQueryable
{
public:
    enum Kind
    {
        NodeVariable = 0,
        TerminalVariable = 1,
        ElementVariable = 2
    };

    virtual QString outputVariableName() = 0;
    // A change makes the circuit emit outputVariableEdited.
    virtual void setOutputVariableName(QString name) = 0;
    virtual void setACType(bool ac) = 0;
    virtual bool isACType() = 0;
    virtual int outputVariableType() = 0;
    virtual ICircuitElement* circuitElement() = 0;         // kinds 1 and 2
    virtual ICircuitElementNode* circuitElementNode() = 0; // kind 1
    virtual ICircuitNode* circuitNode() = 0;               // kind 0
    virtual QString elementOutputVariableName() = 0;       // kind 2
};

Q_DECLARE_METATYPE(ICircuitOutputVariable*)
