// Subcircuit elements in the solver input file through the real circuit block and
// header writers, and, end to end, the staged engine solving a nested subcircuit to
// the numbers of the same circuit written flat.
#include "SubcircuitFixtures.h"

#include "SolverInputFixture.h"

#include <ICircuitOutputVariable.h>

using namespace SubcircuitFixtures;
using namespace SolverInputFixture;

namespace
{
// The solve blocks of the run: an operating point and a transient.
const QString SolveBlocks = QStringLiteral(
    "begin_solve\nsolve_type=dc\nbegin_output\n"
    "filename=dc.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
    "variables: vout vcap ir\nend_output\nend_solve\n"
    "begin_solve\nsolve_type=trns\nmethod: t_end=2m\nmethod: delt_max=10u\ninitial_sol initialize\n"
    "begin_output\nfilename=tr.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
    "variables: vout vcap ir\nend_output\nend_solve\n");

// inner.subckt: R (a to b) and C (b to g); exposes the capacitor's voltage as vc.
Document innerDoc()
{
    // In these documents the numbers tie the parts together: an element's second field is its id,
    // and nodes, ports and output variables refer to that id, so renumbering an element means
    // changing them as well.
    Document doc;
    doc.elements = {{"resistor.ece", 0, "R1"}, {"capacitor.ece", 1, "C1"}};
    // Node b joins R1's n to C1's p and has no port, so a circuit using inner.subckt can't wire to
    // it directly.
    doc.nodes = {{"b", {{0, "n"}, {1, "p"}}}};
    doc.ports = {{"a", "e", 0, "R1_p"}, {"g", "e", 1, "C1_n"}};
    doc.outputVariables = {{1, "vc", "", "v"}};
    return doc;
}

// outer.subckt: R (in to out) and inner (out to gnd); exposes inner's vc as vcap.
Document outerDoc()
{
    Document doc;
    doc.elements = {{"resistor.ece", 0, "R1"}, {"inner.subckt", 1, "X1"}};
    doc.nodes = {{"o", {{0, "n"}, {1, "a"}}}};
    // Port out is placed on R1's n, which node o also joins to X1's a. A load wired to out
    // therefore sits in parallel with the branch through inner.subckt.
    doc.ports = {{"in", "e", 0, "R1_p"}, {"out", "e", 0, "R1_n"}, {"gnd", "e", 1, "X1_g"}};
    // The name is resolved in two steps: vcap is vc of element 1, and vc inside inner.subckt is v
    // of its C1.
    doc.outputVariables = {{1, "vcap", "", "vc"}};
    return doc;
}

// pair.subckt: R1 (a to b), R2 and C1 (b to g); rr sets both resistors (a group), cc
// the capacitor.
Document pairDoc()
{
    Document doc;
    doc.elements = {{"resistor.ece", 0, "R1"}, {"resistor.ece", 1, "R2"}, {"capacitor.ece", 2, "C1"}};
    doc.nodes = {{"b", {{0, "n"}, {1, "p"}, {2, "p"}}}, {"gg", {{1, "n"}, {2, "n"}}}};
    doc.ports = {{"a", "e", 0, "R1_p"}, {"g", "e", 1, "R2_n"}};
    // The last argument "1" puts rr and rr2 in the same group, so a value given to rr has to reach
    // both R1 and R2. cc has no group and stands for C1 alone.
    doc.parameters = {Parameter(0, "rparams", "rr", "r", "1k", "1"), Parameter(1, "rparams", "rr2", "r", "1k", "1"),
                      Parameter(2, "rparams", "cc", "c", "1u")};
    return doc;
}

// nest.subckt: pair.subckt as X1, its rr exposed as rx (of X1's group, as the wizard
// writes it).
Document nestDoc()
{
    Document doc;
    doc.elements = {{"pair.subckt", 0, "X1"}};
    doc.ports = {{"a", "e", 0, "X1_a"}, {"g", "e", 0, "X1_g"}};
    // The exposed name refers to rr only. R2 is reached through the group inside pair.subckt, so
    // rx ends at two resistors.
    doc.parameters = {Parameter(0, "rparams - Group 1", "rx", "rr", "1k")};
    return doc;
}

ICircuitElement* add(Session& s, const QString& type)
{
    ICircuitElement* e = s.create(type);
    s.circuit()->addElement(e);
    return e;
}

void wire(Session& s, ICircuitElementNode* a, ICircuitElementNode* b)
{
    // QVERIFY leaves only the function it stands in, so after a failure here the caller carries on
    // with the circuit incomplete, though the test is already marked as failed. The null check
    // catches a misspelt terminal name before the solver gets it.
    QVERIFY(a && b);
    QVERIFY(s.solver()->makeConnection(a, b));
}

// Joins a further terminal to a node that already exists, as needed for ground, where several
// terminals meet. The solver takes the terminal first and the node second, the reverse of this
// helper's order.
void wire(Session& s, ICircuitNode* n, ICircuitElementNode* t)
{
    QVERIFY(n && t);
    QVERIFY(s.solver()->makeConnection(t, n));
}

ICircuitNode* nodeOf(Session& s, ICircuitElementNode* t)
{
    // The search compares terminal pointers, not names, since several resistors each have a "p".
    // Null means that the terminal is not wired yet, which buildCircuit uses to choose how to
    // attach the load.
    for (int i = 0; i < s.circuit()->nodeCount(); ++i)
        for (int j = 0; j < s.circuit()->node(i)->elementNodeCount(); ++j)
            if (s.circuit()->node(i)->elementNode(j) == t)
                return s.circuit()->node(i);
    return nullptr;
}

// The element's container object must offer IEditableProperties. A name that matches no property
// changes nothing and reports nothing, so a typing error here would leave the default value in the
// circuit.
void setReal(ICircuitElement* e, const QString& name, const QString& value)
{
    auto* p = qobject_cast<IEditableProperties*>(e->containerObject());
    for (int i = 0; i < p->propertyCount(); ++i)
        if (p->propertyName(i) == name)
            p->setPropertyValue(i, value);
}

// A source, a resistor and a ground around the load: the subcircuit, or the same
// elements flat. Output variables vout (node out), vcap, ir (the source resistor).
void buildCircuit(Session& s, bool flat)
{
    // Both variants share this outer part: V drives R0, R0 feeds `in`, and everything returns to
    // the ground node. Only what lies between in, out and ground differs, so any difference in the
    // results comes from the subcircuit.
    ICircuitElement* v = add(s, QStringLiteral("vsrc_dc.ece"));
    ICircuitElement* r0 = add(s, QStringLiteral("resistor.ece"));
    ICircuitElement* g = add(s, QStringLiteral("ground.ece"));
    setReal(v, QStringLiteral("v"), QStringLiteral("5"));
    setReal(r0, QStringLiteral("r"), QStringLiteral("2k"));
    wire(s, v->elementNode("p"), r0->elementNode("p"));
    wire(s, v->elementNode("n"), g->elementNode("ground"));
    // The node exists only once the wire above has been made, so this lookup must stay after it.
    ICircuitNode* gnd = nodeOf(s, g->elementNode("ground"));
    ICircuitElementNode* in = nullptr;
    ICircuitElementNode* out = nullptr;
    ICircuitElementNode* ground = nullptr;
    ICircuitElement* cap = nullptr;
    QString vcapName;
    // The flat branch repeats outer.subckt with inner.subckt expanded: R1 from in to out, then R2
    // and the capacitor in series from out to ground.
    if (flat) {
        ICircuitElement* r1 = add(s, QStringLiteral("resistor.ece"));
        ICircuitElement* r2 = add(s, QStringLiteral("resistor.ece"));
        cap = add(s, QStringLiteral("capacitor.ece"));
        in = r1->elementNode("p");
        out = r1->elementNode("n");
        wire(s, out, r2->elementNode("p"));
        wire(s, r2->elementNode("n"), cap->elementNode("p"));
        ground = cap->elementNode("n");
        vcapName = QStringLiteral("v");
    } else {
        CSubCircuit* x = s.make(QStringLiteral("outer.subckt"));
        s.circuit()->addElement(x);
        in = x->elementNode(QStringLiteral("in"));
        out = x->elementNode(QStringLiteral("out"));
        ground = x->elementNode(QStringLiteral("gnd"));
        cap = x;
        vcapName = QStringLiteral("vcap");
    }
    wire(s, r0->elementNode("n"), in);
    wire(s, gnd, ground);
    // A load from out to ground.
    ICircuitElement* r3 = add(s, QStringLiteral("resistor.ece"));
    // In the flat circuit out already has a node, made by the wire to R2, and the load must join
    // that one. In the nested circuit that joint lies inside the subcircuit, so out has no outer
    // node yet and the load is wired terminal to terminal.
    if (ICircuitNode* n = nodeOf(s, out))
        wire(s, n, r3->elementNode("p"));
    else
        wire(s, out, r3->elementNode("p"));
    wire(s, gnd, r3->elementNode("n"));
    // Looked up after the load is wired, because in the nested circuit this node does not exist
    // before then.
    ICircuitNode* outNode = nodeOf(s, out);
    s.circuit()->addOutputVariable(outNode)->setOutputVariableName(QStringLiteral("vout"));
    // The element and the variable asked for differ (v of the capacitor, or vcap of the
    // subcircuit), but both get the same output name, so one set of solve blocks serves both
    // circuits.
    s.circuit()->addOutputVariable(cap, vcapName)->setOutputVariableName(QStringLiteral("vcap"));
    s.circuit()->addOutputVariable(r0, QStringLiteral("i"))->setOutputVariableName(QStringLiteral("ir"));
}

} // namespace

class TestSubCircuitFile : public QObject
{
    Q_OBJECT

private slots:
    // The heading, internal lines under outer node names, the nested heading inside,
    // the globals of subcircuits and an assign_power line from inside.
    void solverInput()
    {
        Session s;
        s.define(innerDoc(), QStringLiteral("inner.subckt"));
        Document outer = outerDoc();
        outer.globals = {{"gx", "real", "2.5"}};
        outer.elements << Element{"assign_power.tce", 2} << Element{"heat_source_pwr.tce", 3};
        // The new node goes first so that it is node 0 of the placed element, ahead of o. It joins
        // elements 2 and 3, which the line above adds.
        outer.nodes.prepend(Node{"pn", {{2, "power"}, {3, "pwr"}}});
        s.define(outer, QStringLiteral("outer.subckt"));
        buildCircuit(s, false);
        CSubCircuit* x = nullptr;
        for (int i = 0; i < s.circuit()->elementCount() && !x; ++i)
            x = CSubCircuit::fromElement(s.circuit()->element(i));
        // The two nodes are pn and o. The lookup of node 0 that follows relies on this.
        QVERIFY(x && x->nodeCount() == 2);
        ICircuitNode* pn = x->node(0);
        auto* power = qobject_cast<IEditableProperties*>(pn->containerObject());
        QCOMPARE(power->propertyCount(), 1);
        // The property takes a pointer to an element, not a caption. Choosing element 0, the
        // resistor, is what should give the power_of_ line checked at the end.
        power->setPropertyValue(0, QVariant::fromValue<ICircuitElement*>(x->circuitElement(0)));

        Writer w(s.circuit());
        const QString text = w.text();
        QVERIFY2(!text.isEmpty(), qPrintable(w.file.errors().join(QLatin1Char('\n'))));
        CSubCircuit* nested = CSubCircuit::fromElement(x->circuitElement(1));
        // Captions of inner elements are read from the placed element instead of being written out
        // as "R1", so the checks don't depend on how they are named inside a circuit.
        const QString r1 = x->circuitElement(0)->elementCaption();
        const QString inNode = x->propertyValue(x->propertyCount() - 1).toString(); // port in
        // Rules out an sc_ name first; otherwise finding this name on R1's line would not show
        // that the line uses a node of the outer circuit.
        QVERIFY(!inNode.startsWith(QLatin1String("sc_")));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // indexOf compares whole lines, so the trailing space belongs to the expected text. An
        // absent heading gives -1, which the check below rejects for both headings.
        const int heading = lines.indexOf(QStringLiteral("# SubCircuit: %1 (outer.subckt) ").arg(x->elementCaption()));
        const int nestedHeading = lines.indexOf(QStringLiteral("# SubCircuit: %1 (inner.subckt) ").arg(nested->elementCaption()));
        QVERIFY2(heading >= 0 && nestedHeading > heading, qPrintable(text));
        // The space after the caption keeps a longer caption that begins the same way from
        // matching, as R1 would match R10.
        const QStringList r1Line = lines.filter(QStringLiteral("name=%1 ").arg(r1));
        QCOMPARE(r1Line.count(), 1);
        QVERIFY2(r1Line.first().contains(QStringLiteral("p=%1 ").arg(inNode)), qPrintable(r1Line.first()));
        QVERIFY2(lines.contains(QStringLiteral("greal gx=2.5")), qPrintable(text));
        QVERIFY2(lines.filter(QStringLiteral("assign_power %1=power_of_%2").arg(pn->nodeName(), r1)).count() == 1, qPrintable(text));
        // vcap has to be followed through both levels to the element that really has the voltage:
        // the nested element's vc, then v of its element 1, the capacitor.
        QVERIFY2(lines.contains(QStringLiteral("  outvar: vcap=v_of_%1").arg(nested->circuitElement(1)->elementCaption())),
                 qPrintable(text));
    }

    // Statements the element cannot resolve make the writer refuse the file.
    void unresolvedRefused_data()
    {
        // `variable` is what is asked of the placed element, and `shown` is the text expected
        // between (" and ") in the error. An empty `shown` accepts any message, so the third row
        // checks only that there is exactly one error.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("shown");
        QTest::newRow("deeper level without the name") << "bad" << "vx=Error!!!";
        QTest::newRow("no element behind it") << "lost" << "# information about this out-var not available!";
        QTest::newRow("no exposed variable of that name") << "nothing" << "";
    }

    void unresolvedRefused()
    {
        QFETCH(QString, variable);
        QFETCH(QString, shown);
        Session s;
        s.define(innerDoc(), QStringLiteral("inner.subckt"));
        Document outer = outerDoc();
        // "bad" points to an existing element, X1, which exposes no nosuch. "lost" points to id 7,
        // which no element of outer.subckt has.
        outer.outputVariables << OutputVariable{1, "bad", "", "nosuch"} << OutputVariable{7, "lost", "", "v"};
        s.define(outer, QStringLiteral("outer.subckt"));
        CSubCircuit* x = s.make(QStringLiteral("outer.subckt"));
        s.circuit()->addElement(x);
        s.circuit()->addOutputVariable(x, variable)->setOutputVariableName(QStringLiteral("vx"));
        Writer w(s.circuit());
        QVERIFY(w.text().isEmpty());
        QCOMPARE(w.file.errors().count(), 1);
        QVERIFY2(w.file.errors().first().contains(QStringLiteral("(\"%1\")").arg(shown)) || shown.isEmpty(),
                 qPrintable(w.file.errors().first()));
    }

    // Set Parameter on a placed subcircuit element sets what the parameter stands for in
    // the inlined circuit (each member of a group, through nested elements): the run
    // gives the rows of the element holding that value itself, which differ from those
    // of its default.
    void setParameterActsAsTheValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("lines");
        // `lines` is the number of set_parm statements expected: one for cc, two for rr through
        // its group, and two for rx, which passes through rr to the same pair.
        QTest::newRow("plain") << "pair.subckt" << "cc" << "4u" << 1;
        QTest::newRow("grouped") << "pair.subckt" << "rr" << "3k" << 2;
        QTest::newRow("nested, over a group") << "nest.subckt" << "rx" << "3k" << 2;
    }
    void setParameterActsAsTheValue()
    {
        QFETCH(QString, type);
        QFETCH(QString, parameter);
        QFETCH(QString, value);
        QFETCH(int, lines);
        // A missing engine fails the test instead of skipping it, so a run without the engine
        // can't pass unnoticed.
        if (!QFile::exists(enginePath()))
            QFAIL("the engine is not staged");
        // The rows with the value set by a statement, on the element, and not at all.
        QVector<QVector<double>> rows[3];
        // Each way starts from a new session and wires the same circuit, so no value set in one
        // round reaches the next. In round 2 neither branch below applies and the defaults stay.
        for (int way = 0; way < 3; ++way) {
            Session s;
            s.define(pairDoc(), QStringLiteral("pair.subckt"));
            s.define(nestDoc(), QStringLiteral("nest.subckt"));
            ICircuitElement* v = add(s, QStringLiteral("vsrc_dc.ece"));
            ICircuitElement* r0 = add(s, QStringLiteral("resistor.ece"));
            ICircuitElement* g = add(s, QStringLiteral("ground.ece"));
            CSubCircuit* x = s.make(type);
            s.circuit()->addElement(x);
            setReal(v, QStringLiteral("v"), QStringLiteral("5"));
            setReal(r0, QStringLiteral("r"), QStringLiteral("2k"));
            wire(s, v->elementNode("p"), r0->elementNode("p"));
            wire(s, r0->elementNode("n"), x->elementNode(QStringLiteral("a")));
            wire(s, v->elementNode("n"), g->elementNode("ground"));
            wire(s, x->elementNode(QStringLiteral("g")), g->elementNode("ground"));
            s.circuit()->addOutputVariable(r0, QStringLiteral("i"))->setOutputVariableName(QStringLiteral("ir"));
            QString set;
            if (way == 0) {
                // Each target is a parameter name and the caption of the inner element that has
                // it, written as for example "set_parm r_of_<caption>=3k". The count is checked
                // first, so a group member left out shows up here and not as a difference in the
                // numbers.
                const QList<QPair<QString, QString>> targets = x->parameterTargets(parameter);
                QCOMPARE(targets.size(), lines);
                for (const auto& t : targets)
                    set += QStringLiteral("set_parm %1_of_%2=%3\n").arg(t.first, t.second, value);
            } else if (way == 1) {
                setReal(x, parameter, value);
            }
            // A transient is needed because a capacitor carries no current at a DC operating
            // point: changing cc from 1u to 4u shows in ir only while the capacitor charges.
            Writer w(s.circuit(), QStringLiteral("begin_solve\nsolve_type=trns\nmethod: t_end=5m\nmethod: delt_max=20u\n") + set +
                                      QStringLiteral("initial_sol initialize\nbegin_output\nfilename=tr.dat limit_lines=100000 "
                                                     "append=no fourier=no output_hz=yes nyquist=no\nvariables: ir\n"
                                                     "end_output\nend_solve\n"));
            const QString text = w.text();
            QVERIFY2(!text.isEmpty(), qPrintable(w.file.errors().join(QLatin1Char('\n'))));
            QString failure;
            rows[way] = solve(text, QStringLiteral("tr.dat"), &failure);
            QVERIFY2(failure.isEmpty() && !rows[way].isEmpty(), qPrintable(failure + text));
        }
        // The rows must match exactly, with no tolerance. The second check is needed because the
        // first would also hold if both ways of setting the value had no effect.
        QCOMPARE(rows[0], rows[1]);
        QVERIFY(rows[1] != rows[2]);
    }

    // The nested subcircuit solves to the numbers of the flat circuit.
    void engineAgreesWithFlatCircuit()
    {
        if (!QFile::exists(enginePath()))
            QFAIL("the engine is not staged");
        QString texts[2];
        // The index doubles as the flag: texts[0] is the nested circuit and texts[1] the flat one.
        // Only the text outlives the session.
        for (int flat = 0; flat < 2; ++flat) {
            Session s;
            s.define(innerDoc(), QStringLiteral("inner.subckt"));
            s.define(outerDoc(), QStringLiteral("outer.subckt"));
            buildCircuit(s, flat);
            Writer w(s.circuit(), SolveBlocks);
            texts[flat] = w.text();
            QVERIFY2(!texts[flat].isEmpty(), qPrintable(w.file.errors().join(QLatin1Char('\n'))));
        }
        // These names must match the filename entries in SolveBlocks, one for each solve.
        for (const char* output : {"dc.dat", "tr.dat"}) {
            QString failure;
            const auto nested = solve(texts[0], QLatin1String(output), &failure);
            QVERIFY2(failure.isEmpty(), qPrintable(failure + texts[0]));
            const auto flat = solve(texts[1], QLatin1String(output), &failure);
            QVERIFY2(failure.isEmpty(), qPrintable(failure + texts[1]));
            // Equal row counts are required before the loop, which indexes both results by the
            // nested one's size. Requiring rows at all keeps two empty results from passing as
            // equal.
            QVERIFY2(!nested.isEmpty() && nested.size() == flat.size(), output);
            for (int i = 0; i < nested.size(); ++i) {
                QCOMPARE(nested.at(i).size(), flat.at(i).size());
                for (int j = 0; j < nested.at(i).size(); ++j) {
                    const double a = nested.at(i).at(j), b = flat.at(i).at(j);
                    // The tolerance is relative, 1e-9 of the larger value, but never below 1e-12.
                    // At 2.5 it allows 2.5e-9; below 1e-3, as for a current of 0.5 mA, the floor
                    // applies, so values near zero are not held to an impossibly small difference.
                    QVERIFY2(qAbs(a - b) <= qMax(1e-12, 1e-9 * qMax(qAbs(a), qAbs(b))),
                             qPrintable(QStringLiteral("%1 row %2 column %3: %4 against %5").arg(output).arg(i).arg(j).arg(a).arg(b)));
                }
            }
            // The columns carry the source's current and a charging capacitor.
            QVERIFY(qAbs(nested.first().last()) > 0);
        }
    }
};

ZEFTEST_MAIN(TestSubCircuitFile)
#include "tst_subcircuitfile.moc"
