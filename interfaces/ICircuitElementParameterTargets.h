#pragma once
// Elements written to the solver input in place of others (a subcircuit element is
// written as its internal elements): a parameter of theirs sets parameters of those.
#include <IContainer.h>

#include <QList>
#include <QPair>
#include <QString>

class ICircuitElementParameterTargets : virtual public IContainer
{
public:
    // The parameters the element's parameter sets, as the solver input names them: each
    // (parameter, element name) of an element written in its place; empty when it has
    // no such parameter.
    virtual QList<QPair<QString, QString>> parameterTargets(const QString& parameter) = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementParameterTargets, "com.halvorix.ICircuitElementParameterTargets/1.0")
