// The solve blocks in the solver input file that the circuit file writer assembles.
#include "COutputBlockStatement.h"
#include "SolveBlockFixture.h"

#include <TestSupport.h>
#include <Zef/ObjectIterator.h>

#include <QtTest>

using namespace SolveBlockFixture;

// Compares the solve blocks with the text that the circuit file writer puts together from them.
// The tests fill the session's editor, then call contents, which asks the registered circuit file
// for the whole text, and read the errors afterwards, because they belong to that latest assembly.
// A refused file shows up as empty text together with one error. One test pins the exact layout,
// the other the rule that a run must not overwrite a result file it wrote earlier.
class TestSolverInput : public QObject
{
    Q_OBJECT

    static ICircuitFile* circuitFile()
    {
        return Zef::findFirstObject<ICircuitFile>("com.halvorix.ICircuitFile/1.0");
    }
    // Gives an empty string both when the file is refused and when no circuit file is found, so
    // the tests look at the errors as well as the text.
    static QString contents()
    {
        auto* ext = Zef::findFirstObject<ICircuitFileExt>("com.halvorix.ICircuitFileExt/1.0");
        return ext ? ext->circuitFileContents() : QString();
    }

private slots:
    void twoBlocksInTheSolverInput()
    {
        Session session(true);
        ICircuitFile* file = circuitFile();
        QVERIFY(file);
        CSolveBlockWidget* dc = session.addBlock(0, "operating point");
        dc->addStatement(session.create("(method) dmp"));
        CSolveBlockWidget* trns = session.addBlock(3);
        auto* tEnd = session.create("(method) t_end");
        qobject_cast<IEditableProperties*>(tEnd->containerObject())->setPropertyValue(0, "tend");
        trns->addStatement(tEnd);
        ISolveBlockStatement* out = session.create("output block");
        qobject_cast<COutputBlockStatement*>(out->containerObject())->setPropertyValue(0, QStringList({"solution"}));
        trns->addStatement(out);

        const QString text = contents();
        QVERIFY2(file->errors().isEmpty(), qPrintable(file->errors().join('\n')));
        // The expected end of the file. The part itself writes its lines flush left; the two
        // blanks of indent inside a block are added by the writer, which also splits the long line
        // and marks the rest with a plus. Just the end is compared, since what comes before
        // belongs to other part writers.
        const QString part = QStringLiteral(
            "# Solve Blocks\n"
            "\n"
            "# Solve Block 1\n"
            "# operating point\n"
            "begin_solve\n"
            "  solve_type=dc\n"
            "  method: dmp=yes\n"
            "end_solve\n"
            "\n"
            "# Solve Block 2\n"
            "# \n"
            "begin_solve\n"
            "  solve_type=trns\n"
            "  method: t_end=tend\n"
            "  begin_output\n"
            // The writer indents the lines as the statement wrote them, and breaks the long one.
            "      filename=output.dat limit_lines=100000 append=no fourier=no\n"
            "+     output_hz=yes nyquist=no\n"
            "      variables: solution\n"
            "  end_output\n"
            "end_solve\n"
            "\n"
            "end_cf\n\n");
        QVERIFY2(text.endsWith(part), qPrintable(text));

        // A value that would break a line refuses the whole file.
        qobject_cast<COutputBlockStatement*>(out->containerObject())->setFileName("../elsewhere.dat");
        QVERIFY(contents().isEmpty());
        QCOMPARE(file->errors().size(), 1);
    }

    // A later output block of the run that would write anew a file an earlier one wrote
    // refuses the file, naming both; appending to it, or another file, is fine.
    // Each output block is "block:file" ("+" before the file: Append).
    void outputBlocksWritingOneFile_data()
    {
        // The error column holds the beginning of the message, and an empty one means the file is
        // accepted. The first row gives the full wording, the others as much as tells them apart.
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("error");
        QTest::newRow("two blocks") << QStringList{"1:dc.dat", "2:dc.dat"}
                                    << "The output block of Solve Block 2 would overwrite \"dc.dat\", which the "
                                       "output block of Solve Block 1 writes earlier in the run: give one of them "
                                       "another file name, or set Append on the later one.";
        QTest::newRow("appended") << QStringList{"1:dc.dat", "2:+dc.dat"} << "";
        // DC.dat and dc.dat count as different files, because the names are compared with regard
        // to case.
        QTest::newRow("other files") << QStringList{"1:dc.dat", "2:dc_2.dat", "3:DC.dat"} << "";
        // An output block without a name writes output.dat, so the comparison has to use the name
        // as written and not the empty property.
        QTest::newRow("empty name is output.dat") << QStringList{"1:output.dat", "2:"}
                                                  << "The output block of Solve Block 2 would overwrite \"output.dat\"";
        // Block 2 appends and is fine, but block 3 would start the file anew. The message names
        // block 1, the first to write a.dat, not the appending block in between.
        QTest::newRow("after an append") << QStringList{"1:a.dat", "2:+a.dat", "3:a.dat"}
                                         << "The output block of Solve Block 3 would overwrite \"a.dat\", which the "
                                            "output block of Solve Block 1 writes";
        // Within a single block the output blocks are told apart by their own number: the third
        // clashes with the first, while y.dat between them does not matter.
        QTest::newRow("one block") << QStringList{"1:x.dat", "1:y.dat", "1:x.dat"}
                                   << "Output block 3 of Solve Block 1 would overwrite \"x.dat\", which output "
                                      "block 1 of Solve Block 1 writes";
    }
    void outputBlocksWritingOneFile()
    {
        QFETCH(QStringList, outputs);
        QFETCH(QString, error);
        Session session(true);
        QList<CSolveBlockWidget*> blocks;
        for (const QString& output : outputs) {
            const int n = output.section(':', 0, 0).toInt();
            // Adds blocks until number n exists, so entries with the same number share a block:
            // the three entries of the last row all go into block 1.
            while (blocks.size() < n)
                blocks << session.addBlock(0);
            // Takes everything after the first colon. For "2:" that is an empty name, and for
            // "2:+dc.dat" the plus is still in front.
            QString name = output.section(':', 1);
            auto* out = qobject_cast<COutputBlockStatement*>(session.create("output block")->containerObject());
            // Has to come before the next line, because remove changes the string in place and the
            // plus would be gone.
            out->setAppend(name.startsWith('+'));
            out->setFileName(name.remove('+'));
            blocks.at(n - 1)->addStatement(out);
        }
        const QString text = contents();
        const QStringList errors = circuitFile()->errors();
        if (error.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            QVERIFY(text.contains("end_cf"));
        } else {
            // A single clash must give a single error, even when the same file name appears in
            // three output blocks, and no text at all.
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith(error), qPrintable(errors.first()));
            QVERIFY(text.isEmpty());
        }
    }
};

ZEFTEST_MAIN(TestSolverInput)
#include "tst_solverinput.moc"
