#pragma once
// Elements that cannot take part in a run as they stand (a stand-in, an element with
// lost connections): a run is refused while one says why.
#include <IContainer.h>

#include <QString>

// Why an element cannot take part in a run as it stands; empty when it can.
class ICircuitElementRunRefusal : virtual public IContainer
{
public:
    virtual QString runRefusal() = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementRunRefusal, "com.halvorix.ICircuitElementRunRefusal/1.0")
