// Solve blocks written through the circuit file writer are read and run by the solver
// engine: a project's two blocks, and new blocks with the shipped presets.
#include "SolveBlockFixture.h"

#include <IEditableProperties.h>
#include <TestSupport.h>
#include <Zef/ObjectIterator.h>

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace SolveBlockFixture;

// Proves that the written solve blocks are accepted by the real solver, by running it as a
// separate process on a small circuit. The blocks come either from project XML or from a new block
// with its presets; runBlocks turns them into text, puts a header and the circuit before it, and
// starts the engine in a temporary folder. The tests then read the result files from that folder
// through rows and look at their shape and end time. The engine has to be built beforehand, as
// init demands.
static const char* const enginePath = TARVEL_STAGE_DIR "/engine/runtrvcpp_fixed";

// The circuit the engine solves: an RC low-pass with the output variables vout and ir,
// after the header with the globals the project's blocks use.
static const char* const globals = "greal tend=5m\ngreal dt=10u\n";
// The outvar names must match the output variables the blocks list, vout and ir. The tests add
// variables of the same names to the session, so that the editor and the engine agree on them.
static const char* const circuitPart =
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

// Block 1 is dc and writes two variables; block 2 is transient and takes its end time and largest
// step from the globals tend and dt. With 5m and 10u that is at least 500 steps, far above the ten
// rows the test asks for.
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

// The editor's solve blocks part after the header and the circuit block, run by the
// engine in the folder; false with the engine's output in log when the run fails.
static bool runBlocks(Session& session, const QByteArray& header, const QString& folder, QString* part, QString* log)
{
    auto* creator = Zef::findFirstObject<ICircuitFileCreator>("com.halvorix.ICircuitFileCreator/1.0");
    if (!creator)
        return false;
    // The writer's assembly with the solve blocks as its only part.
    ICircuitFile* file = creator->createCircuitFile();
    // The caller owns the created file. Holding its QObject here deletes it on each way out,
    // including the early returns.
    std::unique_ptr<QObject> owner(file->containerObject());
    // Runs from the end because a removal shifts the later writers down by one; counting upwards
    // would skip the one after each removed writer.
    for (int i = file->partWriterCount() - 1; i >= 0; --i)
        if (file->partWriter(i) != static_cast<ICircuitFilePartWriter*>(session.editor()))
            file->removePartWriter(file->partWriter(i));
    file->setCircuit(session.circuit());
    *part = qobject_cast<ICircuitFileExt*>(file->containerObject())->circuitFileContents();

    // The engine is started in this folder and given the bare name, so the input file and the
    // relative output names in the blocks all end up there.
    QFile in(folder + QStringLiteral("/tmp.in"));
    if (!in.open(QIODevice::WriteOnly))
        return false;
    in.write("# Header\ntitle: RC low-pass\n" + header + circuitPart + part->toLatin1());
    in.close();
    QProcess engine;
    engine.setWorkingDirectory(folder);
    engine.start(QLatin1String(enginePath), {QStringLiteral("tmp.in")});
    // Gives the engine two minutes. The wait also returns false when the process could not be
    // started.
    if (!engine.waitForFinished(120000))
        return false;
    *log = QString::fromLatin1(engine.readAllStandardOutput() + engine.readAllStandardError());
    // Both signs are required: an exit code of 0 and the engine's own completion message.
    return engine.exitCode() == 0 && log->contains("TARVEL: Program completed");
}

// Splits a result file into rows of fields. Runs of blanks are collapsed first, so a line like "
// 1.0   2.0 " gives two fields and no empty ones. Blank lines are dropped, and a file that cannot
// be opened gives no rows, which fails the size checks.
static QList<QStringList> rows(const QString& path)
{
    QFile f(path);
    QList<QStringList> result;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                result << QString::fromLatin1(line).simplified().split(' ');
    return result;
}

class TestSolverEngine : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. A failure here keeps the test itself from running,
    // so a missing engine is reported by name rather than as a failed run.
    void init()
    {
        if (!QFile::exists(QLatin1String(enginePath)))
            QFAIL("the solver engine is not built");
    }

    void engineReadsTheSolveBlocks()
    {
        Session session(true);
        session.addVariable("vout");
        session.addVariable("ir");
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray(project)));
        QVERIFY(session.editor()->loadProjectPart(doc, doc.documentElement()));

        QTemporaryDir run;
        QString part, log;
        QVERIFY2(runBlocks(session, globals, run.path(), &part, &log), qPrintable(log));
        QVERIFY2(part.startsWith("# Solve Blocks\n\n# Solve Block 1\n# operating point\n"), qPrintable(part));
        const auto dc = rows(run.filePath("dc.dat"));
        // An operating point is a single row, with one column for each of the two variables.
        QCOMPARE(dc.size(), 1);
        QCOMPARE(dc.first().size(), 2);
        const auto tr = rows(run.filePath("tr.dat"));
        QVERIFY(tr.size() > 10);
        // One variable is listed but there are two columns, since the time comes first. The last
        // time must be 5e-3, which shows that tend=5m from the header reached the block.
        QCOMPARE(tr.last().size(), 2);
        QVERIFY(qAbs(tr.last().first().toDouble() - 5e-3) < 1e-9);
    }

    // A new block switched to another type runs with the shipped presets in a circuit
    // that has no global variables.
    void newBlockRuns_data()
    {
        // The output column is the file name the shipped preset writes to. The test does not set
        // it, so changing a preset's file name means changing this table too.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("output");
        QTest::newRow("Transient") << int(CSolveBlockWidget::Transient) << "trns.dat";
        QTest::newRow("SSW") << int(CSolveBlockWidget::SSW) << "ssw.dat";
    }
    void newBlockRuns()
    {
        QFETCH(int, type);
        QFETCH(QString, output);
        Session session(true);
        session.addVariable("vout");
        // The block is added through the button, as a user would do it, so that it takes on the
        // presets when its type changes. One from addBlock would keep its own statements.
        session.editor()->findChild<QPushButton*>("cmdAddSolveBlock")->click();
        CSolveBlockWidget* block = session.editor()->blocks().last();
        block->setSolveBlockType(CSolveBlockWidget::SolveBlockType(type));
        IEditableProperties* variables = nullptr;
        for (int i = 0; i < block->statementCount(); ++i)
            if (block->statement(i)->statementName() == QLatin1String("output block"))
                variables = qobject_cast<IEditableProperties*>(block->statement(i)->containerObject());
        QVERIFY(variables);
        // The output block has to name a variable that this circuit declares, so vout is filled
        // in. Everything else in the block stays as the preset has it.
        variables->setPropertyValue(0, QStringList({"vout"}));

        QTemporaryDir run;
        QString part, log;
        // The header is empty here, so tend and dt do not exist. A preset that referred to a
        // global variable would make the engine fail.
        QVERIFY2(runBlocks(session, QByteArray(), run.path(), &part, &log), qPrintable(part + log));
        QVERIFY(rows(run.filePath(output)).size() > 10);
    }
};

ZEFTEST_MAIN(TestSolverEngine)
#include "tst_solverengine.moc"
