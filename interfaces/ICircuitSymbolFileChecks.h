#pragma once
// The element factory's checks of symbol files: while held, a symbol file checked once
// is taken as it was, so that loading or pasting many elements reads each file once.
#include <IContainer.h>

class ICircuitSymbolFileChecks : virtual public IContainer
{
public:
    // Holds nest: the checks resume after as many releases as holds.
    virtual void holdSymbolFileChecks(bool on) = 0;
};

Q_DECLARE_INTERFACE(ICircuitSymbolFileChecks, "com.halvorix.ICircuitSymbolFileChecks/1.0")
