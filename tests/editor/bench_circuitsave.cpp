// Saving and opening a large circuit as a project file: 1,000 and 10,000 elements
// joined by as many wires (every tenth one hand-drawn). Saving streams the canvas's
// part into the file's text and writes the file as the project manager does; opening
// takes the project manager's path: the file read and checked whole, then streamed to
// the part, which is then initialized. Prints both times and the peak memory. Target:
// each under 1 s; fails only at ten times that.
#include "EditorFixture.h"

#include <TestSupport.h>

#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

using namespace EditorFixture;

class BenchCircuitSave : public QObject
{
    Q_OBJECT

private slots:
    void saveAndReload_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("1,000 elements") << 10;
        QTest::newRow("10,000 elements") << 100;
    }
    void saveAndReload()
    {
        QFETCH(int, rows);
        const double targetMs = 1000.0;
        const int columns = 100, elements = columns * rows;
        auto made = std::make_unique<Bench>();
        Bench& b = *made;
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
        QCOMPARE(wires, elements);
        Bench::settle();

        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("large.trvproj"));
        QElapsedTimer t;
        t.start();
        double partMs = 0;
        QByteArray bytes;
        {
            // Streamed part by part into the file's text, as the project manager writes it.
            Zef::XmlWriter xml(&bytes);
            Zef::startDocument(xml, QStringLiteral("TarvelGUIProject"));
            xml.writeStartElement(QStringLiteral("ProjectPart"));
            xml.writeAttribute(QStringLiteral("ID"), b.canvas->projectPartID());
            QVERIFY(b.canvas->writeProjectPart(xml));
            partMs = t.nsecsElapsed() / 1e6;
            xml.writeEndDocument();
            QVERIFY(!xml.hasError());
        }
        const QString saved = Zef::saveFile(fileName, bytes);
        QVERIFY2(saved.isEmpty(), qPrintable(saved));
        const double saveMs = t.nsecsElapsed() / 1e6;
        const qint64 fileBytes = bytes.size();
        bytes.clear();
        made.reset();

        // Opened into a fresh canvas as the project manager opens a file: read and
        // checked whole, then streamed from the root to the part.
        Bench o;
        o.canvas->setEditorSize(40000);
        Bench::settle();
        t.restart();
        double scanMs = 0;
        {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray text;
            const Zef::XmlScan scan = Zef::readXml(&file, 256 * 1024 * 1024, &text);
            QVERIFY2(scan, qPrintable(scan.error));
            scanMs = t.nsecsElapsed() / 1e6;
            QXmlStreamReader xml(text);
            QVERIFY(xml.readNextStartElement() && xml.name() == QLatin1String("TarvelGUIProject"));
            QVERIFY(xml.readNextStartElement() && xml.name() == QLatin1String("ProjectPart"));
            QVERIFY(o.canvas->readProjectPart(xml));
            QVERIFY(o.canvas->initializeProjectPart());
        }
        Bench::settle();
        const double loadMs = t.nsecsElapsed() / 1e6;

        QCOMPARE(o.circuit()->elementCount(), elements);
        QCOMPARE(o.circuit()->nodeCount(), elements);
        int drawn = 0;
        for (CCircuitEditorNodeItem* n : o.canvas->nodeItems())
            drawn += n->isManuallyConnected();
        QCOMPARE(drawn, elements / 10);

        const qint64 peakKb = ZefTest::statusKb("VmHWM:");
        std::printf("bench_circuitsave: %d elements, %d wires, project file of %.1f MB\n", elements, wires,
                    fileBytes / 1e6);
        std::printf("bench_circuitsave: %d elements: save %.0f ms, open %.0f ms (target %.0f ms each; fails above %.0f "
                    "ms)\n",
                    elements, saveMs, loadMs, targetMs, 10 * targetMs);
        std::printf("bench_circuitsave: save = part %.0f ms + text and file %.0f ms; open = file read and checked %.0f "
                    "ms + streamed to the part and initialized %.0f ms\n",
                    partMs, saveMs - partMs, scanMs, loadMs - scanMs);
        std::printf("bench_circuitsave: peak memory %.0f MB\n", peakKb / 1024.0);
        QVERIFY2(saveMs < 10 * targetMs, "saving is ten times slower than its target");
        QVERIFY2(loadMs < 10 * targetMs, "loading is ten times slower than its target");
    }
};

QTEST_MAIN(BenchCircuitSave)
#include "bench_circuitsave.moc"
