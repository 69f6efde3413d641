#pragma once
// Element descriptions: what one kind of circuit element is, apart from any circuit.
// Descriptions are plain objects behind IQueryable; ask for a face by its bare
// interface name ("IElementDesc", "IElementBasicParametersDesc", ...) and release
// the object with destroySelf(). None of these interfaces has an identifier string.
//
// Type codes:  -1 explicit (xce), 0 electrical compound (ece), 1 digital compound (dce),
//               2 general compound (gce), 3 thermal compound (tce), 4 general mixed (gme),
//               5 subcircuit.
//
// The node colour table and GetNodeType (ElementNodeColors.h) are libZef2's, so that
// other plug-ins (for example a subcircuit description) colour and type their terminals
// with the dictionary's table without linking the dictionary plug-in.
#include <ElementNodeColors.h>
#include <IContainer.h>
#include <Zef/DataStore.h>

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace ElementDescType
{
enum Code
{
    Explicit = -1,
    ElectricalCompound = 0,
    DigitalCompound = 1,
    GeneralCompound = 2,
    ThermalCompound = 3,
    GeneralMixed = 4,
    SubCircuit = 5
};
}

class IElementDesc : virtual public IQueryable
{
public:
    // The element's name without its library type.
    virtual QString name() = 0;
    // name + "." + library type ("R.ece"); the key the dictionary knows it by.
    virtual QString completeName() = 0;
    virtual int type() = 0;
    // Free store: every entry line no rule of the kind takes. "#display" holds the
    // blank-separated names of the properties shown beside a placed element.
    virtual Zef::DataStore dataStore() = 0;
};

class IElementBasicParametersDesc : virtual public IQueryable
{
public:
    virtual Zef::DataStore stparams() = 0;
    virtual Zef::DataStore iparams() = 0;
    virtual Zef::DataStore rparams() = 0;
    virtual Zef::DataStore igparams() = 0;
    virtual Zef::DataStore sparams() = 0;
    virtual Zef::DataStore outputVariables() = 0;
    virtual Zef::DataStore outputVariables_AC() = 0;
};

class IElementDescNodeInfo : virtual public IQueryable
{
public:
    virtual QStringList requiredNodeNames() = 0;
    // One letter: "t", "e", "d", "g", "p", "x", or "a" for a colour outside the table.
    virtual QString nodeType(const QString& nodeName) = 0;
    virtual QColor nodeColor(const QString& nodeName) = 0;
};

class IElementControlNodes : virtual public IQueryable
{
public:
    virtual QStringList controlNodeNames() = 0;
};

class IElectricalCompoundElement : virtual public IQueryable
{
public:
    virtual QStringList mainNodes() = 0;
    virtual QStringList auxNodes() = 0;
    virtual QStringList digitalNodes() = 0;
    virtual QStringList independentNodes() = 0;
    virtual QStringList temperatureNodes() = 0;
    virtual QStringList independentBranches() = 0;
    virtual QStringList mainVariables() = 0;
    virtual Zef::DataStore bias() = 0;
    virtual QStringList xVariables() = 0;
};

class IDigitalCompoundElementDesc : virtual public IQueryable
{
public:
    virtual QStringList mainNodes() = 0;
    virtual QStringList auxNodes() = 0;
    virtual QStringList analogNodes() = 0;
    virtual QStringList temperatureNodes() = 0;
};

class IThermalCompoundElementDesc : virtual public IQueryable
{
public:
    virtual QStringList mainTemperatureNodes() = 0;
    virtual QStringList auxTemperatureNodes() = 0;
    virtual QStringList mainPowerNodes() = 0;
    virtual QStringList auxPowerNodes() = 0;
};

class IGeneralCompoundElementDesc : virtual public IQueryable
{
public:
    virtual QStringList mainVariables() = 0;
    virtual QStringList auxVariables() = 0;
    virtual Zef::DataStore bias() = 0;
    virtual QStringList xVariables() = 0;
};

class IGeneralMixedElementDesc : virtual public IQueryable
{
public:
    virtual QStringList mainNodesAnalog() = 0;
    virtual QStringList auxNodesAnalog() = 0;
    virtual QStringList mainNodesDigital() = 0;
    virtual QStringList auxNodesDigital() = 0;
    virtual QStringList mainTemperatureNodes() = 0;
    virtual QStringList auxTemperatureNodes() = 0;
    virtual QStringList mainPowerNodes() = 0;
    virtual QStringList auxPowerNodes() = 0;
    virtual QStringList mainVariables() = 0;
    virtual QStringList auxVariables() = 0;
    virtual Zef::DataStore stparamsAnalog() = 0;
    virtual Zef::DataStore igparamsAnalog() = 0;
    virtual Zef::DataStore outputVariablesAnalog() = 0;
    virtual Zef::DataStore stparamsDigital() = 0;
    virtual Zef::DataStore igparamsDigital() = 0;
    virtual Zef::DataStore outputVariablesDigital() = 0;
    virtual Zef::DataStore outputVariablesAC() = 0;
};

class IExplicitElementDesc : virtual public IQueryable
{
public:
    virtual QStringList mainVariables() = 0;
    virtual QStringList auxVariables() = 0;
    virtual QStringList generalVariables() = 0;
};

Q_DECLARE_METATYPE(IElementDesc*)
