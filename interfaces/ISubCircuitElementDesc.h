#pragma once
// The description of a subcircuit type hands out its port lists, its file and the
// parsed subcircuit document. A queryable face without an identifier string: ask a
// description with queryInterface("ISubCircuitElementDesc").
#include <IContainer.h>

#include <QDomDocument>
#include <QString>
#include <QStringList>

class ISubCircuitElementDesc : virtual public IQueryable
{
public:
    // Port names by node type, in document order.
    virtual QStringList mainNodesAnalog() = 0;
    virtual QStringList mainNodesDigital() = 0;
    virtual QStringList mainTemperatureNodes() = 0;
    virtual QStringList mainPowerNodes() = 0;
    virtual QStringList mainVariables() = 0;
    // The subcircuit file; a null text when the description has none.
    virtual QString xmlFileName() = 0;
    // The parsed file (a handle on the same tree); empty when it could not be read.
    virtual QDomDocument xmlDocument() = 0;
};
