#pragma once
// Elements that stand in for a saved record the circuit model cannot make as it stands
// (a subcircuit whose file is gone). The project loader asks for them.
#include <IContainer.h>

class ICircuitElement;
class QDomElement;

// An element factory that makes a stand-in for a record of a type it cannot make,
// keeping the record's properties; null when it makes none. The stand-in is added to
// the circuit by the caller and deleted through this factory like any element.
class ICircuitElementStandInFactory : virtual public IContainer
{
public:
    virtual ICircuitElement* standInElement(const QDomElement& record) = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementStandInFactory, "com.halvorix.ICircuitElementStandInFactory/1.0")
