// The output block statement: its text, its variable list and how it follows the circuit.
#include "COutputBlockStatement.h"
#include "SolveBlockFixture.h"

#include <TestSupport.h>

#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

using namespace SolveBlockFixture;

// The whole text of a fresh statement. Tests compare it character by character, so the order of
// keys, the indents and the blank after "variables:" all count. It has no control line, because
// that line appears only once one of its settings has a value.
static const QString newText = QStringLiteral(
    "begin_output\n"
    "  filename=output.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
    "  variables: \n"
    "end_output\n");

// Records what the property editor would read when the editor tells it of a change.
class EditorReader : public QObject
{
    Q_OBJECT
public:
    // Not owned. The slot uses both pointers unchecked, so they must be set before the editor can
    // emit anything.
    IEditableProperties* statement = nullptr;
    QWidget* editor = nullptr;
    QList<QStringList> reads;
public slots:
    // Asks for the value as the editor holds it, for property 0, the variable list. Each call
    // appends one entry, so the size of reads is also the number of notifications.
    void onEditorChanged() { reads << statement->editorValue(0, editor).toStringList(); }
};

// Tests that need no circuit take a bare statement from CreateStatement(). The others go through a
// Session, whose circuit supplies the variables that names in the list are matched against.
// Results are checked both as lists and as the written block text.
class TestOutputBlock : public QObject
{
    Q_OBJECT

    static COutputBlockStatement* output(ISolveBlockStatement* s)
    {
        // qobject_cast needs a QObject, which containerObject() supplies. It gives null for
        // another kind of statement, and callers use the result unchecked.
        return qobject_cast<COutputBlockStatement*>(s->containerObject());
    }

private slots:
    void newStatementText()
    {
        std::unique_ptr<ISolveBlockStatement> s(COutputBlockStatement::CreateStatement());
        QCOMPARE(written(s.get()), newText);
        QCOMPARE(s->toHtml(), "<pre>" + newText + "</pre>");
        QCOMPARE(s->description(), QStringLiteral("Output Block Statement"));
        QSignalSpy modified(s->containerObject(), SIGNAL(modified()));
        // An empty name still counts as a change, even the second time when nothing differs: two
        // calls give two signals. The text below stays the same, so an empty name is written as
        // output.dat.
        output(s.get())->setFileName(QString());
        output(s.get())->setFileName(QString());
        QCOMPARE(modified.count(), 2);
        QCOMPARE(written(s.get()), newText);
        QCOMPARE(output(s.get())->fileName(), QStringLiteral("output.dat"));
        // The third signal comes from the reads between the two counts, not from a setter, so the
        // order of these checks matters.
        QCOMPARE(modified.count(), 3);
    }

    // Each row names a property and the key it writes. The key carries its own leading blank,
    // which separates it from "control:".
    void controlLine_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::newRow("fixed") << QByteArray("FixedInterval") << " fixed_interval=";
        QTest::newRow("start") << QByteArray("OutTStart") << " out_tstart=";
        QTest::newRow("end") << QByteArray("OutTEnd") << " out_tend=";
        QTest::newRow("fourier") << QByteArray("NFourier") << " n_fourier=";
        QTest::newRow("delta") << QByteArray("DeltaPhase") << " delta_phase=";
        QTest::newRow("min") << QByteArray("MinPhase") << " min_phase=";
        QTest::newRow("max") << QByteArray("MaxPhase") << " max_phase=";
    }
    void controlLine()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        std::unique_ptr<ISolveBlockStatement> s(COutputBlockStatement::CreateStatement());
        // setProperty() returns true only for a property the class declares and a value it can
        // convert. A misspelt name would make a dynamic property and return false, so the row
        // fails here and not at the text.
        QVERIFY(s->containerObject()->setProperty(property.constData(), "32"));
        QString expected = newText;
        // The control line belongs right before "end_output". For the row "start" the inserted
        // line is "  control: out_tstart=32".
        expected.insert(expected.indexOf("end_output"), "  control:" + key + "32\n");
        QCOMPARE(written(s.get()), expected);
    }

    void settingsAndVariablesLines()
    {
        Session session;
        ICircuitOutputVariable* ia = session.addVariable("ia");
        // The second argument makes vb an AC variable, which the list offers as two entries,
        // phase_of_vb and mag_of_vb, instead of one plain name.
        session.addVariable("vb", true);
        std::unique_ptr<ISolveBlockStatement> s(session.create("output block"));
        COutputBlockStatement* o = output(s.get());
        o->setFourier(true);
        o->setAppend(true);
        o->setLimitLines(7);
        // Just two of the seven control settings are given, and the written line holds just those
        // two, parted by a blank.
        o->setNFourier("32");
        o->setMaxPhase("90");
        // The order passed in is not kept. The result follows the circuit's order, with phase
        // before magnitude for an AC variable, and "nobody" is dropped because no variable has
        // that name.
        o->setPropertyValue(0, QStringList({"mag_of_vb", "ia", "phase_of_vb", "nobody"}));
        QCOMPARE(o->outputVariables(), QStringList({"ia", "phase_of_vb", "mag_of_vb"}));
        QCOMPARE(o->outputVariableObjects().first(), ia);
        QCOMPARE(written(s.get()),
                 QStringLiteral("begin_output\n"
                                "  filename=output.dat limit_lines=7 append=yes fourier=yes output_hz=yes nyquist=no\n"
                                "  variables: ia phase_of_vb mag_of_vb\n"
                                "  control: n_fourier=32 max_phase=90\n"
                                "end_output\n"));
        // The property's display text joins names with a comma and a blank, while the block's text
        // uses a blank alone.
        QCOMPARE(o->propertyValueString(0), QStringLiteral("ia, phase_of_vb, mag_of_vb"));
    }

    // The column "parsed" is what the typed text splits into, and "kept" is what remains once that
    // list is set on a statement whose circuit has ia and vc. The two differ because splitting
    // does not check names; setting does.
    void listFromValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parsed");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("solution last drops the rest") << "ia, solution" << QStringList({"ia", "solution"})
                                                      << QStringList({"solution"});
        QTest::newRow("solution not last is dropped") << "solution, ia" << QStringList({"solution", "ia"})
                                                      << QStringList({"ia"});
        QTest::newRow("empty parts dropped") << "ia, , vc" << QStringList({"ia", "vc"}) << QStringList({"ia", "vc"});
        // The separator is a comma followed by a blank, so this stays one name, "ia,vc", which
        // matches no variable and leaves the list empty.
        QTest::newRow("no split without blank") << "ia,vc" << QStringList({"ia,vc"}) << QStringList();
        // Splitting keeps the repeat. Setting drops it and puts ia first, since ia was added to
        // the circuit before vc.
        QTest::newRow("twice taken once") << "vc, ia, vc" << QStringList({"vc", "ia", "vc"})
                                          << QStringList({"ia", "vc"});
        QTest::newRow("case counts") << "IA" << QStringList({"IA"}) << QStringList();
    }
    void listFromValue()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parsed);
        QFETCH(QStringList, kept);
        Session session;
        session.addVariable("ia");
        session.addVariable("vc");
        std::unique_ptr<ISolveBlockStatement> s(session.create("output block"));
        COutputBlockStatement* o = output(s.get());
        const QVariant value = o->propertyValueFromString(0, text);
        QCOMPARE(value.toStringList(), parsed);
        // Made after the parsing, so it counts signals from setPropertyValue() alone.
        QSignalSpy modified(o, SIGNAL(modified()));
        o->setPropertyValue(0, value);
        QCOMPARE(o->outputVariables(), kept);
        // The solution branch too: the block shows the new line.
        QCOMPARE(modified.count(), 1);
    }

    void followsTheCircuit()
    {
        Session session;
        ICircuitOutputVariable* ia = session.addVariable("ia");
        ICircuitOutputVariable* vb = session.addVariable("vb", true);
        // Never put in the list, so that its removal further down can show that unlisted variables
        // cause no signal.
        ICircuitOutputVariable* other = session.addVariable("other");
        std::unique_ptr<ISolveBlockStatement> s(session.create("output block"));
        COutputBlockStatement* o = output(s.get());
        o->setPropertyValue(0, QStringList({"ia", "phase_of_vb", "mag_of_vb"}));
        QSignalSpy modified(o, SIGNAL(modified()));

        // Renaming vb changes two entries but emits modified once. With the rename of ia that
        // makes the 2 checked below.
        vb->setOutputVariableName("vc");
        ia->setOutputVariableName("ib");
        QCOMPARE(o->outputVariables(), QStringList({"ib", "phase_of_vc", "mag_of_vc"}));
        QCOMPARE(modified.count(), 2);

        // Losing the AC flag leaves one plain entry, not a duplicate column.
        vb->setACType(false);
        QCOMPARE(o->outputVariables(), QStringList({"ib", "vc"}));
        QCOMPARE(o->outputVariableObjects().size(), 2);
        // Gaining it back keeps the plain entry.
        vb->setACType(true);
        QCOMPARE(o->outputVariables(), QStringList({"ib", "vc"}));

        // Drops the signals of the earlier renames and AC switches, so the counts below belong to
        // the removals alone.
        modified.clear();
        session.circuit()->removeOutputVariable(other);
        QCOMPARE(modified.count(), 0);
        session.circuit()->removeOutputVariable(vb);
        QCOMPARE(o->outputVariables(), QStringList({"ib"}));
        QCOMPARE(modified.count(), 1);
    }

    // What an undo of deletions does: the owners come back under their names, then their
    // variables are made, named and given their AC flag. Each entry returns to its place.
    void variablesMadeAgainTakeBackTheirEntries()
    {
        Session session;
        ICircuit* c = session.circuit();
        // The order of steps matters: the node has its name before its variable exists, and the AC
        // flag comes last. An entry can be recognised only by node name and variable name
        // together, and its phase and magnitude forms only once the flag is set.
        auto nodeVariable = [&](const QString& node, const QString& name, bool ac) {
            auto* n = new CCircuitNode(c->containerObject());
            n->setNodeName(node);
            ICircuitOutputVariable* v = c->addOutputVariable(n);
            v->setOutputVariableName(name);
            v->setACType(ac);
            return v;
        };
        ICircuitOutputVariable* vout = nodeVariable("n1", "vout", false);
        ICircuitOutputVariable* vin = nodeVariable("n2", "vin", true);
        // Stays in the circuit until near the end, so the list is never empty and the returning
        // entries have a neighbour to be placed against.
        nodeVariable("n3", "iD1", false);
        ICircuitOutputVariable* other = nodeVariable("n4", "other", false);
        std::unique_ptr<ISolveBlockStatement> s(session.create("output block"));
        COutputBlockStatement* o = output(s.get());
        const QStringList all({"vout", "phase_of_vin", "mag_of_vin", "iD1"});
        o->setPropertyValue(0, all);
        QCOMPARE(o->outputVariables(), all);

        c->removeOutputVariable(vout);
        c->removeOutputVariable(vin);
        c->removeOutputVariable(other);
        QCOMPARE(o->outputVariables(), QStringList({"iD1"}));
        // Another variable of the name on another node is not the one that went.
        nodeVariable("n9", "vin", true);
        QCOMPARE(o->outputVariables(), QStringList({"iD1"}));

        nodeVariable("n2", "vin", true);
        QCOMPARE(o->outputVariables(), QStringList({"phase_of_vin", "mag_of_vin", "iD1"}));
        QSignalSpy modified(o, SIGNAL(modified()));
        // It was not in the list when it was removed, so its return must not touch the list or
        // emit modified.
        nodeVariable("n4", "other", false);
        QCOMPARE(modified.count(), 0);
        // This variable is made last but its entry goes back to the front, so the place comes from
        // the remembered list and not from the circuit's present order.
        ICircuitOutputVariable* back = nodeVariable("n1", "vout", false);
        QCOMPARE(o->outputVariables(), all);
        // The entry must refer to the new object, as the old one has been removed from the
        // circuit.
        QCOMPARE(o->outputVariableObjects().first(), back);
        QCOMPARE(modified.count(), 1);

        // Gone again and made again: again at its place, once.
        c->removeOutputVariable(back);
        nodeVariable("n1", "vout", false);
        // A second variable with the same node and name finds the entry already taken, so vout is
        // listed once.
        nodeVariable("n1", "vout", false);
        QCOMPARE(o->outputVariables(), all);

        // A list chosen anew forgets what went before it.
        c->removeOutputVariable(o->outputVariableObjects().last());
        // The variable just removed was that of iD1. Setting a list discards its remembered entry,
        // so making iD1 again below adds nothing.
        o->setPropertyValue(0, QStringList({"other"}));
        nodeVariable("n3", "iD1", false);
        QCOMPARE(o->outputVariables(), QStringList({"other"}));
    }

    // The last two rows change the type after the statement was added. They fail if the dialog
    // goes by the type at the time of adding: "solution" is offered in blocks that are not AC now.
    void dialogOffersSolutionByTheBlocksCurrentType_data()
    {
        QTest::addColumn<int>("typeWhenAdded");
        QTest::addColumn<int>("typeNow");
        QTest::addColumn<bool>("solution");
        QTest::newRow("DC") << 0 << 0 << true;
        QTest::newRow("AC") << 1 << 1 << false;
        QTest::newRow("made AC later") << 0 << 1 << false;
        QTest::newRow("AC made transient") << 1 << 3 << true;
    }
    void dialogOffersSolutionByTheBlocksCurrentType()
    {
        QFETCH(int, typeWhenAdded);
        QFETCH(int, typeNow);
        QFETCH(bool, solution);
        Session session;
        session.addVariable("ia");
        session.addVariable("vb", true);
        CSolveBlockWidget* block = session.addBlock(typeWhenAdded);
        ISolveBlockStatement* s = session.create("output block");
        // Here the statement is handed to the block and the test does not delete it, unlike the
        // tests that hold it in a unique_ptr.
        block->addStatement(s);
        block->setSolveBlockType(CSolveBlockWidget::SolveBlockType(typeNow));
        COutputBlockStatement* o = output(s);

        std::unique_ptr<QWidget> button(o->createEditor(0));
        EditorReader reader;
        reader.statement = o;
        reader.editor = button.get();
        o->connectEditor(0, button.get(), &reader, SLOT(onEditorChanged()));

        ZefTest::ScriptedResponder responder;
        QStringList offered, tips;
        // Runs while the dialog is open. It notes each entry and ticks all but phase_of_vb, so the
        // accepted list differs from the offered one.
        responder.onDialog = [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Select output variables"));
            auto* list = dialog->findChild<QListWidget*>("listWidget");
            for (int i = 0; i < list->count(); ++i) {
                offered << list->item(i)->text();
                tips << list->item(i)->toolTip();
                if (list->item(i)->text() != "phase_of_vb")
                    list->item(i)->setCheckState(Qt::Checked);
            }
        };
        // Taken in order: the first press of the button ends in OK, the second in Cancel.
        responder.dialogResults = {QDialog::Accepted, QDialog::Rejected};
        QSignalSpy modified(o, SIGNAL(modified()));
        QTest::mousePress(button.get(), Qt::LeftButton);
        QTest::mouseRelease(button.get(), Qt::LeftButton);
        // The block's preview hears of the new list at once.
        QCOMPARE(modified.count(), 1);
        QVERIFY2(o->toHtml().contains("variables: ia mag_of_vb"), qPrintable(o->toHtml()));
        // Offered in the circuit's order, phase before magnitude, with "solution" last where it
        // applies.
        QStringList expected({"ia", "phase_of_vb", "mag_of_vb"});
        if (solution)
            expected << "solution";
        QCOMPARE(offered, expected);
        // Each entry says its kind; AC entries say so outside AC blocks.
        const QString notAc = typeNow == int(CSolveBlockWidget::AC) ? QString() : QString(" (this block is no AC block)");
        // The first three tips only, since a fourth entry exists just in the rows that offer
        // "solution".
        QCOMPARE(tips.mid(0, 3), (QStringList{"ia: the variable's value", "AC variable vb: its phase in degrees in an AC block" + notAc,
                                              "AC variable vb: its magnitude in an AC block" + notAc}));
        // From here on expected is the chosen list. In the rows with "solution" it stands beside
        // the other names, whereas in listFromValue a last "solution" displaces them.
        expected.removeOne("phase_of_vb");
        // The editor is read once, after OK, and sees the new list.
        QCOMPARE(reader.reads, QList<QStringList>({expected}));
        QCOMPARE(o->outputVariables(), expected);

        // Cancel changes nothing and tells nobody.
        QTest::mousePress(button.get(), Qt::LeftButton);
        QCOMPARE(reader.reads.size(), 1);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(o->outputVariables(), expected);
    }
};

// The .moc include that follows is needed because the Q_OBJECT classes are declared in this .cpp;
// without it their meta-object code would be missing at link time.
ZEFTEST_MAIN(TestOutputBlock)
#include "tst_outputblock.moc"
