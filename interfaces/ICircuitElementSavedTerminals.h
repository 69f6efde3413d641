#pragma once
// Elements whose saved connections name terminals they no longer have. The project
// loader gives them the connections it cannot join.
#include <IContainer.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A connection an element holds that none of its terminals shows: its file has no such
// terminal now, or the saved terminal had no name. The terminal's name, the name its
// node had and the terminals it joined, each by element caption and terminal name.
struct SKeptConnection
{
    QString terminal;
    QString node;
    QList<QPair<QString, QString>> others;
    // The element's ports that cannot stand for this one when the user wires it again:
    // those it had when the connection was kept (its file lost this port since), or, for a
    // damaged record (a terminal the element never had), those joined then. Empty where
    // that is not known: then any port that was in no node stands.
    QStringList portsThen;
    bool operator==(const SKeptConnection& o) const
    {
        return terminal == o.terminal && node == o.node && others == o.others && portsThen == o.portsThen;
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
    // The terminals of the kept connections; asking changes nothing (the editor's steps
    // take a kept connection away when the user makes it again or deletes its node).
    virtual QStringList lostPortNames() = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementSavedTerminals, "com.halvorix.ICircuitElementSavedTerminals/1.0")
