// Timing of the solver input file of a 10,000-element circuit of the shipped
// library: resistors in a ring, each with a changed value, a ground and output
// variables. Prints the time and the peak memory.
#include "ShippedCircuit.h"
#include "TestSupport.h"

#include <IEditableProperties.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// Builds a large circuit from the shipped library, assembles and writes its solver file through
// the model's CCircuitFile, and measures time and memory around those two steps. The building is
// not timed. The figures are printed for a person to judge, and the test fails on time only at ten
// times the target.
class TestCircuitFileBench : public QObject
{
    Q_OBJECT

private slots:
    void writeLargeCircuit()
    {
        ShippedCircuit model;
        ICircuit* circuit = model.circuit();
        const int count = 10000;
        QList<ICircuitElement*> elements;
        elements.reserve(count);
        // Makes 9,999 resistors; the ground added later brings the count to 10,000.
        for (int i = 0; i < count - 1; ++i) {
            ICircuitElement* e = model.add(QStringLiteral("resistor.ece"));
            QVERIFY(e);
            auto* p = qobject_cast<IEditableProperties*>(e->containerObject());
            // The property is looked up by name, as its index depends on the library file. The
            // values run from 1k to 9999k, so no two resistors are alike.
            for (int k = 0; k < p->propertyCount(); ++k)
                if (p->propertyName(k) == QLatin1String("r"))
                    p->setPropertyValue(k, QString::number(i + 1) + QStringLiteral("k"));
            elements << e;
        }
        // Joins n of each resistor to p of the next; the modulo sends the last one, 9998, back to
        // 0 and closes the ring.
        for (int i = 0; i < count - 1; ++i)
            QVERIFY(model.solver->makeConnection(elements.at(i)->elementNode("n"),
                                                 elements.at((i + 1) % (count - 1))->elementNode("p")));
        ICircuitElement* ground = model.add(QStringLiteral("ground.ece"));
        QVERIFY(model.solver->makeConnection(ground->elementNode("ground"), circuit->node(0)));
        // Spreads 100 variables over nodes 0 to 3663 in steps of 37.
        for (int i = 0; i < 100; ++i)
            circuit->addOutputVariable(circuit->node(i * 37));
        QCOMPARE(circuit->elementCount(), count);
        QTemporaryDir dir;
        const qint64 rssBefore = ZefTest::statusKb("VmRSS:");
        {
            // The inner block matters: closing the file flushes the buffered "5", so the peak
            // restarts before the timing begins. If the file cannot be opened, the peak also
            // covers the building of the circuit.
            QFile reset(QStringLiteral("/proc/self/clear_refs")); // restarts the peak count
            if (reset.open(QIODevice::WriteOnly))
                reset.write("5");
        }

        QElapsedTimer timer;
        timer.start();
        // Timed apart from the write below, to show how much of the total goes into assembling the
        // text.
        const int length = model.file.circuitFileContents().size();
        const qint64 assembleMs = timer.elapsed();
        timer.restart();
        model.file.writeCircuitFile(dir.filePath("tmp.in"));
        const qint64 ms = timer.elapsed();
        const qint64 peak = ZefTest::statusKb("VmHWM:");
        QVERIFY2(model.file.errors().isEmpty(), qPrintable(model.file.errors().join('|')));
        const qint64 size = QFileInfo(dir.filePath("tmp.in")).size();
        qInfo("solver input file of %d elements (%lld bytes): %lld ms (target < 100 ms)", count, size, ms);
        qInfo("  (assembling the text alone: %lld ms, %d characters)", assembleMs, length);
        qInfo("memory: RSS before %lld kB, peak while writing %lld kB (%lld kB more)", rssBefore, peak, peak - rssBefore);
        QVERIFY2(ms < 1000, "ten times the target");
    }
};

QTEST_MAIN(TestCircuitFileBench)
#include "tst_circuitfilebench.moc"
