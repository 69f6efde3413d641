// The parameter, sweep, frequency and initial-solution statements: their lines,
// editors, element following and stored value lists.
#include "../circuit/CircuitFixtures.h"
#include "CFrequencyStatements.h"
#include "CMandatoryStatements.h"
#include "CPropertyEditor.h"
#include "CParameterStatements.h"
#include "CSolveBlockStatementFactory.h"
#include "CSweepStatements.h"
#include "SolveBlockFixture.h"

#include <IEditableProperties.h>
#include <TestSupport.h>

#include <QComboBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace SolveBlockFixture;

namespace
{
// The result is null when the statement's object does not implement IEditableProperties.
// castsAndCounts checks for exactly that; the other tests use the pointer unchecked and so must
// pass a statement that has listed properties.
IEditableProperties* editable(ISolveBlockStatement* s)
{
    return qobject_cast<IEditableProperties*>(s->containerObject());
}

// Elements of one description in the session's circuit: integer parameters "n" and
// "P", real parameters "P" and "r", start-up parameter "v0".
class Elements
{
public:
    // The session is held by reference and used again in the destructor, so a test must declare
    // its Session before its Elements.
    explicit Elements(const Session& session) : m_session(session)
    {
        m_desc.ip["n"] = "1";
        // "P" is both an integer and a real parameter on purpose: the parameter editor then has to
        // list the name twice, which editorsOfferTheCircuit and typedParameterIsTakenOrRefused
        // expect.
        m_desc.ip["P"] = "2";
        m_desc.rp["P"] = "3";
        m_desc.rp["r"] = "4";
        m_desc.st["v0"] = "0";
    }
    // Takes every element still alive out of the circuit and deletes it. One that a test has
    // already removed shows up here as a null pointer, which remove() skips.
    ~Elements()
    {
        for (const QPointer<CCircuitElement>& e : qAsConst(m_made))
            remove(e);
    }
    // Puts a new element into the circuit and then names it. Names need not be unique:
    // followsItsElement adds "E" twice. This object keeps ownership, so callers must not delete
    // the returned pointer but pass it to remove().
    CCircuitElement* add(const QString& name)
    {
        ICircuit* circuit = m_session.circuit();
        auto* solver = qobject_cast<CCircuitSolver*>(circuit->solver()->containerObject());
        CCircuitElement* e = CircuitFixtures::makeElement(solver, &m_desc);
        circuit->addElement(e);
        e->setElementCaption(name);
        m_made << e;
        return e;
    }
    // The element leaves the circuit before it is deleted, so the circuit is not left holding a
    // dead pointer. A null pointer is accepted because the destructor passes on cleared entries.
    void remove(CCircuitElement* e)
    {
        if (!e)
            return;
        m_session.circuit()->removeElement(e);
        delete e;
    }

private:
    const Session& m_session;
    // The elements are made with the address of this member. The destructor body deletes them
    // before members are destroyed, so the description outlives them.
    CircuitFixtures::FakeDesc m_desc;
    // QPointer turns null when its element is deleted, which is what lets remove() run early in a
    // test without a second delete in the destructor. The list itself is never shortened.
    QList<QPointer<CCircuitElement>> m_made;
};

// Returns the texts of a combo box in their order. A null widget, or one that is not a combo box,
// gives an empty list just as an empty combo box does.
QStringList itemsOf(QWidget* editor)
{
    QStringList items;
    auto* combo = qobject_cast<QComboBox*>(editor);
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
} // namespace

// Each test builds its own objects, so nothing carries over from one test or data row to the next.
// Tests that need a circuit, blocks or written text start from a Session; castsAndCounts and
// divisionSweepStaysLinear get by with the bare statement factory.
class TestParameterStatements : public QObject
{
    Q_OBJECT

private slots:
    // Settings by name as the mandatory statements file gives them ("name=value"),
    // then the written line.
    void lines_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("settings");
        // An empty string here means that the statement writes no line at all, and lines() then
        // expects its description in the preview.
        QTest::addColumn<QString>("line");
        // Settings are applied from left to right, and Element has to come before Parameter:
        // choosing an element forgets the parameter, as followsItsElement shows.
        const QStringList eP = {"Element=E", "Parameter=P"};
        QTest::newRow("set parameter, new") << "set parameter" << QStringList() << "";
        QTest::newRow("set parameter, no parameter") << "set parameter" << QStringList({"Element=E", "Value=1"}) << "";
        // The circuit of lines() holds only "E", so the name "X" finds no element and the
        // statement stays without one.
        QTest::newRow("set parameter, no element") << "set parameter" << QStringList({"Element=X", "Parameter=P"})
                                                   << "";
        QTest::newRow("set parameter") << "set parameter" << (eP + QStringList("Value=1k")) << "set_parm P_of_E=1k\n";
        // Element and parameter decide whether a line is written; an empty value does not suppress
        // it and leaves nothing after the equals sign.
        QTest::newRow("set parameter, empty value") << "set parameter" << eP << "set_parm P_of_E=\n";
        // The factory also knows this statement as "parameter", and the line has the same form as
        // for "set parameter".
        QTest::newRow("alias") << "parameter" << (eP + QStringList("Value=2")) << "set_parm P_of_E=2\n";
        QTest::newRow("startup") << "set startup parameter" << QStringList({"Element=E", "Parameter=v0", "Value=5"})
                                 << "set_stparm v0_of_E=5\n";
        QTest::newRow("global") << "set parameter global" << QStringList({"Parameter=gain", "Value=3"})
                                << "set_parm gain_of_glbl=3\n";
        // The name of a global is not looked up in the circuit: no global is added in this test,
        // and "nosuch" is written all the same.
        QTest::newRow("global, empty value") << "set parameter global" << QStringList("Parameter=nosuch")
                                             << "set_parm nosuch_of_glbl=\n";
        QTest::newRow("global, new") << "set parameter global" << QStringList("Value=3") << "";

        const QString sweep = "vary parameter (NPoints)";
        QTest::newRow("sweep, new") << sweep << QStringList() << "";
        // With no other settings a sweep is linear with 10 points, running from the first value to
        // the last.
        QTest::newRow("sweep linear") << sweep << (eP + QStringList("Values=1, 10"))
                                      << "vary_parm P_of_E from 1 to 10 type=linear n_points=10\n";
        // The linear form writes only the two ends of the list, so from 1, 2, 5 the 2 is dropped.
        // Only the table form writes the whole list.
        QTest::newRow("sweep middle value unwritten") << sweep << (eP + QStringList("Values=1, 2, 5"))
                                                      << "vary_parm P_of_E from 1 to 5 type=linear n_points=10\n";
        QTest::newRow("sweep log") << sweep << (eP + QStringList({"VaryType=1", "NPoints=7", "Values=1,100"}))
                                   << "vary_parm P_of_E from 1 to 100 type=log n_points=7\n";
        QTest::newRow("sweep table") << sweep << (eP + QStringList({"VaryType=2", "Values=1, 2, 5"}))
                                     << "vary_parm P_of_E type=table 1 2 5\n";
        // A single value serves as both ends, and the number of points is written as 1 in place of
        // the stored one; the next row shows this with NPoints=7.
        QTest::newRow("sweep one value") << sweep << (eP + QStringList("Values=3k"))
                                         << "vary_parm P_of_E from 3k to 3k type=linear n_points=1\n";
        QTest::newRow("sweep log, one value") << sweep << (eP + QStringList({"VaryType=1", "NPoints=7", "Values=3k"}))
                                              << "vary_parm P_of_E from 3k to 3k type=log n_points=1\n";
        // Only commas part the list, so " 0  9 " is one value with a blank inside, simplified to
        // "0 9". It goes after "from" as it stands, without a "to", and the stored 10 points are
        // kept.
        QTest::newRow("sweep one value of two words") << sweep << (eP + QStringList("Values= 0  9 "))
                                                      << "vary_parm P_of_E from 0 9 type=linear n_points=10\n";
        // A table without values ends the line after the parameter's name, with no type. An
        // unknown VaryType, in the next row, does the same even though it has values.
        QTest::newRow("sweep table, no value") << sweep << (eP + QStringList("VaryType=2")) << "vary_parm P_of_E\n";
        QTest::newRow("sweep unknown form") << sweep << (eP + QStringList({"VaryType=5", "Values=1, 2"}))
                                            << "vary_parm P_of_E\n";
        // The number of points is written as stored, with no range check.
        QTest::newRow("sweep points unchecked") << sweep << (eP + QStringList({"NPoints=-3", "Values=1, 2"}))
                                                << "vary_parm P_of_E from 1 to 2 type=linear n_points=-3\n";
        // Splitting at the commas gives " 1e3 ", "1   k" and two empty parts. The blanks are
        // simplified and the empty parts dropped, which leaves the values "1e3" and "1 k".
        QTest::newRow("sweep values simplified") << sweep
                                                 << (eP + QStringList({"VaryType=2", "Values= 1e3 ,1   k,,"}))
                                                 << "vary_parm P_of_E type=table 1e3 1 k\n";
        // This form writes a step, "div", where the other sweep writes a number of points; the
        // step is 0.1 until it is set.
        QTest::newRow("division") << "vary parameter (Div)" << (eP + QStringList("Values=0, 5"))
                                  << "vary_parm P_of_E from 0 to 5 type=linear div=0.1\n";
        // Div is written exactly as stored, blanks included, unlike the values. The VaryType
        // setting has no effect here, so the line stays linear.
        QTest::newRow("division as stored") << "vary parameter (Div)"
                                            << (eP + QStringList({"Div= 0.5 ", "VaryType=2", "Values=0, 5"}))
                                            << "vary_parm P_of_E from 0 to 5 type=linear div= 0.5 \n";
        QTest::newRow("global sweep log") << "vary parameter global"
                                          << QStringList({"Parameter=P", "VaryType=1", "NPoints=25", "Values=1e-3, 1"})
                                          << "vary_parm P_of_glbl from 1e-3 to 1 type=log n_points=25\n";
        QTest::newRow("global sweep table") << "vary parameter global"
                                            << QStringList({"Parameter=P", "VaryType=2", "Values=1, 2"})
                                            << "vary_parm P_of_glbl type=table 1 2\n";

        // Unlike a parameter statement, this one always has a line: with no frequency set it is
        // the keyword and a blank.
        QTest::newRow("frequency, new") << "set frequency" << QStringList() << "set_freq \n";
        // The text after the equals sign keeps its leading blank, hence the two blanks in the
        // line.
        QTest::newRow("frequency as stored") << "set frequency" << QStringList("Frequency= 1e3") << "set_freq  1e3\n";
        // A frequency sweep needs no element or parameter, so even a new one writes its keyword,
        // while a new parameter sweep writes nothing.
        QTest::newRow("frequency sweep, new") << "vary frequency" << QStringList() << "vary_freq\n";
        QTest::newRow("frequency sweep log") << "vary frequency" << QStringList({"VaryType=1", "Values=10, 1e6"})
                                             << "vary_freq from 10 to 1e6 type=log n_points=10\n";
        QTest::newRow("frequency table") << "vary frequency" << QStringList({"VaryType=2", "Values=50, 60, 400"})
                                         << "vary_freq type=table 50 60 400\n";
        QTest::newRow("frequency one value") << "vary frequency" << QStringList("Values=10")
                                             << "vary_freq from 10 to 10 type=linear n_points=1\n";
        // With one value both ends are equal, as in the other sweeps, but there is no number of
        // points to reduce and the division stays as it is.
        QTest::newRow("division, one value") << "vary parameter (Div)" << (eP + QStringList("Values=3k"))
                                             << "vary_parm P_of_E from 3k to 3k type=linear div=0.1\n";

        QTest::newRow("initial, new") << "initial sol" << QStringList() << "initial_sol initialize\n";
        // InitialSolveType 0 reads a file, 1 takes the previous solution and 2, the value a new
        // statement has, initializes. Any other number leaves only the keyword and a blank.
        QTest::newRow("initial file") << "initial sol" << QStringList({"InitialSolveType=0", "FileName=dc.sol"})
                                      << "initial_sol file filename=dc.sol\n";
        QTest::newRow("initial file, no name") << "initial sol" << QStringList("InitialSolveType=0")
                                               << "initial_sol file filename=\n";
        // The file name is stored but written only for type 0.
        QTest::newRow("initial previous") << "initial sol" << QStringList({"InitialSolveType=1", "FileName=dc.sol"})
                                          << "initial_sol previous\n";
        QTest::newRow("initial unknown type") << "initial sol" << QStringList("InitialSolveType=9")
                                              << "initial_sol \n";
    }
    void lines()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, settings);
        QFETCH(QString, line);
        Session session;
        Elements elements(session);
        // The element must be in the circuit before the settings are applied, because "Element=E"
        // is resolved by name at that moment.
        elements.add("E");
        std::unique_ptr<ISolveBlockStatement> s(session.create(statement));
        QVERIFY(s);
        // The setting is cut at its first equals sign: "Values=1, 10" gives the name "Values" and
        // the value "1, 10". Further equals signs would stay in the value.
        for (const QString& setting : settings)
            CMandatoryStatements::setStatementProperty(s.get(), setting.section('=', 0, 0), setting.section('=', 1));
        QCOMPARE(written(s.get()), line);
        // The preview is the line, or the description when there is none.
        const QString shown = line.isEmpty() ? "<center><i>" + s->description() + "</i></center>" : line;
        QCOMPARE(s->toHtml(), "<pre>" + shown + "</pre>");
    }

    void castsAndCounts_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QByteArray>("kind");
        // The names expected from IEditableProperties, in index order. An empty list means that
        // the statement must not offer the interface at all.
        QTest::addColumn<QStringList>("properties");
        // Value is not among the listed properties of this statement, though it is for the global
        // one. Tests therefore set it as a Qt property of the object.
        QTest::newRow("set") << "set parameter" << QByteArray("com.halvorix.ISetParamStatement/1.0")
                             << QStringList({"Element", "Parameter"});
        QTest::newRow("global") << "set parameter global" << QByteArray("com.halvorix.ISetParamGlobalStatement/1.0")
                                << QStringList({"Parameter", "Value"});
        QTest::newRow("startup") << "set startup parameter"
                                 << QByteArray("com.halvorix.ISetStartupParamStatement/1.0")
                                 << QStringList({"Element", "Parameter"});
        QTest::newRow("sweep") << "vary parameter (NPoints)" << QByteArray("com.halvorix.IVaryParamStatement/1.0")
                               << QStringList({"Element", "Parameter", "Values"});
        // qt_metacast answers to the plain interface name as well as to its identifier string;
        // this row and "initial" ask by name.
        QTest::newRow("div") << "vary parameter (Div)" << QByteArray("IVaryParamStatement")
                             << QStringList({"Element", "Parameter", "Values"});
        QTest::newRow("global sweep") << "vary parameter global"
                                      << QByteArray("com.halvorix.IVaryParamGlobalStatement/1.0")
                                      << QStringList({"Parameter", "Values"});
        QTest::newRow("frequency") << "set frequency" << QByteArray("com.halvorix.ISetFreqStatement/1.0")
                                   << QStringList();
        QTest::newRow("frequency sweep") << "vary frequency" << QByteArray("com.halvorix.IVaryFreqStatement/1.0")
                                         << QStringList("Values");
        QTest::newRow("initial") << "initial sol" << QByteArray("IInitialSolve") << QStringList();
    }
    void castsAndCounts()
    {
        QFETCH(QString, statement);
        QFETCH(QByteArray, kind);
        QFETCH(QStringList, properties);
        // No circuit is needed here, since the test only asks for interfaces, names and groups and
        // never chooses an element.
        CSolveBlockStatementFactory factory;
        std::unique_ptr<ISolveBlockStatement> s(factory.createStatement(statement));
        QObject* o = s->containerObject();
        QVERIFY(o->qt_metacast(kind.constData()));
        QVERIFY(o->qt_metacast("com.halvorix.ISolveBlockStatement/1.0"));
        IEditableProperties* e = editable(s.get());
        QCOMPARE(bool(e), !properties.isEmpty());
        QStringList names;
        // The null test in the condition skips the loop for statements without the interface, so
        // names stays empty and matches the empty expected list.
        for (int i = 0; e && i < e->propertyCount(); ++i) {
            names << e->propertyName(i);
            QCOMPARE(e->propertyGroup(i), statement == "vary frequency" ? QStringLiteral("Frequency")
                                                                        : QStringLiteral("Parameter"));
            QVERIFY(e->hasEditor(i));
        }
        QCOMPARE(names, properties);
        if (e) {
            QSignalSpy modified(o, SIGNAL(modified()));
            // The count itself is the first index past the end and -1 the last one before the
            // start. Both must be answered with empty results and not reach into the list.
            for (const int beyond : {e->propertyCount(), -1}) {
                QVERIFY(e->propertyName(beyond).isEmpty());
                QVERIFY(e->propertyGroup(beyond).isEmpty());
                QVERIFY(!e->hasEditor(beyond));
                QVERIFY(!e->createEditor(beyond));
                QVERIFY(!e->propertyValueFromString(beyond, "x").isValid());
                e->setPropertyValue(beyond, "x");
            }
            // Setting a property outside the range is ignored, so it must not report a change
            // either.
            QCOMPARE(modified.count(), 0);
        }
    }

    // The statements hold the element itself and not its name: a new caption appears in the next
    // written line, and a deleted element leaves the statement without one.
    void followsItsElement()
    {
        Session session;
        Elements elements(session);
        CCircuitElement* first = elements.add("E");
        CCircuitElement* twin = elements.add("E");
        std::unique_ptr<ISolveBlockStatement> set(session.create("set parameter"));
        std::unique_ptr<ISolveBlockStatement> sweep(session.create("vary parameter (NPoints)"));
        for (ISolveBlockStatement* s : {set.get(), sweep.get()}) {
            IEditableProperties* e = editable(s);
            // Of two elements of one name the earlier is found.
            e->setPropertyValue(0, e->propertyValueFromString(0, "E"));
            QCOMPARE(e->propertyValue(0).value<ICircuitElement*>(), static_cast<ICircuitElement*>(first));
            e->setPropertyValue(1, "P");
            // Index 2 is the value list, which only the sweep has.
            if (s == sweep.get())
                e->setPropertyValue(2, e->propertyValueFromString(2, "1, 2"));
            // Choosing the same element again forgets the parameter.
            QSignalSpy modified(s->containerObject(), SIGNAL(modified()));
            // Even the same element counts as a new choice: one signal is sent and the parameter
            // is cleared, which is why it is set again at the end of the loop.
            e->setPropertyValue(0, e->propertyValue(0));
            QCOMPARE(modified.count(), 1);
            QCOMPARE(e->propertyValueString(1), QString());
            e->setPropertyValue(1, "P");
        }
        set->containerObject()->setProperty("Value", "7");
        // Both captions change before anything is written. The lines then say "R1", so the
        // statements have followed the first element and not looked up "E" again.
        twin->setElementCaption("Twin");
        first->setElementCaption("R1");
        QCOMPARE(written(set.get()), QStringLiteral("set_parm P_of_R1=7\n"));
        QCOMPARE(written(sweep.get()), QStringLiteral("vary_parm P_of_R1 from 1 to 2 type=linear n_points=10\n"));
        QCOMPARE(editable(set.get())->propertyValueString(0), QStringLiteral("R1"));

        QSignalSpy setModified(set->containerObject(), SIGNAL(modified()));
        QSignalSpy sweepModified(sweep->containerObject(), SIGNAL(modified()));
        // Removing the element deletes it while both statements still refer to it. They must let
        // go of it without reporting a change of their own.
        elements.remove(first);
        QCOMPARE(setModified.count() + sweepModified.count(), 0);
        for (ISolveBlockStatement* s : {set.get(), sweep.get()}) {
            QCOMPARE(written(s), QString());
            QCOMPARE(editable(s)->propertyValueString(0), QString());
            QCOMPARE(editable(s)->propertyValueString(1), QString());
        }
        // The sweep loses its values, the setting keeps its value for the next element.
        QCOMPARE(editable(sweep.get())->propertyValueString(2), QString());
        // After a new element the parameter has to be chosen anew, but the 7 set earlier is still
        // there and appears in the line.
        editable(set.get())->setPropertyValue(0, QVariant::fromValue(static_cast<ICircuitElement*>(twin)));
        editable(set.get())->setPropertyValue(1, "r");
        QCOMPARE(written(set.get()), QStringLiteral("set_parm r_of_Twin=7\n"));
        // A variant holding no element chooses none.
        editable(set.get())->setPropertyValue(0, QStringLiteral("Twin"));
        QCOMPARE(written(set.get()), QString());
    }

    // Checks what each editor lists and how values pass between editor and statement. The
    // statement changes only through setPropertyValue; setting a value in an editor alone leaves
    // it untouched.
    void editorsOfferTheCircuit()
    {
        Session session;
        Elements elements(session);
        CCircuitElement* a = elements.add("A");
        elements.add("B");
        ICircuit* circuit = session.circuit();
        // The last argument decides whether the sweep offers the variable: "count", added with
        // false, appears only in the list for "set parameter global", while "gain" appears in
        // both.
        circuit->addGlobalVariable("count", 3, false);
        circuit->addGlobalVariable("gain", 1.5, true);
        std::unique_ptr<ISolveBlockStatement> set(session.create("set parameter"));
        std::unique_ptr<ISolveBlockStatement> startup(session.create("set startup parameter"));
        std::unique_ptr<ISolveBlockStatement> global(session.create("set parameter global"));
        std::unique_ptr<ISolveBlockStatement> globalSweep(session.create("vary parameter global"));
        IEditableProperties* e = editable(set.get());

        std::unique_ptr<QWidget> elementEditor(e->createEditor(0));
        QCOMPARE(itemsOf(elementEditor.get()), QStringList({"A", "B"}));
        e->setEditorValue(0, elementEditor.get(), QVariant::fromValue(static_cast<ICircuitElement*>(a)));
        QCOMPARE(e->editorValue(0, elementEditor.get()).value<ICircuitElement*>(), static_cast<ICircuitElement*>(a));
        // No element yet: no parameters; the list is made with the editor.
        std::unique_ptr<QWidget> noParameters(e->createEditor(1));
        QCOMPARE(itemsOf(noParameters.get()), QStringList());
        e->setPropertyValue(0, e->editorValue(0, elementEditor.get()));
        std::unique_ptr<QWidget> parameters(e->createEditor(1));
        // Integer and real names share one list, ordered without regard to case. "P" appears once
        // for each kind, and the start-up parameter "v0" is left out.
        QCOMPARE(itemsOf(parameters.get()), QStringList({"n", "P", "P", "r"}));
        e->setEditorValue(1, parameters.get(), "r");
        QCOMPARE(e->editorValue(1, parameters.get()).toString(), QStringLiteral("r"));
        // Asked for "R", the editor still reports "r", the spelling in its list.
        e->setEditorValue(1, parameters.get(), "R");
        QCOMPARE(e->editorValue(1, parameters.get()).toString(), QStringLiteral("r"));
        // An editor of another kind is left alone.
        QLineEdit line;
        QVERIFY(!e->editorValue(1, &line).isValid());

        // The start-up statement uses the same element but lists only its start-up parameters.
        editable(startup.get())->setPropertyValue(0, QVariant::fromValue(static_cast<ICircuitElement*>(a)));
        std::unique_ptr<QWidget> startupParameters(editable(startup.get())->createEditor(1));
        QCOMPARE(itemsOf(startupParameters.get()), QStringList("v0"));

        std::unique_ptr<QWidget> allGlobals(editable(global.get())->createEditor(0));
        QCOMPARE(itemsOf(allGlobals.get()), QStringList({"count", "gain"}));
        std::unique_ptr<QWidget> realGlobals(editable(globalSweep.get())->createEditor(0));
        QCOMPARE(itemsOf(realGlobals.get()), QStringList("gain"));

        std::unique_ptr<QWidget> valueEditor(editable(global.get())->createEditor(1));
        auto* value = qobject_cast<QLineEdit*>(valueEditor.get());
        QVERIFY(value);
        QSignalSpy edited(value, SIGNAL(textEdited(QString)));
        QObject receiver;
        editable(global.get())->connectEditor(1, value, &receiver, SLOT(deleteLater()));
        editable(global.get())->setEditorValue(1, value, "2.5");
        QCOMPARE(editable(global.get())->editorValue(1, value).toString(), QStringLiteral("2.5"));
    }

    // Whatever way a value list arrives, empty parts are not stored, so the text form
    // saved and read back writes the same line.
    void valueListsKeepNoEmptyParts_data()
    {
        QTest::addColumn<QString>("statement");
        // The position of the value list among the statement's properties: 0 for the frequency
        // sweep, 1 for the global sweep, where Parameter comes first.
        QTest::addColumn<int>("index");
        QTest::newRow("frequency sweep") << "vary frequency" << 0;
        QTest::newRow("parameter sweep") << "vary parameter global" << 1;
    }
    void valueListsKeepNoEmptyParts()
    {
        QFETCH(QString, statement);
        QFETCH(int, index);
        Session session;
        std::unique_ptr<ISolveBlockStatement> s(session.create(statement));
        std::unique_ptr<ISolveBlockStatement> reloaded(session.create(statement));
        IEditableProperties* e = editable(s.get());
        // The global sweep needs a parameter name before it writes a line. For the frequency
        // sweep, index 0 is the value list itself, so "P" is only a passing value that is replaced
        // further down.
        e->setPropertyValue(0, "P");
        editable(reloaded.get())->setPropertyValue(0, "P");
        // The table form writes every value, so an empty part that slipped through would show in
        // the line; the linear form would show only the ends.
        s->containerObject()->setProperty("VaryType", 2);
        reloaded->containerObject()->setProperty("VaryType", 2);

        std::unique_ptr<QWidget> editor(e->createEditor(index));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        line->setText("10, 100,");
        // The editor reports the empty part being typed; the statement does not keep it.
        QCOMPARE(e->editorValue(index, line).toStringList(), QStringList({"10", "100", ""}));
        e->setPropertyValue(index, e->editorValue(index, line));
        // The editor reported three parts, "10", "100" and an empty one; the statement stores the
        // first two.
        QCOMPARE(e->propertyValue(index).toList().size(), 2);
        QCOMPARE(e->propertyValueString(index), QStringLiteral("10, 100"));
        // An invalid variant makes the editor show the stored value again, so the comma typed at
        // the end disappears.
        e->setEditorValue(index, line, QVariant());
        QCOMPARE(line->text(), QStringLiteral("10, 100"));
        // Values given directly as a list go through the same tidying: inner blanks shrink to one,
        // and parts that are empty or only blanks are dropped.
        e->setPropertyValue(index, QStringList({" 1   k ", "", "  "}));
        QCOMPARE(e->propertyValueString(index), QStringLiteral("1 k"));

        e->setPropertyValue(index, QStringList({"10", "", "100"}));
        IEditableProperties* r = editable(reloaded.get());
        // This is the way of a saved project: the stored list becomes text, the text is parsed and
        // set on a second statement, and both must write the same line.
        r->setPropertyValue(index, r->propertyValueFromString(index, e->propertyValueString(index)));
        QCOMPARE(written(reloaded.get()), written(s.get()));
        QVERIFY(written(s.get()).endsWith("type=table 10 100\n"));
    }

    // Every setter that changes the written line tells the block, which shows it anew.
    void settersThatChangeTheLineTell_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        // 10 is already the number of points of a new sweep, so this row checks that setting an
        // unchanged value also sends the signal. "initial type" does the same with 2.
        QTest::newRow("points") << "vary parameter (NPoints)" << QByteArray("NPoints") << QVariant(10);
        QTest::newRow("global points") << "vary parameter global" << QByteArray("NPoints") << QVariant(3);
        QTest::newRow("frequency points") << "vary frequency" << QByteArray("NPoints") << QVariant(3);
        QTest::newRow("division") << "vary parameter (Div)" << QByteArray("Div") << QVariant("0.2");
        QTest::newRow("form") << "vary frequency" << QByteArray("VaryType") << QVariant(1);
        QTest::newRow("frequency") << "set frequency" << QByteArray("Frequency") << QVariant("1e3");
        QTest::newRow("initial type") << "initial sol" << QByteArray("InitialSolveType") << QVariant(2);
        QTest::newRow("initial file") << "initial sol" << QByteArray("FileName") << QVariant("a.sol");
        QTest::newRow("value") << "set parameter" << QByteArray("Value") << QVariant("1");
    }
    void settersThatChangeTheLineTell()
    {
        QFETCH(QString, statement);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        Session session;
        CSolveBlockWidget* block = session.addBlock(1);
        ISolveBlockStatement* s = session.create(statement);
        block->addStatement(s);
        // The spies are made after the statement joins the block, so that adding it is not
        // counted.
        QSignalSpy modified(s->containerObject(), SIGNAL(modified()));
        QSignalSpy part(session.editor(), SIGNAL(projectPartModified()));
        // Also when the value stays the same.
        QVERIFY(s->containerObject()->setProperty(property.constData(), value));
        QCOMPARE(modified.count(), 1);
        // The statement's signal must arrive at the editor through the block exactly once, or one
        // change would mark the project part as modified repeatedly.
        QCOMPARE(part.count(), 1);
    }

    void divisionSweepStaysLinear()
    {
        CSolveBlockStatementFactory factory;
        std::unique_ptr<ISolveBlockStatement> s(factory.createStatement("vary parameter (Div)"));
        QObject* o = s->containerObject();
        // VaryType is declared here but cannot be written. Were it not declared, setProperty would
        // also return false but would store a dynamic property, and the next line would read 2.
        QVERIFY(!o->setProperty("VaryType", 2));
        QCOMPARE(o->property("VaryType").toInt(), 0);
        QCOMPARE(qobject_cast<IVaryParamStatement*>(o)->numberOfValues(), 1);
        std::unique_ptr<ISolveBlockStatement> initial(factory.createStatement("initial sol"));
        auto* i = qobject_cast<IInitialSolve*>(initial->containerObject());
        QCOMPARE(i->type(), 2);
        initial->containerObject()->setProperty("FileName", "x.sol");
        initial->containerObject()->setProperty("InitialSolveType", 1);
        // Changing the type keeps the file name, so it is there again if the type goes back to
        // reading a file.
        QCOMPARE(i->fileName(), QStringLiteral("x.sol"));
    }

    // The solution file is a bare file name, read beside the solver input.
    void solutionFileNameIsBare_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("bare") << 0 << "dc.sol" << false;
        QTest::newRow("empty") << 0 << "" << false;
        QTest::newRow("path") << 0 << "../dc.sol" << true;
        QTest::newRow("absolute") << 0 << "/etc/passwd" << true;
        QTest::newRow("blank") << 0 << "dc sol" << true;
        // Written as it stands, this name would split the statement in two, and its second half
        // would be read as a line of its own.
        QTest::newRow("line break") << 0 << "a\nend_solve" << true;
        // The same path as above is accepted with type 1, because that type does not write the
        // name.
        QTest::newRow("unused name") << 1 << "../dc.sol" << false;
    }
    void solutionFileNameIsBare()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        Session session;
        CSolveBlockWidget* block = session.addBlock(3);
        ISolveBlockStatement* s = session.create("initial sol");
        s->containerObject()->setProperty("InitialSolveType", type);
        s->containerObject()->setProperty("FileName", name);
        block->addStatement(s);
        QStringList errors;
        // A refused statement shows in two ways: one error is collected, and its line is missing
        // from the text.
        const QString text = writePart(session.editor(), &errors);
        QCOMPARE(errors.size(), refused ? 1 : 0);
        QCOMPARE(text.contains("initial_sol"), !refused);
        // A name can be refused for its form or for a control character such as the line break,
        // and the two have different messages.
        if (refused)
            QVERIFY(errors.first().contains("is not a bare file name") || errors.first().contains("control"));
    }

    // Compares the solver text written before saving with that written after clearing and loading.
    // Element "E" stays in the circuit throughout, so the loaded statements can find it again.
    void projectRoundTripKeepsTheLines()
    {
        Session session;
        Elements elements(session);
        elements.add("E");
        CSolveBlockEditor* editor = session.editor();
        CSolveBlockWidget* block = session.addBlock(1);
        const QList<QPair<QString, QStringList>> made = {
            {"set parameter", {"Element=E", "Parameter=P", "Value=2"}},
            {"vary parameter (Div)", {"Element=E", "Parameter=r", "Values=1,,3", "Div=0.5"}},
            {"vary frequency", {"VaryType=2", "Values=50,, 60"}},
            {"initial sol", {"InitialSolveType=0", "FileName=dc.sol"}},
        };
        for (const auto& m : made) {
            ISolveBlockStatement* s = session.create(m.first);
            for (const QString& setting : m.second)
                CMandatoryStatements::setStatementProperty(s, setting.section('=', 0, 0), setting.section('=', 1));
            block->addStatement(s);
        }
        const QString before = writePart(editor);
        QVERIFY(before.contains("vary_parm r_of_E from 1 to 3 type=linear div=0.5\n"));
        QDomDocument doc;
        QDomElement part = doc.createElement("ProjectPart");
        doc.appendChild(part);
        QVERIFY(editor->saveProjectPart(doc, part));
        // Clearing the editor before loading makes sure that the text compared at the end comes
        // from the saved document and not from the old blocks. The pointer to the old block must
        // not be used after this.
        QVERIFY(editor->newProjectPart());
        QVERIFY(editor->loadProjectPart(doc, part));
        QCOMPARE(writePart(editor), before);
    }

    // The Parameter list in the property editor takes a name typed and Return when it is
    // one of the list's, and keeps the choice and says why otherwise.
    void typedParameterIsTakenOrRefused()
    {
        Session session;
        Elements elements(session);
        auto* e = elements.add("E");
        ISolveBlockStatement* s = session.create("vary parameter (NPoints)");
        editable(s)->setPropertyValue(0, QVariant::fromValue(static_cast<ICircuitElement*>(e)));
        // The value list is accepted as a list of variants here, as it is elsewhere as a list of
        // strings.
        editable(s)->setPropertyValue(2, QVariantList({"1", "2"}));
        session.addBlock()->addStatement(s);
        auto* sweep = qobject_cast<IVaryParamStatement*>(s->containerObject());

        CPropertyEditor pe;
        pe.setObject(s->containerObject(), false);
        pe.show();
        auto* combo = qobject_cast<QComboBox*>(pe.editProperty(pe.findItem("Parameter")));
        QVERIFY(combo);
        // Nothing chosen shows nothing (not the list's first name).
        QCOMPARE(combo->currentText(), QString());
        QLineEdit* line = combo->lineEdit();
        // lineEdit() is null for a combo box that cannot be typed into, so this check comes before
        // the key clicks that need it.
        QVERIFY2(line, "the Parameter list takes no typing");
        QTest::keyClicks(line, "r");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(sweep->parameterName(), QStringLiteral("r"));
        QVERIFY(writePart(session.editor()).contains("vary_parm r_of_E from 1 to 2"));

        // The old text is selected so that "zz" replaces "r"; otherwise the two would be joined.
        line->selectAll();
        QTest::keyClicks(line, "zz");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(sweep->parameterName(), QStringLiteral("r"));
        QCOMPARE(combo->toolTip(), QStringLiteral("\"zz\" is not taken: pick one of n, P, P, r."));
        // An editable combo box by default adds unknown text to its list on Return. The count
        // shows that the refused name was not added to the four offered.
        QCOMPARE(combo->count(), 4);
    }

    // A sweep without its element or parameter would run its block once: the run is
    // refused naming the block and the line.
    void incompleteSweepIsRefused_data()
    {
        QTest::addColumn<QString>("statement");
        // The global sweep also uses false, as it has no element to choose; only its variable name
        // can be absent.
        QTest::addColumn<bool>("withElement");
        QTest::addColumn<QString>("error");
        QTest::newRow("points, no element") << "vary parameter (NPoints)" << false
                                            << "\"Vary Parameter\" names no element";
        QTest::newRow("points, no parameter") << "vary parameter (NPoints)" << true
                                              << "\"Vary Parameter\" names no parameter of E";
        QTest::newRow("division, no parameter") << "vary parameter (Div)" << true
                                                << "\"Vary Parameter Div\" names no parameter of E";
        QTest::newRow("global, no variable") << "vary parameter global" << false
                                             << "\"Vary Parameter Global\" names no global variable";
    }
    void incompleteSweepIsRefused()
    {
        QFETCH(QString, statement);
        QFETCH(bool, withElement);
        QFETCH(QString, error);
        Session session;
        Elements elements(session);
        auto* e = elements.add("E");
        CSolveBlockWidget* block = session.addBlock();
        block->addStatement(session.create("set frequency"));
        ISolveBlockStatement* s = session.create(statement);
        if (withElement)
            editable(s)->setPropertyValue(0, QVariant::fromValue(static_cast<ICircuitElement*>(e)));
        block->addStatement(s);
        QStringList errors;
        const QString text = writePart(session.editor(), &errors);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith("Solve Block 1, line 2: " + error), qPrintable(errors.first()));
        // The refused sweep is left out of the text as well as reported.
        QVERIFY(!text.contains("vary_parm"));
    }
};

// The macro's main() creates the application object that the widgets in these tests need. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestParameterStatements)
#include "tst_parameterstatements.moc"
