// Benchmark: circuits through the engine and through ngspice directly on the same
// netlist, keeping the same vectors, the two taking turns for a few rounds. A transient
// of a 10,001-element RC ladder (targets: the engine's own share, reading, translating
// and writing, under 10% of its total time, and at most 1.2 times ngspice's time; it
// fails only when the engine takes far longer than ngspice itself) and AC sweeps of
// every form, logarithmic, grid table, irregular table and linear, on a series RLC, on
// the ladder and on a ladder of diodes, each at two sizes, against ngspice doing the
// same work as a user writes it, for a list of frequencies one analysis each (target: at
// most 1.2 times ngspice's time; it fails at ten times that), and a DC sweep of the
// diode ladder's source at two sizes against ngspice's "dc" of the same sweep (the same
// target). A ratio is the median over the rounds of each round's engine time over
// ngspice's, in processor time and from start to exit: the target holds for both.
// TARVEL_BENCH_ENGINE names another engine program to measure.
#include "EngineRun.h"

#include <BenchSupport.h>

#include <QElapsedTimer>
#include <QtTest>

#include <sys/resource.h>

namespace {

const int kSections = 5000; // a resistor and a capacitor each

// The ladder of sections behind source (a vsrc_dc or vsrc_ac line), with one solve block.
// With diodes every section has a diode to ground as well, and a 1 mA current into the
// last node biases them: a nonlinear operating point.
QByteArray ladder(const QByteArray& source, const QByteArray& block, int sections = kSections, bool diodes = false)
{
    QByteArray in = "# Header\ntitle: RC ladder\ngreal tend=1m\ngreal dt=2u\n\n# CircuitBlock\nbegin_circuit\n  " + source +
                    "\n";
    for (int i = 1; i <= sections; ++i) {
        in += QByteArray("  eelement type=resistor name=R$") + QByteArray::number(i) + " p=n$" + QByteArray::number(i - 1) +
              " n=n$" + QByteArray::number(i) + (diodes ? " r=100\n" : " r=1\n");
        in += QByteArray("  eelement type=capacitor name=C$") + QByteArray::number(i) + " p=n$" + QByteArray::number(i) +
              " n=gnd c=1n\n";
        if (diodes)
            in += QByteArray("  eelement type=diode name=D$") + QByteArray::number(i) + " a=n$" + QByteArray::number(i) +
                  " k=gnd\n";
    }
    if (diodes) in += "  eelement type=isrc_dc name=Ib p=gnd n=n$" + QByteArray::number(sections) + " i=1m\n";
    in += "  refnode=gnd\n  outvar: v1=nodev_of_n$1\n  outvar: vend=nodev_of_n$" + QByteArray::number(sections) +
          "\nend_circuit\n\n# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n" + block + "  begin_output\n"
          "    filename=out.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
          "    variables: " + (block.contains("solve_type=ac") ? "mag_of_v1 mag_of_vend" : "v1 vend") +
          "\n  end_output\nend_solve\n\nend_cf\n\n";
    return in;
}

int dataRows(const QVector<QVector<double>>& rows)
{
    return int(std::count_if(rows.begin(), rows.end(), [](const QVector<double>& r) { return !r.isEmpty(); }));
}

// A series RLC (R1, L1, C1; the capacitor's node is n3) under an AC sweep.
QByteArray seriesRlc(const QByteArray& sweep)
{
    return "# Header\ntitle: series RLC\n\n# CircuitBlock\nbegin_circuit\n  eelement type=vsrc_ac name=V1 p=in n=gnd\n"
           "  eelement type=resistor name=R1 p=in n=a r=20\n  eelement type=inductor name=L1 p=a n=b l=10m\n"
           "  eelement type=capacitor name=C1 p=b n=gnd c=1u\n  refnode=gnd\n  outvar: vc=nodev_ac_of_b\nend_circuit\n\n"
           "# Solve Blocks\n\n# Solve Block 1\n# \nbegin_solve\n  solve_type=ac\n  " + sweep + "\n  begin_output\n"
           "    filename=out.dat limit_lines=100000 append=no fourier=no output_hz=yes nyquist=no\n"
           "    variables: mag_of_vc\n  end_output\nend_solve\n\nend_cf\n\n";
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    const int n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The figures of a pair, each a median over its rounds.
struct Figures {
    int points = 0, rounds = 0;
    QVector<double> engineMs, directMs, engineCpuMs, directCpuMs; // per round; processor time is the steadier figure
    double share = 1, worstShare = 0, ownMs = 0, allMs = 0;
    QString phases;
    long engineIterations = 0, directIterations = 0; // Newton iterations in ngspice

    static QVector<double> ratios(const QVector<double>& a, const QVector<double>& b)
    {
        QVector<double> r;
        for (int i = 0; i < a.size(); ++i) r << a[i] / b[i];
        return r;
    }
    double wall() const { return median(ratios(engineMs, directMs)); }
    double cpu() const { return median(ratios(engineCpuMs, directCpuMs)); }
    static double worst(const QVector<double>& r) { return r.isEmpty() ? 0 : *std::max_element(r.begin(), r.end()); }
    double worstWall() const { return worst(ratios(engineMs, directMs)); }
    double worstCpu() const { return worst(ratios(engineCpuMs, directCpuMs)); }
    bool met() const { return wall() <= 1.2 && cpu() <= 1.2; }
    // "ratio 1.043 median, 1.101 worst of 5 rounds (processor time 1.021, 1.087; 92 / 90 ms)"
    QByteArray ratioText() const
    {
        return QString("ratio %1 median, %2 worst of %3 rounds (processor time %4, %5; %6 / %7 ms)")
            .arg(wall(), 0, 'f', 3).arg(worstWall(), 0, 'f', 3).arg(rounds).arg(cpu(), 0, 'f', 3).arg(worstCpu(), 0, 'f', 3)
            .arg(median(engineCpuMs), 0, 'f', 0).arg(median(directCpuMs), 0, 'f', 0).toLatin1();
    }
};

QString benchEngine()
{
    const QString other = qEnvironmentVariable("TARVEL_BENCH_ENGINE");
    return other.isEmpty() ? enginePath() : other;
}

// A few rounds, the engine and ngspice taking turns on the same deck (the engine's
// netlist with analysis and a wrdata of outputs), both timed from start to exit; the
// machine is shared, so every round is printed.
// Processor time of the children this process has waited for, in ms.
double childCpuMs()
{
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return 1e3 * double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-3 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void race(const QByteArray& in, const QStringList& analysis, Figures& best, int rounds)
{
    QTemporaryDir dir;
    QFile f(dir.path() + "/tmp.in");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(in);
    f.close();
    const EngineResult net = runProgram(benchEngine(), {"tmp.in", "--netlist"}, dir.path());
    QCOMPARE(net.exitCode, 0);
    QStringList deck = net.out.split('\n', Qt::SkipEmptyParts);
    while (!deck.isEmpty() && !deck.first().startsWith('*')) deck.removeFirst(); // notes
    QVERIFY(deck.size() > 3);
    QCOMPARE(deck.last(), QString(".end"));
    deck.removeLast();
    deck << ".control" << "set appendwrite" << analysis << "rusage totiter" << ".endc" << ".end";
    QFile d(dir.path() + "/direct.cir");
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write(deck.join('\n').toLatin1() + "\n");
    d.close();

    // Times a program from start to exit, and its processor time.
    auto timed = [&](const QString& program, const QStringList& args, double& ms, double& cpuMs) {
        QElapsedTimer t;
        t.start();
        const double cpu = childCpuMs();
        const EngineResult result = runProgram(program, args, dir.path());
        ms = double(t.nsecsElapsed()) / 1e6;
        cpuMs = childCpuMs() - cpu;
        return result;
    };
    for (int round = 1; round <= rounds; ++round) {
        // The two take turns at going first.
        double engineMs = 0, engineCpuMs = 0, directMs = 0, directCpuMs = 0;
        EngineResult r, direct;
        for (int turn = 0; turn < 2; ++turn)
            if ((turn == 0) == (round % 2 == 1)) {
                r = timed(benchEngine(), {"tmp.in"}, engineMs, engineCpuMs);
            } else {
                QFile::remove(dir.path() + "/direct.dat"); // appended to
                direct = timed(QStringLiteral("ngspice"), {"-b", "direct.cir"}, directMs, directCpuMs);
            }
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(direct.exitCode >= 0, qPrintable(direct.err)); // batch ngspice answers 1 after a .control run
        const auto ours = readRows(dir.path() + "/out.dat");
        const auto theirs = readRows(dir.path() + "/direct.dat");
        QCOMPARE(dataRows(ours), dataRows(theirs));

        // The engine times its own phases (reading, translating, writing) apart from
        // ngspice's: "timing: <all> s in all, <ngspice> s in ngspice, ... (<phases>),
        // <n> Newton iterations in ngspice".
        double all = 0, inSpice = 0;
        QString phases;
        for (const QString& line : r.out.split('\n'))
            if (line.startsWith("timing: ")) {
                const QStringList w = line.split(' ');
                all = w.value(1).toDouble();
                inSpice = w.value(5).toDouble();
                const int open = line.indexOf('(');
                phases = line.mid(open + 1, line.indexOf(')', open) - open - 1);
                best.engineIterations = line.section("), ", 1).section(' ', 0, 0).toLong();
            }
        QVERIFY(all > 0);
        QVERIFY2(best.engineIterations > 0 || !in.contains("type=diode"), qPrintable(r.out));
        const int total = direct.out.lastIndexOf("Total iterations = ");
        QVERIFY2(total >= 0, qPrintable(direct.out.right(2000)));
        best.directIterations = direct.out.mid(total + 19).section('\n', 0, 0).trimmed().toLong();
        const double share = (all - inSpice) / all;
        qInfo("round %d: engine %.0f ms (processor %.0f ms), ngspice directly %.0f ms (processor %.0f ms); engine's own "
              "%.0f of %.0f ms = %.1f%% (%s)", round, engineMs, engineCpuMs, directMs, directCpuMs, 1000 * (all - inSpice),
              1000 * all, 100 * share, qPrintable(phases));
        best.engineMs << engineMs;
        best.directMs << directMs;
        best.engineCpuMs << engineCpuMs;
        best.directCpuMs << directCpuMs;
        best.rounds = round;
        best.worstShare = std::max(best.worstShare, share);
        if (share < best.share) {
            best.share = share;
            best.ownMs = 1000 * (all - inSpice);
            best.allMs = 1000 * all;
            best.phases = phases;
        }
        best.points = dataRows(ours);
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
    void acSweeps_data();
    void acSweeps();
    void dcSweeps_data();
    void dcSweeps();
};

void BenchEngine::rcLadder()
{
    const QByteArray in = ladder("eelement type=vsrc_dc name=V1 p=n$0 n=gnd",
                                 "  solve_type=trns\n  method: t_end=tend\n  method: delt_const=dt\n  method: delt_max=dt\n");
    Figures b;
    const int rounds = 7;
    // ngspice keeps the vectors written, as the engine does.
    const QString written = "v(n1) v(n" + QString::number(kSections) + ")";
    race(in, {"save " + written, "tran 2e-06 0.001 0 2e-06 uic", "wrdata direct.dat " + written}, b, rounds);
    if (QTest::currentTestFailed()) return;
    qInfo("RC ladder, %d elements, %d points (load average %s): engine %.0f ms, ngspice directly %.0f ms (medians), %s, "
          "target at most 1.2: %s; engine's own share %.1f%% (%.0f of %.0f ms: %s), worst round %.1f%%; target under 10%%: %s",
          2 * kSections + 1, b.points, ZefTest::loadAverage().constData(), median(b.engineMs), median(b.directMs),
          b.ratioText().constData(), b.met() ? "met" : "MISSED", 100 * b.share, b.ownMs, b.allMs, qPrintable(b.phases),
          100 * b.worstShare, b.share < 0.1 ? "met" : "MISSED");
    QVERIFY2(median(b.engineMs) <= 2 * median(b.directMs) + 1000, "the engine is far slower than ngspice on the same deck");
}

void BenchEngine::acSweeps_data()
{
    QTest::addColumn<QString>("form");    // log, grid table, irregular table, linear
    QTest::addColumn<QString>("circuit"); // rlc, rc, diode
    QTest::addColumn<int>("size");        // the ladder's sections
    QTest::addColumn<int>("points");
    for (const char* form : {"log", "grid table", "irregular table", "linear"}) {
        const bool irregular = QString(form) == "irregular table";
        for (int points : {101, 401})
            QTest::newRow(qPrintable(QString("RLC, %1, %2 points").arg(form).arg(points))) << form << "rlc" << 0 << points;
        // An irregular table on the RC ladder (an analysis per pair of points) is left
        // to the RLC and the diodes, to keep the benchmark short.
        for (int sections : {500, kSections})
            if (!irregular)
                QTest::newRow(qPrintable(QString("RC ladder %1 elements, %2").arg(2 * sections + 1).arg(form)))
                    << form << "rc" << sections << 101;
        // ngspice runs an irregular table as an analysis per frequency, each with its
        // operating point: its larger diode ladder is smaller.
        for (int diodes : {100, irregular ? 300 : 1000})
            QTest::newRow(qPrintable(QString("diode ladder %1 diodes, %2").arg(diodes).arg(form)))
                << form << "diode" << diodes << 401;
    }
}

void BenchEngine::acSweeps()
{
    QFETCH(QString, form);
    QFETCH(QString, circuit);
    QFETCH(int, size);
    QFETCH(int, points);
    // The RLC from 1 Hz to 10 kHz, the ladders to 100 kHz: a whole number of points per
    // decade, so the log sweep and the grid table (the log points written with 15
    // digits) are one "ac dec" for ngspice, as a user writes them. An irregular table
    // (the log points, each moved a little off the grid) is one "ac lin 1 f f" per
    // frequency for ngspice, its only form for a list.
    const double top = size ? 1e5 : 1e4;
    const bool diodes = circuit == "diode";
    QByteArray sweep;
    QStringList analysis;
    const QString save = size ? QString("v(n1) v(n%1)").arg(size) : QString("v(n3)");
    const QString written = size ? QString("vm(n1) vm(n%1)").arg(size) : QString("vm(n3)");
    analysis << "save " + save;
    const QString dec = QString("ac dec %1 1 %2").arg(int(std::lround((points - 1) / std::log10(top)))).arg(top);
    QString command; // what ngspice runs, for the printed line
    if (form.endsWith("table")) {
        sweep = "vary_freq type=table";
        const bool irregular = form.startsWith("irregular");
        for (int k = 0; k < points; ++k) {
            const double f = std::pow(top, double(k) / (points - 1)) * (irregular ? 1 + 0.01 * std::sin(double(k)) : 1);
            sweep += " " + QByteArray::number(f, 'g', 15);
            if (irregular) analysis << QString("ac lin 1 %1 %1").arg(f, 0, 'g', 15) << "wrdata direct.dat " + written << "destroy all";
        }
        if (!irregular) analysis << dec << "wrdata direct.dat " + written;
        command = irregular ? QString("%1 x ac lin 1 f f").arg(points) : dec;
    } else {
        const QString from = form == "log" ? "1" : QString::number(top / points);
        sweep = QString("vary_freq from %1 to %2 type=%3 n_points=%4").arg(from).arg(top).arg(form).arg(points).toLatin1();
        command = form == "log" ? dec : QString("ac lin %1 %2 %3").arg(points).arg(from).arg(top);
        analysis << command << "wrdata direct.dat " + written;
    }
    const QByteArray source = "eelement type=vsrc_ac name=V1 p=n$0 n=gnd";
    const QByteArray in = size ? ladder(source, "  solve_type=ac\n  " + sweep + "\n", size, diodes) : seriesRlc(sweep);
    Figures b;
    // On a loaded machine a run of tens of milliseconds may take half as long again, for
    // either program of a round: fifteen rounds of the small circuits, nine of the large.
    const int rounds = size <= 500 ? 15 : 9;
    race(in, analysis, b, rounds);
    if (QTest::currentTestFailed()) return;
    const QString what = !size ? QString("series RLC")
                         : diodes ? QString("diode ladder of %1 diodes").arg(size)
                                  : QString("RC ladder of %1 elements").arg(2 * size + 1);
    qInfo("AC %s sweep, %s, %d frequencies (load average %s): engine %.0f ms, ngspice (%s) %.0f ms (medians), %s, "
          "target at most 1.2: %s; Newton iterations %ld in the engine, %ld directly; engine's own share %.1f%% (%s)",
          qPrintable(form), qPrintable(what), b.points, ZefTest::loadAverage().constData(), median(b.engineMs),
          qPrintable(command), median(b.directMs), b.ratioText().constData(), b.met() ? "met" : "MISSED",
          b.engineIterations, b.directIterations, 100 * b.share, qPrintable(b.phases));
    QVERIFY2(b.wall() <= 10 * 1.2 && b.cpu() <= 10 * 1.2,
             "the engine takes ten times its target of ngspice's time on the same sweep");
}

void BenchEngine::dcSweeps_data()
{
    QTest::addColumn<int>("size"); // the ladder's diodes
    for (int diodes : {500, 2000}) QTest::newRow(qPrintable(QString("diode ladder %1 diodes").arg(diodes))) << diodes;
}

void BenchEngine::dcSweeps()
{
    QFETCH(int, size);
    // The source of the ladder from 0 to 10 V in 101 values, as a user writes it in a
    // block and for ngspice; the source is the netlist's first element.
    const QByteArray in = ladder("eelement type=vsrc_dc name=VB p=n$0 n=gnd",
                                 "  solve_type=dc\n  vary_parm v_of_VB from 0 to 10 type=linear n_points=101\n", size, true);
    const QString command = "dc Ve1 0 10 0.1";
    Figures b;
    const int rounds = size <= 500 ? 15 : 9;
    // ngspice keeps the vectors written, as the engine does.
    const QString written = QString("v(n1) v(n%1)").arg(size);
    race(in, {"save " + written, command, "wrdata direct.dat " + written}, b, rounds);
    if (QTest::currentTestFailed()) return;
    qInfo("DC sweep, diode ladder of %d diodes, %d values (load average %s): engine %.0f ms, ngspice (%s) %.0f ms "
          "(medians), %s, target at most 1.2: %s; Newton iterations %ld in the engine, %ld directly; engine's own share "
          "%.1f%% (%s)",
          size, b.points, ZefTest::loadAverage().constData(), median(b.engineMs), qPrintable(command), median(b.directMs),
          b.ratioText().constData(), b.met() ? "met" : "MISSED", b.engineIterations, b.directIterations, 100 * b.share,
          qPrintable(b.phases));
    QVERIFY2(b.wall() <= 10 * 1.2 && b.cpu() <= 10 * 1.2,
             "the engine takes ten times its target of ngspice's time on the same sweep");
}

QTEST_GUILESS_MAIN(BenchEngine)
#include "bench_engine.moc"
