/*
 * Implements the answers that differ between the six description kinds by pairing each kind's node
 * lists with shared helpers. A macro gives every kind its interface query, self-deletion and
 * suffixed name; concat joins lists into the required node names, and colourOf searches lists to
 * colour one node name. The name and node methods only read members, so they return empty or
 * fallback answers until the lists are filled. List order matters in both helpers: it sets the
 * order of the names and decides which colour wins for a name held twice.
 */
#include "CElementDesc.h"

#include <initializer_list>
#include <type_traits>

namespace
{
// The answers every description gives: its class name, IElementDesc, its kind
// interface, the parameter and node-info faces and, where it has them, control nodes.
template <class Desc, class Kind>
bool queryDesc(Desc* self, const char* className, const char* kindName, const QString& name, void** out)
{
    // Without a place for the answer nothing is written; otherwise *out is cleared first, so a
    // failed query leaves null and not an old pointer.
    if (!out)
        return false;
    *out = nullptr;
    // Each branch casts to the exact type asked for before the pointer becomes void*. Base
    // subobjects can lie at different addresses, so the caller must cast the result back to the
    // type it named and to no other.
    if (name == QLatin1String(className))
        *out = self;
    else if (name == QLatin1String("IElementDesc"))
        *out = static_cast<IElementDesc*>(self);
    else if (name == QLatin1String(kindName))
        *out = static_cast<Kind*>(self);
    else if (name == QLatin1String("IElementBasicParametersDesc"))
        *out = static_cast<IElementBasicParametersDesc*>(self);
    else if (name == QLatin1String("IElementDescNodeInfo"))
        *out = static_cast<IElementDescNodeInfo*>(self);
    else if constexpr (std::is_base_of<IElementControlNodes, Desc>::value) {
        // Compiled only for kinds that inherit the interface. CExplicitElementDesc does not, so
        // there the query falls through with *out still null and returns false.
        if (name == QLatin1String("IElementControlNodes"))
            *out = static_cast<IElementControlNodes*>(self);
    }
    return *out != nullptr;
}

// Holds references, not copies, so it must not outlive the call that builds it; colourOf uses it
// only within one expression.
struct ColouredList
{
    const QStringList& names;
    const QColor& color;
};

// The colour of the first list holding the name, the fallback otherwise.
QColor colourOf(const QString& nodeName, std::initializer_list<ColouredList> lists, const QColor& fallback)
{
    // First match wins: with lists {a, b} red and {b} blue, "b" is red.
    for (const ColouredList& l : lists) {
        if (l.names.contains(nodeName))
            return l.color;
    }
    return fallback;
}

QStringList concat(std::initializer_list<const QStringList*> lists)
{
    // Order is kept and duplicates stay: {a, b} and {b} give a, b, b. The lists come in as
    // pointers because an initializer_list of values would copy each one.
    QStringList result;
    for (const QStringList* l : lists)
        result += *l;
    return result;
}

using C = CElementNodeColors;
} // namespace

// queryInterface, destroySelf and completeName of one kind.
#define ELEMENT_DESC_IMPL(Class, Kind, Suffix)                                                               \
    bool Class::queryInterface(const QString& name, void** out)                                              \
    {                                                                                                        \
        return queryDesc<Class, Kind>(this, #Class, #Kind, name, out);                                       \
    }                                                                                                        \
    bool Class::destroySelf()                                                                                \
    {                                                                                                        \
        delete this;                                                                                         \
        return true;                                                                                         \
    }                                                                                                        \
    QString Class::completeName()                                                                            \
    {                                                                                                        \
        return m_name + QStringLiteral(Suffix);                                                              \
    }

// The interface names are made from the macro arguments, so renaming a class or interface also
// changes the string callers must query. The suffix has to match the type part of snapshot names:
// m_name "R1" gives "R1.ece", the key the dictionary compares after loading.
ELEMENT_DESC_IMPL(CElectricalCompoundElementDesc, IElectricalCompoundElement, ".ece")
ELEMENT_DESC_IMPL(CDigitalCompoundElementDesc, IDigitalCompoundElementDesc, ".dce")
ELEMENT_DESC_IMPL(CThermalCompoundElementDesc, IThermalCompoundElementDesc, ".tce")
ELEMENT_DESC_IMPL(CGeneralCompoundElementDesc, IGeneralCompoundElementDesc, ".gce")
ELEMENT_DESC_IMPL(CGeneralMixedElementDesc, IGeneralMixedElementDesc, ".gme")
ELEMENT_DESC_IMPL(CExplicitElementDesc, IExplicitElementDesc, ".xce")

// ---------------------------------------------------------------- ece

QStringList CElectricalCompoundElementDesc::requiredNodeNames()
{
    // Auxiliary nodes, independent nodes and independent branches are left out of the required
    // names.
    return concat({&m_mainNodes, &m_temperatureNodes, &m_mainVariables, &m_digitalNodes, &m_xVariables});
}

QColor CElectricalCompoundElementDesc::nodeColor(const QString& nodeName)
{
    // Main variables have the same colour as the fallback, yet listing them matters: a name that
    // is also in m_xVariables is then coloured as a main variable.
    return colourOf(nodeName,
        {{m_mainNodes, C::EleNodeColor}, {m_temperatureNodes, C::TemNodeColor},
            {m_digitalNodes, C::DigNodeColor}, {m_mainVariables, C::GenNodeColor},
            {m_xVariables, C::ExpNodeColor}},
        C::GenNodeColor);
}

QStringList CElectricalCompoundElementDesc::controlNodeNames()
{
    // Branches come before nodes, and a name in both lists appears twice.
    return m_independentBranches + m_independentNodes;
}

// ---------------------------------------------------------------- dce

QStringList CDigitalCompoundElementDesc::requiredNodeNames()
{
    return concat({&m_mainNodes, &m_analogNodes, &m_temperatureNodes});
}

QColor CDigitalCompoundElementDesc::nodeColor(const QString& nodeName)
{
    // Auxiliary nodes are coloured like main ones although requiredNodeNames does not return them.
    return colourOf(nodeName,
        {{m_mainNodes, C::DigNodeColor}, {m_auxNodes, C::DigNodeColor}, {m_analogNodes, C::AnaNodeColor},
            {m_temperatureNodes, C::TemNodeColor}},
        C::GenNodeColor);
}

// ---------------------------------------------------------------- tce

QStringList CThermalCompoundElementDesc::requiredNodeNames()
{
    return concat({&m_mainTemperatureNodes, &m_auxTemperatureNodes, &m_mainPowerNodes, &m_auxPowerNodes});
}

QColor CThermalCompoundElementDesc::nodeColor(const QString& nodeName)
{
    return colourOf(nodeName,
        {{m_mainTemperatureNodes, C::TemNodeColor}, {m_auxTemperatureNodes, C::TemNodeColor},
            {m_mainPowerNodes, C::PwrNodeColor}, {m_auxPowerNodes, C::PwrNodeColor}},
        C::GenNodeColor);
}

// ---------------------------------------------------------------- gce

QStringList CGeneralCompoundElementDesc::requiredNodeNames()
{
    return concat({&m_mainVariables, &m_xVariables});
}

QColor CGeneralCompoundElementDesc::nodeColor(const QString& nodeName)
{
    // Main and auxiliary variables get their colour through the fallback. A name in both
    // m_mainVariables and m_xVariables takes the x colour, the reverse of the electrical kind.
    return colourOf(nodeName, {{m_xVariables, C::ExpNodeColor}}, C::GenNodeColor);
}

// ---------------------------------------------------------------- gme

CGeneralMixedElementDesc::CGeneralMixedElementDesc() = default;

QStringList CGeneralMixedElementDesc::requiredNodeNames()
{
    // Only the main lists count as required; the auxiliary ones are known to nodeColor alone.
    return concat({&m_mainNodesAnalog, &m_mainNodesDigital, &m_mainTemperatureNodes, &m_mainPowerNodes,
        &m_mainVariables});
}

QColor CGeneralMixedElementDesc::nodeColor(const QString& nodeName)
{
    // Variables are in none of these lists, so they take the fallback colour, as an unknown name
    // does.
    return colourOf(nodeName,
        {{m_mainNodesAnalog, C::AnaNodeColor}, {m_auxNodesAnalog, C::AnaNodeColor},
            {m_mainNodesDigital, C::DigNodeColor}, {m_auxNodesDigital, C::DigNodeColor},
            {m_mainTemperatureNodes, C::TemNodeColor}, {m_auxTemperatureNodes, C::TemNodeColor},
            {m_mainPowerNodes, C::PwrNodeColor}, {m_auxPowerNodes, C::PwrNodeColor}},
        C::GenNodeColor);
}

// ---------------------------------------------------------------- xce

QStringList CExplicitElementDesc::requiredNodeNames()
{
    return concat({&m_mainVariables, &m_generalVariables});
}

QColor CExplicitElementDesc::nodeColor(const QString& nodeName)
{
    // The fallback is turned round here: a name found nowhere gets the explicit colour, and only
    // general variables get the general one.
    return colourOf(nodeName, {{m_generalVariables, C::GenNodeColor}}, C::ExpNodeColor);
}
