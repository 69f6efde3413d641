/*
 * Declares one concrete class per description kind, each a set of public members with getters over
 * them. A parser creates an object and fills its members; readers then reach it through the
 * interfaces, either directly or by asking queryInterface for one by name. The common macro
 * supplies the shared members and getters, while each class adds its own node lists and stores and
 * defines its own requiredNodeNames and nodeColor. Objects end through destroySelf, which deletes
 * the object itself, so they must be created with new and not used afterwards.
 */
#pragma once
// The six kinds of element description. Each only stores what its parser put in
// (the m_ members, filled once by CElementDescParser) and answers questions about it.
#include <IElementDesc.h>

// What every kind declares alike: the queryable root, IElementDesc, the parameter
// stores (outputVariables_AC is the kind's own) and node info.
#define ELEMENT_DESC_COMMON(TypeCode)                                                                        \
public:                                                                                                      \
    bool queryInterface(const QString& name, void** out) override;                                           \
    bool destroySelf() override;                                                                             \
    QString name() override                                                                                  \
    {                                                                                                        \
        return m_name;                                                                                       \
    }                                                                                                        \
    QString completeName() override;                                                                         \
    int type() override                                                                                      \
    {                                                                                                        \
        return TypeCode;                                                                                     \
    }                                                                                                        \
    Zef::DataStore dataStore() override                                                                      \
    {                                                                                                        \
        return m_dataStore;                                                                                  \
    }                                                                                                        \
    Zef::DataStore stparams() override                                                                       \
    {                                                                                                        \
        return m_stparams;                                                                                   \
    }                                                                                                        \
    Zef::DataStore iparams() override                                                                        \
    {                                                                                                        \
        return m_iparams;                                                                                    \
    }                                                                                                        \
    Zef::DataStore rparams() override                                                                        \
    {                                                                                                        \
        return m_rparams;                                                                                    \
    }                                                                                                        \
    Zef::DataStore igparams() override                                                                       \
    {                                                                                                        \
        return m_igparams;                                                                                   \
    }                                                                                                        \
    Zef::DataStore sparams() override                                                                        \
    {                                                                                                        \
        return m_sparams;                                                                                    \
    }                                                                                                        \
    Zef::DataStore outputVariables() override                                                                \
    {                                                                                                        \
        return m_outputVariables;                                                                            \
    }                                                                                                        \
    QStringList requiredNodeNames() override;                                                                \
    QString nodeType(const QString& nodeName) override                                                       \
    {                                                                                                        \
        return GetNodeType(nodeColor(nodeName));                                                             \
    }                                                                                                        \
    QColor nodeColor(const QString& nodeName) override;                                                      \
    QString m_name;                                                                                          \
    Zef::DataStore m_dataStore;                                                                              \
    Zef::DataStore m_stparams, m_rparams, m_iparams, m_igparams, m_sparams, m_outputVariables;

// Electrical kind, and the one kind here whose control node list can be non-empty. The bases are
// virtual, so static_cast cannot turn an IElementDesc pointer back into this class; queryInterface
// with the class name does that. The same holds for the other five classes.
class CElectricalCompoundElementDesc : virtual public IElementDesc,
                                       virtual public IElectricalCompoundElement,
                                       virtual public IElementBasicParametersDesc,
                                       virtual public IElementDescNodeInfo,
                                       virtual public IElementControlNodes
{
    // The macro leaves the access level at public, so its members can be filled from outside. Its
    // nodeType passes only the colour from nodeColor to GetNodeType, so a change to a colour rule
    // can also change the reported type, and two lists with the same colour cannot be told apart
    // by type.
    ELEMENT_DESC_COMMON(ElementDescType::ElectricalCompound)

public:
    // This and the other list getters return a QStringList by value, so editing the result does
    // not alter the description.
    QStringList mainNodes() override { return m_mainNodes; }
    QStringList auxNodes() override { return m_auxNodes; }
    QStringList digitalNodes() override { return m_digitalNodes; }
    // Together with independentBranches this feeds controlNodeNames; neither list is looked at by
    // nodeColor.
    QStringList independentNodes() override { return m_independentNodes; }
    QStringList temperatureNodes() override { return m_temperatureNodes; }
    QStringList independentBranches() override { return m_independentBranches; }
    QStringList mainVariables() override { return m_mainVariables; }
    Zef::DataStore bias() override { return m_bias; }
    // These names are part of requiredNodeNames, after the digital nodes.
    QStringList xVariables() override { return m_xVariables; }

    // Kept per kind and not in the macro, because some kinds have no such store to return.
    Zef::DataStore outputVariables_AC() override { return m_outputVariables_AC; }

    // Built on each call from m_independentBranches followed by m_independentNodes.
    QStringList controlNodeNames() override;

    // Five of these lists, together with m_xVariables, matter for colours or required names: main,
    // digital, temperature and main variables. A name put only in m_auxNodes still gets the
    // fallback colour.
    QStringList m_mainNodes, m_auxNodes, m_digitalNodes, m_independentNodes, m_temperatureNodes,
        m_independentBranches, m_mainVariables;
    Zef::DataStore m_outputVariables_AC, m_bias;
    QStringList m_xVariables;
};

// Digital kind: main and auxiliary nodes share the digital colour, while analog and temperature
// nodes have their own.
class CDigitalCompoundElementDesc : virtual public IElementDesc,
                                    virtual public IDigitalCompoundElementDesc,
                                    virtual public IElementBasicParametersDesc,
                                    virtual public IElementDescNodeInfo,
                                    virtual public IElementControlNodes
{
    // The type code and the ".dce" suffix are given in two places, here and in the .cpp macro, and
    // have to stay in step.
    ELEMENT_DESC_COMMON(ElementDescType::DigitalCompound)

public:
    QStringList mainNodes() override { return m_mainNodes; }
    QStringList auxNodes() override { return m_auxNodes; }
    QStringList analogNodes() override { return m_analogNodes; }
    QStringList temperatureNodes() override { return m_temperatureNodes; }

    // This kind keeps no AC output variables: a fresh empty store every call.
    Zef::DataStore outputVariables_AC() override { return Zef::DataStore(); }

    // Empty, but the class still inherits IElementControlNodes, so a query for that interface
    // succeeds and callers must accept a list without names.
    QStringList controlNodeNames() override { return QStringList(); }

    // Main, analog and temperature nodes form the required names in that order; a name in both
    // m_mainNodes and m_analogNodes is coloured as digital because the main list is searched
    // first.
    QStringList m_mainNodes, m_auxNodes, m_analogNodes, m_temperatureNodes;
};

// Thermal kind, with temperature and power nodes, each split into main and auxiliary. It is the
// kind whose auxiliary nodes are all required too.
class CThermalCompoundElementDesc : virtual public IElementDesc,
                                    virtual public IThermalCompoundElementDesc,
                                    virtual public IElementBasicParametersDesc,
                                    virtual public IElementDescNodeInfo,
                                    virtual public IElementControlNodes
{
    // Until m_name is filled, name() is empty and completeName() is just ".tce".
    ELEMENT_DESC_COMMON(ElementDescType::ThermalCompound)

public:
    QStringList mainTemperatureNodes() override { return m_mainTemperatureNodes; }
    QStringList auxTemperatureNodes() override { return m_auxTemperatureNodes; }
    QStringList mainPowerNodes() override { return m_mainPowerNodes; }
    QStringList auxPowerNodes() override { return m_auxPowerNodes; }

    // No member stands behind this getter, so values written to the result are not kept by the
    // description.
    Zef::DataStore outputVariables_AC() override { return Zef::DataStore(); }

    QStringList controlNodeNames() override { return QStringList(); }

    // All four lists go into requiredNodeNames, temperature before power. A name in both a
    // temperature and a power list takes the temperature colour.
    QStringList m_mainTemperatureNodes, m_auxTemperatureNodes, m_mainPowerNodes, m_auxPowerNodes;
};

// General kind, described by variables and not by nodes of one physical domain; the node-info
// methods treat those variable names as node names.
class CGeneralCompoundElementDesc : virtual public IElementDesc,
                                    virtual public IGeneralCompoundElementDesc,
                                    virtual public IElementBasicParametersDesc,
                                    virtual public IElementDescNodeInfo,
                                    virtual public IElementControlNodes
{
    ELEMENT_DESC_COMMON(ElementDescType::GeneralCompound)

public:
    QStringList mainVariables() override { return m_mainVariables; }
    // Auxiliary variables are not required names and have no colour rule of their own.
    QStringList auxVariables() override { return m_auxVariables; }
    Zef::DataStore bias() override { return m_bias; }
    QStringList xVariables() override { return m_xVariables; }

    // Unlike the digital and thermal kinds, this one keeps an AC store of its own, separate from
    // the common m_outputVariables.
    Zef::DataStore outputVariables_AC() override { return m_outputVariables_AC; }

    QStringList controlNodeNames() override { return QStringList(); }

    QStringList m_mainVariables, m_auxVariables;
    Zef::DataStore m_bias, m_outputVariables_AC;
    // The only list nodeColor searches in this kind; everything else takes the general colour.
    QStringList m_xVariables;
};

// Mixed kind, which holds analog, digital, temperature and power nodes side by side and keeps
// separate parameter stores for its analog and digital parts.
class CGeneralMixedElementDesc : virtual public IElementDesc,
                                 virtual public IGeneralMixedElementDesc,
                                 virtual public IElementBasicParametersDesc,
                                 virtual public IElementDescNodeInfo,
                                 virtual public IElementControlNodes
{
    ELEMENT_DESC_COMMON(ElementDescType::GeneralMixed)

public:
    // Defaulted in the .cpp file; the other five classes rely on the implicit constructor.
    CGeneralMixedElementDesc();

    QStringList mainNodesAnalog() override { return m_mainNodesAnalog; }
    QStringList auxNodesAnalog() override { return m_auxNodesAnalog; }
    QStringList mainNodesDigital() override { return m_mainNodesDigital; }
    QStringList auxNodesDigital() override { return m_auxNodesDigital; }
    QStringList mainTemperatureNodes() override { return m_mainTemperatureNodes; }
    QStringList auxTemperatureNodes() override { return m_auxTemperatureNodes; }
    QStringList mainPowerNodes() override { return m_mainPowerNodes; }
    QStringList auxPowerNodes() override { return m_auxPowerNodes; }
    QStringList mainVariables() override { return m_mainVariables; }
    QStringList auxVariables() override { return m_auxVariables; }
    // The analog and digital stores stand beside the common ones from the macro. Nothing here
    // merges them, so stparams() does not include what stparamsAnalog() returns.
    Zef::DataStore stparamsAnalog() override { return m_stparamsAnalog; }
    Zef::DataStore igparamsAnalog() override { return m_igparamsAnalog; }
    Zef::DataStore outputVariablesAnalog() override { return m_outputVariablesAnalog; }
    Zef::DataStore stparamsDigital() override { return m_stparamsDigital; }
    Zef::DataStore igparamsDigital() override { return m_igparamsDigital; }
    Zef::DataStore outputVariablesDigital() override { return m_outputVariablesDigital; }
    Zef::DataStore outputVariablesAC() override { return m_outputVariablesAC; }

    // Same member as outputVariablesAC() above: the kind interface and the parameter interface use
    // different method names for one store, and both have to keep returning it.
    Zef::DataStore outputVariables_AC() override { return m_outputVariablesAC; }

    QStringList controlNodeNames() override { return QStringList(); }

    // nodeColor searches the node lists in the order analog, digital, temperature, power, main
    // before auxiliary. A name in both an analog and a digital list is therefore coloured as
    // analog.
    QStringList m_mainNodesAnalog, m_auxNodesAnalog, m_mainNodesDigital, m_auxNodesDigital,
        m_mainTemperatureNodes, m_auxTemperatureNodes, m_mainPowerNodes, m_auxPowerNodes, m_mainVariables,
        m_auxVariables;
    // Each store is returned by the getter of the same name; only the AC store has two getters.
    Zef::DataStore m_stparamsAnalog, m_igparamsAnalog, m_outputVariablesAnalog, m_stparamsDigital,
        m_igparamsDigital, m_outputVariablesDigital, m_outputVariablesAC;
};

// Explicit kind, the one class without IElementControlNodes. Callers that want control nodes must
// check the result of queryInterface before they use the pointer.
class CExplicitElementDesc : virtual public IElementDesc,
                             virtual public IExplicitElementDesc,
                             virtual public IElementBasicParametersDesc,
                             virtual public IElementDescNodeInfo
{
    // Because nodeColor falls back to the explicit colour in this kind, nodeType for an unknown
    // name is worked out from that colour and not from the general one.
    ELEMENT_DESC_COMMON(ElementDescType::Explicit)

public:
    QStringList mainVariables() override { return m_mainVariables; }
    QStringList auxVariables() override { return m_auxVariables; }
    // Required after the main variables, and the only names that get the general colour.
    QStringList generalVariables() override { return m_generalVariables; }

    Zef::DataStore outputVariables_AC() override { return m_outputVariables_AC; }

    Zef::DataStore m_outputVariables_AC;
    // A name in both m_mainVariables and m_generalVariables is returned twice by requiredNodeNames
    // and takes the general colour.
    QStringList m_mainVariables, m_auxVariables, m_generalVariables;
};
