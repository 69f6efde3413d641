// The solver engine on hand-written solver input files: analytic answers, ngspice run
// directly on equivalent decks, digital waveforms, sweeps, bad input, every element.
#include "EngineRun.h"

#include "ElementLibrary.h"
#include "EngineText.h"
#include "InputDeck.h"
#include "Translator.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include "TestSupport.h"
#include "OddFiles.h"
#include <QtTest>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the solver engine mostly from outside: a test takes a fixture or builds an input with
// deck and output, writes it as tmp.in in a temporary directory, runs the engine as a child
// process and judges the exit code, the messages and the files left there. Expected values come
// from closed formulas, from ngspice on an equivalent deck, or from the engine itself run one
// value at a time. A few tests call the trv functions for reading lines, altering a loaded netlist
// and finding vectors directly. Where several runs share a directory, a later run may replace
// out.dat, so its content must be read before the next run starts.
double at(const QVector<QVector<double>>& rows, double t, int col)
{
    // The last row at or before t (digital levels hold between points).
    double v = 0;
    // The scan does not stop at the first match, so the rows must rise in time. When an edge is
    // written as two rows of the same time, the later row wins, which is the level after the edge.
    // A t before the first row gives 0.
    for (const auto& r : rows)
        if (!r.isEmpty() && r[0] <= t) v = r[col];
    return v;
}

// A solver input file of a header, circuit lines and one solve block.
QByteArray deck(const QByteArray& globals, const QByteArray& circuit, const QByteArray& block)
{
    // The circuit and block texts must end in a newline, since end_circuit and end_solve follow
    // them directly. The globals may be empty: the next piece starts with a newline of its own.
    return "# Header\ntitle: t\n" + globals + "\n# CircuitBlock\nbegin_circuit\n" + circuit +
           "end_circuit\n\n# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n" + block + "end_solve\n\nend_cf\n\n";
}

// The settings text lands on the filename line and may carry a further line with it, as the
// Fourier case does with its control line. The result ends in a newline, so a second output block
// can be appended to it.
QByteArray output(const QByteArray& settings, const QByteArray& variables)
{
    return "  begin_output\n    filename=out.dat limit_lines=100000 append=no " + settings + "\n    variables: " + variables +
           "\n  end_output\n";
}

// Runs the engine on dir/tmp.in as a child of its own and answers its peak resident
// memory in KiB (-1 when it did not end with exit code 0).
// The engine's peak resident size in KiB on dir's tmp.in, -1 when it failed.
long enginePeakKb(const QString& dir)
{
    QProcess p;
    // The measurement goes through the small helper program, because a child forked straight from
    // this test would begin with the test's own size as its peak. No working directory is set, so
    // the input is named by its full path, and memoryPerRun then looks for out.dat beside it.
    p.start(QStringLiteral(PEAK_RSS), {enginePath(), dir + "/tmp.in"});
    // The helper passes on the engine's exit code and answers 128 when a signal ended it, so a
    // crash of the engine also gives -1 here.
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toLong();
}

// The divider fixture with its sweep replaced by one of R1 (R2 is 1k, Vin 1 V); empty
// when the fixture lacks its sweep.
QByteArray dividerSweep(const QByteArray& sweep)
{
    // The fixture must contain exactly this sweep text, or the caller gets an empty input and
    // fails on that. With the sweep moved to R1 the middle voltage is 1k / (R1 + 1k): 3k gives
    // 0.25 V. The sweep stays on the same line of the file, which the messages starting with
    // tmp.in:20 rely on.
    QByteArray in = fixture("dc_sweep.in");
    const QByteArray from = "vary_parm v_of_Vin from 1 to 5 type=linear n_points=5";
    return in.contains(from) ? in.replace(from, "vary_parm r_of_R1 " + sweep) : QByteArray();
}

// Blank lines are dropped, among them the empty piece after the last newline. A file that cannot
// be opened gives an empty list, so a caller comparing two lists has to check the length as well.
QList<QByteArray> solutionLines(const QString& path)
{
    QFile f(path);
    QList<QByteArray> lines = f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    lines.removeAll(QByteArray());
    return lines;
}

// Looks on the search path, which is also where runProgram finds ngspice when it is started by its
// bare name.
bool hasNgspice() { return !QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty(); }

} // namespace

// Qt Test runs the private slots in the order declared here and pairs a slot with its rows by
// name: inputChecks runs once for each row made by inputChecks_data. Renaming one of a pair
// without the other leaves the test without its rows.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // A failure here keeps Qt Test from running the other slots, so a missing engine is reported
    // once, with the path it was expected at, and not as a failure of test after test.
    void initTestCase() { QVERIFY2(QFile::exists(enginePath()), qPrintable(enginePath())); }

    void readerJoinsLines_data();
    void readerJoinsLines();
    void rcLowpass();
    void matchesNgspiceDirect_data();
    void matchesNgspiceDirect();
    void thermalRc();
    void digitalWaveforms();
    void sweepRunsAndAppend();
    void lineLimitIsNoted();
    void unwritableOutputKeepsTheOldFile();
    void inputPastTheLimitIsRefused();
    void initialSolutions();
    void modelsSelectParameters_data();
    void modelsSelectParameters();
    void periodicAndSpectra();
    void inputChecks_data();
    void inputChecks();
    void runFolderLinks_data();
    void runFolderLinks();
    void runFolderOddFiles_data();
    void runFolderOddFiles();
    void longRunsStopAtTheRowLimit_data();
    void longRunsStopAtTheRowLimit();
    void oneValueSweeps_data();
    void oneValueSweeps();
    void divisionSweeps_data();
    void divisionSweeps();
    void memoryPerRun_data();
    void memoryPerRun();
    void sweepChecksAndLimits_data();
    void sweepChecksAndLimits();
    void everyElement_data();
    void everyElement();
    void netlistAlterations_data();
    void netlistAlterations();
    void outputVectors_data();
    void outputVectors();
    void sweepsMatchSeparateRuns();
    void runsKeepingWhatTheyRead_data();
    void runsKeepingWhatTheyRead();
    void dcSweepsMatchSeparateRuns_data();
    void dcSweepsMatchSeparateRuns();
    void modelCardsShared();
    void acSweepsMatchNgspiceDirect_data();
    void acSweepsMatchNgspiceDirect();
    void acTableOneOperatingPoint();
    void splitSweepProgress();
    void codeModelsStartAfresh();
};

void TestEngine::readerJoinsLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected"); // logical lines joined by '|', or the error text
    // The plus sign and the blanks around it become a single space, and the indentation of a line
    // is dropped: "variables: a b" followed by "+     c d" must read as "variables: a b c d", even
    // three levels deep in the blocks.
    QTest::newRow("continuation at depth 2") << QByteArray("begin_solve\n  begin_output\n    variables: a b\n+     c d\n  end_output\nend_solve\nend_cf\n")
                                            << QByteArray("begin_solve|begin_output|variables: a b c d|end_output|end_solve|end_cf");
    QTest::newRow("continuation at depth 0") << QByteArray("title: a long\n+ title\nend_cf\n") << QByteArray("title: a long title|end_cf");
    QTest::newRow("continuation in a model text") << QByteArray("begin_circuit\n  emodel m\n  + type=diode\nend_circuit\nend_cf\n")
                                                << QByteArray("begin_circuit|emodel m type=diode|end_circuit|end_cf");
    // Comment lines and empty lines leave nothing behind, not even an empty logical line, so the
    // title comes first.
    QTest::newRow("comments and their continuations") << QByteArray("# Header\n# SubCircuit: amp1 (amp.subckt) \n#  more\n\ntitle: t\nend_cf\n")
                                                     << QByteArray("title: t|end_cf");
    // The carriage returns must go too, or "title: t" would not compare equal. The garbage after
    // end_cf must be neither returned nor reported.
    QTest::newRow("crlf and reading stops at end_cf") << QByteArray("title: t\r\nend_cf\r\ngarbage\n") << QByteArray("title: t|end_cf");
    // Without end_cf the reader throws instead of returning what it has read so far; the expected
    // text is then looked for in the error.
    QTest::newRow("truncated") << QByteArray("title: t\nbegin_circuit\n") << QByteArray("truncated");
    QTest::newRow("continuation first") << QByteArray("+ x\nend_cf\n") << QByteArray("continuation line follows no line");
}

void TestEngine::readerJoinsLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    try {
        QStringList got;
        // Both the source text and the deque are named variables that live through the loop, so a
        // line may refer to text in either. A deque keeps its elements in place when it grows at
        // the end.
        const std::string source = text.toStdString();
        std::deque<std::string> joined;
        for (const auto& l : trv::logicalLines(source, joined)) got << QString::fromStdString(std::string(l.text));
        QCOMPARE(got.join('|').toLatin1(), expected);
    } catch (const trv::InputError& e) {
        // One column serves both outcomes. A row that expects lines but meets an error fails here,
        // since the message does not contain the joined lines; a row that expects an error but
        // gets lines fails in the comparison above.
        QVERIFY2(QByteArray(e.what()).contains(expected), e.what());
    }
}

// One input with three outputs, dc.dat, ac.dat and tr.dat, each held against the formula of a
// first-order RC with a time constant of 1 ms.
void TestEngine::rcLowpass()
{
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), fixture("rc_lowpass.in"));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.trimmed().endsWith("TARVEL: Program completed"));
    // DC: no X column, exactly one line: the capacitor is charged, no current flows.
    const auto dc = readRows(dir.path() + "/dc.dat");
    QCOMPARE(dc.size(), 1);
    QCOMPARE(dc[0].size(), 2);
    QVERIFY(std::fabs(dc[0][0] - 1.0) < 1e-3);
    QVERIFY(std::fabs(dc[0][1]) < 1e-9);
    // AC: frequency, phase, magnitude of 1/(1 + jwRC).
    const double tau = 1e-3;
    const auto ac = readRows(dir.path() + "/ac.dat");
    QCOMPARE(ac.size(), 9);
    for (const auto& row : ac) {
        QCOMPARE(row.size(), 3);
        // With tau at 1 ms, w is the frequency relative to the corner: at about 159 Hz it is 1,
        // the magnitude 0.707 and the phase -45 degrees.
        const double w = 2 * M_PI * row[0] * tau;
        const double mag = 1 / std::sqrt(1 + w * w), phase = -std::atan(w) * 180 / M_PI;
        QVERIFY2(std::fabs(row[2] - mag) <= 1e-3 * mag, qPrintable(QString::number(row[0])));
        QVERIFY2(std::fabs(row[1] - phase) <= 1e-3 * std::fabs(phase), qPrintable(QString::number(row[0])));
    }
    // Transient from the start-up values: the step response 1 - exp(-t/tau).
    const auto tr = readRows(dir.path() + "/tr.dat");
    QVERIFY(tr.size() > 100);
    // The last point must fall on the end time itself, not on the last full step before it.
    QVERIFY(std::fabs(tr.last()[0] - 5e-3) < 1e-12);
    for (const auto& row : tr) {
        QCOMPARE(row.size(), 3);
        const double v = 1 - std::exp(-row[0] / tau);
        // The fixed 1e-9 is needed at the start: at t = 0 the expected voltage is 0 and the
        // relative part of the tolerance vanishes. After one time constant v is 0.632 and the
        // relative part, 6.3e-4, decides.
        QVERIFY2(std::fabs(row[1] - v) <= 1e-3 * v + 1e-9, qPrintable(QString::number(row[0])));
    }
}

void TestEngine::matchesNgspiceDirect_data()
{
    // The name stands for two fixtures, name.in for the engine and name.cir for ngspice; the
    // second column is the file the engine writes.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("output");
    QTest::newRow("half-wave rectifier") << "halfwave" << "hw.dat";
    QTest::newRow("RLC step") << "rlc" << "rlc.dat";
}

void TestEngine::matchesNgspiceDirect()
{
    QFETCH(QString, name);
    QFETCH(QString, output);
    if (!hasNgspice()) QSKIP("ngspice is not installed");
    QTemporaryDir dir;
    QCOMPARE(runEngine(dir.path(), fixture(name + ".in")).exitCode, 0);
    QFile deck(dir.path() + "/ref.cir");
    QVERIFY(deck.open(QIODevice::WriteOnly));
    deck.write(fixture(name + ".cir"));
    deck.close();
    // The exit code is left unchecked, as batch ngspice answers 1 after a run with a .control
    // section. A run that really failed shows below, when ref.dat is missing or has another number
    // of rows.
    runProgram(QStringLiteral("ngspice"), {"-b", "ref.cir"}, dir.path());
    const auto ours = readRows(dir.path() + "/" + output);
    const auto ref = readRows(dir.path() + "/ref.dat");
    QVERIFY(ours.size() > 100);
    // Equal row counts mean that both took the same number of time steps; the values can then be
    // compared row by row without interpolation.
    QCOMPARE(ours.size(), ref.size());
    for (int c = 0; c < ours[0].size(); ++c) {
        double peak = 0;
        // The tolerance is relative, but near a zero crossing it would shrink to nothing, so the
        // reference counts as at least a thousandth of the column's peak. With a peak of 10, a
        // reference of 0 still allows a difference of 1e-11.
        for (const auto& r : ref) peak = std::max(peak, std::fabs(r[c]));
        for (int i = 0; i < ours.size(); ++i)
            QVERIFY2(std::fabs(ours[i][c] - ref[i][c]) <= 1e-9 * std::max(std::fabs(ref[i][c]), 1e-3 * peak),
                     qPrintable(QString("row %1 column %2: %3 vs %4").arg(i).arg(c).arg(ours[i][c], 0, 'g', 15).arg(ref[i][c], 0, 'g', 15)));
    }
}

void TestEngine::thermalRc()
{
    // 2 W into 5 K/W to a 25 degC ambient, 0.1 J/K starting at 25 degC.
    QTemporaryDir dir;
    QCOMPARE(runEngine(dir.path(), fixture("thermal_rc.in")).exitCode, 0);
    const auto dc = readRows(dir.path() + "/th_dc.dat");
    QCOMPARE(dc.size(), 1);
    // In the steady state the 2 W raise the node by 2 x 5 = 10 degrees above the ambient, to 35;
    // the second column is the power.
    QVERIFY(std::fabs(dc[0][0] - 35) < 1e-6);
    QVERIFY(std::fabs(dc[0][1] - 2) < 1e-6);
    const auto tr = readRows(dir.path() + "/th_tr.dat");
    QVERIFY(tr.size() > 100);
    for (const auto& row : tr) {
        // The thermal time constant is 5 K/W x 0.1 J/K = 0.5 s, so after half a second the
        // temperature is 25 + 10 x 0.632, about 31.3 degrees.
        const double v = 25 + 10 * (1 - std::exp(-row[0] / 0.5));
        QVERIFY2(std::fabs(row[1] - v) <= 1e-3 * v, qPrintable(QString::number(row[0])));
    }
}

void TestEngine::digitalWaveforms()
{
    // A 1 ms clock through two inverters and an AND with constant 1, and a counter.
    QTemporaryDir dir;
    QCOMPARE(runEngine(dir.path(), fixture("digital.in")).exitCode, 0);
    const auto rows = readRows(dir.path() + "/dig.dat");
    QVERIFY(rows.size() > 40);
    for (int k = 0; k < 20; ++k) {
        // The samples lie a quarter and three quarters into each period, in the middle of the high
        // and the low half, so that the exact time of an edge and small gate delays do not matter.
        const double high = k * 1e-3 + 0.25e-3, low = k * 1e-3 + 0.75e-3;
        QCOMPARE(at(rows, high, 1), 1.0);
        QCOMPARE(at(rows, high, 2), 0.0);
        QCOMPARE(at(rows, high, 3), 1.0);
        QCOMPARE(at(rows, high, 4), 1.0);
        QCOMPARE(at(rows, low, 1), 0.0);
        QCOMPARE(at(rows, low, 2), 1.0);
        QCOMPARE(at(rows, low, 4), 0.0);
        // Every rising edge counts, the first at t = 0; the count wraps at 16.
        QCOMPARE(at(rows, low, 5), double((k + 1) % 16));
    }
}

void TestEngine::sweepRunsAndAppend()
{
    QTemporaryDir dir;
    QByteArray in = fixture("dc_sweep.in");
    QCOMPARE(runEngine(dir.path(), in).exitCode, 0);
    QFile f(dir.path() + "/sweep.dat");
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The two equal resistors halve the source: 1 V gives 0.5 V and 0.5 mA. The comparison is of
    // bytes, so it also holds the number format, one blank line between runs and none after the
    // last.
    QCOMPARE(f.readAll(), QByteArray("0.5 0.0005\n\n1 0.001\n\n1.5 0.0015\n\n2 0.002\n\n2.5 0.0025\n"));
    f.close();
    // Appending separates the runs of the second engine run by a blank line too;
    // limit_lines counts the data lines of one writing.
    in.replace("append=no", "append=yes").replace("limit_lines=100000", "limit_lines=2");
    // The second run uses the same directory on purpose: the file written by the first run must
    // still be there to be appended to.
    QCOMPARE(runEngine(dir.path(), in).exitCode, 0);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The five old lines do not count towards the limit of 2, so the lines for 1 V and 2 V are
    // added. The blank line that comes before the third run is written as well, although its data
    // line is not, and so the file ends in an empty line.
    QCOMPARE(f.readAll(), QByteArray("0.5 0.0005\n\n1 0.001\n\n1.5 0.0015\n\n2 0.002\n\n2.5 0.0025\n\n0.5 0.0005\n\n1 0.001\n\n"));
}

// A file cut at its line limit is named in a note, with where it ends and why; the run
// still completes. A file within its limit gets none.
void TestEngine::lineLimitIsNoted()
{
    QTemporaryDir dir;
    QByteArray in = fixture("rc_lowpass.in");
    // The replacement changes all three output blocks at once. The count makes sure the fixture
    // still has exactly three, so that dc.dat is known to get the limit as well.
    QVERIFY(in.count("limit_lines=100000") == 3);
    in.replace("limit_lines=100000", "limit_lines=3");
    const EngineResult r = runEngine(dir.path(), in);
    QCOMPARE(r.exitCode, 0);
    const auto tr = readRows(dir.path() + "/tr.dat");
    const auto ac = readRows(dir.path() + "/ac.dat");
    QCOMPARE(tr.size(), 3);
    QCOMPARE(ac.size(), 3);
    QStringList notes;
    for (const QString& line : r.out.split('\n'))
        if (line.contains(" was cut "))
            notes << line;
    const QString tail = QStringLiteral(": it holds 3 lines, the line limit of its output block (limit_lines=3); the "
                                        "rest of the run is not in it. Raise the block's line limit to keep it all");
    // Two notes for three limited files: dc.dat has one data line and stays below the limit of 3.
    // The notes come in the order of the files, ac.dat before tr.dat.
    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes.at(0).startsWith("note: the output file ac.dat was cut at frequency ") && notes.at(0).endsWith(tail),
             qPrintable(notes.at(0)));
    // The transient's note gives its place in seconds, so an " s" stands between the number and
    // the common ending; the frequency in the other note has no unit.
    QVERIFY2(notes.at(1).startsWith("note: the output file tr.dat was cut at time ") && notes.at(1).endsWith(" s" + tail),
             qPrintable(notes.at(1)));
    // where: the first number of the last line kept
    const QString trEnd = notes.at(1).section("cut at time ", 1).section(' ', 0, 0);
    // The place named in the note must be read back as the same number the file holds, so a user
    // can find the cut. The time ends at a blank, the frequency below at the colon.
    QCOMPARE(trEnd.toDouble(), tr.last().first());
    QCOMPARE(notes.at(0).section("cut at frequency ", 1).section(':', 0, 0).toDouble(), ac.last().first());
    QVERIFY(r.out.contains("TARVEL: Program completed"));

    // dc.dat's one line is within the limit of 1
    in = fixture("rc_lowpass.in").replace("limit_lines=100000", "limit_lines=1");
    // This is the edge of the rule: a file with exactly as many lines as its limit has lost
    // nothing and must not be called cut.
    const EngineResult one = runEngine(dir.path(), in);
    QCOMPARE(one.exitCode, 0);
    QVERIFY(!one.out.contains("dc.dat was cut"));
    QVERIFY(one.out.contains("tr.dat was cut"));
}

// Files that cannot be written whole (no room: a file size limit of 0) fail the run naming
// the file and the system's reason, and the files of an earlier run stay as they were.
void TestEngine::unwritableOutputKeepsTheOldFile()
{
    QTemporaryDir dir;
    QFile old(dir.filePath("dc.dat"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier results\n") == 16);
    old.close();
    QFile in(dir.filePath("tmp.in"));
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(fixture("rc_lowpass.in")) > 0);
    in.close();
    // SIGXFSZ ignored: a write past the limit fails with EFBIG, as a full disk's with ENOSPC
    const EngineResult r = runProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" tmp.in", enginePath()},
                                      dir.path());
    // The shell replaces itself with the engine, so the exit code is the engine's own, and an
    // ignored signal stays ignored across that. Asking for more than 0, not just for a difference
    // from 0, rules out the -1 that runProgram gives for a crash. The limit concerns files, not
    // the pipes that carry the messages.
    QVERIFY2(r.exitCode > 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains("the output file dc.dat cannot be written: ") && r.err.contains("File too large"),
             qPrintable(r.err));
    QVERIFY(!r.out.contains("TARVEL: Program completed"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier results\n"));
    // The listing includes hidden files: a new output that was begun beside the old one and could
    // not be finished must not be left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"dc.dat", "tmp.in"}));
}

// An input larger than the engine reads is refused before it is read, with its size and
// the limit (a sparse file: no disk is used).
void TestEngine::inputPastTheLimitIsRefused()
{
    QTemporaryDir dir;
    QFile in(dir.filePath("tmp.in"));
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(fixture("rc_lowpass.in")) > 0);
    // Growing the file leaves a hole after the fixture's text. 256 << 20 is 268435456, the limit
    // itself, and one byte more gives the 268435457 named in the message: the smallest size that
    // is refused.
    QVERIFY(in.resize((qint64(256) << 20) + 1));
    in.close();
    QElapsedTimer clock;
    clock.start();
    const EngineResult refused = runProgram(enginePath(), {"tmp.in"}, dir.path());
    // Exit code 2 stands for an input that is refused; a run that fails later, as in the tests of
    // output files and row limits, ends with 3.
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.err, QString("error: the input file tmp.in cannot be read: it holds 268435457 bytes, more than the "
                                  "engine reads (268435456 bytes, 256 MiB)\n"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestEngine::initialSolutions()
{
    // Block 1 saves the charged state; block 2 (source at 0) starts from that file and
    // discharges; block 3 goes on from block 2's end.
    QByteArray in = fixture("rc_lowpass.in");
    const int solve = in.indexOf("# Solve Blocks");
    // Keeps the fixture's header and circuit and drops its own solve blocks, so that the three
    // blocks added next are the whole job.
    in.truncate(solve);
    in += "# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n  solve_type=dc\n  begin_output\n"
          "    filename=state.sol limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: solution\n  end_output\nend_solve\n\n# Solve Block 2\n# \nbegin_solve\n  solve_type=trns\n"
          "  method: t_end=tau\n  method: delt_max=dt\n  set_parm v_of_vin=0\n  initial_sol file filename=state.sol\n"
          "  begin_output\n    filename=down.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: vout\n  end_output\nend_solve\n\n# Solve Block 3\n# \nbegin_solve\n  solve_type=trns\n"
          "  method: t_end=tau\n  method: delt_max=dt\n  set_parm v_of_vin=0\n  initial_sol previous\n  begin_output\n"
          "    filename=down2.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: vout\n  end_output\nend_solve\n\nend_cf\n\n";
    // The new blocks take their end time from a global, which is added here. One millisecond is
    // the RC time constant, so each discharge lasts exactly one of them.
    in.replace("greal dt=10u", "greal dt=10u\ngreal tau=1m");
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), in);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QFile sol(dir.path() + "/state.sol");
    QVERIFY(sol.open(QIODevice::ReadOnly));
    const QByteArray solText = sol.readAll();
    // A line of the solution file holds a kind, a name and a value, with v for a node voltage.
    // Both nodes must be at exactly 1, the charged state that block 2 starts from.
    QVERIFY2(solText.contains("v Out 1\n") && solText.contains("v in 1\n"), solText.constData());
    const auto down = readRows(dir.path() + "/down.dat");
    // One time constant from 1 V leaves exp(-1), about 0.368 V. Had the file been ignored and the
    // capacitor started empty, the value would stay at 0.
    QVERIFY(std::fabs(down.last()[1] - std::exp(-1.0)) < 1e-3);
    const auto down2 = readRows(dir.path() + "/down2.dat");
    // Going on for one more time constant leaves exp(-2), about 0.135 V. A block 3 that started
    // again from the charged state would end at 0.368 V like block 2, so the order of the blocks
    // matters.
    QVERIFY(std::fabs(down2.last()[1] - std::exp(-2.0)) < 1e-3);
}

void TestEngine::modelsSelectParameters_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<double>("vmid"); // divider of R1 = 1k and R2 at 1 V; < 0: an error
    // The element text takes the place of "name=R2" in the fixture. Without a model R2 has the
    // library's 1k and the divider gives 1k / 2k = 0.5 V.
    QTest::newRow("library default") << QByteArray() << QByteArray("name=R2") << 0.5;
    // The model makes R2 3k, so the middle node is at 3k / 4k = 0.75 V. In the next row the
    // element line also gives r=1k; that value wins over the model and brings back 0.5 V.
    QTest::newRow("model selected") << QByteArray("emodel r3k type=resistor r=3k") << QByteArray("name=R2 model=r3k") << 0.75;
    QTest::newRow("line over model") << QByteArray("emodel r3k type=resistor r=3k") << QByteArray("name=R2 model=r3k r=1k") << 0.5;
    QTest::newRow("model continued") << QByteArray("emodel r3k type=resistor\n+ r=3k") << QByteArray("name=R2 model=r3k") << 0.75;
    // A diode's model on a resistor must be refused, not ignored: falling back to the library
    // default would give a believable 0.5 V.
    QTest::newRow("model of another type") << QByteArray("emodel d type=diode is=1n") << QByteArray("name=R2 model=d") << -1.0;
    QTest::newRow("unknown model") << QByteArray() << QByteArray("name=R2 model=none") << -1.0;
}

void TestEngine::modelsSelectParameters()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, element);
    QFETCH(double, vmid);
    QByteArray in = fixture("dc_sweep.in");
    // Without its sweep the block runs once, with the source at its own 1 V, so the file has a
    // single row.
    in.replace("  vary_parm v_of_Vin from 1 to 5 type=linear n_points=5\n", "");
    // In the rows without a model this leaves an empty line in the circuit, which the reader
    // passes over.
    in.replace("begin_circuit\n", "begin_circuit\n" + model + "\n");
    in.replace("name=R2", element);
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), in);
    // A negative voltage marks the rows that must fail; no divider fed with 1 V could give one.
    if (vmid < 0) {
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("model"), qPrintable(r.err));
        return;
    }
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const auto rows = readRows(dir.path() + "/sweep.dat");
    QCOMPARE(rows.size(), 1);
    QVERIFY(std::fabs(rows[0][0] - vmid) < 1e-9);
}

void TestEngine::periodicAndSpectra()
{
    // A 50 Hz sine into an RC of 1 ms.
    const QByteArray circuit = "  eelement type=vsrc_sin name=V p=in n=g\n  eelement type=resistor name=R p=in n=o\n"
                               "  eelement type=capacitor name=C p=o n=g v0=2\n  refnode=g\n  outvar: vo=nodev_of_o\n";
    // The solver settings below name these globals instead of holding numbers. The norm "tiny" is
    // out of reach on purpose, and "four" is the number of periods allowed before the search is
    // given up.
    const QByteArray globals = "greal f=50\ngreal tiny=1e-15\ngreal four=4\ngreal t5=100m\ngreal dt=20u\n";
    // The low-pass gain at 50 Hz: w times 1 ms is 0.314, so the amplitude is 1 / sqrt(1.0987),
    // about 0.954.
    const double gain = 1 / std::sqrt(1 + std::pow(2 * M_PI * 50 * 1e-3, 2));
    QTemporaryDir dir;
    // ssw: the last period, its time from 0 to the period.
    EngineResult r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=ssw\n  method: ssw_frequency=f\n" +
                                                              output("fourier=no output_hz=yes nyquist=no", "vo")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    auto rows = readRows(dir.path() + "/out.dat");
    // The peak is taken from the points themselves, so there must be enough of them in the period
    // for one to fall close to the top of the sine.
    QVERIFY(rows.size() > 50);
    double peak = 0;
    for (const auto& row : rows) peak = std::max(peak, std::fabs(row[1]));
    // The period is written as if it had begun at 0, whatever simulated time it was taken from,
    // and ends at 1 / 50 Hz = 0.02 s.
    QVERIFY(std::fabs(rows.first()[0]) < 1e-6 && std::fabs(rows.last()[0] - 0.02) < 1e-9);
    QVERIFY2(std::fabs(peak - gain) < 5e-3, qPrintable(QString::number(peak)));
    // ssw that cannot converge within its budget.
    r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=ssw\n  method: ssw_frequency=f\n  method: ssw_norm=tiny\n"
                                                    "  method: ssw_itmax_newton=four\n" +
                                                    output("fourier=no output_hz=yes nyquist=no", "vo")));
    // Not converging is a failed simulation, not a bad input, hence 3. The message must name the
    // budget of 4 taken from the global.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("did not converge within 4 periods"), qPrintable(r.err));
    // Fourier lines of a transient: the fundamental of the steady part, no other harmonics.
    r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=trns\n  method: t_end=t5\n  method: delt_max=dt\n" +
                                                    output("fourier=yes output_hz=yes nyquist=no\n    control: out_tstart=0.06 out_tend=0.1 n_fourier=3", "vo")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    rows = readRows(dir.path() + "/out.dat");
    // One row for each harmonic from 0 to n_fourier = 3. The window from 0.06 to 0.1 s holds two
    // periods of the sine, so its own first harmonic is 25 Hz and the 50 Hz line is number 2. By
    // 0.06 s, sixty time constants in, the start-up has died away.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[2][0], 2.0);
    QVERIFY2(std::fabs(rows[2][1] - gain) < 5e-3, qPrintable(QString::number(rows[2][1])));
    // A sine through a linear circuit has nothing at 25 or 75 Hz, so rows 1 and 3 must be almost
    // zero.
    QVERIFY(std::fabs(rows[1][1]) < 5e-3 && std::fabs(rows[3][1]) < 5e-3);
    // Start-up: the capacitor held at its start-up value, set_stparm over the library's.
    r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=startup\n  set_stparm v0_of_C=3\n" +
                                                    output("fourier=no output_hz=yes nyquist=no", "vo")));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    rows = readRows(dir.path() + "/out.dat");
    // A start-up solution is one point without a time column. The value must be the 3 of
    // set_stparm, although the element line itself says v0=2.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].size(), 1);
    QVERIFY(std::fabs(rows[0][0] - 3) < 1e-9);
}

void TestEngine::inputChecks_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // The number after tmp.in is the line of the input that holds the element, so changing the
    // fixture's lines means changing it here. The capacitor of the later rows stands one line
    // further down.
    QTest::newRow("unknown element") << QByteArray("type=resistor name=R$1") << QByteArray("type=frobnicator name=R$1") << 2
                                     << "tmp.in:10: error: unknown element type frobnicator";
    QTest::newRow("path in a file name") << QByteArray("filename=dc.dat") << QByteArray("filename=../dc.dat") << 2
                                         << "must be a plain file name";
    QTest::newRow("undefined global") << QByteArray("method: t_end=tend") << QByteArray("method: t_end=tstop") << 2
                                      << "undefined global \"tstop\"";
    // The message depends on how the node is named. A node written with a $ and a number means
    // little to a user, so the elements and pins on it are named; the next row has a node with a
    // real name, and there the name itself is used.
    QTest::newRow("floating node") << QByteArray("  refnode=")
                                   << QByteArray("  eelement type=capacitor name=Ca p=Out n=fl$1\n"
                                                 "  eelement type=capacitor name=Cb p=fl$1 n=gnd$0\n  refnode=")
                                   << 3 << "floating node between Ca (n) and Cb (p): it has no DC path to the ground";
    QTest::newRow("floating named node") << QByteArray("  refnode=")
                                         << QByteArray("  eelement type=capacitor name=Ca p=Out n=mid\n"
                                                       "  eelement type=capacitor name=Cb p=mid n=gnd$0\n  refnode=")
                                         << 3 << "floating node mid: it has no DC path to the ground";
    QTest::newRow("no ground") << QByteArray("  refnode=gnd$0\n") << QByteArray() << 2
                               << "error: the circuit has no ground: add the element \"ground\"";
    QTest::newRow("truncated file") << QByteArray("end_cf") << QByteArray("") << 2 << "truncated";
    // Two values for one global are refused even though the last could have been taken. The
    // message quotes both lines and tells where the first one stands.
    QTest::newRow("global twice") << QByteArray("greal dt=10u") << QByteArray("greal dt=10u\ngreal tend=6m") << 2
                                  << "greal tend=5m (line 3) and greal tend=6m";
    QTest::newRow("degenerate output variable") << QByteArray("outvar: ir=i_of_R$1") << QByteArray("outvar: ir=i_of_") << 2
                                                << "degenerate form";
    QTest::newRow("unknown output entry") << QByteArray("variables: vout ir") << QByteArray("variables: vout nothere") << 2
                                          << "nothere is not defined";
    // This row must succeed: a subcircuit brings a reference node of its own, and two refnode
    // lines are no error. Its empty message is found in any error text, so the exit code decides.
    QTest::newRow("subcircuit reference") << QByteArray("  refnode=gnd$0")
                                          << QByteArray("# SubCircuit: sub1 (sub.subckt) \n"
                                                        "  eelement type=resistor name=Rs p=Out n=sgnd\n  refnode=sgnd\n  refnode=gnd$0")
                                          << 0 << "";
    // A value that starts with a digit but is no number as a whole is refused, not read up to the
    // first odd character: "1x" must not become 1. The message names the element, the value and
    // the parameter.
    QTest::newRow("letter in a number") << QByteArray("type=capacitor name=C$1") << QByteArray("type=capacitor name=C$1 c=1x")
                                        << 2 << "tmp.in:11: error: C$1: value \"1x\" is not a number (c;";
    QTest::newRow("decimal comma") << QByteArray("type=resistor name=R$1") << QByteArray("type=resistor name=R$1 r=1,5k") << 2
                                   << "R$1: value \"1,5k\" is not a number (r;";
    QTest::newRow("two points") << QByteArray("type=resistor name=R$1") << QByteArray("type=resistor name=R$1 r=2..5") << 2
                                << "R$1: value \"2..5\" is not a number";
    QTest::newRow("bare exponent") << QByteArray("type=resistor name=R$1") << QByteArray("type=resistor name=R$1 r=1e") << 2
                                   << "R$1: value \"1e\" is not a number";
    QTest::newRow("method number") << QByteArray("method: t_end=tend") << QByteArray("method: t_end=5,0m") << 2
                                   << "value \"5,0m\" is not a number";
    // A value that starts with a letter is taken for the name of a global, so a misspelt one is
    // reported as undefined and not as a bad number.
    QTest::newRow("named value") << QByteArray("type=resistor name=R$1") << QByteArray("type=resistor name=R$1 r=rload")
                                 << 2 << "undefined global \"rload\"";
}

void TestEngine::inputChecks()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QByteArray in = fixture("rc_lowpass.in");
    // Guards the row itself: if the fixture no longer held the text, the replacement would change
    // nothing and a row that expects success would pass without testing what it names.
    QVERIFY(in.contains(from));
    in.replace(from, to);
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), in);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // never the ngspice names of nodes
    QVERIFY2(!r.err.contains("check node"), qPrintable(r.err));
    // The closing line and the exit code must agree in both directions: present after success,
    // absent after an error.
    QCOMPARE(r.out.contains("TARVEL: Program completed"), exitCode == 0);
}

// Links in the run folder are never followed, whether their target exists or not:
// not to read the input, not to write an output or solution file. The input must be
// a regular file. Nothing outside the folder changes.
void TestEngine::runFolderLinks_data()
{
    QTest::addColumn<QString>("name"); // the link's name in the run folder
    QTest::addColumn<QString>("kind"); // "to a file", "dangling", "pipe", "folder"
    QTest::addColumn<QByteArray>("deck"); // "", "append", "solution": the sweep deck, so changed
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // A bad input ends with 2 and a bad output file with 3, for links as for the other faults. The
    // dangling rows matter because a test of whether the file exists says no for a link without a
    // target.
    const QString input = "error: the input file tmp.in cannot be read: ";
    QTest::newRow("input to a file") << "tmp.in" << "to a file" << QByteArray() << 2 << input + "it is a symbolic link";
    QTest::newRow("input dangling") << "tmp.in" << "dangling" << QByteArray() << 2 << input + "it is a symbolic link";
    QTest::newRow("input a pipe") << "tmp.in" << "pipe" << QByteArray() << 2 << input + "it is not a regular file";
    QTest::newRow("input a folder") << "tmp.in" << "folder" << QByteArray() << 2 << input + "it is not a regular file";
    const QString output = "the output file sweep.dat cannot be written: it is a symbolic link";
    QTest::newRow("output to a file") << "sweep.dat" << "to a file" << QByteArray() << 3 << output;
    QTest::newRow("output dangling") << "sweep.dat" << "dangling" << QByteArray() << 3 << output;
    // Appending keeps the old content and solution files have a message of their own, so both are
    // tried again with a link that has a target and one that has none.
    QTest::newRow("appended output to a file") << "sweep.dat" << "to a file" << QByteArray("append") << 3 << output;
    QTest::newRow("appended output dangling") << "sweep.dat" << "dangling" << QByteArray("append") << 3 << output;
    const QString solution = "the solution file state.sol cannot be written: it is a symbolic link";
    QTest::newRow("solution to a file") << "state.sol" << "to a file" << QByteArray("solution") << 3 << solution;
    QTest::newRow("solution dangling") << "state.sol" << "dangling" << QByteArray("solution") << 3 << solution;
}

void TestEngine::runFolderLinks()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, deck);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QByteArray in = fixture("dc_sweep.in");
    if (deck == "append")
        in.replace("append=no", "append=yes");
    // For the solution the sweep is taken out and the output block asks for the whole solution
    // under another name; the link then lies at that name.
    if (deck == "solution")
        in.replace("filename=sweep.dat", "filename=state.sol")
            .replace("variables: vmid i2", "variables: solution")
            .replace("  vary_parm v_of_Vin from 1 to 5 type=linear n_points=5\n", "");
    QTemporaryDir outside, dir;
    // The target lies in a second directory, so anything the engine does through the link can be
    // told from what it does in its own folder. For a dangling link this path is never created.
    const QString target = outside.filePath("victim");
    // A target that would make a good input, so that following the link would run.
    if (kind == "to a file") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(in) == in.size());
    }
    const QString place = dir.filePath(name);
    // Puts the object under the very name the engine will open. Anything other than a pipe or a
    // folder becomes a link to the target, whether that exists or not.
    if (kind == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(place).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(place));
    else
        QVERIFY(QFile::link(target, place));
    // When the input itself is the odd object, no ordinary tmp.in may be written: opening that
    // name would go through the link or wait on the pipe.
    if (name != "tmp.in") {
        QFile f(dir.filePath("tmp.in"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(in) == in.size());
    }
    // Uses runProgram and not runEngine, because runEngine writes tmp.in first: it would write
    // into the link's target or block on the pipe before the engine had started.
    const EngineResult r = runProgram(enginePath(), {QStringLiteral("tmp.in")}, dir.path());
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!r.out.contains("TARVEL: Program completed"));
    // The link must still be a link. Replacing it by a regular file would leave the target
    // untouched, yet it would not be the refusal asked for.
    QCOMPARE(QFileInfo(place).isSymLink(), kind == "to a file" || kind == "dangling");
    // Shows that nothing was created through a dangling link and nothing was put beside an
    // existing target, whose content is compared below.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             kind == "to a file" ? QStringList{"victim"} : QStringList());
    if (kind == "to a file") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), in);
    }
}

// A pipe, a device or a folder under an output file's name, or under the input's, is
// refused with the name before the run, at once: nothing waits on a pipe nobody
// reads or writes. Links are refused as links.
void TestEngine::runFolderOddFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString output = "the output file sweep.dat cannot be written: it is ";
    const QString input = "error: the input file tmp.in cannot be read: it is ";
    // RegularFile's words for the kind, after the engine's "not a regular file but".
    const QStringList links{"link to /dev/zero", "self-link", "dangling link"};
    // The kinds come from the shared test helper, so a kind added there is tried here as well,
    // once as the output and once as the input.
    for (const QString& kind : ZefTest::OddFile::kinds()) {
        if (kind.endsWith("sparse") || kind == "over the cap")
            continue; // a regular file: an output replaces it
        // The three link kinds get the wording for links, whatever they point to, as the engine
        // refuses the link before it looks at the target. The others are named by what they are.
        const QString what = links.contains(kind) ? QString("a symbolic link")
                                                  : "not a regular file but " + ZefTest::OddFile::whatOf(kind);
        QTest::newRow(qPrintable("output " + kind)) << "sweep.dat" << kind << output + what;
        QTest::newRow(qPrintable("input " + kind)) << "tmp.in" << kind << input + what;
    }
}

void TestEngine::runFolderOddFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QByteArray in = fixture("dc_sweep.in");
    QTemporaryDir dir;
    if (name != "tmp.in") {
        QFile f(dir.filePath("tmp.in"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(in) == in.size());
    }
    ZefTest::OddFile odd(kind, dir.filePath(name));
    // The helper tells in words when it could not make an object of this kind on the machine; the
    // row is then skipped with that reason, not failed.
    if (!odd.unmade.isEmpty())
        QSKIP(qPrintable(odd.unmade));
    QElapsedTimer timer;
    timer.start();
    // An engine that waits on a pipe would be stopped after 20 s and then fail the next line,
    // which allows 10 s. The test reports a hang instead of hanging itself.
    const EngineResult r = runProgram(enginePath(), {QStringLiteral("tmp.in")}, dir.path(), 20000);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.exitCode, name == "tmp.in" ? 2 : 3);
    QVERIFY(!r.out.contains("TARVEL: Program completed"));
}

// A transient of 1e8 s on the half-wave rectifier: with delt_max its points are known
// to be too many before it starts; with ngspice's own steps it runs, with a progress
// line each second, until it passes the (here lowered) row limit.
void TestEngine::longRunsStopAtTheRowLimit_data()
{
    QTest::addColumn<bool>("stepBound");
    QTest::addColumn<QString>("maxRows"); // empty: the engine's own
    QTest::addColumn<QString>("message");
    // The count can be told beforehand: 1e8 s in steps of 20 us are 5e12 points, far past the
    // limit of 2e7, so this row ends without simulating.
    QTest::newRow("delt_max, the engine's limit")
        << true << QString()
        << "solve block 1 (output block hw.dat): the run would keep at least 5000000000000 points, more than the "
           "engine's limit of 20000000";
    // Some seconds of points.
    const QString rows = "100000";
    // Here the number of points is not known before the run. It is stopped at the first point too
    // many, which is why the message names the limit plus one.
    QTest::newRow("ngspice's steps, a lowered limit")
        << false << rows
        << "solve block 1 (output block hw.dat): the run would keep at least " + QString::number(rows.toInt() + 1) +
               " points, more than the engine's limit of " + rows;
}

void TestEngine::longRunsStopAtTheRowLimit()
{
    QFETCH(bool, stepBound);
    QFETCH(QString, maxRows);
    QFETCH(QString, message);
    QByteArray in = fixture("halfwave.in");
    in.replace("greal tend=40m", "greal tend=1e8");
    // Without delt_max ngspice picks its own steps, so the engine has no bound to work out the
    // number of points from.
    if (!stepBound) in.replace("  method: delt_max=dmax\n", "");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is added to a copy of the system environment, so the engine still finds
    // everything else it needs there. An empty column leaves the engine its own limit.
    if (!maxRows.isEmpty()) env.insert(QStringLiteral("TARVEL_ENGINE_MAX_ROWS"), maxRows);
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const EngineResult r = runEngine(dir.path(), in, env);
    const double seconds = clock.elapsed() / 1000.0;
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("error: the simulation failed: " + message), qPrintable(r.err));
    QVERIFY2(seconds < 20, qPrintable(QString::number(seconds)));
    // A run stopped in the middle must not leave a file that looks like a result with its end
    // missing.
    QVERIFY(!QFile::exists(dir.filePath("hw.dat")));
    QVERIFY(!r.out.contains("TARVEL: Program completed"));
    if (stepBound) return;
    // Progress at least once a second, at most once a second.
    const int lines = r.out.count(QRegularExpression("progress: tran.* points?, time="));
    // One line of slack on either side for where the seconds fall: a run of 3.4 s may print 2 to 4
    // lines. At least one is required even for a very short run.
    QVERIFY2(lines >= 1 && lines >= int(seconds) - 1 && lines <= int(seconds) + 1,
             qPrintable(QString("%1 lines in %2 s:\n%3").arg(lines).arg(seconds).arg(r.out)));
}

// Sweep values the engine cannot run, and sweeps whose runs together keep more than
// a block may: refused with the block named, in seconds, nothing written.
// A sweep of one value runs at that value, whatever its form: R1 = 3k over R2 = 1k.
void TestEngine::oneValueSweeps_data()
{
    QTest::addColumn<QByteArray>("sweep");
    QTest::newRow("linear") << QByteArray("from 3k to 3k type=linear n_points=1");
    QTest::newRow("log") << QByteArray("from 3k to 3k type=log n_points=1");
    // The first value is already the last one, so no step is taken and the size of the step does
    // not matter.
    QTest::newRow("division") << QByteArray("from 3k to 3k type=linear div=0.1");
    QTest::newRow("table") << QByteArray("type=table 3k");
}

void TestEngine::oneValueSweeps()
{
    QFETCH(QByteArray, sweep);
    const QByteArray in = dividerSweep(sweep);
    QVERIFY(!in.isEmpty());
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), in);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const auto rows = readRows(dir.filePath("sweep.dat"));
    // One row exactly: the value must neither be dropped, because the range is empty, nor be run a
    // second time as the end of the range.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].size(), 2);
    QCOMPARE(rows[0][0], 0.25);
}

// Sweeps by a step (div), rising and falling: the values from the first towards the
// last, or the step refused. Each run is bounded, so a sweep that never ends fails fast.
void TestEngine::divisionSweeps_data()
{
    QTest::addColumn<QByteArray>("sweep");
    QTest::addColumn<QList<double>>("r1"); // the values run; empty: refused
    QTest::addColumn<QString>("message");
    // The message repeats the step as it was written, so a -1k appears as -1k and not as -1000.
    const QString noEnd = "tmp.in:20: error: the sweep step div=%1 does not reach the end";
    QTest::newRow("rising") << QByteArray("from 1k to 3k type=linear div=1k") << QList<double>{1e3, 2e3, 3e3} << QString();
    QTest::newRow("falling") << QByteArray("from 3k to 1k type=linear div=-1k") << QList<double>{3e3, 2e3, 1e3} << QString();
    // 3k, 2k and 1k are run; the next value would be 0, past the 0.5k asked for. The end of the
    // range is not added as an extra value.
    QTest::newRow("falling, a step that ends short of the last value")
        << QByteArray("from 3k to 0.5k type=linear div=-1k") << QList<double>{3e3, 2e3, 1e3} << QString();
    QTest::newRow("one value, falling step") << QByteArray("from 3k to 3k type=linear div=-1k") << QList<double>{3e3} << QString();
    QTest::newRow("rising values, falling step") << QByteArray("from 1k to 3k type=linear div=-1k") << QList<double>()
                                                 << noEnd.arg("-1k");
    QTest::newRow("falling values, rising step") << QByteArray("from 3k to 1k type=linear div=1k") << QList<double>()
                                                 << noEnd.arg("1k");
    QTest::newRow("zero step") << QByteArray("from 1k to 3k type=linear div=0") << QList<double>() << noEnd.arg("0");
    // 2000 ohms in steps of a thousandth are two million steps, twice the limit. The step does
    // lead towards the end, so the other message would be wrong here.
    QTest::newRow("falling past the limit")
        << QByteArray("from 3k to 1k type=linear div=-1m") << QList<double>()
        << "tmp.in:20: error: the sweep step div=-1m makes more than 1000000 values, the engine's limit for one sweep";
}

void TestEngine::divisionSweeps()
{
    QFETCH(QByteArray, sweep);
    QFETCH(QList<double>, r1);
    QFETCH(QString, message);
    const QByteArray in = dividerSweep(sweep);
    QVERIFY(!in.isEmpty());
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), in, QProcessEnvironment::systemEnvironment(), 10000);
    // runProgram answers -1 when the time is up, so a sweep whose loop does not end is reported as
    // such before the other checks look at missing files.
    QVERIFY2(r.exitCode >= 0, "the engine did not end within 10 s");
    if (r1.isEmpty()) {
        QCOMPARE(r.exitCode, 2);
        // The whole error text is compared, so a refused step must give this one message and
        // nothing more.
        QCOMPARE(r.err.trimmed(), message);
        QVERIFY(!QFile::exists(dir.filePath("sweep.dat")));
        return;
    }
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVector<double> vmid;
    for (const auto& row : readRows(dir.filePath("sweep.dat")))
        if (!row.isEmpty()) vmid << row[0];
    QCOMPARE(vmid.size(), r1.size());
    // With 1 V and R2 = 1k the middle voltage is 1k / (1k + R1): 0.5, 0.333 and 0.25 V for a
    // rising sweep. Comparing in order also proves the direction of the sweep.
    for (int k = 0; k < r1.size(); ++k) QVERIFY2(std::fabs(vmid[k] - 1e3 / (1e3 + r1[k])) < 1e-12, qPrintable(QString::number(k)));
}

// What a run keeps does not stay behind, in the engine or in ngspice: ten times the
// runs of a sweep take the same memory.
void TestEngine::memoryPerRun_data()
{
    QTest::addColumn<QByteArray>("block"); // %1: the runs
    QTest::addColumn<int>("runs");
    // Tells the two kinds of rows apart: one row per run means a dc block, more mean an ac block,
    // which needs other output variables.
    QTest::addColumn<int>("rowsPerRun");
    QTest::addColumn<QByteArray>("diode"); // makes the operating point nonlinear
    QTest::newRow("dc divider") << QByteArray("  solve_type=dc\n  vary_parm r_of_R1 from 1 to 1k type=linear n_points=%1\n")
                                << 4000 << 1 << QByteArray();
    // One dc analysis per 10,000 values.
    QTest::newRow("dc sweep of a source") << QByteArray("  solve_type=dc\n  vary_parm v_of_V2 from 0 to 1 type=linear n_points=%1\n")
                                          << 4000 << 1 << QByteArray();
    // Fewer runs than for dc, since each writes 401 rows: ten times 150 runs already give 601,500
    // data lines.
    QTest::newRow("ac of 401 points")
        << QByteArray("  solve_type=ac\n  vary_parm r_of_R1 from 1 to 1k type=linear n_points=%1\n"
                      "  vary_freq from 1 to 1e4 type=log n_points=401\n")
        << 150 << 401 << QByteArray();
    // Each run loads the circuit and its small-signal copy.
    QTest::newRow("ac table, diode")
        << QByteArray("  solve_type=ac\n  vary_parm r_of_R1 from 1 to 1k type=linear n_points=%1\n"
                      "  vary_freq type=table 10 70 2k 3k 45k\n")
        << 150 << 5 << QByteArray("  eelement type=diode name=D1 a=a k=g rs=3\n");
}

void TestEngine::memoryPerRun()
{
    QFETCH(QByteArray, block);
    QFETCH(int, runs);
    QFETCH(int, rowsPerRun);
    QFETCH(QByteArray, diode);
    if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
        QSKIP("memory per run is not measurable under the sanitizers: they hold freed memory back");
    // The ac source and the dc source stand in series, so one circuit serves both kinds of sweep,
    // each block varying the element it needs.
    const QByteArray circuit = "  eelement type=vsrc_ac name=V1 p=in n=s\n  eelement type=vsrc_dc name=V2 p=s n=g\n"
                               "  eelement type=resistor name=R1 p=in n=a\n  eelement type=capacitor name=C1 p=a n=g c=1u\n"
                               "  eelement type=resistor name=R2 p=a n=g\n" + diode + "  refnode=g\n  outvar: va=nodev_of_a\n"
                               "  outvar: vac=nodev_ac_of_a\n";
    const QByteArray variables = rowsPerRun > 1 ? "mag_of_vac phase_of_vac" : "va va";
    QTemporaryDir dir;
    long peak[2] = {};
    for (int i = 0; i < 2; ++i) {
        QFile f(dir.filePath("tmp.in"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The number of runs is put into the block's %1, first as it is and then ten times as
        // large. The line limit is raised because the larger ac sweep writes far more than 100,000
        // lines, and a file cut short would fail the count of rows below.
        f.write(deck("", circuit, QString::fromLatin1(block).arg(runs * (i ? 10 : 1)).toLatin1() +
                                      output("fourier=no output_hz=yes nyquist=no", variables))
                    .replace("limit_lines=100000", "limit_lines=10000000"));
        f.close();
        peak[i] = enginePeakKb(dir.path());
        QVERIFY2(peak[i] > 0, "the engine did not finish the sweep");
    }
    // Each run adds its rows and a blank line, except that none follows the last. The larger dc
    // sweep gives 40000 x 2 - 1 = 79999. This proves that all the runs were made before their
    // memory is judged.
    QCOMPARE(readRows(dir.filePath("out.dat")).size(), 10 * runs * (rowsPerRun + 1) - 1);
    // The difference of the two peaks cancels what the engine needs for itself and leaves the cost
    // of the 9 x runs more. For 4000 runs these are 36,000, so the limit of 256 bytes lets the
    // peak grow by about 9 MB.
    const double perRun = double(peak[1] - peak[0]) * 1024 / (9 * runs);
    qInfo("%d runs %ld KiB, %d runs %ld KiB: %.0f bytes per run", runs, peak[0], 10 * runs, peak[1], perRun);
    QVERIFY2(perRun < 256, "the engine's memory grows with the runs of a sweep");
}

void TestEngine::sweepChecksAndLimits_data()
{
    QTest::addColumn<QByteArray>("fixtureName");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("maxRows"); // empty: the engine's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QByteArray dcSweep = "vary_parm v_of_Vin from 1 to 5 type=linear n_points=5";
    const QString block = "solve block 1 (output block sweep.dat): ";
    // "0 9" is one entry with two numbers in it, as left by a missing "to". Reading just its first
    // number would run a sweep nobody asked for.
    QTest::newRow("one value of two numbers")
        << QByteArray("dc_sweep.in") << dcSweep << QByteArray("vary_parm v_of_Vin from 0 9 type=linear n_points=10")
        << QString() << 2 << "tmp.in:20: error: " + block + "the sweep value \"0 9\" is not one number (values are separated by commas)";
    QTest::newRow("last value of two numbers")
        << QByteArray("dc_sweep.in") << dcSweep << QByteArray("vary_parm v_of_Vin from 0 to 5 9 type=log n_points=10")
        << QString() << 2 << "tmp.in:20: error: " + block + "the sweep value \"5 9\" is not one number";
    // The writer's form of a sweep without values: never run at the element's own value.
    QTest::newRow("sweep without values")
        << QByteArray("dc_sweep.in") << dcSweep << QByteArray("vary_parm r_of_R1") << QString() << 2
        << "tmp.in:20: error: " + block + "the sweep \"vary_parm r_of_R1\" has no values";
    // One more than the limit is the smallest count refused. It shows in the input itself, so the
    // exit code is 2, while limits that depend on a whole block give 3.
    QTest::newRow("n_points past the limit")
        << QByteArray("dc_sweep.in") << QByteArray("n_points=5") << QByteArray("n_points=1000001") << QString() << 2
        << "tmp.in:20: error: n_points=1000001 is more than 1000000, the engine's limit for one sweep";
    // Each sweep stays well within the limit for one sweep, but nested they multiply: 100,000 x
    // 100,000 = 1e10 runs. The product must be worked out before the first run is started.
    QTest::newRow("nested sweeps of 100000 values")
        << QByteArray("dc_sweep.in") << dcSweep
        << QByteArray("vary_parm v_of_Vin from 1 to 5 type=linear n_points=100000\n"
                      "  vary_parm r_of_R1 from 1 to 5 type=linear n_points=100000")
        << QString() << 3
        << "error: the simulation failed: " + block + "its sweeps make 10000000000 runs, more than the engine's limit of 1000000 runs of one solve block";
    // The input is left as it is: the text is replaced by itself and just the limit changes. Five
    // dc values of one point each are more than the 3 allowed.
    QTest::newRow("dc points past a lowered limit")
        << QByteArray("dc_sweep.in") << dcSweep << dcSweep << "3" << 3
        << "error: the simulation failed: " + block + "its runs would keep at least 5 points in all, more than the engine's limit of 3 for one solve block";
    // Each transient stays under the limit; the third would take the block past it.
    QTest::newRow("transients past a lowered limit")
        << QByteArray("halfwave.in") << QByteArray("  method: delt_max=dmax\n")
        << QByteArray("  method: delt_max=dmax\n  vary_parm c_of_C1 type=table 10u 20u 30u\n") << "5000" << 3
        << "error: the simulation failed: solve block 1 (output block hw.dat): its runs would keep at least ";
}

void TestEngine::sweepChecksAndLimits()
{
    QFETCH(QByteArray, fixtureName);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, maxRows);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QByteArray in = fixture(QString::fromLatin1(fixtureName));
    QVERIFY(in.contains(from));
    in.replace(from, to);
    QTemporaryDir dir;
    QFile f(dir.filePath("tmp.in"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(in);
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!maxRows.isEmpty()) env.insert(QStringLiteral("TARVEL_ENGINE_MAX_ROWS"), maxRows);
    const EngineResult r = runProgram(enginePath(), {QStringLiteral("tmp.in")}, dir.path(), 30000, env);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // This belongs to the row of transients. How many points they reach depends on ngspice's
    // steps, so the table gives the message up to that number and the part after it is checked
    // here.
    if (maxRows == "5000") QVERIFY2(r.err.contains("more than the engine's limit of 5000 for one solve block"), qPrintable(r.err));
    QVERIFY(!r.out.contains("TARVEL: Program completed"));
    // Covers the output names of both fixtures, so no matter which one a row uses, a refused block
    // must have written nothing.
    QVERIFY(!QFile::exists(dir.filePath("sweep.dat")) && !QFile::exists(dir.filePath("hw.dat")));
}

// Every element that writes a line, alone in a small circuit that drives its inputs.
void TestEngine::everyElement_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    trv::ElementLibrary lib;
    lib.loadDirectory(TARVEL_SOURCE_DIR "/data/elements");
    int count = 0;
    // The rows are made from the library's own entries, so an element added to the data folder is
    // tested without a change here.
    for (const auto& [key, e] : lib.entries()) {
        // Leaves out the entries that write no element line: the grounds, the power assignment and
        // the connectors, found by the start of their name.
        if (e.name == "ground" || e.name == "e_ground" || e.name == "assign_power" || e.name.rfind("connector_", 0) == 0) continue;
        QTest::newRow(key.c_str()) << QString::fromStdString(e.type) << QString::fromStdString(e.name);
        ++count;
    }
    qInfo("elements that write a line: %d", count);
}

void TestEngine::everyElement()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    // The library is loaded again for each row, and the pointer found in it is used to the end of
    // the test, so the library has to live as long.
    trv::ElementLibrary lib;
    lib.loadDirectory(TARVEL_SOURCE_DIR "/data/elements");
    const trv::LibEntry* e = lib.find(type.toStdString(), name.toStdString());
    QVERIFY(e);
    const QString prefix = type == "gme" ? "gm" : type.left(1);
    // For digital and other signal terminals the direction is taken from the name. One that is not
    // in this list counts as an input and is tied to a driver, so an element with a new name for
    // an output needs it added here, or two sources meet on one node.
    const QStringList outputs = {"out", "q", "qn", "q0", "q1", "q2", "q3", "b0", "b1", "b2", "b3"};
    QStringList lines, props;
    // Inputs of the same kind share one driver. The flags note which kinds occur, so that its line
    // is written once, however many inputs there are.
    bool clock = false, gdrv = false, xdrv = false, power = false;
    for (const auto& t : e->terminals) {
        const QString tn = QString::fromStdString(t.name);
        const bool output = outputs.contains(tn) || (name == "vprobe_x" && tn == "x");
        QString node;
        // A node of its own is made for each electrical or thermal terminal, with a resistance to
        // ground, so that no terminal is left floating and rejected for lack of a DC path.
        switch (t.kind) {
        case 'e': node = "e_" + tn; lines << QString("eelement type=resistor name=R_%1 p=%2 n=gnd").arg(tn, node); break;
        case 't': node = "t_" + tn; lines << QString("telement type=thermal_resistance name=Rth_%1 t1=%2 t2=gnd").arg(tn, node); break;
        case 'p': node = "p_" + tn; power = true; break;
        case 'd': node = output ? "d_" + tn : "dclk"; clock |= !output; break;
        case 'g': node = output ? "g_" + tn : "gdrv"; gdrv |= !output; break;
        case 'x': node = output ? "x_" + tn : "xdrv"; xdrv |= !output; break;
        // This terminal takes the name of another element instead of a node. The resistor Rb is
        // put across a source so that it carries a current.
        case 'b':
            node = "Rb";
            lines << "eelement type=vsrc_dc name=Vb p=e_b n=gnd" << "eelement type=resistor name=Rb p=e_b n=gnd";
            break;
        }
        props << tn + "=" + (t.kind == 'p' ? "p_" + tn : node);
    }
    if (clock) lines << "delement type=clock name=DRV out=dclk";
    if (gdrv) lines << "gelement type=gconst name=GDRV out=gdrv value=0.5";
    if (xdrv) lines << "xelement type=xconst name=XDRV out=xdrv value=0.5";
    // Power terminals read a quantity and not a node: a resistor fed by a source supplies it, and
    // the assign_power lines below tie each such terminal to that resistor's power.
    if (power) lines << "eelement type=vsrc_dc name=Vpw p=e_pw n=gnd" << "eelement type=resistor name=Rpw p=e_pw n=gnd";
    lines << QString("%1element type=%2 name=DUT %3").arg(prefix, name, props.join(' '));
    lines << "refnode=gnd";
    for (const auto& t : e->terminals)
        if (t.kind == 'p') lines << QString("assign_power p_%1=power_of_Rpw").arg(QString::fromStdString(t.name));
    // Elements with ordinary output variables run in a transient. One that has just ac variables
    // runs at a single frequency, where the magnitude of each is asked for.
    const bool ac = e->outvars.empty();
    QStringList vars;
    for (const auto& k : ac ? e->outvarsAc : e->outvars) {
        const QString kn = QString::fromStdString(k);
        lines << QString("outvar: o_%1=%1_of_DUT").arg(kn);
        vars << (ac ? "mag_of_o_" + kn : "o_" + kn);
    }
    // An element without any output variable would make an empty output block and test nothing, so
    // it must show up here.
    QVERIFY(!vars.isEmpty());
    QByteArray in = "# Header\ntitle: one element\ngreal tend=1m\n\n# CircuitBlock\nbegin_circuit\n";
    for (const auto& l : lines) in += "  " + l.toLatin1() + "\n";
    in += "end_circuit\n\n# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n";
    in += ac ? "  solve_type=ac\n  set_freq 1k\n" : "  solve_type=trns\n  method: t_end=tend\n";
    in += "  begin_output\n    filename=out.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: " + vars.join(' ').toLatin1() + "\n  end_output\nend_solve\n\nend_cf\n\n";
    QTemporaryDir dir;
    QFile pwl(dir.path() + "/pwl.txt");
    QVERIFY(pwl.open(QIODevice::WriteOnly));
    pwl.write("0 0\n0.5m 1\n1m 0\n");
    pwl.close();
    const EngineResult r = runEngine(dir.path(), in);
    // On failure the whole generated input is printed, as it exists nowhere else and the temporary
    // folder is removed.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + "\n" + QString::fromLatin1(in)));
    const auto rows = readRows(dir.path() + "/out.dat");
    QVERIFY(!rows.isEmpty());
    // One column for the time or the frequency and one for each variable: a variable that was
    // silently left out would make the row too short.
    QCOMPARE(rows[0].size(), 1 + vars.size());
}

void TestEngine::netlistAlterations_data()
{
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QByteArray>("commands"); // joined by '|'; "reload" when the circuit must be loaded again
    // One line each for a source, a resistor, a capacitor, an inductor and a diode with its model.
    // The rows below change one thing in it and ask whether the loaded circuit can be altered in
    // place.
    const QByteArray head = "* tarvel circuit\nVe1 n1 0 DC 1\nRe2 n1 n2 1000\nCe3 n2 0 1e-09 \nLe4 n2 n3 0.001 \nDe5 n3 0 me5\n"
                            ".model me5 D(is=1e-14 n=1 rs=0)\n";
    QTest::newRow("same circuit") << head + ".end" << head + ".end" << QByteArray();
    // Values as ngspice's netlist reader builds them: whole digits and a power of ten.
    QTest::newRow("values of R, C, L and a source")
        << head + ".end"
        << QByteArray(head).replace("DC 1\n", "DC -2.5\n").replace(" 1000\n", " 7.87397157078953e+10\n")
               .replace("1e-09 ", "1.84473628096811e-09 ").replace("0.001 ", "0.00047 ") + ".end"
        << QByteArray("alter ve1 dc = -25e-1|alter re2 = 787397157078953e-4|alter ce3 = 184473628096811e-23|"
                      "alter le4 = 47e-5");
    // Values in a model card are not altered in place, so a change there calls for a reload.
    QTest::newRow("model line") << head + ".end" << QByteArray(head).replace("is=1e-14", "is=2e-14") + ".end" << QByteArray("reload");
    QTest::newRow("a node") << head + ".end" << QByteArray(head).replace("Re2 n1 n2", "Re2 n1 n3") + ".end" << QByteArray("reload");
    QTest::newRow("a start-up value") << head + ".end" << QByteArray(head).replace("1e-09 ", "1e-09 ic=1") + ".end"
                                      << QByteArray("reload");
    // 1k is the same resistance as 1000, but just plain numbers are turned into commands; a text
    // with a suffix leads to a reload, which gives the right value at the cost of time.
    QTest::newRow("a scale suffix") << head + ".end" << QByteArray(head).replace(" 1000\n", " 1k\n") + ".end" << QByteArray("reload");
    // The new value has 17 digits, more than can be carried over exactly as a whole number and a
    // power of ten, so it goes through ngspice's own reader again.
    QTest::newRow("more digits than a double holds") << head + ".end"
                                                     << QByteArray(head).replace(" 1000\n", " 1000.0000000000001\n") + ".end"
                                                     << QByteArray("reload");
    // The inductor is named by a coupling line, so its value is not the sole thing that depends on
    // it. The same change without the K line is one that can be made in place.
    QTest::newRow("an inductor of a coupling") << head + "Ke6 Le4 Lx 0.9\n.end"
                                               << QByteArray(head).replace("0.001 ", "0.002 ") + "Ke6 Le4 Lx 0.9\n.end"
                                               << QByteArray("reload");
    QTest::newRow("a line more") << head + ".end" << head + ".nodeset v(n1)=1\n.end" << QByteArray("reload");
    const QByteArray digital = head + "ae6 [d1] [d2] me6\n.model me6 d_inverter\n";
    // Nothing differs here, yet a reload is expected: code models keep states from the run before,
    // and loading again is what clears them.
    QTest::newRow("code models, the same circuit") << digital + ".end" << digital + ".end" << QByteArray("reload");
}

void TestEngine::netlistAlterations()
{
    QFETCH(QByteArray, loaded);
    QFETCH(QByteArray, next);
    QFETCH(QByteArray, commands);
    auto netlist = [](const QByteArray& text) {
        trv::Netlist n;
        for (const QByteArray& l : text.split('\n')) n.add(l.toStdString());
        return n;
    };
    std::vector<std::string> got;
    QByteArray joined;
    // The answer false is written as "reload". Commands that were left in the list in that case
    // would be joined behind it and fail the row, so the list has to be empty then. In the row of
    // altered values 0.00047 becomes 47e-5 and -2.5 becomes -25e-1.
    if (!trv::alterations(netlist(loaded), netlist(next), got)) joined = "reload";
    for (const auto& c : got) joined += (joined.isEmpty() ? "" : "|") + QByteArray::fromStdString(c);
    QCOMPARE(joined, commands);
}

void TestEngine::outputVectors_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("vectors"); // joined by ' '
    QTest::newRow("node") << QByteArray("v(n12)") << QByteArray("v(n12)");
    // A voltage between two nodes is no vector that ngspice stores, so it is split into the
    // voltages of both nodes.
    QTest::newRow("between nodes, a current") << QByteArray("v(n1,e3_x)*i(vse3_p)") << QByteArray("v(n1) v(e3_x) i(vse3_p)");
    // The v of dev( and the i of pi( belong to longer names and must not count, while the v after
    // a minus sign must.
    QTest::newRow("names ending in v or i") << QByteArray("(-v(n2))+dev(3)*pi(1)") << QByteArray("v(n2)");
    QTest::newRow("a constant") << QByteArray("0") << QByteArray();
}

void TestEngine::outputVectors()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, vectors);
    QByteArray got;
    for (const auto& v : trv::vectorsOf(expression.toStdString())) got += (got.isEmpty() ? "" : " ") + QByteArray::fromStdString(v);
    QCOMPARE(got, vectors);
}

void TestEngine::sweepsMatchSeparateRuns()
{
    // Sweeps change the loaded circuit in place and run the frequencies of a table on
    // it: each line must be the one a run of that value alone writes. A diode makes the
    // operating point nonlinear; the values are ones ngspice's two number readers read
    // differently when written as they are.
    const QByteArray circuit = "  eelement type=vsrc_dc name=V1 p=in n=g v=1\n  eelement type=resistor name=R1 p=in n=a r=1k\n"
                               "  eelement type=diode name=D1 a=a k=g\n  eelement type=vsrc_ac name=Vac p=s n=g\n"
                               "  eelement type=resistor name=R2 p=s n=a r=rv\n  eelement type=capacitor name=C1 p=a n=g\n"
                               "  refnode=g\n  outvar: va=nodev_ac_of_a\n  outvar: vd=nodev_of_a\n  outvar: ic=i_of_C1\n";
    // R2 takes its value from this global, so the sweep of rv_of_glbl tests a change that reaches
    // an element through a name.
    const QByteArray globals = "greal rv=1k\n";
    const QList<QByteArray> rvs = {"489490.361114548", "55.2014702590135"}, cs = {"6.93293332257842e-09", "1.43377609025263e-10"},
                            fs = {"10", "1k", "33k"}, vs = {"0.3", "8.53930963138568", "8.43507989470318", "0.65"};
    const QByteArray acOut = output("fourier=no output_hz=yes nyquist=no", "mag_of_va phase_of_va mag_of_ic");
    const QByteArray dcOut = output("fourier=no output_hz=yes nyquist=no", "vd");
    auto lines = [](const QString& dir) {
        QFile f(dir + "/out.dat");
        QList<QByteArray> l = f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
        l.removeAll(QByteArray());
        return l;
    };
    // All the runs below share this directory and write out.dat, which is why the lines are taken
    // out right after each run.
    QTemporaryDir dir;
    EngineResult r = runEngine(dir.path(), deck(globals, circuit,
                                                "  solve_type=ac\n  vary_parm rv_of_glbl type=table " + rvs.join(' ') +
                                                    "\n  vary_parm c_of_C1 type=table " + cs.join(' ') +
                                                    "\n  vary_freq type=table " + fs.join(' ') + "\n" + acOut));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QByteArray> acSweep = lines(dir.path());
    r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=dc\n  vary_parm v_of_V1 type=table " + vs.join(' ') + "\n" + dcOut));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QByteArray> dcSweep = lines(dir.path());
    // The separate runs are nested in the order the sweep uses: the first vary_parm changes
    // slowest and the frequency fastest. Another order would compare lines of different values.
    QList<QByteArray> acAlone, dcAlone;
    for (const auto& rv : rvs)
        for (const auto& c : cs)
            for (const auto& f : fs) {
                r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=ac\n  set_parm rv_of_glbl=" + rv +
                                                                     "\n  set_parm c_of_C1=" + c + "\n  set_freq " + f + "\n" + acOut));
                QVERIFY2(r.exitCode == 0, qPrintable(r.err));
                acAlone += lines(dir.path());
            }
    for (const auto& v : vs) {
        r = runEngine(dir.path(), deck(globals, circuit, "  solve_type=dc\n  set_parm v_of_V1=" + v + "\n" + dcOut));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        dcAlone += lines(dir.path());
    }
    // The sizes are fixed, 2 x 2 x 3 = 12 for ac and 4 for dc, so that two equally empty results
    // cannot pass. The lines are then compared as text, which means to the last digit written.
    QCOMPARE(acSweep.size(), 12);
    QCOMPARE(acSweep, acAlone);
    QCOMPARE(dcSweep.size(), 4);
    QCOMPARE(dcSweep, dcAlone);
    // Transients start from the start-up values whatever ran before.
    const QByteArray trns = "  solve_type=trns\n  method: t_end=tend\n  method: delt_max=dt\n";
    const QByteArray trOut = output("fourier=no output_hz=yes nyquist=no", "vd");
    r = runEngine(dir.path(), deck(globals + "greal tend=20u\ngreal dt=1u\n", circuit,
                                   trns + "  vary_parm c_of_C1 type=table " + cs.join(' ') + "\n" + trOut));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QByteArray> trSweep = lines(dir.path());
    QList<QByteArray> trAlone;
    for (const auto& c : cs) {
        r = runEngine(dir.path(), deck(globals + "greal tend=20u\ngreal dt=1u\n", circuit,
                                       trns + "  set_parm c_of_C1=" + c + "\n" + trOut));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        trAlone += lines(dir.path());
    }
    QVERIFY(trSweep.size() > 20);
    // Equal text for both capacitors shows that the second transient did not begin from the first
    // one's end state.
    QCOMPARE(trSweep, trAlone);
}

void TestEngine::runsKeepingWhatTheyRead_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("told"); // in the engine's output: the run took the path meant
    QTest::addColumn<int>("lines");       // at least
    const QByteArray out = output("fourier=no output_hz=yes nyquist=no", "vb ic pr");
    // 100 us in steps of at most 1 us give at least 100 points, hence the lower bound on the
    // lines.
    QTest::newRow("transient") << QByteArray("  eelement type=vsrc_sin name=V1 p=in n=g va=2 freq=50k\n")
                               << "  solve_type=trns\n  method: t_end=tend\n  method: delt_max=dt\n" + out << QByteArray("Solve block") << 100;
    QTest::newRow("dc sweep") << QByteArray("  eelement type=vsrc_dc name=V1 p=in n=g\n")
                              << "  solve_type=dc\n  vary_parm v_of_V1 from -1 to 3 type=linear n_points=41\n" + out
                              << QByteArray("41 values in one dc analysis") << 40;
}

void TestEngine::runsKeepingWhatTheyRead()
{
    // A transient and a dc sweep keep only the vectors their outputs read, unless their
    // solution is kept: the same lines either way. A diode makes ngspice choose its steps;
    // the outputs read a node, a current and a power.
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, told);
    QFETCH(int, lines);
    // The source comes from the row, a sine for the transient and a dc source for the sweep; the
    // rest of the circuit is the same for both.
    const QByteArray circuit = source +
                               "  eelement type=resistor name=R1 p=in n=a r=1k\n  eelement type=diode name=D1 a=a k=b\n"
                               "  eelement type=capacitor name=C1 p=b n=g c=10n\n  eelement type=resistor name=R2 p=b n=g r=10k\n"
                               "  refnode=g\n  outvar: vb=nodev_of_b\n  outvar: ic=i_of_C1\n  outvar: pr=p_of_R1\n";
    const QByteArray globals = "greal tend=100u\ngreal dt=1u\n";
    const QByteArray solution = "  begin_output\n    filename=last.sol limit_lines=100000 append=no fourier=no output_hz=yes "
                                "nyquist=no\n    variables: solution\n  end_output\n";
    QByteArray written[2];
    // The second pass adds an output block that asks for the whole solution, so the run has to
    // keep all of its vectors. The file compared is the one of the first block in both passes.
    for (int keepAll = 0; keepAll < 2; ++keepAll) {
        QTemporaryDir dir;
        const EngineResult r = runEngine(dir.path(), deck(globals, circuit, block + (keepAll ? solution : QByteArray())));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Makes sure the run went the way the row is about: if the sweep fell back to one run per
        // value, equal files would prove nothing.
        QVERIFY2(r.out.contains(told), qPrintable(r.out));
        QFile f(dir.filePath("out.dat"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        written[keepAll] = f.readAll();
    }
    // Counting newlines includes the blank lines between dc runs. The check keeps two empty files
    // from passing as equal.
    QVERIFY(written[0].count('\n') > lines);
    QCOMPARE(written[0], written[1]);
}

// A dc sweep of a source's DC value runs as one ngspice dc analysis, each value started
// from the one before: its lines are those of a run per value within twice ngspice's
// convergence tolerance (0.1% of the value, plus 1 uV or 1 pA; each solution lies
// within it), its runs apart by blank lines, its solution that of the last value. Circuits where starting from the value
// before could find another solution run value by value.
void TestEngine::dcSweepsMatchSeparateRuns_data()
{
    QTest::addColumn<QByteArray>("circuit");
    QTest::addColumn<QByteArray>("sweeps");
    QTest::addColumn<QList<QByteArray>>("runs"); // the set_parm lines of each run, in order
    QTest::addColumn<QByteArray>("currents");    // per output column: 'i' a current, 'v' a voltage
    QTest::addColumn<bool>("oneAnalysis");
    // The set_parm lines of a sweep's values, each after every line of before.
    auto values = [](const QByteArray& target, double a, double b, int n, const QList<QByteArray>& before = {QByteArray()}) {
        // The sweep's values as separate runs: k steps of (b - a) / (n - 1), so n must be at least
        // 2. From -2 to 7 with n = 10 the step is 1. The default for the outer lines is a list
        // with one empty text, not an empty list, or the outer loop would make no runs at all.
        QList<QByteArray> runs;
        for (const QByteArray& outer : before)
            for (int k = 0; k < n; ++k)
                runs << outer + "  set_parm " + target + "=" + QByteArray::number(a + (b - a) * k / (n - 1), 'g', 15) + "\n";
        return runs;
    };
    const QByteArray outs = "  outvar: va=nodev_of_a\n  outvar: vb=nodev_of_b\n  outvar: id=i_of_D1\n  outvar: ir=i_of_R1\n";
    const QByteArray diodes = "  eelement type=vsrc_dc name=V1 p=in n=g v=1\n  eelement type=resistor name=R1 p=in n=a r=1k\n"
                              "  eelement type=diode name=D1 a=a k=b\n  eelement type=zener name=D2 a=g k=b rs=2\n"
                              "  eelement type=resistor name=R2 p=b n=g r=470\n  eelement type=isrc_dc name=I1 p=g n=b i=1m\n"
                              "  refnode=g\n" + outs;
    // The last resistor is called D1 so that this linear circuit offers the same four output names
    // as the diode circuits. Being linear, it must agree without any help from the starting value.
    QTest::newRow("divider") << QByteArray("  eelement type=vsrc_dc name=V1 p=in n=g\n  eelement type=resistor name=R1 p=in n=a\n"
                                           "  eelement type=resistor name=R2 p=a n=b r=3k\n  eelement type=resistor name=D1 p=b n=g\n"
                                           "  refnode=g\n  outvar: va=nodev_of_a\n  outvar: vb=nodev_of_b\n"
                                           "  outvar: id=i_of_D1\n  outvar: ir=i_of_R1\n")
                             << QByteArray("  vary_parm v_of_V1 from -2 to 7 type=linear n_points=10\n") << values("v_of_V1", -2, 7, 10)
                             << QByteArray("vvii") << true;
    QTest::newRow("diodes and a zener, rising")
        << diodes << QByteArray("  vary_parm v_of_V1 from 0 to 12 type=linear n_points=25\n") << values("v_of_V1", 0, 12, 25)
        << QByteArray("vvii") << true;
    // From 3 to -9 in steps of -0.75 are 16 steps and so 17 values, the count given to the helper.
    QTest::newRow("diodes and a zener, falling by div")
        << diodes << QByteArray("  vary_parm v_of_V1 from 3 to -9 type=linear div=-0.75\n") << values("v_of_V1", 3, -9, 17)
        << QByteArray("vvii") << true;
    // The resistor changes outside and the source inside, which gives 2 x 6 runs. Just the inner
    // sweep is one of a source, so it becomes one dc analysis for each resistance.
    QTest::newRow("current source, inside a resistor sweep")
        << diodes << QByteArray("  vary_parm r_of_R2 type=table 100 10k\n  vary_parm i_of_I1 from -5m to 20m type=linear n_points=6\n")
        << values("i_of_I1", -5e-3, 20e-3, 6, {"  set_parm r_of_R2=100\n", "  set_parm r_of_R2=10k\n"})
        << QByteArray("vvii") << true;
    // A diode behind a gain may have several solutions: value by value, each from afresh.
    QTest::newRow("diode behind a gain")
        << QByteArray(diodes).replace("  refnode=g\n", "  eelement type=vcvs name=E1 p=c n=g cp=a cn=g gain=0.5\n"
                                                       "  eelement type=resistor name=R3 p=c n=b r=2k\n  refnode=g\n")
        << QByteArray("  vary_parm v_of_V1 from 0 to 12 type=linear n_points=5\n") << values("v_of_V1", 0, 12, 5)
        << QByteArray("vvii") << false;
}

void TestEngine::dcSweepsMatchSeparateRuns()
{
    QFETCH(QByteArray, circuit);
    QFETCH(QByteArray, sweeps);
    QFETCH(QList<QByteArray>, runs);
    QFETCH(QByteArray, currents);
    QFETCH(bool, oneAnalysis);
    // Two output blocks: the four variables, and the full solution in last.sol.
    const QByteArray outputs = output("fourier=no output_hz=yes nyquist=no", "va vb id ir") +
                               "  begin_output\n    filename=last.sol limit_lines=100000 append=no fourier=no output_hz=yes "
                               "nyquist=no\n    variables: solution\n  end_output\n";
    QTemporaryDir dir;
    EngineResult r = runEngine(dir.path(), deck("", circuit, "  solve_type=dc\n" + sweeps + outputs));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The message must appear exactly when the row says so. A circuit with a gain that took the
    // quick way would fail here even if its numbers happened to agree.
    QCOMPARE(r.out.contains("values in one dc analysis"), oneAnalysis);
    const auto swept = readRows(dir.filePath("out.dat"));
    // Has to be read before the loop, whose runs write last.sol again in the same directory.
    const QList<QByteArray> sweptSolution = solutionLines(dir.filePath("last.sol"));
    QVector<QVector<double>> alone;
    for (const QByteArray& run : runs) {
        r = runEngine(dir.path(), deck("", circuit, "  solve_type=dc\n" + run + outputs));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const auto rows = readRows(dir.filePath("out.dat"));
        QCOMPARE(rows.size(), 1);
        // readRows gives an empty row for the blank line between two runs, so the same is put
        // between the separate results and both lists have equal length.
        if (!alone.isEmpty()) alone << QVector<double>();
        alone << rows[0];
    }
    QCOMPARE(swept.size(), alone.size());
    double worst = 0;
    // At 5 V the allowed difference is 2 x (5 mV + 1 uV), about 10 mV; at 1 mA it is 2 uA. The
    // fixed part matters near zero, where it differs between voltages and currents.
    auto near = [&](double a, double b, bool current) {
        // Each solution lies within ngspice's tolerance of the exact one: two lie within twice that.
        const double tolerance = 2 * (1e-3 * std::max(std::fabs(a), std::fabs(b)) + (current ? 1e-12 : 1e-6));
        worst = std::max(worst, std::fabs(a - b) / tolerance);
        return std::fabs(a - b) <= tolerance;
    };
    for (int k = 0; k < swept.size(); ++k) {
        // Also checks the blank rows: an empty row must face an empty row, or the runs are divided
        // at different places.
        QCOMPARE(swept[k].size(), alone[k].size());
        for (int c = 0; c < swept[k].size(); ++c)
            QVERIFY2(near(swept[k][c], alone[k][c], currents[c] == 'i'),
                     qPrintable(QString("line %1 column %2: %3 swept, %4 alone").arg(k + 1).arg(c + 1).arg(swept[k][c], 0, 'g', 15)
                                    .arg(alone[k][c], 0, 'g', 15)));
    }
    // The solution file after the last run: the same variables, the same values.
    const QList<QByteArray> aloneSolution = solutionLines(dir.filePath("last.sol"));
    QCOMPARE(sweptSolution.size(), aloneSolution.size());
    // A missing file reads as an empty list, and two of those would be equal in size.
    QVERIFY(sweptSolution.size() > 3);
    for (int k = 0; k < sweptSolution.size(); ++k) {
        // Kind and name must match line by line, so the variables come in the same order in both
        // files; the value is compared with the tolerance of its kind.
        const QList<QByteArray> a = sweptSolution[k].split(' '), b = aloneSolution[k].split(' ');
        QVERIFY2(a.size() == 3 && b.size() == 3 && a[0] == b[0] && a[1] == b[1], sweptSolution[k].constData());
        QVERIFY2(near(a[2].toDouble(), b[2].toDouble(), a[0] == "i"), qPrintable(sweptSolution[k] + " / " + aloneSolution[k]));
    }
    qInfo("worst difference: %.3g of the tolerance", worst);
}

// Every form of AC sweep against ngspice run directly, as one analysis where ngspice
// has the form and one analysis per frequency (each with its operating point) where
// not: the same frequencies and values within 1e-12 of the curve's peak.
// Elements whose model cards read alike share one card; an element whose card the
// sweep makes different gets its own again, and the others keep theirs.
void TestEngine::modelCardsShared()
{
    if (!hasNgspice()) QSKIP("ngspice is not installed");
    QByteArray circuit = "  eelement type=vsrc_dc name=V1 p=in n=g v=1\n";
    // Three equal branches of a resistor and a diode on one source. D1 and D2 read alike, and D3
    // has a saturation current of 1e-13, the value the sweep later gives to D1.
    for (const char* k : {"1", "2", "3"})
        circuit += QByteArray("  eelement type=resistor name=R") + k + " p=in n=a" + k + " r=1k\n  eelement type=diode name=D" +
                   k + " a=a" + k + " k=g" + (k[0] == '3' ? " is=1e-13" : "") + "\n  outvar: i" + k + "=i_of_D" + k + "\n";
    circuit += "  eelement type=zener name=Z1 a=g k=in\n  refnode=g\n";
    QTemporaryDir dir;
    const QByteArray in = deck("", circuit, "  solve_type=dc\n  vary_parm is_of_D1 type=table 1e-14 1e-13\n" +
                                                output("fourier=no output_hz=yes nyquist=no", "i1 i2 i3"));
    QFile f(dir.filePath("tmp.in"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(in);
    f.close();
    // With --netlist the engine prints the netlist in place of running it, so the cards can be
    // counted without a simulation.
    const EngineResult net = runProgram(enginePath(), {"tmp.in", "--netlist"}, dir.path());
    QCOMPARE(net.exitCode, 0);
    // The last word of a diode line is the name of its card. The lines come in the order of the
    // circuit, with the zener's, which also starts with D, as the fourth.
    QStringList cards, diodes;
    for (const QString& line : net.out.split('\n'))
        if (line.startsWith(".model "))
            cards << line;
        else if (line.startsWith('D'))
            diodes << line.section(' ', -1);
    // D1 and D2 one card, D3 and the zener their own.
    QCOMPARE(cards.size(), 3);
    QCOMPARE(diodes.size(), 4);
    QCOMPARE(diodes[1], diodes[0]);
    QVERIFY(diodes[2] != diodes[0] && diodes[3] != diodes[0] && diodes[3] != diodes[2]);
    QVERIFY2(cards[0].startsWith(".model " + diodes[0] + ' '), qPrintable(cards.join('\n')));

    const EngineResult r = runEngine(dir.path(), in);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVector<QVector<double>> rows;
    for (const auto& row : readRows(dir.filePath("out.dat")))
        if (!row.isEmpty()) rows << row;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].size(), 3);
    // D1 as D2, then as D3; D2 the same in both.
    QCOMPARE(rows[0][0], rows[0][1]);
    // The larger saturation current of D3 lets more current through the same 1k, so the test can
    // tell the two cards apart by more than rounding.
    QVERIFY(rows[0][2] > 1.01 * rows[0][1]);
    QCOMPARE(rows[1][0], rows[1][2]);
    // D2 shared a card with D1 until the sweep changed D1. Had the common card been altered, D2
    // would have moved along with it.
    QCOMPARE(rows[1][1], rows[0][1]);
}

void TestEngine::acSweepsMatchNgspiceDirect_data()
{
    QTest::addColumn<QByteArray>("nonlinear"); // elements added to the series RLC
    QTest::addColumn<QByteArray>("sweep");
    QTest::addColumn<QString>("analysis"); // ngspice's, or empty: one per frequency
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<double>("frequencyTolerance"); // relative, of the written frequencies
    QVector<double> log30, falling;
    // The expected points of the log sweep, 10 x 10000^(k / 29), from 10 Hz at k = 0 to 1e5 Hz at
    // k = 29. There are 29 / 4 steps in a decade, no whole number, so no single ngspice sweep
    // gives them.
    for (int k = 0; k < 30; ++k) log30 << 10 * std::pow(1e5 / 10, double(k) / 29);
    // Half a decade down with each step: 10000, 3162, 1000 and so on. The last one is set to
    // exactly 10, as the power may miss it by a rounding error.
    for (int k = 0; k < 7; ++k) falling << (k == 6 ? 10 : 1e4 * std::pow(1e-3, k / 6.0));
    struct Form { const char* name; QByteArray sweep; QString analysis; QVector<double> frequencies; };
    // A form names either an analysis or its frequencies. 41 points over four decades are 10 in a
    // decade, and 22 points from 100 to 12800, seven octaves, are 3 in an octave, so ngspice has
    // those as one sweep. The table repeats 50 and goes up and down: the order and the repeats
    // must be kept.
    const QVector<Form> forms = {
        {"log, whole per decade", "vary_freq from 10 to 1e5 type=log n_points=41", "ac dec 10 10 1e5", {}},
        {"table", "vary_freq type=table 5k 50 50 700 12k 3k", QString(), {5e3, 50, 50, 700, 12e3, 3e3}},
        {"log, whole per octave", "vary_freq from 100 to 12800 type=log n_points=22", "ac oct 3 100 12800", {}},
        {"log, no whole number", "vary_freq from 10 to 1e5 type=log n_points=30", QString(), log30},
        {"log, falling", "vary_freq from 1e4 to 10 type=log n_points=7", QString(), falling},
        {"linear", "vary_freq from 100 to 10k type=linear n_points=25", "ac lin 25 100 10k", {}},
        {"linear, two points", "vary_freq from 100 to 10k type=linear n_points=2", QString(), {100, 1e4}},
        {"set_freq", "set_freq 1.5k", QString(), {1500}}};
    // Tables that are one of ngspice's grids, written as a program prints them: one analysis.
    auto table = [](int digits, const std::function<double(int)>& f, int n) {
        QByteArray t = "vary_freq type=table";
        for (int k = 0; k < n; ++k) t += " " + QByteArray::number(f(k), 'g', digits);
        return t;
    };
    const auto logGrid = [](int k) { return 10 * std::pow(10.0, k / 10.0); };
    // Numbers of 15 digits must hit the grid to 1e-12, while rounding to 5 digits moves a
    // frequency by up to 5e-5 of itself. The engine has to recognise the grid in both, and the
    // tolerance for the frequency follows the digits.
    const QVector<std::pair<Form, double>> grids = {
        {{"log grid table", table(15, logGrid, 41), "ac dec 10 10 1e5", {}}, 1e-12},
        {{"log grid table of 5 digits", table(5, logGrid, 41), "ac dec 10 10 1e5", {}}, 5e-5},
        {{"linear grid table", table(15, [](int k) { return 100 + k * 412.5; }, 25), "ac lin 25 100 10k", {}}, 1e-12}};
    // A diode biased through Rb; diodes with a series resistance, in breakdown and
    // reverse biased; a switch closed by its control node.
    const QByteArray biased = "  eelement type=vsrc_dc name=Vb p=bias n=g v=0.65\n  eelement type=resistor name=Rb p=bias n=b r=100\n"
                              "  eelement type=diode name=D1 a=b k=g\n";
    // Adds diodes in other working regions to the biased one: one with a series resistance, a
    // zener fed from 7 V and a diode that is reverse biased. Their small-signal values must come
    // out as ngspice's own.
    const QByteArray several = biased + "  eelement type=diode name=D2 a=b k=g rs=30 is=2.5n n=1.75\n"
                               "  eelement type=vsrc_dc name=Vz p=z n=g v=7\n  eelement type=resistor name=Rz p=z n=zk r=1k\n"
                               "  eelement type=zener name=Z1 a=g k=zk rs=2\n  eelement type=resistor name=Rzb p=zk n=b r=470\n"
                               "  eelement type=diode name=D3 a=g k=b\n";
    const QByteArray switched = biased + "  eelement type=switch_vc name=S1 p=b n=s cp=bias cn=g ron=50\n"
                                "  eelement type=capacitor name=Cs p=s n=g c=2u\n";
    // Every form on the nonlinear circuit; a native and a split one on the linear
    // circuit, for which ngspice computes no operating point; the split one on the others.
    for (int i = 0; i < forms.size(); ++i) {
        const Form& f = forms[i];
        QTest::newRow(qPrintable(QString(f.name) + ", biased diode")) << biased << f.sweep << f.analysis << f.frequencies << 1e-12;
        if (i < 2) QTest::newRow(f.name) << QByteArray() << f.sweep << f.analysis << f.frequencies << 1e-12;
    }
    // Refers to the table by its place in the list, as does the i < 2 above: a form inserted
    // before it would change what these rows test.
    const Form& irregular = forms[1];
    for (const auto& [name, elements] : {std::pair("table, diodes in each region", several), {"table, switch", switched}})
        QTest::newRow(name) << elements << irregular.sweep << irregular.analysis << irregular.frequencies << 1e-12;
    for (const auto& [f, tolerance] : grids)
        QTest::newRow(qPrintable(QString(f.name) + ", biased diode")) << biased << f.sweep << f.analysis << f.frequencies << tolerance;
}

void TestEngine::acSweepsMatchNgspiceDirect()
{
    QFETCH(QByteArray, nonlinear);
    QFETCH(QByteArray, sweep);
    QFETCH(QString, analysis);
    QFETCH(QVector<double>, frequencies);
    QFETCH(double, frequencyTolerance);
    if (!hasNgspice()) QSKIP("ngspice is not installed");
    // Series RLC, the capacitor's node b is n3.
    QByteArray circuit = "  eelement type=vsrc_ac name=V1 p=in n=g\n  eelement type=resistor name=R1 p=in n=a r=20\n"
                         "  eelement type=inductor name=L1 p=a n=b l=10m\n  eelement type=capacitor name=C1 p=b n=g c=1u\n" +
                         nonlinear + "  refnode=g\n  outvar: vc=nodev_ac_of_b\n";
    QTemporaryDir dir;
    const QByteArray in = deck("", circuit, "  solve_type=ac\n  " + sweep + "\n" +
                                                output("fourier=no output_hz=yes nyquist=yes", "mag_of_vc phase_of_vc"));
    const EngineResult r = runEngine(dir.path(), in);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The reference is built from the engine's own netlist of the same tmp.in, so both sides
    // simulate the same elements and the test concerns just the way the sweep is run.
    const EngineResult net = runProgram(enginePath(), {"tmp.in", "--netlist"}, dir.path());
    QCOMPARE(net.exitCode, 0);
    QStringList lines = net.out.split('\n', Qt::SkipEmptyParts);
    while (!lines.isEmpty() && !lines.first().startsWith('*')) lines.removeFirst();
    // The closing line is taken off to make room for the control section and is added again after
    // it.
    QCOMPARE(lines.takeLast(), QString(".end"));
    // With a single scale column each row of ref.dat holds the frequency, the real and the
    // imaginary part, the layout of the engine's file. Appending collects the separate analyses in
    // one file, and the digits are raised so that printing does not hide a difference.
    lines << ".control" << "set wr_singlescale" << "set appendwrite" << "option numdgt=15";
    if (!analysis.isEmpty())
        lines << analysis << "wrdata ref.dat vr(n3) vi(n3)";
    // For rows that name an analysis this list is empty and the loop adds nothing. 17 digits hand
    // over each frequency exactly, and dropping the plot after it is written keeps the next
    // analysis apart from it.
    for (double f : frequencies)
        lines << QString("ac lin 1 %1 %1").arg(f, 0, 'g', 17) << "wrdata ref.dat vr(n3) vi(n3)" << "destroy all";
    lines << ".endc" << ".end";
    QFile ref(dir.filePath("ref.cir"));
    QVERIFY(ref.open(QIODevice::WriteOnly));
    ref.write(lines.join('\n').toLatin1() + "\n");
    ref.close();
    runProgram(QStringLiteral("ngspice"), {"-b", "ref.cir"}, dir.path());
    const auto ours = readRows(dir.filePath("out.dat")), theirs = readRows(dir.filePath("ref.dat"));
    QVERIFY(!ours.isEmpty());
    QCOMPARE(ours.size(), theirs.size());
    double peak = 0;
    // The largest magnitude of the curve sets the scale for both parts. A relative comparison
    // would fail where the real or the imaginary part passes through zero.
    for (const auto& row : theirs) peak = std::max(peak, std::hypot(row.value(1), row.value(2)));
    QVERIFY(peak > 0);
    for (int i = 0; i < ours.size(); ++i) {
        QCOMPARE(ours[i].size(), 3);
        const QString where = QString("row %1: %2 vs %3").arg(i).arg(QStringList({QString::number(ours[i][0], 'g', 15),
            QString::number(ours[i][1], 'g', 15), QString::number(ours[i][2], 'g', 15)}).join(' '),
            QStringList({QString::number(theirs[i][0], 'g', 15), QString::number(theirs[i][1], 'g', 15),
                         QString::number(theirs[i][2], 'g', 15)}).join(' '));
        QVERIFY2(std::fabs(ours[i][0] - theirs[i][0]) <= frequencyTolerance * theirs[i][0], qPrintable(where));
        // The input asks for nyquist=yes, so the columns are the real and the imaginary part and
        // can be held against vr and vi, although the variables listed are a magnitude and a
        // phase.
        for (int c = 1; c < 3; ++c) QVERIFY2(std::fabs(ours[i][c] - theirs[i][c]) <= 1e-12 * peak, qPrintable(where));
    }
}

// An irregular table runs as several analyses, and on a nonlinear circuit ngspice
// would compute the operating point for each: the engine's iterations must be those of
// one operating point per run of the block, as for one frequency.
void TestEngine::acTableOneOperatingPoint()
{
    const QByteArray circuit = "  eelement type=vsrc_ac name=V1 p=in n=g\n  eelement type=resistor name=R1 p=in n=b r=20\n"
                               "  eelement type=capacitor name=C1 p=b n=g c=1u\n"
                               "  eelement type=vsrc_dc name=Vb p=bias n=g v=0.65\n  eelement type=resistor name=Rb p=bias n=b r=100\n"
                               "  eelement type=diode name=D1 a=b k=g\n  eelement type=diode name=D2 a=b k=g rs=30\n"
                               "  eelement type=zener name=Z1 a=g k=b rs=2\n  refnode=g\n  outvar: vc=nodev_ac_of_b\n";
    const QByteArray table = "vary_freq type=table 5k 50 50 700 12k 3k 1.5k 41 9.9k";
    const struct { const char* name; QByteArray sweep; long runs; } cases[] = {
        {"one frequency", "set_freq 1.5k", 1},
        {"irregular table", table, 1},
        {"irregular table under a sweep of C1", "vary_parm c_of_C1 type=table 1u 2.2u\n  " + table, 2}};
    // The first case, a single frequency, sets the measure for the other two, so it has to stay
    // first in the list.
    long single = 0;
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const EngineResult r = runEngine(dir.path(), deck("", circuit, "  solve_type=ac\n  " + c.sweep + "\n" +
                                                                   output("fourier=no output_hz=yes nyquist=no", "mag_of_vc")));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QRegularExpressionMatch m = QRegularExpression("(\\d+) Newton iterations in ngspice").match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        const long iterations = m.captured(1).toLong();
        if (!single) single = iterations;
        // A linear circuit would be solved in a step or two, and then the count would say nothing
        // about repeated operating points.
        QVERIFY2(single > 2, qPrintable(r.out));
        // The nine frequencies of the table must cost no more iterations than one frequency does,
        // and two values of C1 exactly twice as many. An operating point for each analysis would
        // give a multiple.
        QVERIFY2(iterations == c.runs * single, qPrintable(QString("%1: %2 iterations, one operating point takes %3")
                                                             .arg(c.name).arg(iterations).arg(single)));
    }
}

// A sweep ngspice runs as several analyses reports the points of the whole sweep.
void TestEngine::splitSweepProgress()
{
    const QByteArray circuit = "  eelement type=vsrc_ac name=V1 p=in n=g\n  eelement type=resistor name=R1 p=in n=a\n"
                               "  eelement type=capacitor name=C1 p=a n=g c=1u\n  refnode=g\n  outvar: va=nodev_ac_of_a\n";
    QTemporaryDir dir;
    QFile f(dir.filePath("tmp.in"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 50 points over four decades are 49 / 4 steps in a decade, so the sweep cannot run as one
    // logarithmic analysis and is split up.
    f.write(deck("", circuit, "  solve_type=ac\n  vary_freq from 1 to 1e4 type=log n_points=50\n" +
                                  output("fourier=no output_hz=yes nyquist=no", "mag_of_va")));
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A gap of 0 ms between progress lines makes even this short sweep print many of them.
    env.insert(QStringLiteral("TARVEL_ENGINE_PROGRESS_MS"), QStringLiteral("0"));
    const EngineResult r = runProgram(enginePath(), {QStringLiteral("tmp.in")}, dir.path(), 30000, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList lines = r.out.split('\n').filter(QStringLiteral("progress: ac"));
    QVERIFY2(lines.size() > 20, qPrintable(r.out));
    // One point of 50 is 2%. Were the share taken of the current analysis, the first line would
    // show a larger number and the lines would reach 100% again and again.
    QVERIFY2(lines.first().startsWith("progress: ac: 2% (1 point, frequency=1)"), qPrintable(lines.first()));
    QVERIFY2(lines.last().startsWith("progress: ac: 100% (50 points, frequency="), qPrintable(lines.last()));

    // A run shorter than the second between lines ends with its whole count, as the
    // file holds it, not with its first point.
    const QByteArray rc = "  eelement type=vsrc_sin name=V p=in n=g\n  eelement type=resistor name=R p=in n=o\n"
                          "  eelement type=capacitor name=C p=o n=g v0=2\n  refnode=g\n  outvar: vo=nodev_of_o\n";
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(deck("greal te=20m\ngreal dt=20u\n", rc, "  solve_type=trns\n  method: t_end=te\n  method: delt_max=dt\n" +
                             output("fourier=no output_hz=yes nyquist=no", "vo")));
    f.close();
    // This run has the normal second between progress lines and is over before it has passed, so
    // what is checked is the closing line.
    const EngineResult t = runProgram(enginePath(), {QStringLiteral("tmp.in")}, dir.path(),
                                      30000, QProcessEnvironment::systemEnvironment());
    QVERIFY2(t.exitCode == 0, qPrintable(t.err));
    const int points = readRows(dir.filePath("out.dat")).size();
    lines = t.out.split('\n').filter(QStringLiteral("progress: tran"));
    // The number in the last progress line must be the number of rows in the file, which has no
    // blank lines for a single run.
    QVERIFY2(points > 100 && !lines.isEmpty() && lines.last().contains(QStringLiteral("(%1 points, time=").arg(points)),
             qPrintable(QString("%1 rows; %2").arg(points).arg(t.out)));
}

void TestEngine::codeModelsStartAfresh()
{
    // Code models keep states of their own: a second transient of the same circuit must
    // not go on from the first one's end.
    QByteArray in = fixture("digital.in");
    // Cuts out the text from the heading of the first block up to end_cf, the whole solve part of
    // the fixture.
    const int from = in.indexOf("# Solve Block 1"), to = in.indexOf("end_cf");
    const QByteArray block = in.mid(from, to - from);
    // The copy goes in just before end_cf, as the reader stops there. Its output gets another
    // name, or the second block would replace the first one's file. The heading still says 1,
    // which is harmless in a comment.
    in.insert(to, QByteArray(block).replace("dig.dat", "dig2.dat"));
    QTemporaryDir dir;
    const EngineResult r = runEngine(dir.path(), in);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QFile a(dir.path() + "/dig.dat"), b(dir.path() + "/dig2.dat");
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray first = a.readAll();
    QVERIFY(first.count('\n') > 40);
    // Compared byte by byte: a counter that went on from its last value would differ in the very
    // first lines.
    QCOMPARE(b.readAll(), first);
}

// The test needs no display, so the application object is made without a user interface. The moc
// file included below is needed because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
