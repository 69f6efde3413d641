// Resident memory per element of a large circuit: 10,000 elements joined by 10,000
// wires (every tenth one hand-drawn), written to a project file by a child run of this
// program, then opened and saved here as the project manager does (which hands the
// memory of the file's document back once it is gone). Prints the memory
// per element while open and what saving adds. Target: under 8 KB per open element,
// saving under 4 KB more; fails only far above.
#include "EditorFixture.h"

#include <TestSupport.h>
#include <Zef/Memory.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

using namespace EditorFixture;

namespace
{
const int Columns = 100, Rows = 100;
const char* GenerateVariable = "BENCH_MEMORY_GENERATE";

// The project file as the project manager writes it: one part, the canvas's, streamed.
QByteArray projectText(CCircuitEditor* canvas)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    Zef::startDocument(xml, QStringLiteral("TarvelGUIProject"));
    xml.writeStartElement(QStringLiteral("ProjectPart"));
    xml.writeAttribute(QStringLiteral("ID"), canvas->projectPartID());
    if (!canvas->writeProjectPart(xml))
        return QByteArray();
    xml.writeEndDocument();
    return bytes;
}

bool generate(const QString& fileName)
{
    Bench b;
    b.canvas->setEditorSize(40000);
    QVector<ICircuitElement*> grid(Columns * Rows);
    for (int i = 0; i < grid.size(); ++i)
        grid[i] = b.place(QStringLiteral("resistor.ece"), QPointF((i % Columns) * 150 - 7500, (i / Columns) * 120 - 6000));
    for (int i = 0; i < grid.size(); ++i) {
        ICircuitNode* n = b.solver->makeConnection(b.terminal(grid[i], "n"), b.terminal(grid[(i + 1) % grid.size()], "p"));
        if (n && i % 10 == 0) {
            QPainterPath path(QPointF(0, 0));
            path.lineTo(40, 0);
            path.lineTo(40, 60);
            b.canvas->nodeItem(n)->addShape(path, true);
        }
    }
    Bench::settle();
    return Zef::saveFile(fileName, projectText(b.canvas.get())).isEmpty();
}

double residentKb()
{
    return ZefTest::statusKb("VmRSS:");
}

// Starts the peak anew at the present size.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
} // namespace

class BenchMemory : public QObject
{
    Q_OBJECT

private slots:
    void perElement()
    {
        if (qEnvironmentVariableIsSet(GenerateVariable)) {
            QVERIFY(generate(qEnvironmentVariable(GenerateVariable)));
            return;
        }
        const double targetOpenKb = 8, targetSaveKb = 4;
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("large.trvproj"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(GenerateVariable), fileName);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("perElement")});
        QVERIFY(child.waitForFinished(600000));
        QCOMPARE(child.exitCode(), 0);
        const qint64 fileBytes = QFileInfo(fileName).size();

        Bench b;
        b.canvas->setEditorSize(40000);
        Bench::settle();
        const double empty = residentKb();
        {
            // Opened as the project manager opens a file: read, parsed, the part loaded.
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QDomDocument doc;
            QString error;
            QVERIFY2(Zef::parseXml(&file, 1 << 30, &doc, &error), qPrintable(error));
            QDomElement part = doc.documentElement().firstChildElement(QStringLiteral("ProjectPart"));
            QVERIFY(b.canvas->loadProjectPart(doc, part));
            QVERIFY(b.canvas->initializeProjectPart());
        }
        Bench::settle();
        Zef::releaseFreeMemory(); // as the project manager does once the document is gone
        QCOMPARE(b.circuit()->elementCount(), Columns * Rows);
        const double open = residentKb();

        resetPeak();
        const QByteArray text = projectText(b.canvas.get());
        const QString saved = dir.filePath(QStringLiteral("saved.trvproj"));
        QVERIFY(Zef::saveFile(saved, text).isEmpty());
        const double peak = ZefTest::statusKb("VmHWM:");
        QCOMPARE(text.size(), int(fileBytes));

        const double elements = Columns * Rows;
        const double openKb = (open - empty) / elements, saveKb = (peak - open) / elements;
        std::printf("bench_memory: %d elements, project file of %.1f MB; resident %.0f MB empty, %.0f MB open, "
                    "%.0f MB at the peak of saving\n",
                    Columns * Rows, fileBytes / 1e6, empty / 1024, open / 1024, peak / 1024);
        std::printf("bench_memory: %.1f KB per open element (target under %.0f KB), saving adds %.1f KB per element "
                    "(target under %.0f KB)\n",
                    openKb, targetOpenKb, saveKb, targetSaveKb);
        std::fflush(stdout);
        QVERIFY2(openKb < 10 * targetOpenKb, "an open element takes far more memory than its target");
        QVERIFY2(saveKb < 10 * targetSaveKb, "saving takes far more memory than its target");
    }
};

QTEST_MAIN(BenchMemory)
#include "bench_memory.moc"
