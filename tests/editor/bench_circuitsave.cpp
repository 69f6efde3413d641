// Saving and loading a large circuit as a project part: 10,000 elements joined by
// 10,000 wires (every tenth one hand-drawn) in a project file streamed and read back as
// the project manager does. Prints both times and the peak memory. Target: each under
// 1 s; fails only at ten times that.
#include "EditorFixture.h"

#include <TestSupport.h>

#include <Zef/XmlWrite.h>

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QXmlStreamWriter>

using namespace EditorFixture;

class BenchCircuitSave : public QObject
{
    Q_OBJECT

private slots:
    void saveAndReload()
    {
        const double targetMs = 1000.0;
        const int columns = 100, rows = 100;
        Bench b;
        b.canvas->setEditorSize(40000);
        QVector<ICircuitElement*> grid(columns * rows);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col)
                grid[row * columns + col] = b.place(QStringLiteral("resistor.ece"), QPointF(col * 150 - 7500, row * 120 - 6000));
        // A chain through every row, closed into a ring: one wire per element.
        int wires = 0;
        for (int i = 0; i < grid.size(); ++i) {
            ICircuitNode* n = b.solver->makeConnection(b.terminal(grid[i], "n"), b.terminal(grid[(i + 1) % grid.size()], "p"));
            if (!n)
                continue;
            ++wires;
            if (i % 10 == 0) {
                QPainterPath path(QPointF(0, 0));
                path.lineTo(40, 0);
                path.lineTo(40, 60);
                b.canvas->nodeItem(n)->addShape(path, true);
            }
        }
        QCOMPARE(wires, 10000);
        Bench::settle();

        QElapsedTimer t;
        t.start();
        double partMs = 0;
        QByteArray bytes;
        {
            // Streamed part by part into the file's text, as the project manager writes it.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QXmlStreamWriter xml(&buffer);
            Zef::startDocument(xml, QStringLiteral("TarvelGUIProject"));
            xml.writeStartElement(QStringLiteral("ProjectPart"));
            xml.writeAttribute(QStringLiteral("ID"), b.canvas->projectPartID());
            QVERIFY(b.canvas->writeProjectPart(xml));
            partMs = t.nsecsElapsed() / 1e6;
            xml.writeEndDocument();
            QVERIFY(!xml.hasError());
        }
        const double saveMs = t.nsecsElapsed() / 1e6;

        t.restart();
        double parseMs = 0;
        {
            QDomDocument read;
            QVERIFY(read.setContent(bytes));
            parseMs = t.nsecsElapsed() / 1e6;
            QVERIFY(b.canvas->loadProjectPart(read, read.documentElement().firstChildElement()));
        }
        Bench::settle();
        const double loadMs = t.nsecsElapsed() / 1e6;

        QCOMPARE(b.circuit()->elementCount(), columns * rows);
        QCOMPARE(b.circuit()->nodeCount(), 10000);
        int drawn = 0;
        for (CCircuitEditorNodeItem* n : b.canvas->nodeItems())
            drawn += n->isManuallyConnected();
        QCOMPARE(drawn, 1000);

        const qint64 peakKb = ZefTest::statusKb("VmHWM:");
        std::printf("bench_circuitsave: 10,000 elements, 10,000 wires, project file of %.1f MB\n", bytes.size() / 1e6);
        std::printf("bench_circuitsave: save %.0f ms, reload %.0f ms (target %.0f ms each; fails above %.0f ms)\n", saveMs,
                    loadMs, targetMs, 10 * targetMs);
        std::printf("bench_circuitsave: save = part %.0f ms + text %.0f ms; reload = parse %.0f ms + part %.0f ms\n",
                    partMs, saveMs - partMs, parseMs, loadMs - parseMs);
        std::printf("bench_circuitsave: peak memory %.0f MB\n", peakKb / 1024.0);
        QVERIFY2(saveMs < 10 * targetMs, "saving is ten times slower than its target");
        QVERIFY2(loadMs < 10 * targetMs, "loading is ten times slower than its target");
    }
};

QTEST_MAIN(BenchCircuitSave)
#include "bench_circuitsave.moc"
