// Placed subcircuit elements whose library file changed or went, over the real
// project object, canvas, circuit model and subcircuit component: connections to
// ports the file no longer has, elements standing in for files that cannot be used,
// and their coming back when the file does.
#include "SolverInputFixture.h"
#include "SubCircuitSaveFixture.h"
#include "SubCircuitFollowQuiet.h"

#include <ElementRunRefusal.h>
#include <KeptConnectionText.h>
#include <ICircuitOutputVariable.h>

#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CSubCircuit.h"

#include <QDialog>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QUndoCommand>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace SubCircuitSaveFixture;
using namespace SolverInputFixture;

namespace
{
Document leg(const QString& firstPort = QStringLiteral("D3_a")) { return twoResistorLeg(firstPort); }

ICircuitElement* byCaption(ICircuit* circuit, const QString& caption)
{
    for (int i = 0; i < circuit->elementCount(); ++i)
        if (circuit->element(i)->elementCaption() == caption)
            return circuit->element(i);
    return nullptr;
}

// The saved record of the element of that caption, its "ID" left out (every save numbers afresh).
QByteArray savedRecord(const QString& project, const QString& caption)
{
    const QString text = QString::fromUtf8(ZefTest::readFile(project));
    static const QRegularExpression record(QStringLiteral("<CircuitElement .*?</CircuitElement>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto it = record.globalMatch(text); it.hasNext();) {
        QString r = it.next().captured(0);
        if (r.contains(QStringLiteral("Name=\"Caption\" Value=\"%1\"").arg(caption)))
            return r.remove(QRegularExpression(QStringLiteral(" ID=\"\\d+\""))).toUtf8();
    }
    return QByteArray();
}

// The node that joins a terminal, null when none.
ICircuitNode* nodeOf(ICircuit* circuit, ICircuitElementNode* terminal)
{
    for (int i = 0; terminal && i < circuit->nodeCount(); ++i)
        for (int j = 0; j < circuit->node(i)->elementNodeCount(); ++j)
            if (circuit->node(i)->elementNode(j) == terminal)
                return circuit->node(i);
    return nullptr;
}

// The circuit's nodes as sorted "caption.terminal" lists.
QStringList partitionOf(ICircuit* circuit)
{
    QStringList out;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        QStringList n;
        for (int j = 0; j < circuit->node(i)->elementNodeCount(); ++j)
            if (ICircuitElementNode* t = circuit->node(i)->elementNode(j))
                n << t->parentElement()->elementCaption() + QLatin1Char('.') + t->nodeName();
        n.sort();
        if (n.size() > 1)
            out << n.join(QLatin1Char(' '));
    }
    out.sort();
    return out;
}

// A wire drawn from one terminal to another, as the canvas's connection mode makes it.
ICircuitNode* wire(Workbench& w, ICircuitElement* a, const char* ta, ICircuitElement* b, const char* tb)
{
    CCircuitEditorElementItem* ia = w.canvas->elementItem(a);
    CCircuitEditorElementItem* ib = w.canvas->elementItem(b);
    QGraphicsItem* from = ia ? ia->nodeItem(QLatin1String(ta)) : nullptr;
    QGraphicsItem* to = ib ? ib->nodeItem(QLatin1String(tb)) : nullptr;
    return from && to ? w.canvas->makeConnection(from, to) : nullptr;
}

// A 1 V source across X1's ports a and c (grounded), a load R9 from X1's port `middle`
// to ground; output variables vm (the load's node) and ir (its current).
void buildDivider(Workbench& w, const QString& middle)
{
    ICircuitElement* v = w.place(QStringLiteral("vsrc_dc.ece"), QStringLiteral("V1"), QPointF(-200, 0));
    ICircuitElement* g = w.place(QStringLiteral("ground.ece"), QStringLiteral("G1"), QPointF(-200, 200));
    ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
    ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
    QVERIFY(v && g && x1 && r9);
    ICircuitSolver* solver = w.solver();
    QVERIFY(solver->makeConnection(v->elementNode(QStringLiteral("p")), x1->elementNode(QStringLiteral("a"))));
    ICircuitNode* ground = solver->makeConnection(v->elementNode(QStringLiteral("n")), g->elementNode(QStringLiteral("ground")));
    QVERIFY(ground);
    QVERIFY(solver->makeConnection(x1->elementNode(QStringLiteral("c")), ground));
    QVERIFY(solver->makeConnection(r9->elementNode(QStringLiteral("n")), ground));
    QVERIFY(solver->makeConnection(x1->elementNode(middle), r9->elementNode(QStringLiteral("p"))));
}

void addDividerVariables(ICircuit* circuit)
{
    ICircuitElement* r9 = byCaption(circuit, QStringLiteral("R9"));
    circuit->addOutputVariable(nodeOf(circuit, r9->elementNode(QStringLiteral("p"))))->setOutputVariableName(QStringLiteral("vm"));
    circuit->addOutputVariable(r9, QStringLiteral("i"))->setOutputVariableName(QStringLiteral("ir"));
}

const QString DividerSolve = QStringLiteral(
    "begin_solve\nsolve_type=dc\nbegin_output\n"
    "filename=dc.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
    "variables: vm ir\nend_output\nend_solve\n");

// How many nodes join a terminal of each of the two elements.
int joins(ICircuit* circuit, ICircuitElement* a, ICircuitElement* b)
{
    int count = 0;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode* n = circuit->node(i);
        bool hasA = false, hasB = false;
        for (int j = 0; j < n->elementNodeCount(); ++j) {
            hasA = hasA || n->elementNode(j)->parentElement() == a;
            hasB = hasB || n->elementNode(j)->parentElement() == b;
        }
        count += hasA && hasB;
    }
    return count;
}

// Holds a menu or dialog of the prompts open while `during` runs, then picks the entry
// named `choice` (when the menu is still safe to use) or accepts the dialog.
struct HoldingResponder : Zef::PromptResponder
{
    std::function<bool()> during; // false: the objects are gone, pick nothing
    QString choice;
    bool inDialog = false;
    QStringList entries;
    QAction* menu(const Zef::PromptRecord&, QMenu* m) override
    {
        QAction* picked = nullptr;
        for (QAction* a : m->actions())
            if (a->text() == choice)
                picked = a;
        if (inDialog)
            return picked;
        return during() ? picked : nullptr;
    }
    int dialog(const Zef::PromptRecord&, QDialog*) override { return inDialog && during() ? QDialog::Accepted : QDialog::Rejected; }
};

// Counts the distinct message boxes of a title that were shown.
struct BoxCounter : QObject
{
    QString title;
    QSet<QObject*> seen;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(o))
                if (box->windowTitle() == title)
                    seen.insert(o);
        return false;
    }
};
} // namespace

class TestSubCircuitFollow : public QObject
{
    Q_OBJECT

private slots:
    // Saved connections to a port the file renamed: one box naming each element and
    // port, the elements say why in their tool tip and the log, and the run is refused
    // until the element is joined anew or removed; on opening and when the file
    // changes under the open project.
    void lostPortsRefuseTheRun_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("opened") << false;
        QTest::newRow("file changes while open") << true;
    }
    void lostPortsRefuseTheRun()
    {
        QFETCH(bool, whileOpen);
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"), QPointF(300, 0));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && x2 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(x2->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("n")));
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_c")), x2->elementNode(QStringLiteral("D3_c")));
        const QString project = w.root.path() + QStringLiteral("/legs.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        if (!whileOpen)
            w.project()->newProject();
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        if (!whileOpen) {
            // As the program finds the library when it starts.
            w.component()->registerDescFromFile(legPath);
            QVERIFY(w.project()->openProject(project));
        }
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Connections Lost"});
        const QString text = answers.shown.first().text;
        QVERIFY2(text.contains(QStringLiteral("X1 (leg.subckt): D3_a")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("X2 (leg.subckt): D3_a")), qPrintable(text));

        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        x2 = byCaption(w.circuit(), QStringLiteral("X2"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && x2 && r9);
        QVERIFY(x1->elementNode(QStringLiteral("bot")));
        QCOMPARE(joins(w.circuit(), x1, x2), 1); // D3_c is still there
        QCOMPARE(joins(w.circuit(), x1, r9), 0);
        QCOMPARE(log.matching({QStringLiteral("X1"), QStringLiteral("saved connections to D3_a are lost")}).size(), 1);
        QVERIFY(w.canvas->elementItem(x1)->toolTipText().contains(QStringLiteral("Cannot be run")));
        const QStringList refusals = circuitRunRefusals(w.circuit());
        QCOMPARE(refusals.size(), 2);
        QVERIFY2(refusals.first().startsWith(QStringLiteral("X1 (leg.subckt): its saved connections to D3_a")),
                 qPrintable(refusals.first()));

        // Joined anew where D3_a was: X1 may run; X2 goes away with its removal.
        QVERIFY(wire(w, x1, "bot", r9, "p"));
        QVERIFY(elementRunRefusal(x1).isEmpty());
        QVERIFY(!w.canvas->elementItem(x1)->toolTipText().contains(QStringLiteral("Cannot be run")));
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        w.canvas->on_removeElementRequest(x2);
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QCOMPARE(answers.shown.size(), 1);
    }

    // Only a port the file did not have when the connection was kept stands for the lost
    // one: X1's D3_a on R9's p, its D3_c free; the file renames D3_a "bot". Wiring "bot" to
    // R9's p makes the connection again; wiring D3_c there (a port it had all along) does
    // not, also once the project is saved and opened again. A project saved with the
    // earlier text form opens with the same connection kept.
    void formerPortStandsForNoLostOne_data()
    {
        QTest::addColumn<QString>("port"); // wired to R9.p; empty: none
        QTest::addColumn<QString>("reopen"); // "", "saved" or "earlier form"
        QTest::addColumn<bool>("stillKept");
        QTest::newRow("the renamed port") << "bot" << "" << false;
        QTest::newRow("a port it had") << "D3_c" << "" << true;
        QTest::newRow("a port it had, reopened") << "D3_c" << "saved" << true;
        QTest::newRow("earlier form") << "" << "earlier form" << true;
    }
    void formerPortStandsForNoLostOne()
    {
        QFETCH(QString, port);
        QFETCH(QString, reopen);
        QFETCH(bool, stillKept);
        Workbench w;
        w.component()->registerDescFromFile(leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml()));
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 300));
        QVERIFY(x1 && r9 && wire(w, x1, "D3_a", r9, "p"));
        ZefTest::ScriptedResponder answers;
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(!w.component()->isFollowPending(QStringLiteral("leg.subckt")) &&
                    byCaption(w.circuit(), QStringLiteral("X1"))->elementNode(QStringLiteral("bot")));
        const auto kept = [&]() { return CSubCircuit::fromElement(byCaption(w.circuit(), QStringLiteral("X1")))->keptConnections(); };
        const QList<SKeptConnection> lost = kept();
        QCOMPARE(lost.size(), 1);
        if (!reopen.isEmpty()) {
            const QString project = w.root.path() + QStringLiteral("/former.trvproj");
            QVERIFY(w.project()->saveProjectAs(project));
            if (reopen == QLatin1String("earlier form")) {
                QString text = QString::fromUtf8(ZefTest::readFile(project));
                const QRegularExpression value(QStringLiteral("Value=\"(2\\|[^\"]*)\" Name=\"KeptConnections\"|"
                                                              "Name=\"KeptConnections\" Value=\"(2\\|[^\"]*)\""));
                const QRegularExpressionMatch m = value.match(text);
                QVERIFY2(m.hasMatch(), qPrintable(text));
                const QString now = m.captured(1) + m.captured(2);
                text.replace(now, QStringLiteral("1||") + now.mid(2).section(QLatin1Char(';'), 0, 0));
                ZefTest::writeFile(w.root.path(), QStringLiteral("former.trvproj"), text.toUtf8());
            }
            QVERIFY(w.project()->openProject(project));
            QCOMPARE(kept().size(), 1);
            QCOMPARE(kept().first().terminal, lost.first().terminal);
            QCOMPARE(kept().first().others, lost.first().others);
        }
        if (!port.isEmpty())
            QVERIFY(wire(w, byCaption(w.circuit(), QStringLiteral("X1")), port.toLatin1().constData(),
                         byCaption(w.circuit(), QStringLiteral("R9")), "p"));
        QCOMPARE(kept().size(), stillKept ? 1 : 0);
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), stillKept ? 1 : 0);
    }

    // Kept connections port by port, changed by the user's steps only and held by Undo:
    // X1 and X2 with both D3_a on R9's p and R8's n, both D3_c on R8's p; the file renames
    // ports, then one step. A kept connection goes when its port's connection is made
    // again (a new port wired to a terminal it joined, or to another element's new port
    // that kept the same connection) or when the user deletes its node; the others stay,
    // each by its port, and so does the refusal. Undo gives back the sets exactly, Redo
    // the step's; the saved project writes what is kept, and with the good file back the
    // circuit is what the same step gives on a file that never changed.
    void keptPerPort_data()
    {
        QTest::addColumn<bool>("bothPorts"); // D3_c renamed "top" as well as D3_a "bot"
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("keptAfter");
        QTest::addColumn<bool>("sameBack"); // the good file back gives the reference circuit
        const QStringList both{"X1:D3_a", "X2:D3_a"};
        QTest::newRow("new ports wired together") << false << "X1.bot X2.bot" << QStringList() << false;
        QTest::newRow("one new port to its old node")
            << true << "X1.bot R9.p" << QStringList{"X1:D3_c", "X2:D3_a", "X2:D3_c"} << false;
        QTest::newRow("a new port wired elsewhere") << false << "X1.bot R9.n" << both << false;
        QTest::newRow("a joined port wired elsewhere") << false << "X1.D3_c R9.n" << both << true;
        QTest::newRow("its node deleted") << false << "delete R9.p" << QStringList() << true;
        QTest::newRow("another node deleted") << false << "delete R8.p" << both << true;
        QTest::newRow("the element it joined deleted") << false << "delete R9" << both << true;
    }
    void keptPerPort()
    {
        QFETCH(bool, bothPorts);
        QFETCH(QString, step);
        QFETCH(QStringList, keptAfter);
        QFETCH(bool, sameBack);
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        // A short quiet time for this test only (the others count the boxes of theirs).
        struct Quiet
        {
            Quiet() { SubCircuitFollowQuiet::set(5); }
            ~Quiet() { SubCircuitFollowQuiet::set(150); }
        } quiet;
        const auto build = [&]() {
            w.project()->newProject();
            ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
            ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"), QPointF(300, 0));
            ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 300));
            ICircuitElement* r8 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R8"), QPointF(450, 300));
            QVERIFY(x1 && x2 && r9 && r8);
            ICircuitSolver* s = w.solver();
            ICircuitNode* neg = s->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
            s->makeConnection(x2->elementNode(QStringLiteral("D3_a")), neg);
            s->makeConnection(r8->elementNode(QStringLiteral("n")), neg);
            ICircuitNode* pos = s->makeConnection(x1->elementNode(QStringLiteral("D3_c")), r8->elementNode(QStringLiteral("p")));
            s->makeConnection(x2->elementNode(QStringLiteral("D3_c")), pos);
            w.canvas->undoStack()->clear();
        };
        // The step; with the good file "bot" and "top" are D3_a and D3_c again.
        const auto doStep = [&](bool good) {
            const QStringList parts = step.split(QLatin1Char(' '));
            const auto terminal = [&](const QString& t) {
                QString name = t.section(QLatin1Char('.'), 1);
                if (good)
                    name = name == QLatin1String("bot") ? QStringLiteral("D3_a") : name == QLatin1String("top") ? QStringLiteral("D3_c") : name;
                return qMakePair(byCaption(w.circuit(), t.section(QLatin1Char('.'), 0, 0)), name.toLatin1());
            };
            if (parts.first() == QLatin1String("delete") && !parts.last().contains(QLatin1Char('.'))) {
                w.canvas->on_removeElementRequest(byCaption(w.circuit(), parts.last()));
                return true;
            }
            if (parts.first() == QLatin1String("delete")) {
                const auto t = terminal(parts.last());
                ICircuitNode* node = t.first ? nodeOf(w.circuit(), t.first->elementNode(QLatin1String(t.second))) : nullptr;
                if (node)
                    w.canvas->on_removeNodeRequest(node);
                return node != nullptr;
            }
            const auto a = terminal(parts.first()), b = terminal(parts.last());
            return a.first && b.first && wire(w, a.first, a.second.constData(), b.first, b.second.constData()) != nullptr;
        };
        const auto keptNames = [&]() {
            QStringList names;
            for (const char* caption : {"X1", "X2"})
                if (CSubCircuit* x = CSubCircuit::fromElement(byCaption(w.circuit(), QLatin1String(caption))))
                    for (const SKeptConnection& k : x->keptConnections())
                        names << QStringLiteral("%1:%2").arg(QLatin1String(caption), k.terminal);
            names.sort();
            return names;
        };
        const auto keptSets = [&]() {
            QList<QList<SKeptConnection>> sets;
            for (const char* caption : {"X1", "X2"})
                if (CSubCircuit* x = CSubCircuit::fromElement(byCaption(w.circuit(), QLatin1String(caption))))
                    sets << x->keptConnections();
            return sets;
        };

        build();
        doStep(true); // wires a node to itself where the ports are on one node
        const QStringList reference = partitionOf(w.circuit());

        build();
        const QString project = w.root.path() + QStringLiteral("/legs.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        ZefTest::ScriptedResponder answers;
        Document renamed = leg(QStringLiteral("bot"));
        if (bothPorts)
            renamed.ports[1].name = QStringLiteral("top");
        renamed.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(!w.component()->isFollowPending(QStringLiteral("leg.subckt")) &&
                    byCaption(w.circuit(), QStringLiteral("X1")) && byCaption(w.circuit(), QStringLiteral("X1"))->elementNode(QStringLiteral("bot")));
        QStringList lost{"X1:D3_a", "X2:D3_a"};
        if (bothPorts)
            lost << "X1:D3_c" << "X2:D3_c";
        lost.sort();
        QCOMPARE(keptNames(), lost);
        const auto lostSets = keptSets();
        const auto refusedElements = [&](const QStringList& kept) {
            QSet<QString> elements;
            for (const QString& k : kept)
                elements << k.section(QLatin1Char(':'), 0, 0);
            return elements.size();
        };

        QVERIFY(doStep(false));
        QCOMPARE(keptNames(), keptAfter);
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), refusedElements(keptAfter));
        const auto stepSets = keptSets();
        for (int round = 0; round < 2; ++round) {
            w.canvas->undoStack()->undo();
            QCOMPARE(keptSets(), lostSets);
            QCOMPARE(circuitRunRefusals(w.circuit()).size(), 2);
            w.canvas->undoStack()->redo();
            QCOMPARE(keptSets(), stepSets);
        }

        QVERIFY(w.project()->saveProjectAs(project));
        const QString saved = QString::fromUtf8(ZefTest::readFile(project));
        for (const char* caption : {"X1", "X2"}) {
            const QString record = QString::fromUtf8(savedRecord(project, QLatin1String(caption)));
            const bool keeps = keptAfter.filter(QLatin1String(caption) + QLatin1Char(':')).size() > 0;
            QVERIFY2(record.contains(QStringLiteral("KeptConnections")) == keeps, qPrintable(record));
            // A deleted node's or element's terminals are no longer named.
            if (step.startsWith(QLatin1String("delete R9")))
                QVERIFY2(!record.contains(QStringLiteral("R9")), qPrintable(record));
        }
        if (!sameBack)
            return;
        leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(!w.component()->isFollowPending(QStringLiteral("leg.subckt")) &&
                    byCaption(w.circuit(), QStringLiteral("X1")) && byCaption(w.circuit(), QStringLiteral("X1"))->elementNode(QStringLiteral("D3_a")));
        QCOMPARE(keptNames(), QStringList());
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QCOMPARE(partitionOf(w.circuit()), reference);
    }

    // A damaged terminal record of a plain element ("Nama" for "Name") cuts its connection
    // to a subcircuit element's port: one box names it, its run is refused (the written
    // solver input too) until the user wires it again.
    void damagedTerminalRecord()
    {
        Workbench w;
        w.component()->registerDescFromFile(leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml()));
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* v = w.place(QStringLiteral("vsrc_dc.ece"), QStringLiteral("V1"), QPointF(-200, 0));
        ICircuitElement* g = w.place(QStringLiteral("ground.ece"), QStringLiteral("G1"), QPointF(-200, 200));
        QVERIFY(x1 && v && g);
        ICircuitSolver* s = w.solver();
        s->makeConnection(v->elementNode(QStringLiteral("p")), x1->elementNode(QStringLiteral("D3_a")));
        ICircuitNode* ground = s->makeConnection(v->elementNode(QStringLiteral("n")), g->elementNode(QStringLiteral("ground")));
        s->makeConnection(x1->elementNode(QStringLiteral("D3_c")), ground);
        const QString project = w.root.path() + QStringLiteral("/damaged.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        QVERIFY(!Writer(w.circuit()).text().isEmpty());
        QString text = QString::fromUtf8(ZefTest::readFile(project));
        const QRegularExpression record(QStringLiteral("<CircuitElement [^>]*ID=\"(\\d+)\"[^>]*>\\s*(<Property [^>]*>\\s*)*?<Property Name=\"Caption\" Value=\"V1\""));
        const QString id = record.match(text).captured(1);
        QVERIFY2(!id.isEmpty(), qPrintable(text));
        const QString terminal = QStringLiteral("<ElementNode Name=\"p\" ElementID=\"%1\"/>").arg(id);
        QCOMPARE(text.count(terminal), 1);
        text.replace(terminal, QStringLiteral("<ElementNode Nama=\"p\" ElementID=\"%1\"/>").arg(id));
        QFile f(project);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) > 0);
        f.close();

        ZefTest::ScriptedResponder answers;
        QVERIFY(w.project()->openProject(project));
        QTRY_VERIFY(answers.titles().contains(QStringLiteral("Connections Lost")));
        const QString box = answers.shown.at(answers.titles().indexOf(QStringLiteral("Connections Lost"))).text;
        QVERIFY2(box.contains(QStringLiteral("V1 (vsrc_dc): its saved connections to (a terminal without a name) are lost")),
                 qPrintable(box));
        const QStringList refusals = circuitRunRefusals(w.circuit());
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().startsWith(QStringLiteral("V1 (vsrc_dc): ")), qPrintable(refusals.first()));
        Writer cut(w.circuit());
        QVERIFY(cut.text().isEmpty());
        QVERIFY2(cut.file.errors().join(QLatin1Char('\n')).contains(QStringLiteral("V1")), qPrintable(cut.file.errors().join(QLatin1Char('\n'))));

        v = byCaption(w.circuit(), QStringLiteral("V1"));
        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        QVERIFY(wire(w, v, "p", x1, "D3_a"));
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QVERIFY(!Writer(w.circuit()).text().isEmpty());
    }

    // The library file changes while a menu, a dialog or a prompt holds elements, nodes
    // or items: nothing is deleted until it is closed (its entry then acts on live
    // objects), and then the circuit follows the file.
    void changeWhileUiHoldsObjects_data()
    {
        QTest::addColumn<QString>("ui");
        QTest::addColumn<QString>("choice");
        QTest::newRow("element menu, Delete Element") << "element" << "Delete Element";
        QTest::newRow("element menu, Add Caption") << "element" << "Add Caption";
        QTest::newRow("Move dialog") << "move" << "Move Element";
        QTest::newRow("Output Variables dialog") << "move" << "Output Variables";
        QTest::newRow("wire menu, Delete Node") << "wire" << "Delete Node";
        QTest::newRow("popup menu of its own") << "popup" << "";
        QTest::newRow("modal dialog of its own") << "dialog" << "";
    }
    void changeWhileUiHoldsObjects()
    {
        QFETCH(QString, ui);
        QFETCH(QString, choice);
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && r9);
        ICircuitNode* node =
            w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        QVERIFY(node);
        QPointer<QObject> held = x1->containerObject();
        QPointer<QObject> heldNode = node->containerObject();

        // The same ports, moved: a change every element follows.
        Document moved = leg();
        moved.ports[1] = Port(QStringLiteral("D3_c"), QStringLiteral("e"), 1, QStringLiteral("R2_n"), 30, 10);
        bool alive = false;
        const auto change = [&]() {
            moved.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
            QTest::qWait(900); // the watch, its quiet time and a few retries
            alive = held && heldNode && w.circuit()->elementCount() == 2;
            return alive;
        };
        HoldingResponder responder;
        responder.during = change;
        responder.choice = choice;
        responder.inDialog = ui == QLatin1String("move");
        Zef::Prompts::setResponder(&responder);
        if (ui == QLatin1String("element") || ui == QLatin1String("move")) {
            QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
            w.canvas->graphicsScene()->sendEvent(w.canvas->elementItem(x1), &event);
        } else if (ui == QLatin1String("wire")) {
            QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
            w.canvas->graphicsScene()->sendEvent(w.canvas->nodeItem(node), &event);
        } else if (ui == QLatin1String("popup")) {
            QMenu menu;
            menu.addAction(QStringLiteral("entry"));
            QTimer::singleShot(0, &menu, [&]() {
                change();
                menu.close();
            });
            menu.exec(QPoint(20, 20));
        } else {
            QDialog dialog;
            QTimer::singleShot(0, &dialog, [&]() {
                change();
                dialog.reject();
            });
            dialog.exec();
        }
        Zef::Prompts::setResponder(nullptr);
        QVERIFY2(alive, "the circuit was rebuilt while the UI held its objects");
        if (choice == QLatin1String("Delete Element")) {
            QVERIFY(!byCaption(w.circuit(), QStringLiteral("X1")));
            return; // nothing of the type is left to rebuild
        }
        if (choice == QLatin1String("Add Caption"))
            QCOMPARE(w.canvas->elementPropertyTextBoxCount(), 1);
        // Then the circuit follows the file, the wire kept (unless deleted).
        QTRY_VERIFY(!held);
        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && r9);
        QCOMPARE(joins(w.circuit(), x1, r9), choice == QLatin1String("Delete Node") ? 0 : 1);
    }

    // A port the file loses and gets back: its saved connections stay with the element
    // (and in the saved project) while it is lost, the run refused, and are joined again
    // when the file has the port, also after a burst of rewrites and from the file saved
    // meanwhile; each such rebuild leaves the project modified.
    void lostPortsComeBack()
    {
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"), QPointF(300, 0));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && x2 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(x2->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("n")));
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_c")), x2->elementNode(QStringLiteral("D3_c")));
        const QString project = w.root.path() + QStringLiteral("/legs.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        const int nodes = w.circuit()->nodeCount();
        const auto whole = [&]() {
            ICircuitElement* a = byCaption(w.circuit(), QStringLiteral("X1"));
            ICircuitElement* b = byCaption(w.circuit(), QStringLiteral("X2"));
            ICircuitElement* r = byCaption(w.circuit(), QStringLiteral("R9"));
            return a && b && r && a->elementNode(QStringLiteral("D3_a")) && joins(w.circuit(), a, r) == 1
                && joins(w.circuit(), b, r) == 1 && joins(w.circuit(), a, b) == 1 && w.circuit()->nodeCount() == nodes;
        };
        const auto lost = [&]() {
            ICircuitElement* a = byCaption(w.circuit(), QStringLiteral("X1"));
            return a && a->elementNode(QStringLiteral("bot")) && circuitRunRefusals(w.circuit()).size() == 2;
        };

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(lost());
        QVERIFY(w.project()->isModified());
        const QString saved = w.root.path() + QStringLiteral("/lost.trvproj");
        QVERIFY(w.project()->saveProjectAs(saved));
        QVERIFY(ZefTest::readFile(saved).contains("Name=\"KeptConnections\""));

        leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(whole());
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QVERIFY(w.project()->isModified());
        QVERIFY(!log.matching({QStringLiteral("X1"), QStringLiteral("D3_a are joined again")}).isEmpty());

        // 50 rewrites in 5 s, every other one without the port: the last one counts.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 50; ++i) {
                const bool withPort = (i % 2 == 1) == (round == 0);
                leg(withPort ? QStringLiteral("D3_a") : QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
                QTest::qWait(100);
            }
            if (round == 0)
                QTRY_VERIFY(whole());
            else
                QTRY_VERIFY(lost());
        }
        QVERIFY(answers.titles().size() < 10);

        // The project saved while the port was lost, opened against the good file.
        leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(whole());
        QVERIFY(w.project()->openProject(saved));
        QVERIFY(whole());
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
    }

    // The file replaced the port on an inner node by another on the same node ("mid" of
    // R1's n gone, R2's p new): the element is marked until the new port is wired where
    // the old one was; then the written circuit has the inner terminals on that wire and
    // solves to the numbers of an element placed afresh from the changed file.
    void rewiredPortJoinsInside_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("file changes while open") << true;
        QTest::newRow("opened against the changed file") << false;
    }
    void rewiredPortJoinsInside()
    {
        QFETCH(bool, whileOpen);
        Workbench w;
        Document before;
        before.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                           Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R2"))};
        before.nodes = {Node{QStringLiteral("mid"), {{0, QStringLiteral("n")}, {1, QStringLiteral("p")}}}};
        before.ports = {Port(QStringLiteral("a"), QStringLiteral("e"), 0, QStringLiteral("R1_p"), -30, 0),
                        Port(QStringLiteral("mid"), QStringLiteral("e"), 0, QStringLiteral("R1_n"), 0, 30),
                        Port(QStringLiteral("c"), QStringLiteral("e"), 1, QStringLiteral("R2_n"), 30, 0)};
        Document after = before;
        after.ports[1] = Port(QStringLiteral("R2_p"), QStringLiteral("e"), 1, QStringLiteral("R2_p"), 0, 30);
        const QString legPath = before.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        buildDivider(w, QStringLiteral("mid"));
        const QString project = w.root.path() + QStringLiteral("/divider.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));

        ZefTest::ScriptedResponder answers;
        if (!whileOpen)
            w.project()->newProject();
        after.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        if (!whileOpen) {
            w.component()->registerDescFromFile(legPath);
            QVERIFY(w.project()->openProject(project));
        }
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Connections Lost"});
        QVERIFY2(answers.shown.first().text.contains(QStringLiteral("X1 (leg.subckt): mid")), qPrintable(answers.shown.first().text));
        ICircuitElement* x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        ICircuitElement* r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && r9 && x1->elementNode(QStringLiteral("R2_p")));
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        QVERIFY(wire(w, x1, "R2_p", r9, "p"));
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());

        addDividerVariables(w.circuit());
        Writer rewired(w.circuit(), DividerSolve);
        const QString text = rewired.text();
        QVERIFY2(!text.isEmpty(), qPrintable(rewired.file.errors().join(QLatin1Char('\n'))));
        const QString wire = nodeOf(w.circuit(), r9->elementNode(QStringLiteral("p")))->nodeName();
        CSubCircuit* x = CSubCircuit::fromElement(x1);
        const auto onTheWire = [&](const QString& written) {
            const QStringList lines = written.split(QLatin1Char('\n'));
            for (const auto& inner : {qMakePair(0, QStringLiteral("n")), qMakePair(1, QStringLiteral("p"))}) {
                const QStringList line = lines.filter(QStringLiteral("name=%1 ").arg(x->circuitElement(inner.first)->elementCaption()));
                if (line.size() != 1 || !line.first().contains(QStringLiteral(" %1=%2 ").arg(inner.second, wire)))
                    return false;
            }
            return true;
        };
        QVERIFY2(onTheWire(text), qPrintable(QStringLiteral("the inner terminals are not on %1:\n%2").arg(wire, text)));
        QString failure;
        const auto rows = solve(text, QStringLiteral("dc.dat"), &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure + text));
        // A new caption renames the inner nodes, not the one a port is joined to.
        x1->setElementCaption(QStringLiteral("X7"));
        const QString renamed = Writer(w.circuit(), DividerSolve).text();
        QVERIFY2(onTheWire(renamed), qPrintable(QStringLiteral("renamed, the inner terminals left %1:\n%2").arg(wire, renamed)));

        // The same circuit with the element placed from the changed file.
        w.project()->newProject();
        buildDivider(w, QStringLiteral("R2_p"));
        addDividerVariables(w.circuit());
        Writer fresh(w.circuit(), DividerSolve);
        const QString freshText = fresh.text();
        const auto freshRows = solve(freshText, QStringLiteral("dc.dat"), &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure + freshText));
        QVERIFY2(!rows.isEmpty() && rows == freshRows, qPrintable(text + QStringLiteral("\n--- fresh:\n") + freshText));
        // 1 V over 1k and 1k || 1k: a third of a volt on the load.
        QVERIFY2(qAbs(rows.first().value(rows.first().size() - 2) - 1.0 / 3) < 1e-9, qPrintable(text));
    }

    // A used file deleted and made again 100 times: one box, brought up to date and not
    // waiting for a click, however many changes; the element follows the last file.
    void burstGivesOneBox()
    {
        Workbench w;
        const QByteArray good = leg().toXml(w.xml());
        const QString legPath = ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        QVERIFY(w.project()->saveProjectAs(w.root.path() + QStringLiteral("/leg.trvproj")));
        ZefTest::WarningCollector log(true);
        BoxCounter boxes;
        boxes.title = QStringLiteral("Subcircuit Files Missing");
        qApp->installEventFilter(&boxes);
        // A box that waits is closed, so that a stack shows as many boxes.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, []() {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(300);
        for (int i = 0; i < 100; ++i) {
            QVERIFY(QFile::remove(legPath));
            QTest::qWait(i % 10 == 0 ? 60 : 5);
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
            QTest::qWait(5);
        }
        // Gone for good: the box says so (the one box, if there was one).
        QVERIFY(QFile::remove(legPath));
        QTRY_VERIFY(byCaption(w.circuit(), QStringLiteral("X1"))
                    && CSubCircuit::fromElement(byCaption(w.circuit(), QStringLiteral("X1")))->isStandIn());
        QTRY_COMPARE(boxes.seen.size(), 1);
        // Another change while it is open updates it.
        ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), QByteArray());
        QTRY_VERIFY(log.matching({QStringLiteral("X1"), QStringLiteral("the file is empty")}).size() > 0);
        QTest::qWait(300);
        QCOMPARE(boxes.seen.size(), 1);
        auto* box = qobject_cast<QMessageBox*>(*boxes.seen.begin());
        QVERIFY(box && box->isVisible() && !box->isModal());
        QVERIFY2(box->text().contains(QStringLiteral("empty")), qPrintable(box->text()));
        // Back again: the element and its wire.
        ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
        QTRY_VERIFY(byCaption(w.circuit(), QStringLiteral("X1"))
                    && !CSubCircuit::fromElement(byCaption(w.circuit(), QStringLiteral("X1")))->isStandIn());
        QCOMPARE(joins(w.circuit(), byCaption(w.circuit(), QStringLiteral("X1")), byCaption(w.circuit(), QStringLiteral("R9"))), 1);
        qApp->removeEventFilter(&boxes);
        box->close();
    }

    // What a rebuild loses is told in the log (and the status bar): a placed value whose
    // parameter the file renamed, and the undo history; the project is left modified.
    // The value is kept with the element and comes back when the name does.
    void rebuildTellsWhatIsLost()
    {
        Workbench w;
        Document doc = leg();
        doc.parameters = {Parameter(0, QStringLiteral("rparams"), QStringLiteral("nTop"), QStringLiteral("r"), QStringLiteral("1"))};
        const QString legPath = doc.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"));
        QVERIFY(x2);
        auto* params = qobject_cast<IEditableProperties*>(x2->containerObject());
        QVERIFY(params);
        int index = -1;
        for (int i = 0; i < params->propertyCount(); ++i)
            if (params->propertyName(i) == QLatin1String("nTop"))
                index = i;
        QVERIFY(index >= 0);
        params->setPropertyValue(index, QStringLiteral("2"));
        w.canvas->undoStack()->push(new QUndoCommand(QStringLiteral("an edit")));
        QVERIFY(w.project()->saveProjectAs(w.root.path() + QStringLiteral("/x2.trvproj")));
        QVERIFY(!w.project()->isModified());

        ZefTest::WarningCollector log(true);
        doc.parameters.first().name = QStringLiteral("nUp");
        doc.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(!log.matching({QStringLiteral("X2"), QStringLiteral("nTop = 2 is gone")}).isEmpty());
        QCOMPARE(log.matching({QStringLiteral("undo history was emptied")}).size(), 1);
        QVERIFY(w.project()->isModified());

        // The name back (also through a save and open): the placed value comes back with it.
        const QString project = w.root.path() + QStringLiteral("/x2-renamed.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        QVERIFY(w.project()->openProject(project));
        doc.parameters.first().name = QStringLiteral("nTop");
        doc.save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_COMPARE(propertyText(byCaption(w.circuit(), QStringLiteral("X2")), QStringLiteral("rparams"), QStringLiteral("nTop")),
                     QStringLiteral("2"));
    }

    // A port lost by a subcircuit used inside another: the outer element is marked and
    // not run, and the box names it, when the file changes and on opening; the circuit
    // follows a change of the inner file.
    void nestedLostPortsRefuseTheRun()
    {
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        Document fb;
        fb.elements = {Element(QStringLiteral("leg.subckt"), 0, QStringLiteral("X1")),
                       Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R1"))};
        fb.nodes = {Node{QStringLiteral("a"), {{0, QStringLiteral("D3_a")}, {1, QStringLiteral("p")}}}};
        fb.ports = {Port(QStringLiteral("R1_n"), QStringLiteral("e"), 1, QStringLiteral("R1_n"), -30, 0),
                    Port(QStringLiteral("X1_D3_c"), QStringLiteral("e"), 0, QStringLiteral("X1_D3_c"), 30, 0)};
        w.component()->registerDescFromFile(fb.save(w.folder(), QStringLiteral("fb.subckt"), w.xml()));
        ICircuitElement* xf = w.place(QStringLiteral("fb.subckt"), QStringLiteral("XF"));
        QVERIFY(xf);
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        const QString project = w.root.path() + QStringLiteral("/fb.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Connections Lost"});
        static const QRegularExpression told(QStringLiteral("XF \\(fb.subckt\\): inside, \\S+: D3_a"));
        QVERIFY2(answers.shown.first().text.contains(told), qPrintable(answers.shown.first().text));
        QStringList refusals = circuitRunRefusals(w.circuit());
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(QStringLiteral(": D3_a are lost")), qPrintable(refusals.first()));
        QVERIFY(w.canvas->elementItem(byCaption(w.circuit(), QStringLiteral("XF")))->toolTipText().contains(
            QStringLiteral("Cannot be run")));

        // Opened again against the changed file.
        w.project()->newProject();
        QVERIFY(w.project()->openProject(project));
        QTRY_COMPARE(answers.titles().size(), 2);
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);

        // The port back: nothing refused.
        leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QCOMPARE(answers.titles().size(), 2);
    }

    // A kept connection whose file has the port again but names an element renamed since
    // is not joined; the box says so instead of calling the port lost.
    void renamedJoinedElementIsTold()
    {
        Workbench w;
        w.component()->registerDescFromFile(leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml()));
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        ZefTest::ScriptedResponder answers;
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_COMPARE(answers.titles().size(), 1);
        byCaption(w.circuit(), QStringLiteral("R9"))->containerObject()->setProperty("Caption", QStringLiteral("R7"));
        leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_COMPARE(answers.titles().size(), 2);
        const QString text = answers.shown.last().text;
        QVERIFY2(text.contains(QStringLiteral("X1 (leg.subckt): D3_a (not joined again: an element it joined is renamed)")),
                 qPrintable(text));
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
    }

    // An inner element of a subcircuit file that keeps connections (saved with it): the
    // box names it when the element is placed, and the run is refused.
    void keptInsideIsTold()
    {
        Workbench w;
        w.component()->registerDescFromFile(leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml()));
        Document fb;
        fb.elements = {Element(QStringLiteral("leg.subckt"), 0, QStringLiteral("X1")),
                       Element(QStringLiteral("resistor.ece"), 1, QStringLiteral("R1"))};
        fb.ports = {Port(QStringLiteral("R1_n"), QStringLiteral("e"), 1, QStringLiteral("R1_n"), -30, 0),
                    Port(QStringLiteral("X1_D3_c"), QStringLiteral("e"), 0, QStringLiteral("X1_D3_c"), 30, 0)};
        const QString path = fb.save(w.folder(), QStringLiteral("fb.subckt"), w.xml());
        KeptConnectionText::Set kept;
        SKeptConnection k;
        k.terminal = QStringLiteral("D3_a");
        k.node = QStringLiteral("a");
        k.others << qMakePair(QStringLiteral("R1"), QStringLiteral("p"));
        kept << k;
        QString text = QString::fromUtf8(ZefTest::readFile(path));
        // The attributes in either order.
        static const QRegularExpression caption(QStringLiteral("<Property (Name=\"Caption\" Value=\"X1\"|Value=\"X1\" Name=\"Caption\")/>"));
        QCOMPARE(text.count(caption), 1);
        text.replace(caption, QStringLiteral("\\0<Property Name=\"KeptConnections\" Value=\"%1\"/>")
                                  .arg(KeptConnectionText::toText(kept).toHtmlEscaped()));
        ZefTest::writeFile(w.folder(), QStringLiteral("fb.subckt"), text.toUtf8());
        w.component()->registerDescFromFile(path);

        ZefTest::ScriptedResponder answers;
        QVERIFY(w.place(QStringLiteral("fb.subckt"), QStringLiteral("XF")));
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Connections Lost"});
        static const QRegularExpression told(QStringLiteral("XF \\(fb.subckt\\): inside, \\S+: D3_a"));
        QVERIFY2(answers.shown.first().text.contains(told), qPrintable(answers.shown.first().text));
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
    }

    // An inner element whose file is gone leaves the element incomplete: it says why and
    // is not run.
    void missingInnerTypeRefusesTheRun()
    {
        Workbench w;
        Document outer;
        outer.elements = {Element(QStringLiteral("resistor.ece"), 0, QStringLiteral("R1")),
                          Element(QStringLiteral("gone.subckt"), 1, QStringLiteral("X9"))};
        outer.ports = {Port(QStringLiteral("a"), QStringLiteral("e"), 0, QStringLiteral("R1_p"), -30, 0)};
        w.component()->registerDescFromFile(outer.save(w.folder(), QStringLiteral("outer.subckt"), w.xml()));
        ICircuitElement* x1 = w.place(QStringLiteral("outer.subckt"), QStringLiteral("X1"));
        QVERIFY(x1);
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        QVERIFY2(elementRunRefusal(x1).contains(QStringLiteral("gone.subckt")), qPrintable(elementRunRefusal(x1)));
    }

    // A library file that cannot be used: its element stands in for it (one box names
    // the file and the element), keeps its wires, saves back its record unchanged and
    // refuses the run; when the file is back the element is built from it.
    // The element a kept connection joined is renamed while the port is lost: when the
    // file has the port again the connection is not guessed; the run says why.
    void keptConnectionOfRenamedElementIsRefused()
    {
        Workbench w;
        const QString legPath = leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        ZefTest::ScriptedResponder answers;
        leg(QStringLiteral("bot")).save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(byCaption(w.circuit(), QStringLiteral("X1"))
                    && byCaption(w.circuit(), QStringLiteral("X1"))->elementNode(QStringLiteral("bot")));
        byCaption(w.circuit(), QStringLiteral("R9"))->setElementCaption(QStringLiteral("R7"));
        leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml());
        QTRY_VERIFY(byCaption(w.circuit(), QStringLiteral("X1"))
                    && byCaption(w.circuit(), QStringLiteral("X1"))->elementNode(QStringLiteral("D3_a")));
        const QStringList refusals = circuitRunRefusals(w.circuit());
        QVERIFY2(refusals.size() == 1 && refusals.first().contains(QStringLiteral("D3_a are not joined again")),
                 qPrintable(refusals.join(QLatin1Char('\n'))));
    }

    // A node record whose terminal lost its "Name" (a hand edit, a damaged copy): the
    // open says which line, the box names the terminal as one without a name (never an
    // empty port), the element keeps the connection and is refused the run, and saving,
    // opening and saving again gives the same text, the connection in it both times.
    void unnamedTerminalIsKept_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("box");
        QTest::newRow("resistor's terminal") << "R9" << "Connections Lost";
        QTest::newRow("subcircuit element's port") << "X1" << "Subcircuit Connections Lost";
    }
    void unnamedTerminalIsKept()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, box);
        Workbench w;
        w.component()->registerDescFromFile(leg().save(w.folder(), QStringLiteral("leg.subckt"), w.xml()));
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"));
        ICircuitElement* x2 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X2"), QPointF(300, 0));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && x2 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_c")), x2->elementNode(QStringLiteral("D3_c")));
        QString text = QString::fromLatin1(w.canvas->circuitDocument());
        const QString id = w.circuit()->element(damaged == QLatin1String("X1") ? 0 : 2)->containerObject()->property("_UniqueId_").toString();
        const QString terminal = damaged == QLatin1String("X1") ? QStringLiteral("D3_a") : QStringLiteral("p");
        const QString named = QStringLiteral("<ElementNode Name=\"%2\" ElementID=\"%1\"/>").arg(id, terminal);
        QVERIFY2(text.contains(named), qPrintable(text));
        text.replace(named, QStringLiteral("<ElementNode Nama=\"%2\" ElementID=\"%1\"/>").arg(id, terminal));
        const int line = text.left(text.indexOf(QStringLiteral("Nama="))).count(QLatin1Char('\n')) + 1;

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        QVERIFY(w.canvas->loadCircuitDocument(text.toLatin1()));
        QVERIFY2(!log.matching({QStringLiteral("line %1").arg(line), QStringLiteral("has no \"Name\"")}).isEmpty(),
                 qPrintable(log.messages.join(QLatin1Char('\n'))));
        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && r9);
        QCOMPARE(joins(w.circuit(), x1, r9), 0);
        QTRY_VERIFY(answers.titles().contains(box));
        const QString told = answers.shown.at(answers.titles().indexOf(box)).text;
        const QString last = told.section(QLatin1Char('\n'), -1);
        QVERIFY2(last.startsWith(damaged + QStringLiteral(" (")) && last.contains(QStringLiteral("(a terminal without a name)")),
                 qPrintable(told));
        // No empty name in a list of ports: none before a comma, at a line's end or between words.
        static const QRegularExpression emptyPort(QStringLiteral("(:|,|to) *(,|$| are)"), QRegularExpression::MultilineOption);
        QVERIFY2(!told.contains(emptyPort), qPrintable(told));
        const QStringList refusals = circuitRunRefusals(w.circuit());
        QVERIFY2(refusals.size() == 1 && refusals.first().startsWith(damaged + QStringLiteral(" (")) &&
                     refusals.first().contains(QStringLiteral("without a name")),
                 qPrintable(refusals.join(QLatin1Char('\n'))));
        const QByteArray first = w.canvas->circuitDocument();
        QVERIFY2(first.contains(damaged == QLatin1String("X1") ? "Name=\"KeptConnections\"" : "<LostConnection Terminal=\"\""),
                 first.constData());
        QVERIFY(w.canvas->loadCircuitDocument(first));
        const QByteArray second = w.canvas->circuitDocument();
        const auto sameIds = [](QByteArray t) {
            return QString::fromLatin1(t).remove(QRegularExpression(QStringLiteral(" (Element)?ID=\"\\d+\"")));
        };
        QCOMPARE(sameIds(second), sameIds(first));
    }

    void standInKeepsTheElement_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << "the file is missing";
        QTest::newRow("unreadable") << "unreadable" << "";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("truncated") << "truncated" << "not a readable subcircuit file";
        QTest::newRow("empty") << "empty" << "the file is empty";
        QTest::newRow("too deep") << "deep" << "not a readable subcircuit file";
    }
    void standInKeepsTheElement()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind != QLatin1String("unreadable")) {
            standIn(kind, reason);
            return;
        }
        // In a child that cannot pass over file permissions, so that root meets an
        // unreadable file as a user does.
        const QString result = ZefTest::inChild([&] {
            standIn(kind, reason);
            std::fflush(stdout);
            return QTest::currentTestFailed() ? QStringLiteral("failed in the child (see above)") : QStringLiteral("passed");
        });
        QCOMPARE(result, QStringLiteral("passed"));
    }

private:
    void standIn(const QString& kind, const QString& reason)
    {
        Workbench w;
        const QByteArray good = leg().toXml(w.xml());
        const QString legPath = ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
        w.component()->registerDescFromFile(legPath);
        ICircuitElement* x1 = w.place(QStringLiteral("leg.subckt"), QStringLiteral("X1"), QPointF(40, 20));
        ICircuitElement* r9 = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R9"), QPointF(150, 200));
        QVERIFY(x1 && r9);
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_a")), r9->elementNode(QStringLiteral("p")));
        w.solver()->makeConnection(x1->elementNode(QStringLiteral("D3_c")), r9->elementNode(QStringLiteral("n")));
        const QString project = w.root.path() + QStringLiteral("/leg.trvproj");
        QVERIFY(w.project()->saveProjectAs(project));
        const QByteArray original = savedRecord(project, QStringLiteral("X1"));
        QVERIFY(original.contains("leg.subckt"));
        w.project()->newProject();

        if (kind == QLatin1String("missing"))
            QVERIFY(QFile::remove(legPath));
        else if (kind == QLatin1String("unreadable"))
            QCOMPARE(::chmod(QFile::encodeName(legPath).constData(), 0), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QFile::remove(legPath) && QDir().mkpath(legPath));
        else if (kind == QLatin1String("truncated"))
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good.left(200));
        else if (kind == QLatin1String("empty"))
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), QByteArray());
        else
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"),
                               "<SubCircuit>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
                                   + "</SubCircuit>");
        w.component()->registerDescFromFile(legPath); // as the program finds it at start

        ZefTest::WarningCollector log(true);
        ZefTest::ScriptedResponder answers;
        QVERIFY(w.project()->openProject(project));
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Files Missing"});
        const QString text = answers.shown.first().text;
        QVERIFY2(text.contains(QStringLiteral("leg.subckt (")) && text.contains(QStringLiteral("): X1")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));

        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(x1 && r9);
        QVERIFY(CSubCircuit::fromElement(x1)->isStandIn());
        QCOMPARE(joins(w.circuit(), x1, r9), 2);
        QCOMPARE(w.canvas->elementItem(x1)->pos(), QPointF(40, 20));
        QVERIFY(!CSubCircuit::fromElement(x1)->pixmap().isNull());
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 1);
        QVERIFY(elementRunRefusal(x1).contains(reason));

        const QString copy = w.root.path() + QStringLiteral("/copy.trvproj");
        QVERIFY(w.project()->saveProjectAs(copy));
        QCOMPARE(savedRecord(copy, QStringLiteral("X1")), original);

        // The file comes back.
        if (kind == QLatin1String("unreadable"))
            QCOMPARE(::chmod(QFile::encodeName(legPath).constData(), 0644), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(legPath).removeRecursively());
        if (kind != QLatin1String("unreadable"))
            ZefTest::writeFile(w.folder(), QStringLiteral("leg.subckt"), good);
        QTRY_VERIFY(byCaption(w.circuit(), QStringLiteral("X1"))
                    && !CSubCircuit::fromElement(byCaption(w.circuit(), QStringLiteral("X1")))->isStandIn());
        x1 = byCaption(w.circuit(), QStringLiteral("X1"));
        r9 = byCaption(w.circuit(), QStringLiteral("R9"));
        QVERIFY(CSubCircuit::fromElement(x1)->port(0)->isBound());
        QCOMPARE(joins(w.circuit(), x1, r9), 2);
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QCOMPARE(w.project()->currentProjectFileName(), copy);
        QVERIFY(!w.project()->isModified());
    }

    // The internal-element limit holds for the circuit's subcircuit elements together:
    // one more is refused with the box of a file too large; a project holding more opens
    // quickly, the elements beyond kept as saved (not built, not run, saved back).
    void projectTotalElementLimit()
    {
        Workbench w;
        // lvl0: two resistors; each higher level ten of the one below (lvl4: 31,110).
        for (int level = 0; level <= 4; ++level) {
            Document doc;
            const QString type = level == 0 ? QStringLiteral("resistor.ece") : QStringLiteral("lvl%1.subckt").arg(level - 1);
            for (int i = 0; i < (level == 0 ? 2 : 10); ++i)
                doc.elements << Element(type, i, QStringLiteral("E%1").arg(i));
            w.component()->registerDescFromFile(doc.save(w.folder(), QStringLiteral("lvl%1.subckt").arg(level), w.xml()));
        }
        ZefTest::ScriptedResponder answers;
        for (int i = 0; i < 3; ++i)
            QVERIFY(w.place(QStringLiteral("lvl4.subckt"), QStringLiteral("X%1").arg(i), QPointF(200 * i, 0)));
        QVERIFY(circuitRunRefusals(w.circuit()).isEmpty());
        QVERIFY(!w.place(QStringLiteral("lvl4.subckt"), QStringLiteral("X3")));
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Refused"});
        QVERIFY2(answers.shown.first().text.contains(
                     QStringLiteral("lvl4.subckt cannot be used: with it the circuit's subcircuit elements would hold "
                                    "124,440 internal elements; at most 100,000 are allowed together")),
                 qPrintable(answers.shown.first().text));
        // Room again once one goes.
        ICircuitElement* x0 = byCaption(w.circuit(), QStringLiteral("X0"));
        w.circuit()->removeElement(x0);
        QVERIFY(w.place(QStringLiteral("lvl4.subckt"), QStringLiteral("X3")));

        // A project of eight.
        const QString three = w.root.path() + QStringLiteral("/three.trvproj");
        QVERIFY(w.project()->saveProjectAs(three));
        QString text = QString::fromUtf8(ZefTest::readFile(three));
        const QRegularExpression record(QStringLiteral("<CircuitElement .*?</CircuitElement>\\s*"),
                                        QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch first = record.match(text);
        QVERIFY(first.hasMatch());
        QString eight;
        for (int i = 0; i < 8; ++i)
            eight += QString(first.captured(0))
                         .replace(QRegularExpression(QStringLiteral(" ID=\"\\d+\"")), QStringLiteral(" ID=\"%1\"").arg(100 + i))
                         .replace(QRegularExpression(QStringLiteral("Name=\"Caption\" Value=\"X\\d\"")),
                                  QStringLiteral("Name=\"Caption\" Value=\"Y%1\"").arg(i));
        text.remove(record);
        text.insert(text.indexOf(QStringLiteral("<!--Circuit Node Information-->")), eight);
        const QString project = w.root.path() + QStringLiteral("/eight.trvproj");
        ZefTest::writeFile(w.root.path(), QStringLiteral("eight.trvproj"), text.toUtf8());
        w.project()->newProject();
        answers.shown.clear();
        bool opened = false;
        const ZefTest::Cost cost = ZefTest::costOf([&] { opened = w.project()->openProject(project); });
        QVERIFY(opened);
        std::printf("project of 8 lvl4 elements (248,880 internal elements) opened with 3 built in %lld ms, peak memory "
                    "%+lld kB\n", cost.ms, cost.peakKb);
        std::fflush(stdout);
        QCOMPARE(w.circuit()->elementCount(), 8);
        int built = 0;
        for (int i = 0; i < 8; ++i)
            built += !CSubCircuit::fromElement(w.circuit()->element(i))->isStandIn();
        QCOMPARE(built, 3);
        QTRY_COMPARE(answers.titles(), QStringList{"Subcircuit Refused"});
        QVERIFY(answers.shown.first().text.contains(QStringLiteral("would hold 124,440 internal elements")));
        QCOMPARE(circuitRunRefusals(w.circuit()).size(), 5);
        QVERIFY(cost.ms < 15000);
        // Nothing lost: the eight records are saved back.
        const QString copy = w.root.path() + QStringLiteral("/copy.trvproj");
        QVERIFY(w.project()->saveProjectAs(copy));
        QCOMPARE(QString::fromUtf8(ZefTest::readFile(copy)).count(QStringLiteral("<CircuitElement ")), 8);
    }
};

QTEST_MAIN(TestSubCircuitFollow)
#include "tst_subcircuitfollow.moc"
