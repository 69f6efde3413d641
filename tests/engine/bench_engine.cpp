// Benchmark: a 10,000-element RC ladder transient through the engine and through
// ngspice directly on the same netlist, best of five rounds. Target: the engine's own
// share (reading, translating, writing) under 10% of its total time; it fails only when
// the engine takes far longer than ngspice itself.
#include "EngineRun.h"

#include <QElapsedTimer>
#include <QtTest>

class BenchEngine : public QObject {
    Q_OBJECT
private slots:
    void rcLadder();
};

void BenchEngine::rcLadder()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty()) QSKIP("ngspice is not installed");
    const int sections = 5000; // a resistor and a capacitor each
    QByteArray in = "# Header\ntitle: RC ladder\ngreal tend=1m\ngreal dt=2u\n\n# CircuitBlock\nbegin_circuit\n"
                    "  eelement type=vsrc_dc name=V1 p=n$0 n=gnd\n";
    for (int i = 1; i <= sections; ++i) {
        in += QByteArray("  eelement type=resistor name=R$") + QByteArray::number(i) + " p=n$" + QByteArray::number(i - 1) +
              " n=n$" + QByteArray::number(i) + " r=1\n";
        in += QByteArray("  eelement type=capacitor name=C$") + QByteArray::number(i) + " p=n$" + QByteArray::number(i) +
              " n=gnd c=1n\n";
    }
    in += "  refnode=gnd\n  outvar: v1=nodev_of_n$1\n  outvar: vend=nodev_of_n$" + QByteArray::number(sections) +
          "\nend_circuit\n\n# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n  solve_type=trns\n  method: t_end=tend\n"
          "  method: delt_const=dt\n  method: delt_max=dt\n  begin_output\n"
          "    filename=ladder.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: v1 vend\n  end_output\nend_solve\n\nend_cf\n\n";
    QTemporaryDir dir;
    QFile f(dir.path() + "/tmp.in");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(in);
    f.close();

    // The same netlist for ngspice itself, with the engine's analysis and an output file.
    const EngineResult net = runProgram(enginePath(), {"tmp.in", "--netlist"}, dir.path());
    QCOMPARE(net.exitCode, 0);
    QStringList deck = net.out.split('\n', Qt::SkipEmptyParts);
    while (!deck.isEmpty() && !deck.first().startsWith('*')) deck.removeFirst(); // notes
    QVERIFY(deck.size() > 2 * sections);
    QCOMPARE(deck.last(), QString(".end"));
    deck.removeLast();
    deck << ".control" << "tran 2e-06 0.001 0 2e-06 uic" << "wrdata direct.dat v(n1) v(n" + QString::number(sections) + ")"
         << ".endc" << ".end";
    QFile d(dir.path() + "/direct.cir");
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write(deck.join('\n').toLatin1() + "\n");
    d.close();

    // Best of a few rounds, the engine and ngspice taking turns on the same deck, both
    // timed from start to exit; the machine is shared, so every round is printed.
    const int rounds = 5;
    int points = 0;
    double bestEngine = 0, bestDirect = 0, bestShare = 1, worstShare = 0, bestOwn = 0, bestAll = 0;
    QString bestPhases;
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
        if (round == 1 || engineMs < bestEngine) bestEngine = engineMs;
        if (round == 1 || directMs < bestDirect) bestDirect = directMs;
        worstShare = std::max(worstShare, share);
        if (share < bestShare) {
            bestShare = share;
            bestOwn = 1000 * (all - inSpice);
            bestAll = 1000 * all;
            bestPhases = phases;
        }
        points = int(ours.size());
    }
    QFile load("/proc/loadavg");
    const QByteArray loadAverage =
        load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
    qInfo("RC ladder, %d elements, %d points, best of %d rounds (load average %s): engine %.0f ms, ngspice "
          "directly %.0f ms, ratio %.3f; engine's own share %.1f%% (%.0f of %.0f ms: %s), worst round %.1f%%; "
          "target under 10%%",
          2 * sections + 1, points, rounds, loadAverage.constData(), bestEngine, bestDirect, bestEngine / bestDirect,
          100 * bestShare, bestOwn, bestAll, qPrintable(bestPhases), 100 * worstShare);
    QVERIFY2(bestEngine <= 2 * bestDirect + 1000, "the engine is far slower than ngspice on the same deck");
}

QTEST_GUILESS_MAIN(BenchEngine)
#include "bench_engine.moc"
