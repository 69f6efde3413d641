// Benchmark: the save-as-subcircuit wizard on a chain of 10,000 resistors: the time
// to fill its trees and the time to write the subcircuit file.
#include "SubCircuitSaveFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>

using namespace SubCircuitSaveFixture;

// Builds the chain on a workbench, gives it to the save dialog and times the two slow steps:
// setCircuit(), which fills the trees, and saveSubCircuit(), which writes the file. The item
// counts are checked between them, so a half-filled dialog cannot look fast. The save is called
// through the dialog's private object, with no page being clicked through.
class BenchSubCircuitWizard : public QObject
{
    Q_OBJECT

private slots:
    void tenThousandElements()
    {
        if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QSKIP("times mean nothing under the sanitizers");
        const int count = 10000;
        Workbench w;
        ICircuitElement* previous = nullptr;
        for (int i = 0; i < count; ++i) {
            ICircuitElement* r = w.place(QStringLiteral("resistor.ece"), QStringLiteral("R%1").arg(i));
            QVERIFY(r);
            // The first resistor has nothing before it, so 10,000 elements make 9,999 connections.
            if (previous)
                QVERIFY(w.solver()->makeConnection(previous->elementNode(QStringLiteral("n")), r->elementNode(QStringLiteral("p"))));
            previous = r;
        }
        QCOMPARE(w.circuit()->elementCount(), count);

        CSubCircuitSaveDialog wizard;
        wizard.setCircuitEditor(w.canvas.get());
        QElapsedTimer timer;
        timer.start();
        wizard.setCircuit(w.circuit());
        const qint64 fillMs = timer.elapsed();
        QCOMPARE(wizard.paramItemList().size(), count);
        // Each resistor offers five output variables, 50,000 items in all.
        QCOMPARE(wizard.outvarItemList().size(), 5 * count);
        // Checks items 0, 10, 20 up to 9,990, which makes 1,000 chosen parameters.
        for (int i = 0; i < count; i += 10)
            wizard.paramItemList().at(i)->setCheckState(0, Qt::Checked);

        timer.restart();
        QVERIFY(wizard.privatePointer()->saveSubCircuit(QStringLiteral("chain")));
        const qint64 saveMs = timer.elapsed();
        const qint64 bytes = QFileInfo(w.file(QStringLiteral("chain"))).size();
        qInfo("setCircuit on %d elements: %lld ms (target 1000 ms)", count, fillMs);
        qInfo("saveSubCircuit on %d elements: %lld ms (target 1000 ms), %lld bytes", count, saveMs, bytes);
        qInfo("peak memory: %lld kB", ZefTest::statusKb("VmHWM:"));
        // Filling and saving each have to stay below 10,000 ms.
        QVERIFY2(fillMs < 10 * 1000 && saveMs < 10 * 1000, "the wizard takes ten times its target of 1 s");
    }
};

ZEFTEST_MAIN(BenchSubCircuitWizard)
#include "bench_subcircuitwizard.moc"
