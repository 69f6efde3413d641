#pragma once
// Read access to the settings of each kind of solve block statement.
#include <IContainer.h>

#include <QString>
#include <QStringList>

class ICircuitElement;

class IMethodStatement : virtual public IContainer
{
public:
    // The solver keyword.
    virtual QString string1() = 0;
    // The value text: "yes"/"no", or the name of a global variable.
    virtual QString string2() = 0;
};

class IOutputBlock : virtual public IContainer
{
public:
    virtual QString fileName() const = 0;
    virtual int limitLines() const = 0;
    virtual bool isAppend() const = 0;
    // The entries written after "variables:".
    virtual QStringList outputVariables() const = 0;
    virtual QString fixedInterval() const = 0;
    virtual QString outTStart() const = 0;
    virtual QString outTEnd() const = 0;
};

// Sets one parameter of one circuit element.
class ISetParamStatement : virtual public IContainer
{
public:
    // Null when none is chosen.
    virtual ICircuitElement* element() = 0;
    virtual QString parameterName() = 0;
    virtual QString value() = 0;
};

// Sets one global variable of the circuit.
class ISetParamGlobalStatement : virtual public IContainer
{
public:
    // The global variable's name.
    virtual QString parameterName() = 0;
    virtual QString value() = 0;
};

// Sets one start-up parameter of one circuit element.
class ISetStartupParamStatement : virtual public IContainer
{
public:
    virtual ICircuitElement* element() = 0;
    virtual QString parameterName() = 0;
    virtual QString value() = 0;
};

// Sweeps one parameter of one circuit element.
class IVaryParamStatement : virtual public IContainer
{
public:
    virtual ICircuitElement* element() = 0;
    virtual QString parameterName() = 0;
    // The value texts as stored; no points are generated.
    virtual QStringList paramValues() = 0;
    // The number of points; 1 for a sweep by division.
    virtual int numberOfValues() = 0;
};

// Sweeps one real global variable of the circuit.
class IVaryParamGlobalStatement : virtual public IContainer
{
public:
    virtual QString parameterName() = 0;
    virtual QStringList paramValues() = 0;
    virtual int numberOfValues() = 0;
};

class ISetFreqStatement : virtual public IContainer
{
public:
    virtual QString frequency() = 0;
};

class IVaryFreqStatement : virtual public IContainer
{
public:
    virtual QStringList frequencyValues() = 0;
    // The number of points, whatever the form of the sweep.
    virtual int numberOfValues() = 0;
};

// Where the solver's start solution comes from.
class IInitialSolve : virtual public IContainer
{
public:
    // 0 a solution file, 1 the previous solution, 2 an initialisation.
    virtual int type() = 0;
    // The solution file, whatever the type.
    virtual QString fileName() = 0;
};

Q_DECLARE_INTERFACE(IMethodStatement, "com.halvorix.IMethodStatement/1.0")
Q_DECLARE_INTERFACE(IOutputBlock, "com.halvorix.IOutputBlock/1.0")
Q_DECLARE_INTERFACE(ISetParamStatement, "com.halvorix.ISetParamStatement/1.0")
Q_DECLARE_INTERFACE(ISetParamGlobalStatement, "com.halvorix.ISetParamGlobalStatement/1.0")
Q_DECLARE_INTERFACE(ISetStartupParamStatement, "com.halvorix.ISetStartupParamStatement/1.0")
Q_DECLARE_INTERFACE(IVaryParamStatement, "com.halvorix.IVaryParamStatement/1.0")
Q_DECLARE_INTERFACE(IVaryParamGlobalStatement, "com.halvorix.IVaryParamGlobalStatement/1.0")
Q_DECLARE_INTERFACE(ISetFreqStatement, "com.halvorix.ISetFreqStatement/1.0")
Q_DECLARE_INTERFACE(IVaryFreqStatement, "com.halvorix.IVaryFreqStatement/1.0")
Q_DECLARE_INTERFACE(IInitialSolve, "com.halvorix.IInitialSolve/1.0")
