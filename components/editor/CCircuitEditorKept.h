#pragma once
// The connections an element holds that none of its terminals shows. A subcircuit
// element holds them itself (and saves them with its properties, so that every copy of
// it has them); for any other element the editor keeps them beside it.
#include <ICircuitElementSavedTerminals.h>
#include <Zef/PropertyRecords.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

class ICircuit;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;
class ICircuitSolver;
class QDomElement;

namespace KeptConnections
{
// Whether the element holds them itself (else the editor writes them into its record).
bool heldByElement(ICircuitElement* element);
QList<SKeptConnection> of(ICircuitElement* element);
void set(ICircuitElement* element, const QList<SKeptConnection>& kept);
// One more kept connection, unless the element keeps one of that terminal already.
void add(ICircuitElement* element, const SKeptConnection& kept);
// The places where kept connections of the circuit's elements named an element removed
// now (by its caption, which a later element may take): taken out, and put back when the
// element comes back (Undo).
struct ForgottenOther
{
    QString holder, terminal;
    QPair<QString, QString> other;
};
QList<ForgottenOther> forgetOthers(ICircuit* circuit, const QString& caption);
void restoreOthers(ICircuit* circuit, const QList<ForgottenOther>& forgotten);
// The first element of the circuit with that caption.
ICircuitElement* byCaption(ICircuit* circuit, const QString& caption);
// Looks through the circuit's elements for those that may keep connections, ahead of
// the next step (which then looks only at the elements that joined since).
void lookThrough(ICircuit* circuit);
// The node a terminal sits in, or null.
ICircuitNode* nodeOfTerminal(ICircuit* circuit, ICircuitElementNode* terminal);
// Each kept connection whose terminal the element has now is joined (to the node of one
// of the terminals it joined, else with them in a node of the saved name) and no longer
// kept; the names of those joined.
QStringList join(ICircuit* circuit, ICircuitSolver* solver, ICircuitElement* element);
// The terminals on the nodes of the terminals a kept connection joined, and the ports
// other kept connections lost there, that it does not name itself: its whole node, which a
// copy takes only with all of them.
QList<QPair<QString, QString>> nodeMates(ICircuit* circuit, ICircuitElement* element, const SKeptConnection& kept);
// A copy's kept connections go as wires do: one that joined an element of the circuit
// not copied with it (among those it names and the mates its node had when copied, by
// terminal) is dropped, the others name the copies of the elements they joined
// (captions of the copied elements to their copies' captions; elements gone since are
// left out).
void renameOthers(ICircuit* circuit, ICircuitElement* element, const QHash<QString, QString>& copies,
                  const QHash<QString, QList<QPair<QString, QString>>>& mates = {});

// The terminals (caption, terminal) the kept connections of the circuit's elements
// name, each with the elements naming it: their lost ports are on its node.
using NamedTerminals = QHash<QPair<QString, QString>, QList<ICircuitElement*>>;
NamedTerminals namedTerminals(ICircuit* circuit);
// The node of each terminal of the circuit's nodes.
QHash<ICircuitElementNode*, ICircuitNode*> terminalNodes(ICircuit* circuit);
// The ports an element's record lists (its "Nodes" properties: its terminals when the
// record was written).
QStringList recordPorts(const QDomElement& record);
QStringList recordPorts(const Zef::PropertyRecords& properties);
// The ports of the element that cannot stand for a connection of that terminal kept now
// (SKeptConnection::portsThen): those of its record when the record had the terminal
// (its file lost the port), else (a damaged record, or none) those joined now.
QStringList portsThen(ICircuitElement* element, const QString& terminal, const QStringList& recordPorts,
                      const QHash<ICircuitElementNode*, ICircuitNode*>& nodes);

// The kept connections of a circuit's elements, by element caption.
using Sets = QHash<QString, QList<SKeptConnection>>;
// Gives the circuit's elements of those captions these kept connections (none where a
// caption is listed with an empty list); those whose terminal the element has now (its
// file changed since) are joined.
void restore(ICircuit* circuit, const Sets& sets);

// The kept connections around one edit step of the user, port by port. When the step
// ends, a kept connection goes whose port's connection the step made again (a port of
// its element that was in no node and is not among its ports then joined to one of the
// terminals it joined, or to such a port of another element that kept the same
// connection); the terminals of a node the user deleted are taken out
// of every kept connection, and one left with no terminal that is there goes (it was on
// that node). An element deleted is taken out by its delete command, and the terminals
// that shared its node take its place; a connection that joins nothing then goes.
class Step
{
public:
    void open(ICircuit* circuit);
    // The user deletes the node (before its terminals leave it).
    void nodeDeleted(ICircuitNode* node);
    // True when the elements' kept connections differ from those at the opening; before
    // and after then hold both (every caption of either in both).
    bool close();
    Sets before, after;

private:
    struct Holder
    {
        QPointer<QObject> object;
        ICircuitElement* element = nullptr;
        QString caption;
        QList<SKeptConnection> kept;
    };
    bool reconnected(const Holder& h, const SKeptConnection& k,
                     const QHash<ICircuitElementNode*, ICircuitNode*>& now) const;
    // Whether an element of the circuit kept a connection of that port at the opening.
    bool lostPortThere(const QPair<QString, QString>& port) const;
    ICircuit* m_circuit = nullptr;
    QList<Holder> m_holders;
    QHash<ICircuitElementNode*, ICircuitNode*> m_atOpen;
    QSet<QPair<QString, QString>> m_deleted;
    QHash<QPair<QString, QString>, QList<QPair<QString, QString>>> m_mates;
};
} // namespace KeptConnections
