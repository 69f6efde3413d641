// The header and circuit block sections: their lines, subcircuit expansion, output
// variables, models, and the names and values that are refused.
#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"
#include "CircuitFileText.h"
#include "TestSupport.h"
#include "WriterFakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace WriterFakes;

// Drives the header and block writers through a real CCircuitFile over fake circuits and compares
// the text they produce. Most tests call block() or header(), which strip the envelope and hand
// back the errors. Refusals are checked by the error list and by the null text that an error
// leaves behind. The default property manager is static in CCircuitBlockWriter, so it outlives a
// test unless init() clears it.
class TestCircuitFileParts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This folder is not passed to setModelFolders, so a file in it counts as outside.
    QTemporaryDir m_outside;

    // The worked example: a ground on na, r1 (res, r=4700) on nb and na, vout on nb.
    struct Example
    {
        Scene scene;
        FakeElement* ground;
        FakeElement* r1;
        FakeNode* na;
        FakeNode* nb;
        FakeOutVar* vout;
        FakeRecord defaults;
        FakeDefaults manager;
        // Wires the terminals first and then groups them into nodes, as scene.node() takes the
        // terminals that belong to it. The default of r is 1000 while r1 has 4700, so r still
        // appears in the element line when the manager is in use.
        explicit Example(FakeCircuit* c = new FakeCircuit) : scene(c)
        {
            ground = scene.element("ground", "gnd1");
            ICircuitElementNode* g = ground->addTerminal("ground", "na");
            r1 = scene.element("res", "r1");
            ICircuitElementNode* p = r1->addTerminal("p", "nb");
            ICircuitElementNode* n = r1->addTerminal("n", "na");
            r1->addProperty("r", 4700.0);
            defaults.values.insert("r", 1000.0);
            manager.setDefaultProperty(r1, &defaults);
            na = scene.node("na", {g, n});
            nb = scene.node("nb", {p});
            vout = scene.output("vout", 0);
            vout->node = nb;
        }
    };

    QString model(const QString& name, const QByteArray& bytes) { return ZefTest::writeFile(m_dir.path(), name, bytes); }

    // The text of one writer for the circuit, without the envelope; the errors in *errors.
    QString section(ICircuitFilePartWriter* writer, ICircuit* circuit, QStringList* errors = nullptr)
    {
        // A new file for each call, with m_dir as its single model folder, so no errors or writers
        // carry over from an earlier call.
        CCircuitFile file;
        file.setModelFolders({m_dir.path()});
        file.setCircuit(circuit);
        file.addPartWriter(writer);
        const QString text = file.circuitFileContents();
        // Copied before the null check, because a refused text is just the case in which the
        // caller wants the errors.
        if (errors)
            *errors = file.errors();
        const QString head = "# " + writer->partName() + "\n";
        if (text.isNull())
            return QString();
        // Keeps what lies between the "# name" line and the closing lines. The two are measured,
        // not compared, so a wrong envelope shows up as a wrongly cut section.
        return text.mid(head.size(), text.size() - head.size() - QStringLiteral("\nend_cf\n\n").size());
    }
    QString block(ICircuit* circuit, QStringList* errors = nullptr)
    {
        CCircuitBlockWriter writer;
        return section(&writer, circuit, errors);
    }
    QString header(ICircuit* circuit, QStringList* errors = nullptr)
    {
        CCircuitFileHeaderPartWriter writer;
        return section(&writer, circuit, errors);
    }
    // Adds the final line feed that join() leaves out, as a section ends with one.
    static QString lines(const QStringList& l) { return l.join('\n') + '\n'; }

private slots:
    // Runs before each test function and each data row. Without it a manager set by one test would
    // hide default values in the next.
    void init() { CCircuitBlockWriter::setDefaultPropertyManager(nullptr); }

    void workedExample()
    {
        Example ex;
        // The content of the model file, not its name, goes to the top of the block.
        ex.scene.circuit->models.append({"M1", model("m.mod", "M")});
        CCircuitBlockWriter::setDefaultPropertyManager(&ex.manager);
        // The ground gets no element line; its node becomes refnode, which follows the elements,
        // and output variables come last.
        QCOMPARE(block(ex.scene.circuit), lines({"begin_circuit", "  M", "  eelement type=res name=r1 p=nb n=na r=4700",
                                                 "  refnode=na", "  outvar: vout=nodev_of_nb", "end_circuit"}));

        // a subcircuit between the ground and r1, holding its own ground and element
        Scene& s = ex.scene;
        // Built by hand so that it can be inserted at index 1: the lines must follow the element
        // list, with the expanded parts ahead of r1.
        auto* amp = new FakeSubCircuit(s.desc("amp.subckt", 5), "amp1");
        amp->setParent(s.circuit);
        s.circuit->elements.insert(1, amp);
        FakeElement* inner = s.element("cap", "c1", amp);
        inner->addTerminal("p", "nb");
        inner->addProperty("c", 1e-6);
        // The inner ground writes its refnode=nb inside the expansion, while the circuit's own
        // refnode=na still waits until after r1.
        s.element("ground", "g2", amp)->addTerminal("ground", "nb");
        // A connector leaves no line, as the expected text shows.
        s.element("connector_e", "k1", amp)->addTerminal("c", "nb");
        QCOMPARE(block(s.circuit),
                 lines({"begin_circuit", "  M", "# SubCircuit: amp1 (amp.subckt) ", "  eelement type=cap name=c1 p=nb c=1e-06",
                        "  refnode=nb", "  eelement type=res name=r1 p=nb n=na r=4700", "  refnode=na",
                        "  outvar: vout=nodev_of_nb", "end_circuit"}));
        // One block() call may ask the subcircuit for its parts just once.
        QCOMPARE(amp->partCalls, 1);
    }

    // A subcircuit element is written inline only up to the element limit, counted at
    // every level; beyond it the writer reports it and the text is refused.
    void inlinedElementLimit()
    {
        Scene s;
        auto* big = s.element<FakeSubCircuit>("big.subckt", "big1", nullptr, 5);
        // Each listing of part counts 1,000: itself and the 999 resistors added below.
        auto* part = s.element<FakeSubCircuit>("part.subckt", "part", big, 5);
        for (int i = 0; i < 999; ++i)
            s.element("res", QString("r%1").arg(i), part);
        // The same inner element listed 101 times: 101 x (1 + 999) elements.
        for (int i = 1; i < 101; ++i)
            big->elements.append(part);
        QStringList errors;
        // The listing comes to 101,000 elements, over the limit of 100,000. The error makes the
        // text null, so no resistor line can be found in it.
        const QString text = block(s.circuit, &errors);
        QVERIFY(!text.contains(QLatin1String("res")));
        QCOMPARE(errors, QStringList{"The subcircuit element \"big1\" (\"big.subckt\") holds more than 100000 internal elements."});

        // At the limit it is written.
        big->elements.removeLast();
        // With one listing fewer the count is 100 x 1,000, exactly the limit, which is still
        // allowed.
        QVERIFY(block(s.circuit, &errors).contains(QLatin1String("# SubCircuit: part (part.subckt)")));
        QVERIFY(errors.isEmpty());

        // The limit holds for the circuit's subcircuit elements together: three of
        // 40,000 each are refused, none written.
        big->elements = {part};
        // 40 listings make 40,000 elements, well within the limit for one subcircuit element.
        for (int i = 1; i < 40; ++i)
            big->elements.append(part);
        // With big1 these make 120,000. Two of them would still pass at 80,000, so the sum over
        // all three is what is refused.
        for (const char* name : {"big2", "big3"})
            s.element<FakeSubCircuit>("big.subckt", name, nullptr, 5)->elements = big->elements;
        QVERIFY(!block(s.circuit, &errors).contains(QLatin1String("res")));
        // A single error without an element name, since no one element is over the limit.
        QCOMPARE(errors,
                 QStringList{"The subcircuit elements of the circuit hold more than 100000 internal elements together."});
        big->elements = {part};
    }

    // Layout 0 is a bare circuit and layout 1 the one with globals built in the test.
    void header_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("expected");
        // The title line is written even when there is no title.
        QTest::newRow("title alone") << 0 << lines({"title: "});
        // G appears twice because each placement lists its own globals and repeats are not merged.
        // H comes between them, which shows that the first placement is finished, inner level
        // included, before the second starts. The empty string variable is written as none.
        QTest::newRow("globals of circuit and subcircuits, depth first")
            << 1 << lines({"title: Filter", "greal R=1000", "ginteger N=4", "gstring S=none", "greal G=10", "greal H=2",
                           "greal G=10"});
    }
    void header()
    {
        QFETCH(int, layout);
        QFETCH(QString, expected);
        Scene s;
        if (layout == 1) {
            s.circuit->setTitle("Filter");
            // The last argument chooses the keyword: true gives greal, false gives ginteger.
            s.circuit->addGlobalVariable("R", 1000, true);
            s.circuit->addGlobalVariable("N", 4, false);
            s.circuit->addStringGlobalVariable("S", "");
            for (int i = 0; i < 2; ++i) { // two placements of one subcircuit
                auto* sub = s.element<FakeSubCircuit>("f.subckt", QString("f%1").arg(i), nullptr, 5);
                sub->addGlobalVariable("G", 10, true);
                // Only the first placement gets an inner level; with that the expected order tells
                // depth first from level by level.
                if (i == 0)
                    s.element<FakeSubCircuit>("g.subckt", "inner", sub, 5)->addGlobalVariable("H", 2, true);
            }
        }
        QStringList errors;
        QCOMPARE(header(s.circuit, &errors), expected);
        QVERIFY(errors.isEmpty());
    }

    // Numbers have six significant digits and no trailing zeros: 1234567 rounds to 1.23457e+06.
    // The exponent form starts at 1e6 and at 1e-5, so 100000 and 0.0001 stay plain.
    void realValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("2200") << 2200.0 << "2200";
        QTest::newRow("100000") << 100000.0 << "100000";
        QTest::newRow("1e6") << 1e6 << "1e+06";
        QTest::newRow("1234567") << 1234567.0 << "1.23457e+06";
        QTest::newRow("1e-4") << 1e-4 << "0.0001";
        QTest::newRow("1e-5") << 1e-5 << "1e-05";
        QTest::newRow("third") << 1.0 / 3 << "0.333333";
        QTest::newRow("10") << 10.0 << "10";
        QTest::newRow("-2.5e-300") << -2.5e-300 << "-2.5e-300";
    }
    void realValues()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        Scene s;
        s.element("res", "r1")->addProperty("r", value);
        // Index 1 is the line after begin_circuit, where the only element stands.
        QCOMPARE(block(s.circuit).split('\n').at(1), "  eelement type=res name=r1 r=" + text);
    }

    // Puts the element kinds side by side in one circuit. The number given to element() decides
    // the keyword: 1 gives delement, 3 gives telement, and for 9 the type name itself opens the
    // line.
    void elementLines()
    {
        FakeRealtimeCircuit* rt = new FakeRealtimeCircuit;
        Scene s(rt);
        FakeElement* a = s.element("res", "r1");
        a->addTerminal("p", "n1");
        // The model name goes between the element name and the terminals.
        a->m_model = "rmod";
        // The line feed becomes a blank. Left as it is, "lines" would stand on a line of its own
        // and be read as input.
        a->m_comment = "two\nlines";
        a->addProperty("r", "1k", "rparams");
        FakeElement* conn = s.element("connector_e", "k1");
        conn->addTerminal("c", "n1");
        // The connector has no line, and its comment must vanish with it.
        conn->m_comment = "never written";
        FakeElement* odd = s.element("weird", "w1", nullptr, 9);
        odd->addProperty("k", "1");
        s.element("gate", "x1", nullptr, 1);
        // Of two grounds the later one decides: refnode is n2, and n1 is not written.
        s.element("ground", "ga")->addTerminal("ground", "n1");
        s.element("ground", "gb")->addTerminal("ground", "n2");
        // A ground on an x terminal is kept apart and gives x_refnode, so it does not compete with
        // the two above.
        s.element("e_ground", "xg")->addTerminal("e_ground", "x0", "x");
        FakeElement* power = s.element("assign_power", "ap", nullptr, 3);
        ICircuitElementNode* pin = power->addTerminal("power", "pn", "p");
        FakeElement* heater = s.element("heater", "h1", nullptr, 3);
        FakeNode* pn = s.node("pn", {pin}, "p");
        // The heater is found through this property of the node, not through the assign_power
        // element: the line pn=power_of_h1 joins the node's name and the heater's.
        pn->props.append({"ECE_Element", "Assign Power", QVariant::fromValue<ICircuitElement*>(heater)});
        // an assign-power element inside a subcircuit gets no line
        auto* sub = s.element<FakeSubCircuit>("s.subckt", "s1", nullptr, 5);
        s.element("assign_power", "ap2", sub, 3)->addTerminal("power", "q", "p");

        QStringList errors;
        // The lines do not follow the element list throughout: element lines and the subcircuit
        // come first, then the reference nodes, then assign_power, although ap was added before h1
        // and s1.
        QCOMPARE(block(rt, &errors),
                 lines({"begin_circuit realtime", "# two lines", "  eelement type=res name=r1 model=rmod p=n1 r=1k",
                        "  weird name=w1 k=1", "  delement type=gate name=x1", "  telement type=heater name=h1",
                        "# SubCircuit: s1 (s.subckt) ", "  refnode=n2", "  x_refnode=x0",
                        "  assign_power pn=power_of_h1", "end_circuit"}));
        QVERIFY(errors.isEmpty());

        // The word realtime depends on the flag, not on the class of the circuit. An empty circuit
        // still gets its two block lines.
        rt->realtime = false;
        rt->elements.clear();
        QCOMPARE(block(rt), lines({"begin_circuit", "end_circuit"}));
    }

    // Covers one text value and one number, both equal to their defaults, so the element line ends
    // after the name.
    void defaultsAreLeftOut()
    {
        Scene s;
        FakeElement* e = s.element("res", "r1");
        e->addProperty("r", "1k");
        e->addProperty("tc", 0.0);
        FakeRecord record;
        record.values = {{"r", "1k"}, {"tc", 0.0}};
        FakeDefaults manager;
        manager.setDefaultProperty(e, &record);
        CCircuitBlockWriter::setDefaultPropertyManager(&manager);
        QCOMPARE(block(s.circuit).split('\n').at(1), "  eelement type=res name=r1");
        {
            // Destroyed at the end of this block while still registered. The writer must drop the
            // pointer then, or the next block() call would use a dead object.
            FakeDefaults gone; // a manager that dies is forgotten
            CCircuitBlockWriter::setDefaultPropertyManager(&gone);
        }
        QCOMPARE(CCircuitBlockWriter::defaultPropertyManager(), nullptr);
        // Without a manager nothing counts as a default, so tc is written even though it is zero.
        QCOMPARE(block(s.circuit).split('\n').at(1), "  eelement type=res name=r1 r=1k tc=0");
    }

    // The kind picks the case in the switch of the test; letter is the type of the node and its
    // terminal. An empty line means that an error is expected instead.
    void outputVariables_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("ac");
        QTest::addColumn<QString>("line"); // empty: refused
        QTest::newRow("node e") << 0 << "e" << false << "outvar: v=nodev_of_nx";
        QTest::newRow("node e ac") << 0 << "e" << true << "outvar: v=nodev_ac_of_nx";
        // A d node gives dvar_of_ even under ac, unlike e and g, which switch to an _ac_ form.
        QTest::newRow("node d ac") << 0 << "d" << true << "outvar: v=dvar_of_nx";
        QTest::newRow("node t") << 0 << "t" << false << "outvar: v=tmpr_of_nx";
        QTest::newRow("node p") << 0 << "p" << false << "outvar: v=pwr_of_nx";
        QTest::newRow("node g ac") << 0 << "g" << true << "outvar: v=var_ac_of_nx";
        QTest::newRow("node x") << 0 << "x" << false << "outvar: v=xvar_of_nx";
        // The letter a has no output form, so the variable is refused instead of being written
        // with a guessed prefix.
        QTest::newRow("node a") << 0 << "a" << false << "";
        QTest::newRow("terminal") << 1 << "e" << false << "outvar: v=nodev_of_nx";
        QTest::newRow("element variable") << 2 << "" << false << "outvar: v=i_of_r1";
        // The port belongs to the node named outer in the surrounding circuit, and that name is
        // written, not the name of the port.
        QTest::newRow("port of a subcircuit: the outer node") << 3 << "e" << false << "outvar: v=nodev_of_outer";
        QTest::newRow("exposed variable") << 4 << "" << false << "outvar: v=i_of_c$4";
        QTest::newRow("exposed variable not found") << 5 << "" << false << "";
        QTest::newRow("exposed variable without information") << 6 << "" << false << "";
        QTest::newRow("nested variable not found") << 7 << "" << false << "";
        QTest::newRow("element that cannot write it") << 8 << "" << false << "";
    }
    void outputVariables()
    {
        QFETCH(int, kind);
        QFETCH(QString, letter);
        QFETCH(bool, ac);
        QFETCH(QString, line);
        Scene s;
        FakeElement* r1 = s.element("res", "r1");
        // The terminal and its node share the letter, so the node and terminal cases can be
        // compared.
        ICircuitElementNode* p = r1->addTerminal("p", "nx", letter);
        FakeNode* nx = s.node("nx", {p}, letter);
        auto* sub = s.element<FakeSubCircuit>("amp.subckt", "amp1", nullptr, 5);
        sub->terminals.append(new FakeTerminal(sub, "in", "e"));
        s.node("outer", {sub->terminals.last()});
        // What the subcircuit offers for its exposed variables. The first is a usable statement;
        // the other two are messages in place of one, and the writer must refuse them instead of
        // copying them into the file.
        sub->statements = {{"gain", "v=i_of_c$4"}, {"info", "# information about this out-var not available!"},
                           {"deep", "v=Error!!!"}};
        // This element has a variable i just like r1, but its type number 6 has no output form.
        FakeElement* six = s.element("other", "o1", nullptr, 6);
        // Kinds 0, 1 and 2 pass through as node, terminal and element variable. Higher ones start
        // as 2, and case 3 sets the kind back to 1.
        FakeOutVar* v = s.output("v", qMin(kind, 2));
        v->ac = ac;
        switch (kind) {
        case 0: v->node = nx; break;
        case 1: v->element = r1; v->terminal = p; break;
        case 2: v->element = r1; v->variable = "i"; break;
        case 3: v->kind = 1; v->element = sub; v->terminal = sub->terminals.last(); break;
        case 4: v->element = sub; v->variable = "gain"; break;
        case 5: v->element = sub; v->variable = "none"; break;
        case 6: v->element = sub; v->variable = "info"; break;
        case 7: v->element = sub; v->variable = "deep"; break;
        case 8: v->element = six; v->variable = "i"; break;
        }
        QStringList errors;
        const QString text = block(s.circuit, &errors);
        if (line.isEmpty()) {
            // One bad variable gives one error, and that error refuses the whole text.
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith("The output variable \"v\" cannot be written"), qPrintable(errors.first()));
            QVERIFY(text.isNull());
        } else {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
            // The line feeds and the indentation are part of the search, so a longer line that
            // merely contains the expected text does not pass.
            QVERIFY2(text.contains("\n  " + line + "\n"), qPrintable(text));
        }
    }

    // A row names the item to spoil, the bad text and a part of the expected error. The texts are
    // ones that would change the meaning of the file: "1k r2=5" would read as a second property,
    // and "1k\neelement type=x" as another element.
    void refusedNamesAndValues_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("error");
        const QString omega = QString::fromUtf8("\xce\xa9");
        struct Row
        {
            const char* what;
            QString bad;
            const char* error;
        };
        const QList<Row> rows = {
            {"value", "1k r2=5", "Value of r in r1 of type res holds a blank"},
            {"value", "1k\neelement type=x", "holds a line break"},
            {"value", "1" + omega, "outside Latin-1"},
            {"value", "a=b", "holds \"=\""},
            {"value", QString("1\x01"), "control character"},
            {"value", "  ", "Value of r in r1 of type res is empty."},
            {"caption", "r 1", "The caption \"r 1\" holds a blank."},
            {"caption", "", "Ccaption for element of type res was not specified"},
            {"node", "n 1", "Value of p in r1 of type res holds a blank"},
            {"model", "m=1", "The model name \"m=1\" holds \"=\"."},
            {"type", "re s", "The element type name \"re s\" holds a blank."},
            {"outvar", "v\n", "The output variable \"v\\n\" cannot be written"},
            {"title", "A\nrefnode=x", "The title \"A\\nrefnode=x\" holds a line break."},
            {"global name", "G 1", "The name of the global variable \"G 1\" holds a blank."},
            {"global value", "1\r", "The value of the global variable \"G\" holds a line break."},
            {"model file", "missing.mod", "cannot be read: the file does not exist."},
            {"model file", "outside", "lies outside the project and model library folders"},
            {"model file", "link.mod", "lies outside the project and model library folders"},
            {"model file", "big.mod", "larger than 16 MiB"},
        };
        // shown() turns line feeds and control characters into visible escapes, which keeps the
        // row names on one line.
        for (const Row& r : rows)
            QTest::newRow(qPrintable(QString(r.what) + ": " + CircuitFileText::shown(r.bad))) << r.what << r.bad << r.error;
    }
    // Spoils one item and leaves the rest valid, so exactly one error may come back and it must be
    // about that item.
    void refusedNamesAndValues()
    {
        QFETCH(QString, what);
        QFETCH(QString, bad);
        QFETCH(QString, error);
        Scene s;
        FakeDesc* res = s.desc(what == "type" ? bad : "res");
        FakeElement* r1 = new FakeElement(res, what == "caption" ? bad : "r1");
        r1->setParent(s.circuit);
        s.circuit->elements.append(r1);
        r1->addTerminal("p", what == "node" ? bad : "n1");
        r1->addProperty("r", what == "value" ? bad : "1k");
        if (what == "model")
            r1->m_model = bad;
        FakeOutVar* v = s.output(what == "outvar" ? bad : "v", 0);
        v->node = s.node("n1", {r1->terminals.first()});
        // The default title holds an omega in all other rows and raises no error: a title may
        // leave Latin-1, while a value may not.
        s.circuit->setTitle(what == "title" ? bad : QString::fromUtf8("\xce\xa9 filter"));
        if (what.startsWith("global"))
            s.circuit->addGlobalVariable(what == "global name" ? bad : "G", what == "global value" ? bad : "1", true);
        if (what == "model file") {
            // A valid entry goes first in the list, so the one error must come from the second
            // entry.
            model("ok.mod", "M");
            // The folder is shared by all rows, and QFile::link fails if the link is already
            // there.
            QFile::remove(m_dir.filePath("link.mod"));
            const QString outside = ZefTest::writeFile(m_outside.path(), "o.mod", "O");
            // The link lies inside the model folder but its target does not, so the check has to
            // follow links before it compares folders.
            QFile::link(outside, m_dir.filePath("link.mod"));
            // One byte over the limit. The file is written once and kept, as no later row needs it
            // changed.
            if (bad == "big.mod" && !QFile::exists(m_dir.filePath(bad)))
                model(bad, QByteArray(CircuitFileText::maxModelFileSize + 1, 'x'));
            s.circuit->models = {{"ok", "ok.mod"}, {"m", bad == "outside" ? outside : m_dir.filePath(bad)}};
        }
        CCircuitFile file;
        file.setModelFolders({m_dir.path()});
        file.setCircuit(s.circuit);
        // Both writers take part, because the title and the globals belong to the header and
        // everything else to the block.
        CCircuitFileHeaderPartWriter head;
        CCircuitBlockWriter body;
        file.addPartWriter(&head);
        file.addPartWriter(&body);
        QVERIFY(file.circuitFileContents().isNull());
        QCOMPARE(file.errors().size(), 1);
        QVERIFY2(file.errors().first().contains(error), qPrintable(file.errors().first()));
    }

    void commentsAndTitleKeepWhatTheyCan()
    {
        Scene s;
        s.circuit->setTitle(QString::fromUtf8("\xce\xa9 filter = x"));
        FakeElement* e = s.element("res", "r1");
        // The carriage return, the line feed and the tab become one blank each, which is why two
        // blanks follow the a.
        e->m_comment = "a\r\nb\tc";
        CCircuitFile file;
        file.setCircuit(s.circuit);
        CCircuitFileHeaderPartWriter head;
        CCircuitBlockWriter body;
        file.addPartWriter(&head);
        file.addPartWriter(&body);
        QTemporaryDir dir;
        // Goes through the disk so that the written bytes are compared: the omega of the title
        // arrives as "?", and its "=" is kept.
        file.writeCircuitFile(dir.filePath("tmp.in"));
        QVERIFY(file.errors().isEmpty());
        QFile in(dir.filePath("tmp.in"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("# Header\ntitle: ? filter = x\n\n# CircuitBlock\nbegin_circuit\n# a  b c\n"
                                          "  eelement type=res name=r1\nend_circuit\n\nend_cf\n\n"));
    }

    void modelFilesAreCopiedUpToTheirFirstNul()
    {
        Scene s;
        // The length is given because QByteArray would otherwise stop at the NUL: 5 + 1 + 5 + 1 +
        // 4 = 16 bytes. The same file is then listed again by a relative path.
        s.circuit->models = {{"a", model("models/a.mod", QByteArray("line1\nline2\0rest", 16))},
                             {"b", "models/a.mod"}}; // relative: from the first folder
        // "rest" is gone, every model line is indented, and the second copy starts on a new line
        // although the first has no line feed at its end. A file listed twice is copied twice.
        QCOMPARE(block(s.circuit), lines({"begin_circuit", "  line1", "  line2", "  line1", "  line2", "end_circuit"}));
    }
};

ZEFTEST_MAIN(TestCircuitFileParts)
#include "tst_circuitfileparts.moc"
