#pragma once
// Read access to the settings of each kind of solve block statement.
#include <IContainer.h>

#include <QString>
#include <QStringList>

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

Q_DECLARE_INTERFACE(IMethodStatement, "com.halvorix.IMethodStatement/1.0")
Q_DECLARE_INTERFACE(IOutputBlock, "com.halvorix.IOutputBlock/1.0")
