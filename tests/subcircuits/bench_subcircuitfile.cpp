// Benchmark: 100 elements of a 100-resistor subcircuit (10,000 inlined elements) in
// one circuit; the time to build them and to write the solver input file.
#include "SubcircuitFixtures.h"

#include "CCircuitBlockWriter.h"
#include "CCircuitFile.h"
#include "CCircuitFileHeaderPartWriter.h"

#include <QElapsedTimer>

using namespace SubcircuitFixtures;

// Builds one closed loop, from the source's p terminal through 100 chained subcircuit elements and
// back to node 0, then times three phases separately: creating and wiring, producing the text, and
// writing the file. The element counts are checked before the time limits, so a run that lost
// resistors cannot pass as a fast one. The text and the file come from the same CCircuitFile,
// whose part writers have to be added before either is asked for.
class BenchSubCircuitFile : public QObject
{
    Q_OBJECT

private slots:
    void writeTenThousandInlined()
    {
        if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QSKIP("sizes mean nothing under the sanitizers");
        Session s;
        const Document chain = resistorChain();
        s.define(chain, QStringLiteral("chain.subckt"));

        QElapsedTimer timer;
        timer.start();
        ICircuitElement* source = s.create(QStringLiteral("vsrc_dc.ece"));
        ICircuitElement* ground = s.create(QStringLiteral("ground.ece"));
        s.circuit()->addElement(source);
        s.circuit()->addElement(ground);
        QVERIFY(s.solver()->makeConnection(source->elementNode("n"), ground->elementNode("ground")));
        // Holds the open end of the chain: each pass joins it to the new element's "in" and then
        // moves it on to that element's "out".
        ICircuitElementNode* previous = source->elementNode("p");
        for (int i = 0; i < 100; ++i) {
            CSubCircuit* x = s.make(QStringLiteral("chain.subckt"));
            QVERIFY(x && x->elementCount() == 100);
            s.circuit()->addElement(x);
            QVERIFY(s.solver()->makeConnection(previous, x->elementNode(QStringLiteral("in"))));
            previous = x->elementNode(QStringLiteral("out"));
        }
        ICircuitNode* gnd = s.circuit()->node(0);
        QVERIFY(s.solver()->makeConnection(previous, gnd));
        const qint64 buildMs = timer.elapsed();

        CCircuitFileHeaderPartWriter header;
        CCircuitBlockWriter block;
        CCircuitFile file;
        file.setCircuit(s.circuit());
        file.addPartWriter(&header);
        file.addPartWriter(&block);
        // Restarted here so that neither the build nor the setting up of the writers counts
        // towards the text's time.
        timer.restart();
        const QString text = file.circuitFileContents();
        const qint64 contentsMs = timer.elapsed();
        QVERIFY2(!text.isEmpty(), qPrintable(file.errors().join(QLatin1Char('\n'))));
        // Each of the 100 elements must be written out in full: 100 x 100 resistors give 10,000
        // lines.
        QCOMPARE(text.count(QStringLiteral("eelement type=resistor")), 10000);
        timer.restart();
        file.writeCircuitFile(s.dir.path() + QStringLiteral("/tmp.in"));
        const qint64 writeMs = timer.elapsed();
        QVERIFY(file.errors().isEmpty());
        qInfo("build of 100 subcircuit elements (10,000 internal elements): %lld ms", buildMs);
        qInfo("circuitFileContents: %lld ms, writeCircuitFile: %lld ms, %d bytes", contentsMs, writeMs, int(text.size()));
        qInfo("peak memory: %lld kB", ZefTest::statusKb("VmHWM:"));
        // The two times are judged separately, each against 1,500 ms.
        QVERIFY2(contentsMs < 10 * 150 && writeMs < 10 * 150, "writing takes ten times its target of 150 ms");
    }
};

ZEFTEST_MAIN(BenchSubCircuitFile)
#include "bench_subcircuitfile.moc"
