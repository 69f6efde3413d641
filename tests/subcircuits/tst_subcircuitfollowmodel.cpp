// Random sequences of library file changes and user edits on a circuit of two subcircuit
// elements and two resistors, checked after each step against a model of the same
// edits on files that never change: while the used file lacks a wired port every run is
// refused (Save as Sub-Circuit too), and each element keeps for that port exactly the
// connection the model's node of it gives; once the file is good again the circuit's
// nodes are the model's, terminal for terminal, and it runs. User steps: delete, wire
// two terminals, delete a node, undo, redo, copy or cut and paste, save and reopen,
// move. Seeded; FOLLOW_MODEL_SEQUENCES sets the count (default 300),
// FOLLOW_MODEL_SEED the first seed, FOLLOW_MODEL_SECONDS a time to keep going (past five
// minutes with QTEST_FUNCTION_TIMEOUT in milliseconds); without a first seed, the seeds
// longer runs found faults with go first. A failure prints its seed and steps. The file's notices are handed to the component's handlers
// as they are written (the watch's own come too, and are passed over), its quiet time
// shortened.
#include "SolverInputFixture.h"
#include "SubCircuitSaveFixture.h"
#include "SubCircuitFollowQuiet.h"

#include <ElementRunRefusal.h>

#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorSelection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace SubCircuitSaveFixture;
using namespace SolverInputFixture;

namespace
{
// The library file under test. The default port name gives the good file; any other name gives a
// file that lacks D3_a, which is how writeFile() makes the renamed one.
Document leg(const QString& firstPort = QStringLiteral("D3_a")) { return twoResistorLeg(firstPort); }

// The circuit as the model holds it: element types by caption, nodes as sets of
// "caption.terminal".
struct Model
{
    // True for a subcircuit element, false for a resistor. The keys double as the list of elements
    // the model has, and a caption not in it reads as false.
    QMap<QString, bool> isLeg;
    // The sets stay disjoint and hold at least two terminals each: join() merges whatever it
    // touches and removeElement() drops what gets too small. nodeOf() and removeNodeOf() rely on
    // this when they stop at the first match.
    QList<QSet<QString>> nodes;

    // Takes the element's terminals out of each node, then drops nodes left with fewer than two.
    // Deleting R9 from the starting circuit ends {X1.D3_a, R9.p}, while deleting R8 leaves
    // {X1.D3_c, X2.D3_c} in place.
    void removeElement(const QString& caption)
    {
        isLeg.remove(caption);
        QList<QSet<QString>> kept;
        // Taken by value, since the terminals are erased from this copy and the list being walked
        // must not change.
        for (QSet<QString> n : qAsConst(nodes)) {
            for (auto it = n.begin(); it != n.end();)
                if (it->section(QLatin1Char('.'), 0, 0) == caption)
                    it = n.erase(it);
                else
                    ++it;
            if (n.size() >= 2)
                kept << n;
        }
        nodes = kept;
    }
    // Copies of elements (caption -> copy's caption) with the nodes all of whose
    // elements were copied, as they were in the state `from`.
    void paste(const Model& from, const QMap<QString, QString>& copies)
    {
        // Nodes come from the older state, because after a cut the current model no longer has the
        // originals. A terminal name is split at its first dot, so a caption must not contain one.
        for (const QSet<QString>& n : from.nodes) {
            QSet<QString> copy;
            for (const QString& t : n)
                if (copies.contains(t.section(QLatin1Char('.'), 0, 0)))
                    copy << copies.value(t.section(QLatin1Char('.'), 0, 0)) + QLatin1Char('.') + t.section(QLatin1Char('.'), 1);
            // A shorter copy means some terminal belonged to an element that was not copied.
            // Copying X1 and R9 from the starting circuit repeats {X1.D3_a, R9.p}, but {X2.D3_a,
            // R9.n} yields one terminal of two and is left out.
            if (copy.size() == n.size())
                nodes << copy;
        }
        // Done apart from the nodes, so that a copy with no wires is still known to the model.
        for (auto it = copies.constBegin(); it != copies.constEnd(); ++it)
            isLeg.insert(it.value(), from.isLeg.value(it.key()));
    }
    // A wire joins the nodes of two terminals (one made where neither is in a node).
    void join(const QString& a, const QString& b)
    {
        // Starting from both terminals covers the case where neither has a node. Joining R9.p and
        // R8.p in the starting circuit merges a node of two and one of three into a node of five.
        // Within one node the result is the same set, just moved to the end of the list.
        QSet<QString> joined{a, b};
        QList<QSet<QString>> kept;
        for (const QSet<QString>& n : qAsConst(nodes))
            if (n.contains(a) || n.contains(b))
                joined.unite(n);
            else
                kept << n;
        nodes = kept << joined;
    }
    void removeNodeOf(const QString& terminal)
    {
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes.at(i).contains(terminal)) {
                // Indices shift after the removal, so the loop must end here; disjoint nodes mean
                // there is no second match to look for.
                nodes.removeAt(i);
                return;
            }
    }
    // An empty set stands for a terminal with no wire, which keptAsModel() compares with an
    // element that keeps nothing.
    QSet<QString> nodeOf(const QString& terminal) const
    {
        for (const QSet<QString>& n : nodes)
            if (n.contains(terminal))
                return n;
        return {};
    }
    // Tells check() whether a file without this port has to stop the run: it does when at least
    // one subcircuit element has the port in a node.
    bool wiredPort(const QString& port) const
    {
        for (const QSet<QString>& n : nodes)
            for (const QString& t : n)
                if (isLeg.value(t.section(QLatin1Char('.'), 0, 0)) && t.section(QLatin1Char('.'), 1) == port)
                    return true;
        return false;
    }
};

// Sorts the terminals within a node and then the nodes, because neither a QSet's order nor the
// order of the nodes carries meaning. Two circuits with the same wiring thus give equal lists,
// whatever order they were wired in.
QStringList partition(const QList<QSet<QString>>& nodes)
{
    QStringList out;
    for (const QSet<QString>& n : nodes) {
        QStringList t = n.values();
        t.sort();
        out << t.join(QLatin1Char(' '));
    }
    out.sort();
    return out;
}

// Small nodes are not filtered out here: a node with one terminal left in the circuit shows up as
// a difference, since the model would have dropped it.
QStringList livePartition(ICircuit* circuit)
{
    QList<QSet<QString>> nodes;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        QSet<QString> n;
        ICircuitNode* node = circuit->node(i);
        for (int j = 0; j < node->elementNodeCount(); ++j)
            if (ICircuitElementNode* t = node->elementNode(j))
                n << t->parentElement()->elementCaption() + QLatin1Char('.') + t->nodeName();
        nodes << n;
    }
    return partition(nodes);
}

// What was last written at the library path. The order must match FileStateNames, and the number
// of values must match the bound of 7 in sequence(), which casts a random number to this type.
enum class FileState
{
    Good,
    Renamed,
    Deleted,
    Folder,
    Pipe,
    Empty,
    Half
};
const char* const FileStateNames[] = {"good", "renamed", "deleted", "folder", "pipe", "empty", "half-written"};

// One seeded sequence on a workbench shared with the other sequences. Each edit is made both on
// the live circuit and on the model, and check() compares the two. A seed replays the same choices
// only while the order of the draws from rng is unchanged, so an added or moved draw gives old
// seeds a different meaning.
class Run
{
public:
    Run(Workbench& w, quint32 seed) : w(w), rng(seed) {}

    // Empty when the sequence held, else what failed.
    QString sequence(int steps)
    {
        if (!setUp())
            return QStringLiteral("set-up failed");
        for (int i = 0; i < steps; ++i) {
            // About two steps in five touch the file, the rest are user edits.
            const bool fileStep = rng.bounded(100) < 40;
            if (fileStep) {
                // A quarter of the file steps write two to four states in a row with no event
                // processing between them in this loop, so a later state can replace one the
                // component has not yet followed.
                const int burst = rng.bounded(100) < 25 ? 2 + rng.bounded(3) : 1;
                for (int b = 0; b < burst; ++b)
                    writeFile(FileState(rng.bounded(7)));
            } else {
                userStep();
            }
            // Most steps go on without waiting, so that edits and checks also meet a change that
            // is still pending.
            if (rng.bounded(100) < 30)
                settle();
            const QString why = check();
            if (!why.isEmpty())
                return why;
        }
        // Ends on a good file that has been given time to be followed, so that the last check can
        // compare the complete wiring.
        writeFile(FileState::Good);
        settle();
        return check();
    }
    QStringList log;

private:
    Workbench& w;
    QRandomGenerator rng;
    Model model;
    // Snapshots of the model, kept entry for entry with the canvas's undo stack: stepped() adds
    // one when a step was recorded there, and syncHistory() drops them when that stack has been
    // emptied.
    QList<Model> undo, redo;
    FileState state = FileState::Good;
    QString project;
    // Counts pastes within a sequence, to give successive ones different places.
    int pasteRow = 0;

    QString path() const { return w.file(QStringLiteral("leg")); }

    bool setUp()
    {
        w.project()->newProject();
        // The good file has to be there before the subcircuits are placed, since the connections
        // below look up D3_a and D3_c by name.
        writeFile(FileState::Good);
        settle();
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"), QPointF(300, 0));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 300));
        ICircuitElement* r8 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R8"), QPointF(450, 300));
        if (!x1 || !x2 || !r9 || !r8)
            return false;
        const auto t = [](ICircuitElement* e, const char* name) { return e->elementNode(QLatin1String(name)); };
        ICircuitSolver* s = w.solver();
        // R9 bridges the D3_a ports of the two subcircuits, and the D3_c ports share a node with
        // R8.p. R8.n stays open. That gives nodes of two and of three terminals, so deletions can
        // both end a node and merely shrink one.
        s->makeConnection(t(x1, "D3_a"), t(r9, "p"));
        s->makeConnection(t(x2, "D3_a"), t(r9, "n"));
        ICircuitNode* c = s->makeConnection(t(x1, "D3_c"), t(x2, "D3_c"));
        s->makeConnection(t(r8, "p"), c);
        // Written out by hand and not read back from the circuit, so it must be changed together
        // with the connections above.
        model = Model();
        model.isLeg = {{QStringLiteral("X1"), true}, {QStringLiteral("X2"), true}, {QStringLiteral("R9"), false},
                       {QStringLiteral("R8"), false}};
        model.nodes = {{QStringLiteral("X1.D3_a"), QStringLiteral("R9.p")},
                       {QStringLiteral("X2.D3_a"), QStringLiteral("R9.n")},
                       {QStringLiteral("X1.D3_c"), QStringLiteral("X2.D3_c"), QStringLiteral("R8.p")}};
        undo.clear();
        redo.clear();
        // Both histories start empty here. Otherwise an undo could take back the placing and
        // wiring above, for which the model has no snapshot.
        w.canvas->undoStack()->clear();
        project = w.root.path() + QStringLiteral("/model.trvproj");
        return w.project()->saveProjectAs(project);
    }

    // The direct connection runs both handlers before this returns, so in a burst each state is
    // announced before the next one is written.
    void tell() const
    {
        QMetaObject::invokeMethod(w.component(), "slotSubCircuitFileChanged", Qt::DirectConnection,
                                  Q_ARG(QString, path()));
        QMetaObject::invokeMethod(w.component(), "slotLibraryFolderChanged", Qt::DirectConnection);
    }

    void writeFile(FileState next)
    {
        log << QStringLiteral("file %1").arg(QLatin1String(FileStateNames[int(next)]));
        const QByteArray p = QFile::encodeName(path());
        // What is there is removed first, whatever its kind. unlink cannot remove a folder, and a
        // link to a folder is unlinked so that the folder it points to is not emptied. A pipe must
        // go before the next save, since opening one with nothing at the other end can block.
        QFileInfo info(path());
        if (info.isDir() && !info.isSymLink())
            QDir(path()).removeRecursively();
        else
            ::unlink(p.constData());
        switch (next) {
        case FileState::Good:
            leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
            break;
        case FileState::Renamed:
            leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
            break;
        case FileState::Deleted:
            break;
        case FileState::Folder:
            QDir().mkpath(path());
            break;
        // A path that exists but is no regular file: a plain blocking read of it would hang, as
        // nothing ever writes to the pipe.
        case FileState::Pipe:
            ::mkfifo(p.constData(), 0600);
            break;
        case FileState::Empty:
            QFile(path()).open(QIODevice::WriteOnly);
            break;
        // Saves the complete document, reads it back and writes its first half over it, so 1001
        // bytes become 500. The text is cut off in the middle, as by a writer that was
        // interrupted.
        case FileState::Half: {
            leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
            QFile f(path());
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            f.close();
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(bytes.left(bytes.size() / 2));
            break;
        }
        }
        // Says what is on disk, not what the component has taken in; check() asks
        // isFollowPending() for the second.
        state = next;
        tell();
    }

    // Runs the event loop in short slices until the change has been followed, for at most ten
    // seconds so that a stuck follow cannot hang the test. The histories are matched afterwards
    // because the rebuild happens in these events.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        while (w.component()->isFollowPending(QStringLiteral("leg.subckt")) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        syncHistory();
    }

    // A rebuild empties the undo history (documented): the model forgets its own.
    void syncHistory()
    {
        if (!w.canvas->undoStack()->canUndo())
            undo.clear();
        if (!w.canvas->undoStack()->canRedo())
            redo.clear();
    }

    // Null when the circuit is empty, which deletions and cuts can bring about; callers check for
    // it.
    ICircuitElement* randomElement()
    {
        ICircuit* c = w.circuit();
        return c->elementCount() ? c->element(rng.bounded(c->elementCount())) : nullptr;
    }

    // Elements of the circuit by caption.
    QMap<QString, ICircuitElement*> live() const
    {
        // Keyed by caption, so captions must be unique in the circuit for this to hold each
        // element.
        QMap<QString, ICircuitElement*> out;
        for (int i = 0; i < w.circuit()->elementCount(); ++i)
            out.insert(w.circuit()->element(i)->elementCaption(), w.circuit()->element(i));
        return out;
    }

    // The elements a rectangle around these takes.
    QList<ICircuitElement*> select(const QList<ICircuitElement*>& elements)
    {
        // The rectangle may take in other elements lying between the given ones, so callers must
        // go on with the returned list and not with what they passed. The margin of 2 keeps the
        // outlines from lying exactly on its edge.
        QRectF area;
        for (ICircuitElement* e : elements)
            if (CCircuitEditorElementItem* item = w.canvas->elementItem(e))
                area |= item->sceneBoundingRect();
        w.canvas->groupSelection()->initFromSelectionRect(area.adjusted(-2, -2, 2, 2));
        return w.canvas->groupSelection()->elementList();
    }

    // Copy (or cut) one or two elements and paste them far away; the model learns the
    // copies' captions from where they landed (the same layout, moved).
    void copyPaste(bool cut)
    {
        QList<ICircuitElement*> chosen;
        if (ICircuitElement* e = randomElement())
            chosen << e;
        // About half the time a second element is drawn; drawing the same one again leaves just
        // one.
        if (rng.bounded(2) && w.circuit()->elementCount() > 1) {
            ICircuitElement* other = randomElement();
            if (other && !chosen.contains(other))
                chosen << other;
        }
        if (chosen.isEmpty())
            return;
        chosen = select(chosen);
        if (chosen.isEmpty())
            return;
        // Places are noted now, because after a cut the originals have no items to ask.
        QMap<QString, QPointF> at;
        for (ICircuitElement* e : chosen)
            at.insert(e->elementCaption(), w.canvas->elementItem(e)->pos());
        log << QStringLiteral("%1 %2 and paste").arg(cut ? "cut" : "copy", QStringList(at.keys()).join(QLatin1Char(',')));
        const Model before = model;
        const QMap<QString, ICircuitElement*> was = live();
        if (cut) {
            // A cut followed by a paste is two steps, each with its own snapshot and its own look
            // at the undo count.
            const int steps = w.canvas->undoStack()->undoCount();
            w.canvas->cut();
            for (const QString& caption : at.keys())
                model.removeElement(caption);
            stepped(before, steps);
        } else {
            w.canvas->copy();
        }
        const Model beforePaste = model;
        // New elements are told by pointer and not by caption, against what is in the circuit
        // after the cut.
        const QList<ICircuitElement*> there = live().values(); // a new caption may be one cut
        const int steps = w.canvas->undoStack()->undoCount();
        // Walks a 5 by 5 grid of places 600 apart. The eighth paste, with pasteRow 7, lands at
        // (3200, 2600), and the 26th is back at the first place.
        w.canvas->paste(QPointF(2000 + 600 * (pasteRow % 5), 2000 + 600 * (pasteRow / 5 % 5)));
        ++pasteRow;
        QMap<QString, QPointF> pasted;
        const QMap<QString, ICircuitElement*> now = live();
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            if (!there.contains(it.value()))
                pasted.insert(it.key(), w.canvas->elementItem(it.value())->pos());
        // The copy of each element: the same layout, moved (each snapped to the grid).
        QMap<QString, QString> copies;
        // Orders captions from left to right, then from top to bottom. Moving a group together
        // keeps this order, so the first original matches the first copy and so on: elements at
        // (300, 0) and (150, 300) come out with the second one first. Rounding x keeps a tiny
        // difference from deciding over y.
        const auto byPlace = [](const QMap<QString, QPointF>& places) {
            QStringList names = places.keys();
            std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
                const QPointF p = places.value(a), q = places.value(b);
                return qRound(p.x()) != qRound(q.x()) ? p.x() < q.x() : p.y() < q.y();
            });
            return names;
        };
        const QStringList from = byPlace(at), to = byPlace(pasted);
        // With unequal counts no pairs are made. The model then gains nothing from the paste, and
        // the note logged below explains a mismatch that check() may report.
        for (int i = 0; from.size() == to.size() && i < from.size(); ++i)
            copies.insert(from.at(i), to.at(i));
        if (pasted.isEmpty())
            return;
        if (copies.size() != pasted.size())
            log << QStringLiteral("(the copies could not be told apart: %1 -> %2; before %3; now %4)")
                       .arg(QStringList(at.keys()).join(QLatin1Char(',')), QStringList(pasted.keys()).join(QLatin1Char(',')),
                            QStringList(was.keys()).join(QLatin1Char(',')), QStringList(now.keys()).join(QLatin1Char(',')));
        model.paste(before, copies);
        stepped(beforePaste, steps);
    }

    // The state before a user step, as the undo history has it when the step made one.
    void stepped(const Model& before, int stepsBefore)
    {
        // A step the canvas did not record must leave no snapshot, or each later undo would bring
        // back the wrong model. A recorded one also ends what could be redone.
        if (w.canvas->undoStack()->undoCount() == stepsBefore)
            return;
        undo << before;
        redo.clear();
    }

    // The terminals of the circuit by model name, where the file is as the model has it
    // or lacks D3_a (its "bot" stands for another port and is left alone).
    QStringList terminals() const
    {
        QStringList names;
        for (int i = 0; i < w.circuit()->elementCount(); ++i) {
            ICircuitElement* e = w.circuit()->element(i);
            for (const QString& t : e->elementNodeNames())
                if (t != QLatin1String("bot"))
                    names << e->elementCaption() + QLatin1Char('.') + t;
        }
        return names;
    }
    // Wires and nodes are edited just when the ports on the canvas are settled and come from a
    // readable file. While a follow is pending they may be about to change, and the model knows
    // terminals by port name.
    bool editable() const
    {
        return (state == FileState::Good || state == FileState::Renamed) &&
               !w.component()->isFollowPending(QStringLiteral("leg.subckt"));
    }
    // Null when the element, its item or the terminal is not there, for example D3_a while the
    // file is the renamed one; wire() then does nothing.
    QGraphicsItem* terminalItem(const QString& name) const
    {
        ICircuitElement* e = live().value(name.section(QLatin1Char('.'), 0, 0));
        CCircuitEditorElementItem* item = e ? w.canvas->elementItem(e) : nullptr;
        return item ? item->nodeItem(name.section(QLatin1Char('.'), 1)) : nullptr;
    }

    void wire()
    {
        const QStringList names = terminals();
        if (!editable() || names.size() < 2)
            return;
        const QString a = names.at(rng.bounded(names.size())), b = names.at(rng.bounded(names.size()));
        QGraphicsItem* from = terminalItem(a);
        QGraphicsItem* to = terminalItem(b);
        // Joining a terminal to itself would give the model a node of one terminal, which its
        // nodes must not have.
        if (a == b || !from || !to)
            return;
        log << QStringLiteral("wire %1 %2").arg(a, b);
        const Model before = model;
        const int steps = w.canvas->undoStack()->undoCount();
        // The model follows only if the canvas accepted the wire.
        if (w.canvas->makeConnection(from, to))
            model.join(a, b);
        stepped(before, steps);
    }

    void deleteNode()
    {
        ICircuit* c = w.circuit();
        if (!editable() || !c->nodeCount())
            return;
        ICircuitNode* node = c->node(rng.bounded(c->nodeCount()));
        // One terminal is enough to name the node to the model, as a terminal is in at most one
        // node there. Nodes that start with "bot" are passed over because the model has no such
        // port.
        ICircuitElementNode* t = node->elementNodeCount() ? node->elementNode(0) : nullptr;
        if (!t || t->nodeName() == QLatin1String("bot"))
            return;
        // The name is built before the removal, after which the node must not be used.
        const QString name = t->parentElement()->elementCaption() + QLatin1Char('.') + t->nodeName();
        log << QStringLiteral("delete the node of %1").arg(name);
        const Model before = model;
        const int steps = w.canvas->undoStack()->undoCount();
        model.removeNodeOf(name);
        w.canvas->on_removeNodeRequest(node);
        stepped(before, steps);
    }

    void userStep()
    {
        syncHistory();
        // Eleven equal chances: two each for deleting an element and for wiring, one for each
        // other step. The default branch is reached by 7.
        switch (rng.bounded(11)) {
        case 8:
            wire();
            return;
        case 9:
            wire();
            return;
        case 10:
            deleteNode();
            return;
        case 0:
        case 1: {
            ICircuitElement* e = randomElement();
            if (!e)
                return;
            log << QStringLiteral("delete %1").arg(e->elementCaption());
            const Model before = model;
            const int steps = w.canvas->undoStack()->undoCount();
            // The model goes first, since the caption is read from the element that the next call
            // removes.
            model.removeElement(e->elementCaption());
            w.canvas->on_removeElementRequest(e);
            stepped(before, steps);
            return;
        }
        case 2:
            log << QStringLiteral("undo");
            // Both sides need an entry, so that one undo on the canvas always goes with one
            // snapshot. The present model moves to the redo list and the last snapshot takes its
            // place.
            if (w.canvas->undoStack()->canUndo() && !undo.isEmpty()) {
                redo << model;
                model = undo.takeLast();
                w.canvas->undoStack()->undo();
            }
            return;
        case 3:
            log << QStringLiteral("redo");
            if (w.canvas->undoStack()->canRedo() && !redo.isEmpty()) {
                undo << model;
                model = redo.takeLast();
                w.canvas->undoStack()->redo();
            }
            return;
        case 4:
            copyPaste(false);
            return;
        case 5:
            copyPaste(true);
            return;
        case 6:
            log << QStringLiteral("save and reopen");
            // The model's nodes are kept, as a reopened circuit must have the same wiring; just
            // its history is dropped.
            if (w.project()->saveProjectAs(project) && w.project()->openProject(project)) {
                undo.clear();
                redo.clear();
            }
            return;
        default: {
            ICircuitElement* e = randomElement();
            if (!e)
                return;
            log << QStringLiteral("move and comment %1").arg(e->elementCaption());
            // Neither this nor the move changes a caption or a node, so the model is left alone
            // and later checks show that the wiring survived.
            e->containerObject()->setProperty("Comment", QStringLiteral("edited %1").arg(rng.bounded(1000)));
            if (CCircuitEditorElementItem* item = w.canvas->elementItem(e))
                item->setPos(item->pos() + QPointF(0, 20));
            return;
        }
        }
    }

    // Each element's kept connection of D3_a reaches what the model's node of it holds:
    // the terminals it names with their nodes now, and the lost ports of the elements
    // whose kept connections reach those (as joining them again does).
    QString keptAsModel() const
    {
        const QMap<QString, ICircuitElement*> elements = live();
        // Collected for all subcircuit elements first, because the kept connection of one may lead
        // to the lost port of another.
        QMap<QString, SKeptConnection> lost; // "X1.D3_a" -> its kept connection
        for (auto it = model.isLeg.constBegin(); it != model.isLeg.constEnd(); ++it)
            if (CSubCircuit* x = it.value() ? CSubCircuit::fromElement(elements.value(it.key())) : nullptr)
                for (const SKeptConnection& c : x->keptConnections())
                    if (c.terminal == QLatin1String("D3_a"))
                        lost.insert(it.key() + QStringLiteral(".D3_a"), c);
        const auto reach = [&](const SKeptConnection& k, QSet<QString>& into) {
            for (const auto& other : k.others) {
                ICircuitElement* oe = elements.value(other.first);
                ICircuitElementNode* t = oe ? oe->elementNode(other.second) : nullptr;
                ICircuitNode* n = t ? nodeOf(t) : nullptr;
                // The name is added even if that terminal is gone or has no node, so a kept
                // connection that names another element's lost port still counts.
                into << other.first + QLatin1Char('.') + other.second;
                for (int j = 0; n && j < n->elementNodeCount(); ++j)
                    into << n->elementNode(j)->parentElement()->elementCaption() + QLatin1Char('.') +
                                n->elementNode(j)->nodeName();
            }
        };
        for (auto it = model.isLeg.constBegin(); it != model.isLeg.constEnd(); ++it) {
            if (!it.value() || !CSubCircuit::fromElement(elements.value(it.key())))
                continue;
            const QString self = it.key() + QStringLiteral(".D3_a");
            const QSet<QString> want = model.nodeOf(self);
            QSet<QString> have;
            if (lost.contains(self)) {
                have << self;
                reach(lost.value(self), have);
                // Repeats until no further lost port joins. If X1.D3_a and X2.D3_a were both wired
                // to R9.p, X1's kept connection reaches R9.p, X2's reaches it too, and so X2.D3_a
                // is added and the set equals the model's node of three. Each lost port is added
                // at most once, which ends the loop.
                for (bool grew = true; grew;) {
                    grew = false;
                    for (auto l = lost.constBegin(); l != lost.constEnd(); ++l) {
                        if (have.contains(l.key()))
                            continue;
                        QSet<QString> more;
                        reach(l.value(), more);
                        if (more.intersects(have)) {
                            have << l.key();
                            have.unite(more);
                            grew = true;
                        }
                    }
                }
            }
            if (have != want && !(have.isEmpty() && want.isEmpty())) {
                QStringList h = have.values(), m = want.values();
                h.sort();
                m.sort();
                return QStringLiteral("%1 keeps for D3_a %2, the model's node is %3")
                    .arg(it.key(), h.join(QLatin1Char(' ')), m.join(QLatin1Char(' ')));
            }
        }
        return QString();
    }

    // Searches the nodes for this very terminal object; null when it is not wired.
    ICircuitNode* nodeOf(ICircuitElementNode* terminal) const
    {
        for (int i = 0; i < w.circuit()->nodeCount(); ++i)
            for (int j = 0; j < w.circuit()->node(i)->elementNodeCount(); ++j)
                if (w.circuit()->node(i)->elementNode(j) == terminal)
                    return w.circuit()->node(i);
        return nullptr;
    }

    // Returns an empty string if the circuit agrees with the model, else the reason. A bad file
    // must stop the run at once, even while its follow is pending, whereas the kept connections
    // and the wiring are compared after the follow is done.
    QString check()
    {
        const bool pending = w.component()->isFollowPending(QStringLiteral("leg.subckt"));
        const QStringList refusals = circuitRunRefusals(w.circuit());
        const auto written = [&]() { return !Writer(w.circuit()).text().isEmpty(); };
        bool legs = false;
        for (bool isLeg : model.isLeg)
            legs = legs || isLeg;
        if (state != FileState::Good) {
            // The renamed file can still be read, so it matters only where D3_a is wired: once R9
            // is deleted from the starting circuit, neither D3_a is in a node and no refusal is
            // demanded. In the other bad states any subcircuit element left is enough.
            const bool required = state == FileState::Renamed ? model.wiredPort(QStringLiteral("D3_a")) : legs;
            // Both signs are needed: a reason has to be listed and the writer has to give no text.
            if (required && (refusals.isEmpty() || written()))
                return QStringLiteral("the file is %1 and the run is not refused").arg(QLatin1String(FileStateNames[int(state)]));
            if (required && CSubCircuitSaveDialogData::unusableReason(w.circuit()).isEmpty())
                return QStringLiteral("the file is %1 and Save as Sub-Circuit is not refused")
                    .arg(QLatin1String(FileStateNames[int(state)]));
            return state == FileState::Renamed && !pending ? keptAsModel() : QString();
        }
        // The component may not have taken in the good file yet, so neither a refusal nor a run
        // can be expected.
        if (pending)
            return QString();
        if (!refusals.isEmpty())
            return QStringLiteral("the file is good and the run is refused: ") + refusals.join(QStringLiteral("; "));
        if (!written())
            return QStringLiteral("the file is good and nothing is written for the solver");
        const QStringList have = livePartition(w.circuit()), want = partition(model.nodes);
        if (have != want)
            return QStringLiteral("nodes differ:\n  circuit %1\n  model   %2")
                .arg(have.join(QStringLiteral(" | ")), want.join(QStringLiteral(" | ")));
        return QString();
    }
};
} // namespace

class TestSubCircuitFollowModel : public QObject
{
    Q_OBJECT

private slots:
    void randomSequences()
    {
        // A variable that is set but is no number reads as 0, which here means no sequences unless
        // a time is given.
        const int count = qEnvironmentVariableIsSet("FOLLOW_MODEL_SEQUENCES")
            ? qEnvironmentVariableIntValue("FOLLOW_MODEL_SEQUENCES") : 300;
        const quint32 first = qEnvironmentVariableIsSet("FOLLOW_MODEL_SEED")
            ? quint32(qEnvironmentVariableIntValue("FOLLOW_MODEL_SEED")) : 1;
        const int seconds = qEnvironmentVariableIntValue("FOLLOW_MODEL_SECONDS");
        Workbench w;
        // Registered once, ahead of the sequences, which place the element by this name.
        w.component()->registerDescFromFile(leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml()));
        // Shared by the whole process, so each way out of this function below sets it back to 150.
        SubCircuitFollowQuiet::set(5);
        ZefTest::ScriptedResponder answers; // the boxes of lost ports and missing files
        QElapsedTimer clock;
        clock.start();
        // One sequence; false (the test failed) when it did not hold.
        const auto held = [&](quint32 seed) {
            Run run(w, seed);
            const QString why = run.sequence(10);
            answers.shown.clear();
            if (why.isEmpty())
                return true;
            SubCircuitFollowQuiet::set(150);
            // qFail is called directly because the QFAIL macro returns without a value, which a
            // lambda returning bool cannot do. Passing the reason and the steps in one arg() call
            // keeps a percent sign in the reason from being taken for a place marker.
            QTest::qFail(qPrintable(QStringLiteral("seed %1: %2\n  steps: %3").arg(seed).arg(why, run.log.join(QStringLiteral("; ")))),
                         __FILE__, __LINE__);
            return false;
        };
        // Seeds of longer runs that found faults, run each time.
        if (!qEnvironmentVariableIsSet("FOLLOW_MODEL_SEED"))
            for (quint32 seed : {200257u, 200357u, 400153u, 400872u, 600013u, 800664u, 1001717u, 1203611u, 1400472u,
                                 1601203u, 2002299u, 2400213u, 3003289u, 7601372u, 9003864u})
                if (!held(seed))
                    return;
        int done = 0;
        // With a time given, the time alone decides: for 10 seconds and a count of 300 the loop
        // stops at 10 seconds even after 200 sequences, and goes past 300 if time is left. The
        // clock also covers the fixed seeds run before. The LL suffix keeps the product from
        // overflowing an int.
        for (quint32 seed = first; done < count || (seconds > 0 && clock.elapsed() < seconds * 1000LL); ++seed, ++done) {
            if (seconds > 0 && clock.elapsed() >= seconds * 1000LL)
                break;
            if (!held(seed))
                return;
        }
        SubCircuitFollowQuiet::set(150);
        // The count leaves out the fixed seeds, which are run ahead of this loop.
        fprintf(stderr, "%d sequences from seed %u clean in %.1f s\n", done, first, clock.elapsed() / 1000.0);
    }
};

QTEST_MAIN(TestSubCircuitFollowModel)
#include "tst_subcircuitfollowmodel.moc"
