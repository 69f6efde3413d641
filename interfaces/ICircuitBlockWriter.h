#pragma once
// Hooks through which an element takes part in the circuit block of the solver input
// file. The circuit block writer casts every element's object with these identifiers.
// Subcircuit elements implement ICircuitBlockOutputVariablesPartWriter; the other two
// are extension points.
#include <IContainer.h>

class ICircuitFile;
class ICircuitOutputVariable;
class QTextStream;

class ICircuitBlockModelPartWriter : virtual public IContainer
{
public:
    // The element's model lines, written after the circuit's model files.
    virtual void writeModelPart(QTextStream& out, ICircuitFile* file) = 0;
};

class ICircuitBlockElementPartWriter : virtual public IContainer
{
public:
    // Lines of the element's own, ahead of its element line.
    virtual void writeElementPart(QTextStream& out, ICircuitFile* file) = 0;
};

class ICircuitBlockOutputVariablesPartWriter : virtual public IContainer
{
public:
    // Output-variable lines of the element's own, after the circuit's "outvar:" lines.
    virtual void writeOutputVariablesPart(QTextStream& out, ICircuitFile* file) = 0;
    // The text after "outvar: " for an element-variable output variable of this
    // element ("name=target"), without the line break.
    virtual void writeOutputVariableStatement(QTextStream& out, ICircuitOutputVariable* variable) = 0;
};

Q_DECLARE_INTERFACE(ICircuitBlockModelPartWriter, "com.halvorix.ICircuitBlockModelPartWriter/1.0")
Q_DECLARE_INTERFACE(ICircuitBlockElementPartWriter, "com.halvorix.ICircuitBlockElementPartWriter/1.0")
Q_DECLARE_INTERFACE(ICircuitBlockOutputVariablesPartWriter,
                    "com.halvorix.ICircuitBlockOutputVariablesPartWriter/1.0")
