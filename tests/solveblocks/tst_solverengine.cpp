// A project with two solve blocks, written through the circuit file writer, is read
// and run by the solver engine.
#include "SolveBlockFixture.h"

#include <TestSupport.h>
#include <Zef/ObjectIterator.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace SolveBlockFixture;

static const char* const enginePath = TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed";

// The circuit the engine solves: an RC low-pass with the output variables vout and ir.
static const char* const circuitPart =
    "# Header\n"
    "title: RC low-pass\n"
    "greal tend=5m\n"
    "greal dt=10u\n"
    "\n"
    "# CircuitBlock\n"
    "begin_circuit\n"
    "  eelement type=vsrc_dc name=vin p=in n=gnd$0\n"
    "  eelement type=resistor name=R$1 p=in n=Out\n"
    "  eelement type=capacitor name=C$1 p=Out n=gnd$0\n"
    "  refnode=gnd$0\n"
    "  outvar: vout=nodev_of_Out\n"
    "  outvar: ir=i_of_R$1\n"
    "end_circuit\n"
    "\n";

static const char* const project =
    "<ProjectPart ID=\"SolveBlockSet\">"
    " <SolveBlock><Property Name=\"SolveBlockType\" Value=\"0\"/><Property Name=\"Comment\" Value=\"operating point\"/>"
    "  <Statement ID=\"output block\"><Property Name=\"FileName\" Value=\"dc.dat\"/>"
    "   <Property Name=\"Output Variables\" Value=\"vout, ir\" Group=\"Output Variables\"/></Statement>"
    " </SolveBlock>"
    " <SolveBlock><Property Name=\"SolveBlockType\" Value=\"3\"/><Property Name=\"Comment\" Value=\"step\"/>"
    "  <Statement ID=\"(method) t_end\"><Property Name=\"t_end\" Value=\"tend\" Group=\"Method\"/></Statement>"
    "  <Statement ID=\"(method) delt_max\"><Property Name=\"delt_max\" Value=\"dt\" Group=\"Method\"/></Statement>"
    "  <Statement ID=\"output block\"><Property Name=\"FileName\" Value=\"tr.dat\"/>"
    "   <Property Name=\"Output Variables\" Value=\"vout\" Group=\"Output Variables\"/></Statement>"
    " </SolveBlock>"
    "</ProjectPart>";

class TestSolverEngine : public QObject
{
    Q_OBJECT

private slots:
    void engineReadsTheSolveBlocks()
    {
        if (!QFile::exists(QLatin1String(enginePath)))
            QSKIP("the solver engine is not built");
        Session session(true);
        session.addVariable("vout");
        session.addVariable("ir");
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray(project)));
        QVERIFY(session.editor()->loadProjectPart(doc, doc.documentElement()));

        // The writer's assembly with the solve blocks as its only part.
        auto* creator = Zef::findFirstObject<ICircuitFileCreator>("com.halvorix.ICircuitFileCreator/1.0");
        QVERIFY(creator);
        std::unique_ptr<QObject> owner;
        ICircuitFile* file = creator->createCircuitFile();
        owner.reset(file->containerObject());
        for (int i = file->partWriterCount() - 1; i >= 0; --i)
            if (file->partWriter(i) != static_cast<ICircuitFilePartWriter*>(session.editor()))
                file->removePartWriter(file->partWriter(i));
        QCOMPARE(file->partWriterCount(), 1);
        file->setCircuit(session.circuit());
        const QString part = qobject_cast<ICircuitFileExt*>(file->containerObject())->circuitFileContents();
        QVERIFY2(part.startsWith("# Solve Blocks\n\n# Solve Block 1\n# operating point\n"), qPrintable(part));

        QTemporaryDir run;
        QFile in(run.filePath("tmp.in"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(QByteArray(circuitPart) + part.toLatin1());
        in.close();
        QProcess engine;
        engine.setWorkingDirectory(run.path());
        engine.start(QLatin1String(enginePath), {QStringLiteral("tmp.in")});
        QVERIFY(engine.waitForFinished(120000));
        const QString out = QString::fromLatin1(engine.readAllStandardOutput());
        QVERIFY2(engine.exitCode() == 0, qPrintable(out + QString::fromLatin1(engine.readAllStandardError())));
        QVERIFY(out.contains("TARVEL: Program completed"));

        auto rows = [&](const QString& name) {
            QFile f(run.filePath(name));
            QList<QStringList> result;
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (!line.trimmed().isEmpty())
                        result << QString::fromLatin1(line).simplified().split(' ');
            return result;
        };
        const auto dc = rows("dc.dat");
        QCOMPARE(dc.size(), 1);
        QCOMPARE(dc.first().size(), 2);
        const auto tr = rows("tr.dat");
        QVERIFY(tr.size() > 10);
        QCOMPARE(tr.last().size(), 2);
        QVERIFY(qAbs(tr.last().first().toDouble() - 5e-3) < 1e-9);
    }
};

ZEFTEST_MAIN(TestSolverEngine)
#include "tst_solverengine.moc"
