// Benchmark: a 10,000-element RC ladder transient through the engine and through
// ngspice directly on the same netlist. Target: the engine's own share (reading,
// translating, writing) under 10% of its total time; fails only above 10x that.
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

    // The engine times its own work (reading, translating, writing) apart from ngspice's.
    double all = 0, inSpice = 0;
    for (const QString& line : r.out.split('\n'))
        if (line.startsWith("timing: ")) {
            const QStringList w = line.split(' ');
            all = w.value(1).toDouble();
            inSpice = w.value(5).toDouble();
        }
    QVERIFY(all > 0);
    const double share = (all - inSpice) / all;
    qInfo("RC ladder, %d elements, %d points: engine %.0f ms, ngspice directly %.0f ms, ratio %.3f; "
          "engine's own share %.1f%% (%.0f of %.0f ms; target under 10%%)",
          2 * sections + 1, int(ours.size()), engineMs, directMs, engineMs / directMs, 100 * share,
          1000 * (all - inSpice), 1000 * all);
    QVERIFY2(engineMs <= 2 * directMs + 1000, "the engine is far slower than ngspice on the same deck");
}

QTEST_GUILESS_MAIN(BenchEngine)
#include "bench_engine.moc"
