// Benchmark: a 10,001-element RC ladder through the engine and through ngspice directly
// on the same netlist, best of five rounds: a transient (target: the engine's own share,
// reading, translating and writing, under 10% of its total time; it fails only when the
// engine takes far longer than ngspice itself) and a decade AC sweep (it fails when the
// engine takes more than ten times its target of 1.2 times ngspice's time).
#include "EngineRun.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

const int kSections = 5000; // a resistor and a capacitor each

// The ladder behind source (a vsrc_dc or vsrc_ac line), with one solve block.
QByteArray ladder(const QByteArray& source, const QByteArray& block)
{
    QByteArray in = "# Header\ntitle: RC ladder\ngreal tend=1m\ngreal dt=2u\n\n# CircuitBlock\nbegin_circuit\n  " + source +
                    "\n";
    for (int i = 1; i <= kSections; ++i) {
        in += QByteArray("  eelement type=resistor name=R$") + QByteArray::number(i) + " p=n$" + QByteArray::number(i - 1) +
              " n=n$" + QByteArray::number(i) + " r=1\n";
        in += QByteArray("  eelement type=capacitor name=C$") + QByteArray::number(i) + " p=n$" + QByteArray::number(i) +
              " n=gnd c=1n\n";
    }
    in += "  refnode=gnd\n  outvar: v1=nodev_of_n$1\n  outvar: vend=nodev_of_n$" + QByteArray::number(kSections) +
          "\nend_circuit\n\n# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n" + block + "  begin_output\n"
          "    filename=ladder.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: " + (block.contains("solve_type=ac") ? "mag_of_v1 mag_of_vend" : "v1 vend") +
          "\n  end_output\nend_solve\n\nend_cf\n\n";
    return in;
}

QByteArray loadAverage()
{
    QFile load("/proc/loadavg");
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

struct Figures {
    int points = 0;
    double engineMs = 0, directMs = 0, share = 1, worstShare = 0, ownMs = 0, allMs = 0;
    QString phases;
};

// Best of a few rounds, the engine and ngspice taking turns on the same deck (the
// engine's netlist with analysis and a wrdata of outputs), both timed from start to
// exit; the machine is shared, so every round is printed.
void race(const QByteArray& in, const QString& analysis, const QString& outputs, Figures& best)
{
    QTemporaryDir dir;
    QFile f(dir.path() + "/tmp.in");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(in);
    f.close();
    const EngineResult net = runProgram(enginePath(), {"tmp.in", "--netlist"}, dir.path());
    QCOMPARE(net.exitCode, 0);
    QStringList deck = net.out.split('\n', Qt::SkipEmptyParts);
    while (!deck.isEmpty() && !deck.first().startsWith('*')) deck.removeFirst(); // notes
    QVERIFY(deck.size() > 2 * kSections);
    QCOMPARE(deck.last(), QString(".end"));
    deck.removeLast();
    deck << ".control" << analysis << "wrdata direct.dat " + outputs << ".endc" << ".end";
    QFile d(dir.path() + "/direct.cir");
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write(deck.join('\n').toLatin1() + "\n");
    d.close();

    const int rounds = 5;
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer t;
        t.start();
        const EngineResult r = runEngine(dir.path(), in);
        const double engineMs = double(t.nsecsElapsed()) / 1e6;
        QCOMPARE(r.exitCode, 0);
        t.restart();
        const EngineResult direct = runProgram(QStringLiteral("ngspice"), {"-b", "direct.cir"}, dir.path());
        const double directMs = double(t.nsecsElapsed()) / 1e6;
        QVERIFY2(direct.exitCode >= 0, qPrintable(direct.err)); // batch ngspice answers 1 after a .control run
        const auto ours = readRows(dir.path() + "/ladder.dat");
        const auto theirs = readRows(dir.path() + "/direct.dat");
        QCOMPARE(ours.size(), theirs.size());

        // The engine times its own phases (reading, translating, writing) apart from
        // ngspice's: "timing: <all> s in all, <ngspice> s in ngspice, ... (<phases>)".
        double all = 0, inSpice = 0;
        QString phases;
        for (const QString& line : r.out.split('\n'))
            if (line.startsWith("timing: ")) {
                const QStringList w = line.split(' ');
                all = w.value(1).toDouble();
                inSpice = w.value(5).toDouble();
                phases = line.mid(line.indexOf('(') + 1).chopped(1);
            }
        QVERIFY(all > 0);
        const double share = (all - inSpice) / all;
        qInfo("round %d: engine %.0f ms, ngspice directly %.0f ms; engine's own %.0f of %.0f ms = %.1f%% (%s)", round,
              engineMs, directMs, 1000 * (all - inSpice), 1000 * all, 100 * share, qPrintable(phases));
        if (round == 1 || engineMs < best.engineMs) best.engineMs = engineMs;
        if (round == 1 || directMs < best.directMs) best.directMs = directMs;
        best.worstShare = std::max(best.worstShare, share);
        if (share < best.share) {
            best.share = share;
            best.ownMs = 1000 * (all - inSpice);
            best.allMs = 1000 * all;
            best.phases = phases;
        }
        best.points = int(ours.size());
    }
}

} // namespace

class BenchEngine : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty()) QSKIP("ngspice is not installed");
    }
    void rcLadder();
    void rcLadderAc();
};

void BenchEngine::rcLadder()
{
    const QByteArray in = ladder("eelement type=vsrc_dc name=V1 p=n$0 n=gnd",
                                 "  solve_type=trns\n  method: t_end=tend\n  method: delt_const=dt\n  method: delt_max=dt\n");
    Figures b;
    race(in, "tran 2e-06 0.001 0 2e-06 uic", "v(n1) v(n" + QString::number(kSections) + ")", b);
    if (QTest::currentTestFailed()) return;
    qInfo("RC ladder, %d elements, %d points, best of 5 rounds (load average %s): engine %.0f ms, ngspice "
          "directly %.0f ms, ratio %.3f; engine's own share %.1f%% (%.0f of %.0f ms: %s), worst round %.1f%%; "
          "target under 10%%",
          2 * kSections + 1, b.points, loadAverage().constData(), b.engineMs, b.directMs, b.engineMs / b.directMs,
          100 * b.share, b.ownMs, b.allMs, qPrintable(b.phases), 100 * b.worstShare);
    QVERIFY2(b.engineMs <= 2 * b.directMs + 1000, "the engine is far slower than ngspice on the same deck");
}

void BenchEngine::rcLadderAc()
{
    // 20 points per decade over 6 decades: one decade sweep for ngspice.
    const QByteArray in = ladder("eelement type=vsrc_ac name=V1 p=n$0 n=gnd",
                                 "  solve_type=ac\n  vary_freq from 1 to 1e6 type=log n_points=121\n");
    Figures b;
    race(in, "ac dec 20 1 1e6", "vm(n1) vm(n" + QString::number(kSections) + ")", b);
    if (QTest::currentTestFailed()) return;
    qInfo("RC ladder AC, %d elements, %d frequencies, best of 5 rounds (load average %s): engine %.0f ms, ngspice "
          "directly %.0f ms, ratio %.3f (target at most 1.2); engine's own share %.1f%% (%s)",
          2 * kSections + 1, b.points, loadAverage().constData(), b.engineMs, b.directMs, b.engineMs / b.directMs,
          100 * b.share, qPrintable(b.phases));
    QVERIFY2(b.engineMs <= 10 * 1.2 * b.directMs, "the engine takes ten times its target of ngspice's time on the same sweep");
}

QTEST_GUILESS_MAIN(BenchEngine)
#include "bench_engine.moc"
