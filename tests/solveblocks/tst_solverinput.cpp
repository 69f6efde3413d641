// The solve blocks in the solver input file that the circuit file writer assembles.
#include "COutputBlockStatement.h"
#include "SolveBlockFixture.h"

#include <TestSupport.h>
#include <Zef/ObjectIterator.h>

#include <QtTest>

using namespace SolveBlockFixture;

class TestSolverInput : public QObject
{
    Q_OBJECT

    static ICircuitFile* circuitFile()
    {
        return Zef::findFirstObject<ICircuitFile>("com.halvorix.ICircuitFile/1.0");
    }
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
};

ZEFTEST_MAIN(TestSolverInput)
#include "tst_solverinput.moc"
