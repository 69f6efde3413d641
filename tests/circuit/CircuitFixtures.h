/*
 * Gives circuit tests a configurable element description and the steps that turn it into an
 * element in a solver's circuit. A test fills the public fields of a FakeDesc, makeElement creates
 * one terminal per pin from it, and nodeValue and setNodeValue reach a terminal's value through
 * the properties of its element. Workbench ties this together in a fixed order: start() once,
 * open() and close() around each test with add() in between, and finish() last. Its description is
 * shared by all elements added without one of their own, so it is deleted only after the solvers.
 */
#pragma once
// Small element descriptions and an element builder for circuit model tests: they
// stand in for the dictionary and the symbol files.
#include "CCircuitElement.h"
#include "CCircuitElementNode.h"
#include "CCircuitSolver.h"
#include "CCircuitSolverComponent.h"

#include <QCoreApplication>
#include <QEvent>

#include <IElementDesc.h>

#include <QPixmap>

namespace CircuitFixtures
{
struct Pin
{
    QString name;
    QString type;
    // Handed to the terminal unchanged by makeElement.
    QPointF point;
};

class FakeDesc : public IElementDesc,
                 public IElementBasicParametersDesc,
                 public IElementDescNodeInfo,
                 public IElementControlNodes,
                 public IElectricalCompoundElement,
                 public IGeneralMixedElementDesc
{
public:
    QString m_name = QStringLiteral("R");
    int m_type = 0;
    QList<Pin> pins;
    // Returned as they are by the methods below; a store the test does not fill stays empty.
    Zef::DataStore st, ip, rp, ig, sp, ov, ovac, stA, stD, empty;
    QStringList controls, indepNodes, indepBranches;
    // These flags, and whether controls is empty, decide which interfaces queryInterface admits
    // to. By default the description has basic parameters and is neither mixed nor electrical.
    bool basic = true;
    bool mixed = false;
    bool electrical = false;

    // Looks an interface up by name. The result is cleared first, so an unknown name or one
    // switched off gives false and a null pointer: with electrical false,
    // "IElectricalCompoundElement" is refused although the class implements it. A null out gives
    // false at once. The casts matter because the bases lie at different addresses within the
    // object and out is untyped; the caller must use the pointer as exactly the interface it asked
    // for.
    bool queryInterface(const QString& n, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (n == QLatin1String("IElementDesc"))
            *out = static_cast<IElementDesc*>(this);
        else if (n == QLatin1String("IElementBasicParametersDesc") && basic)
            *out = static_cast<IElementBasicParametersDesc*>(this);
        else if (n == QLatin1String("IElementDescNodeInfo"))
            *out = static_cast<IElementDescNodeInfo*>(this);
        else if (n == QLatin1String("IElementControlNodes") && !controls.isEmpty())
            *out = static_cast<IElementControlNodes*>(this);
        else if (n == QLatin1String("IElectricalCompoundElement") && electrical)
            *out = static_cast<IElectricalCompoundElement*>(this);
        else if (n == QLatin1String("IGeneralMixedElementDesc") && mixed)
            *out = static_cast<IGeneralMixedElementDesc*>(this);
        return *out != nullptr;
    }
    // Never deletes itself; whoever created the description has to delete it.
    bool destroySelf() override { return false; }
    QString name() override { return m_name; }
    QString completeName() override { return m_name + QStringLiteral(".ece"); }
    int type() override { return m_type; }
    Zef::DataStore dataStore() override { return empty; }
    Zef::DataStore stparams() override { return st; }
    Zef::DataStore iparams() override { return ip; }
    Zef::DataStore rparams() override { return rp; }
    Zef::DataStore igparams() override { return ig; }
    Zef::DataStore sparams() override { return sp; }
    Zef::DataStore outputVariables() override { return ov; }
    Zef::DataStore outputVariables_AC() override { return ovac; }
    // The names come in the order of pins, which is the order a test wrote them in.
    QStringList requiredNodeNames() override
    {
        QStringList r;
        for (const Pin& p : pins)
            r << p.name;
        return r;
    }
    // With two pins of one name the first one counts. A name that no pin has gives "a", not an
    // empty type.
    QString nodeType(const QString& n) override
    {
        for (const Pin& p : pins)
            if (p.name == n)
                return p.type;
        return QStringLiteral("a");
    }
    QColor nodeColor(const QString&) override { return Qt::blue; }
    QStringList controlNodeNames() override { return controls; }
    QStringList mainNodes() override { return requiredNodeNames(); }
    QStringList auxNodes() override { return {}; }
    QStringList digitalNodes() override { return {}; }
    QStringList independentNodes() override { return indepNodes; }
    QStringList temperatureNodes() override { return {}; }
    QStringList independentBranches() override { return indepBranches; }
    QStringList mainVariables() override { return {}; }
    Zef::DataStore bias() override { return empty; }
    QStringList xVariables() override { return {}; }
    QStringList mainNodesAnalog() override { return {}; }
    QStringList auxNodesAnalog() override { return {}; }
    QStringList mainNodesDigital() override { return {}; }
    QStringList auxNodesDigital() override { return {}; }
    QStringList mainTemperatureNodes() override { return {}; }
    QStringList auxTemperatureNodes() override { return {}; }
    QStringList mainPowerNodes() override { return {}; }
    QStringList auxPowerNodes() override { return {}; }
    QStringList auxVariables() override { return {}; }
    Zef::DataStore stparamsAnalog() override { return stA; }
    Zef::DataStore igparamsAnalog() override { return empty; }
    Zef::DataStore outputVariablesAnalog() override { return empty; }
    Zef::DataStore stparamsDigital() override { return stD; }
    Zef::DataStore igparamsDigital() override { return empty; }
    Zef::DataStore outputVariablesDigital() override { return empty; }
    Zef::DataStore outputVariablesAC() override { return empty; }
};

// A two-terminal electrical description "R" with terminals p and n.
inline FakeDesc* twoTerminal(const QString& name = QStringLiteral("R"), const QString& type = QStringLiteral("e"))
{
    // The caller owns the result; Workbench deletes its own in finish().
    FakeDesc* d = new FakeDesc;
    d->m_name = name;
    d->pins = {{QStringLiteral("p"), type, QPointF(-20, 0)}, {QStringLiteral("n"), type, QPointF(20, 0)}};
    return d;
}

inline QPixmap testPixmap()
{
    // Filled at the first call and not at program start, because a QPixmap needs the GUI
    // application to exist. Later calls share the same picture.
    static QPixmap pm;
    if (pm.isNull()) {
        QImage img(8, 4, QImage::Format_ARGB32);
        img.fill(Qt::white);
        // One red corner on white breaks the symmetry, so a mirrored or turned picture differs
        // from the original.
        img.setPixel(0, 0, qRgb(255, 0, 0));
        pm = QPixmap::fromImage(img);
    }
    return pm;
}

// Builds an element the way the factory does: description, picture, factory,
// hotspot, then the terminals from the last symbol entry to the first.
inline CCircuitElement* makeElement(CCircuitSolver* solver, FakeDesc* desc, bool withPixmap = true)
{
    CCircuitElement* e = new CCircuitElement(solver);
    e->setElementDesc(desc);
    // Without a picture the element gets a null pixmap, so tests can cover that case too.
    e->setElementPixmap(withPixmap ? testPixmap() : QPixmap());
    e->setElementFactory(solver);
    e->setHotspot(QPointF(2, 1));
    // For the two-terminal description n is added first and p second, so the order of terminals is
    // the reverse of pins. A test that picks terminals by position has to allow for that.
    for (int i = desc->pins.count() - 1; i >= 0; --i) {
        const Pin& p = desc->pins.at(i);
        e->addElementNode(new CCircuitElementNode(p.name, p.type, p.point, desc->nodeColor(p.name)));
    }
    return e;
}

// The "Nodes" value of a terminal.
inline QString nodeValue(ICircuitElementNode* t)
{
    // Expects a terminal that already belongs to a CCircuitElement; the cast gives null for
    // another container.
    CCircuitElement* e = qobject_cast<CCircuitElement*>(t->parentElement()->containerObject());
    const int i = e->nodePropertyIndex(t->nodeName());
    // A terminal without such a property reads as an empty string, the same as one whose value is
    // empty.
    return i < 0 ? QString() : e->propertyValue(i).toString();
}

inline void setNodeValue(ICircuitElementNode* t, const QString& name)
{
    CCircuitElement* e = qobject_cast<CCircuitElement*>(t->parentElement()->containerObject());
    // The terminal's name must have a property here; unlike nodeValue, there is no branch for a
    // negative index.
    e->setPropertyValue(e->nodePropertyIndex(t->nodeName()), QVariant(name));
}

// A fresh solver per test on the shared component, with a two-terminal description.
struct Workbench
{
    CCircuitSolverComponent* comp = nullptr;
    CCircuitSolver* solver = nullptr;
    // Obtained from the solver in open() and to be used only until close().
    ICircuit* circuit = nullptr;
    FakeDesc* desc = nullptr;

    void start()
    {
        comp = static_cast<CCircuitSolverComponent*>(CCircuitSolverComponent::CreateInstance());
        desc = twoTerminal();
    }
    void open()
    {
        solver = new CCircuitSolver;
        circuit = solver->circuit();
    }
    void close()
    {
        // The circuit is emptied while its solver still exists. The elements were made with that
        // solver as their parent argument and factory, so this has to come before the delete.
        circuit->clearCircuit();
        delete solver;
        solver = nullptr;
        // Objects handed to deleteLater() normally wait for the event loop. Sending these events
        // now destroys them before the next test opens its solver and before finish() deletes the
        // description.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void finish() { delete desc; }
    // A new element of the description (the workbench's by default), added to the circuit.
    CCircuitElement* add(FakeDesc* dsc = nullptr)
    {
        // A description passed in stays with the caller, since finish() deletes only the
        // workbench's own.
        CCircuitElement* e = makeElement(solver, dsc ? dsc : desc);
        circuit->addElement(e);
        return e;
    }
};
} // namespace CircuitFixtures
