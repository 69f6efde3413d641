#pragma once
// What the schematic editor holds of the circuit beyond the circuit itself: its undo
// history and the objects an open drag, menu or edit still points at. A component
// that rebuilds the circuit asks first.
#include <IContainer.h>

class ICircuitEditorHistory : virtual public IContainer
{
public:
    // The steps that can be undone now.
    virtual int undoSteps() const = 0;
    // True while a drag, menu or edit of the canvas holds elements or nodes.
    virtual bool holdsCircuitObjects() const = 0;
};

Q_DECLARE_INTERFACE(ICircuitEditorHistory, "com.halvorix.ICircuitEditorHistory/1.0")
