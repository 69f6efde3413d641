#pragma once
// Elements that stand in for a saved record the circuit model cannot make as it stands
// (a subcircuit whose file is gone), and elements whose saved connections name
// terminals they no longer have. The project loader asks for them; a run is refused
// while an element says why it cannot take part.
#include <IContainer.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class ICircuitElement;
class QDomElement;

// An element factory that makes a stand-in for a record of a type it cannot make,
// keeping the record's properties; null when it makes none. The stand-in is added to
// the circuit by the caller and deleted through this factory like any element.
class ICircuitElementStandInFactory : virtual public IContainer
{
public:
    virtual ICircuitElement* standInElement(const QDomElement& record) = 0;
};

// A connection an element holds that none of its terminals shows: its file has no such
// terminal now, or the saved terminal had no name. The terminal's name, the name its
// node had and the terminals it joined, each by element caption and terminal name.
struct SKeptConnection
{
    QString terminal;
    QString node;
    QList<QPair<QString, QString>> others;
    bool operator==(const SKeptConnection& o) const
    {
        return terminal == o.terminal && node == o.node && others == o.others;
    }
};

// An element that holds its connections: those its terminals show and those they
// cannot (kept), which it saves with its properties and gets back with them, so that
// every copy of the element (a reopened project, a stand-in and back, Undo, Paste)
// has them. Which of them are lost is computed when asked, never remembered.
class ICircuitElementSavedTerminals : virtual public IContainer
{
public:
    // Told for the log and the boxes: saved connections named terminals it lacks, or
    // were joined again.
    virtual void savedTerminalsMissing(const QStringList& names) = 0;
    virtual void savedTerminalsJoined(const QStringList& names) = 0;
    virtual QList<SKeptConnection> keptConnections() = 0;
    // Replaces the kept connections (the loader adds new ones and takes joined ones).
    virtual void setKeptConnections(const QList<SKeptConnection>& kept) = 0;
    // The terminals of kept connections that no terminal of the element shows joined:
    // compared now; empty once the user wired a port anew (which removes them).
    virtual QStringList lostPortNames() = 0;
};

// Why an element cannot take part in a run as it stands; empty when it can.
class ICircuitElementRunRefusal : virtual public IContainer
{
public:
    virtual QString runRefusal() = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementStandInFactory, "com.halvorix.ICircuitElementStandInFactory/1.0")
Q_DECLARE_INTERFACE(ICircuitElementSavedTerminals, "com.halvorix.ICircuitElementSavedTerminals/1.0")
Q_DECLARE_INTERFACE(ICircuitElementRunRefusal, "com.halvorix.ICircuitElementRunRefusal/1.0")
