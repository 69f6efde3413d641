// The statement factory and the solver method statements.
#include "CMethodStatements.h"
#include "CSolveBlockStatementFactory.h"
#include "SolveBlockFixture.h"

#include <TestSupport.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace SolveBlockFixture;

// Checks the statements by name, as the factory hands them out: the name list, the path and help
// lookups, the written line and the editor. Each test slot builds its own factory or Session, so
// none depends on another having run. A slot ending in _data fills the table that the slot of the
// same name then reads, once per row.
class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    // The list is 103 method statements followed by ten others, and both loops rely on that split
    // at index 103. A new method statement changes the total, the split and one of the three
    // counts at the end, so these numbers have to be changed together.
    void registersInOrder()
    {
        CSolveBlockStatementFactory f;
        const QStringList names = f.statementNames();
        QCOMPARE(names.size(), 113);
        QCOMPARE(names.first(), QStringLiteral("(method) itmax_newton"));
        QCOMPARE(names.at(102), QStringLiteral("(method) x_dmp_newt_max_first"));
        QCOMPARE(names.mid(103),
                 QStringList({"output block", "initial sol", "set parameter", "set parameter global",
                              "vary parameter (NPoints)", "vary parameter (Div)", "vary parameter global",
                              "set frequency", "vary frequency", "set startup parameter"}));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QVERIFY(!names.contains("parameter"));
        int yesNo = 0, integer = 0, real = 0;
        for (int i = 0; i < 103; ++i) {
            QVERIFY(names.at(i).startsWith("(method) "));
            std::unique_ptr<QObject> o(f.createStatement(names.at(i))->containerObject());
            // The conditional yields the counter itself, so the increment lands on real or
            // integer. A statement of neither base class raises no counter, which shows up in the
            // totals.
            if (auto* g = qobject_cast<CGlobalVariableMethodBase*>(o.get()))
                ++(g->valueType() == CGlobalVariableMethodBase::RealValue ? real : integer);
            else if (qobject_cast<CBooleanMethodBase*>(o.get()))
                ++yesNo;
            auto* s = qobject_cast<ISolveBlockStatement*>(o.get());
            QCOMPARE(s->statementName(), names.at(i));
            QCOMPARE(s->description(), names.at(i));
        }
        const QStringList descriptions = {"Output Block Statement", "Initial Solution", "Set Parameter",
                                          "Set Parameter Global", "Vary Parameter", "Vary Parameter Div",
                                          "Vary Parameter Global", "Set Frequency", "Vary Frequency",
                                          "Set Startup Parameter"};
        // Descriptions are matched by position: index 107, vary parameter (NPoints), is compared
        // with entry 4, Vary Parameter.
        for (int i = 103; i < 113; ++i) {
            std::unique_ptr<ISolveBlockStatement> s(f.createStatement(names.at(i)));
            QCOMPARE(s->statementName(), names.at(i));
            QCOMPARE(s->description(), descriptions.at(i - 103));
        }
        // The alias is not in the list, and the statement it gives reports the listed name, not
        // the name it was asked for by.
        std::unique_ptr<ISolveBlockStatement> alias(f.createStatement("parameter"));
        QCOMPARE(alias->statementName(), QStringLiteral("set parameter"));
        // 37 + 18 + 48 = 103, so every method statement has been counted under one of the three
        // kinds.
        QCOMPARE(yesNo, 37);
        QCOMPARE(integer, 18);
        QCOMPARE(real, 48);
    }

    void pathsAndHelpFiles_data()
    {
        // An empty path marks a name the factory must not know; the help file is then empty too
        // and no statement is created.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("help");
        QTest::newRow("first") << "(method) itmax_newton" << "method/nr" << "doc_nr.pdf";
        QTest::newRow("nr_first") << "(method) dmp_newt_max_first" << "method/nr/nr_first" << "doc_nr.pdf";
        QTest::newRow("convergence") << "(method) norm_spice_rel" << "method/nr/convergence" << "doc_nr.pdf";
        QTest::newRow("time") << "(method) t_startup" << "method/transient/time" << "doc_trns.pdf";
        QTest::newRow("ssw") << "(method) ssw_dmp_newt_max" << "method/ssw" << "doc_ssw.pdf";
        QTest::newRow("digital") << "(method) offset_dgtl" << "method/digital" << "doc_output_dgtl.pdf";
        QTest::newRow("gmin") << "(method) gmin_itmax_newton" << "method/gmin" << "doc_gmin.pdf";
        QTest::newRow("upper case") << "(method) RK4" << "method/XCE/method" << "doc_x.pdf";
        QTest::newRow("XCE time") << "(method) time_epsilon_x" << "method/XCE/time" << "doc_x.pdf";
        QTest::newRow("XCE algorithm") << "(method) bs23_fctr_max" << "method/XCE/algorithm" << "doc_x.pdf";
        QTest::newRow("DAE") << "(method) x_chk_rhs2" << "method/XCE/DAE" << "doc_x.pdf";
        QTest::newRow("output") << "output block" << "output" << "doc_output.pdf";
        QTest::newRow("initial") << "initial sol" << "initial_solution" << "doc_init.pdf";
        QTest::newRow("alias") << "parameter" << "set_parameter" << "doc_setparm.pdf";
        QTest::newRow("startup") << "set startup parameter" << "set_parameter" << "doc_setparm.pdf";
        QTest::newRow("div") << "vary parameter (Div)" << "vary_parameter" << "doc_varyparm.pdf";
        QTest::newRow("global sweep") << "vary parameter global" << "vary_parameter" << "doc_varyparm_glbl.pdf";
        QTest::newRow("frequency") << "vary frequency" << "frequency" << "doc_freq.pdf";
        // From here on the names differ from known ones only in case or by a leading blank, or are
        // empty. Lookup has to be exact, so rk4 fails where RK4 above succeeds.
        QTest::newRow("other case") << "(method) rk4" << "" << "";
        QTest::newRow("title case") << "Set Parameter" << "" << "";
        QTest::newRow("blank in front") << " output block" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void pathsAndHelpFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, help);
        CSolveBlockStatementFactory f;
        QCOMPARE(f.statementPath(name), path);
        QCOMPARE(f.statementHelpFile(name), help);
        std::unique_ptr<ISolveBlockStatement> s(f.createStatement(name));
        QCOMPARE(bool(s), !path.isEmpty());
    }

    void statementsOutliveTheFactoryAndStandAlone()
    {
        auto* f = new CSolveBlockStatementFactory;
        std::unique_ptr<QObject> a(f->createStatement("(method) dmp")->containerObject());
        std::unique_ptr<QObject> b(f->createStatement("(method) dmp")->containerObject());
        delete f;
        // Only one of the two statements is changed. The other must still write yes, so they share
        // no value although they have the same name.
        qobject_cast<CBooleanMethodBase*>(a.get())->setBooleanValue(false);
        QCOMPARE(written(qobject_cast<ISolveBlockStatement*>(a.get())), QStringLiteral("method: dmp=no\n"));
        QCOMPARE(written(qobject_cast<ISolveBlockStatement*>(b.get())), QStringLiteral("method: dmp=yes\n"));
        // Made without the factory, a statement has no name, yet its description is there. Code
        // that needs statementName has to get its statements from the factory.
        std::unique_ptr<ISolveBlockStatement> direct(CRK4MethodStatement::CreateStatement());
        QCOMPARE(direct->statementName(), QString());
        QCOMPARE(direct->description(), QStringLiteral("(method) RK4"));
    }

    void methodLines_data()
    {
        QTest::addColumn<QString>("name");
        // An invalid QVariant means that the row leaves the new statement at its default.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("yes by default") << "(method) dmp" << QVariant() << "method: dmp=yes\n";
        QTest::newRow("no") << "(method) gear2" << QVariant(false) << "method: gear2=no\n";
        // QVariant turns text into false only when it is empty, 0 or false in any case; the word
        // no is therefore true and the line says yes.
        QTest::newRow("text no is true") << "(method) gear2" << QVariant("no") << "method: gear2=yes\n";
        QTest::newRow("text false") << "(method) gear2" << QVariant("FALSE") << "method: gear2=no\n";
        QTest::newRow("no variable") << "(method) t_end" << QVariant() << "method: t_end=\n";
        QTest::newRow("variable") << "(method) t_end" << QVariant("tend") << "method: t_end=tend\n";
        QTest::newRow("blanks kept") << "(method) itmax_trns" << QVariant(" n max ") << "method: itmax_trns= n max \n";
    }
    void methodLines()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        CSolveBlockStatementFactory f;
        std::unique_ptr<ISolveBlockStatement> s(f.createStatement(name));
        QObject* o = s->containerObject();
        // The string form of the signal is needed because o is a plain QObject pointer, and
        // QObject itself declares no modified().
        QSignalSpy modified(o, SIGNAL(modified()));
        auto* e = qobject_cast<IEditableProperties*>(o);
        if (value.isValid()) {
            // Statements that take a variable are set through their one property, starting from
            // text; yes/no statements lack that interface and are set through the Qt property
            // Value.
            if (e)
                e->setPropertyValue(0, e->propertyValueFromString(0, value.toString()));
            else
                QVERIFY(o->setProperty("Value", value));
            QCOMPARE(modified.count(), 1);
        }
        QCOMPARE(written(s.get()), line);
        // Plain wrapping is enough to compare with, as no row has characters that HTML must
        // escape; previewIsEscaped covers those.
        QCOMPARE(s->toHtml(), "<pre>" + line + "</pre>");
        auto* m = qobject_cast<IMethodStatement*>(o);
        QCOMPARE("method: " + m->string1() + "=" + m->string2() + "\n", line);
        if (e) {
            QCOMPARE(e->propertyCount(), 1);
            QCOMPARE(e->propertyName(0), m->string1());
            QCOMPARE(e->propertyGroup(0), QStringLiteral("Method"));
            QCOMPARE(e->propertyValueString(0), m->string2());
            QCOMPARE(e->propertyName(1), QString());
            // Writing back the same value still emits modified(), so the count goes from 1 to 2,
            // or from 0 to 1 in rows without a value.
            e->setPropertyValue(0, e->propertyValue(0));
            QCOMPARE(modified.count(), value.isValid() ? 2 : 1);
        }
    }

    void previewIsEscaped()
    {
        CSolveBlockStatementFactory f;
        std::unique_ptr<ISolveBlockStatement> s(f.createStatement("(method) t_end"));
        qobject_cast<IEditableProperties*>(s->containerObject())->setPropertyValue(0, "a<b&c>");
        QCOMPARE(s->toHtml(), QStringLiteral("<pre>method: t_end=a&lt;b&amp;c&gt;\n</pre>"));
    }

    void editorOffersGlobalsOfItsType()
    {
        Session session;
        ICircuit* c = session.circuit();
        QVERIFY(c);
        // Integer and real variables (last argument true) are added alternately, so a right list
        // shows filtering by type with the order of adding kept.
        c->addGlobalVariable("n1", 1, false);
        c->addGlobalVariable("r1", 1.5, true);
        c->addGlobalVariable("n2", 2, false);
        c->addGlobalVariable("r2", 2.5, true);
        // Returns the item texts, plus a word for each failed check. The Qt Test macros return
        // without a value and cannot be used in a lambda that returns a list, so a failure is
        // reported as an extra entry that breaks the comparison.
        auto items = [&](const QString& name) {
            std::unique_ptr<ISolveBlockStatement> s(session.create(name));
            auto* e = qobject_cast<IEditableProperties*>(s->containerObject());
            std::unique_ptr<QWidget> w(e->createEditor(0));
            auto* combo = qobject_cast<QComboBox*>(w.get());
            QStringList list;
            for (int i = 0; i < combo->count(); ++i)
                list << combo->itemText(i);
            // A value that matches no item stays in the edit field and is read back.
            e->setEditorValue(0, combo, "R1");
            // R1 differs from the item r1 only in case, so a match that ignores case would read
            // back r1 and be noticed.
            if (e->editorValue(0, combo).toString() != "R1")
                list << "lost";
            if (combo->count() > 1) {
                e->setEditorValue(0, combo, combo->itemText(1));
                if (combo->currentIndex() != 1 || e->editorValue(0, combo).toString() != combo->itemText(1))
                    list << "not current";
            }
            if (e->editorValue(0, nullptr).isValid())
                list << "non-combo answered";
            return list;
        };
        QCOMPARE(items("(method) itmax_newton"), QStringList({"n1", "n2"}));
        QCOMPARE(items("(method) t_end"), QStringList({"r1", "r2"}));
        // Yes/no statements offer no editable properties, so they have no editor to test. The
        // temporary owner lives until the end of the full expression, long enough for the cast.
        QVERIFY(!qobject_cast<IEditableProperties*>(std::unique_ptr<QObject>(
            session.create("(method) dmp")->containerObject()).get()));
    }
};

ZEFTEST_MAIN(TestStatements)
#include "tst_statements.moc"
