#pragma once
// Elements that stand in for a saved record the circuit model cannot make as it stands
// (a subcircuit whose file is gone), and elements whose saved connections name
// terminals they no longer have. The project loader asks for them; a run is refused
// while an element says why it cannot take part.
#include <IContainer.h>

#include <QString>
#include <QStringList>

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

// An element told which of its saved connections named terminals it does not have,
// and which of them were joined again.
class ICircuitElementSavedTerminals : virtual public IContainer
{
public:
    virtual void savedTerminalsMissing(const QStringList& names) = 0;
    virtual void savedTerminalsJoined(const QStringList& names) = 0;
    // The terminals whose saved connections are lost and not yet made good by a join.
    virtual QStringList lostPortNames() = 0;
};

// Why an element cannot take part in a run as it stands; empty when it can.
class ICircuitElementRunRefusal : virtual public IContainer
{
public:
    virtual QString runRefusal() = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementStandInFactory, "com.halvorix.ICircuitElementStandInFactory/1.0")
Q_DECLARE_INTERFACE(ICircuitElementSavedTerminals, "com.halvorix.ICircuitElementSavedTerminals/1.0")
Q_DECLARE_INTERFACE(ICircuitElementRunRefusal, "com.halvorix.ICircuitElementRunRefusal/1.0")
