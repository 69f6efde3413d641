// Resident memory per element of a large circuit: 10,000 elements joined by 10,000
// wires (every tenth one hand-drawn), written to a project file by a child run of this
// program, then opened and saved here as the project manager does (which hands the
// memory of the file's document back once it is gone). Prints the memory
// per element while open and what saving adds. Target: under 8 KB per open element,
// saving under 4 KB more; fails only far above. Also prints the times of opening and
// saving at 1,000 and 10,000 elements, which should grow linearly.
#include "EditorFixture.h"

#include <TestSupport.h>
#include <Zef/Memory.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

using namespace EditorFixture;

namespace
{
const int Columns = 100;
const char* GenerateVariable = "BENCH_MEMORY_GENERATE"; // "<file>:<rows>" for the child run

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

bool generate(const QString& fileName, int rows)
{
    Bench b;
    b.canvas->setEditorSize(40000);
    QVector<ICircuitElement*> grid(Columns * rows);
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

// A project file of rows x 100 elements, written by a child run of this program.
QString generated(const QTemporaryDir& dir, int rows)
{
    const QString fileName = dir.filePath(QStringLiteral("large-%1.trvproj").arg(rows));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(GenerateVariable), fileName + QLatin1Char(':') + QString::number(rows));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("perElement")});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return QString();
    return fileName;
}

struct Run
{
    double emptyKb = 0, openKb = 0, peakKb = 0; // resident
    double openMs = 0, saveMs = 0;
    qint64 fileBytes = 0, savedBytes = 0;
    bool ok = false;
};

// Opens the file as the project manager does (read, parsed, the part loaded, the
// document's memory handed back once it is gone), then saves it as the manager does.
Run openAndSave(const QString& fileName, const QString& savedName, int elements)
{
    Run r;
    Bench b;
    b.canvas->setEditorSize(40000);
    Bench::settle();
    Zef::releaseFreeMemory(); // what an earlier run freed
    r.emptyKb = residentKb();
    QElapsedTimer t;
    t.start();
    {
        QFile file(fileName);
        QDomDocument doc;
        QString error;
        if (!file.open(QIODevice::ReadOnly) || !Zef::parseXml(&file, 1 << 30, &doc, &error)) {
            qWarning("bench_memory: %s cannot be read: %s", qPrintable(fileName), qPrintable(error));
            return r;
        }
        QDomElement part = doc.documentElement().firstChildElement(QStringLiteral("ProjectPart"));
        if (!b.canvas->loadProjectPart(doc, part) || !b.canvas->initializeProjectPart())
            return r;
    }
    Bench::settle();
    r.openMs = t.nsecsElapsed() / 1e6;
    Zef::releaseFreeMemory();
    r.openKb = residentKb();
    if (b.circuit()->elementCount() != elements)
        return r;

    resetPeak();
    t.restart();
    const QByteArray text = projectText(b.canvas.get());
    if (!Zef::saveFile(savedName, text).isEmpty())
        return r;
    r.saveMs = t.nsecsElapsed() / 1e6;
    r.peakKb = ZefTest::statusKb("VmHWM:");
    r.fileBytes = QFileInfo(fileName).size();
    r.savedBytes = text.size();
    r.ok = true;
    return r;
}
} // namespace

class BenchMemory : public QObject
{
    Q_OBJECT

private slots:
    void perElement()
    {
        if (qEnvironmentVariableIsSet(GenerateVariable)) {
            const QString spec = qEnvironmentVariable(GenerateVariable);
            const int colon = spec.lastIndexOf(QLatin1Char(':'));
            QVERIFY(generate(spec.left(colon), spec.mid(colon + 1).toInt()));
            return;
        }
        const double targetOpenKb = 8, targetSaveKb = 4;
        QTemporaryDir dir;
        const QString large = generated(dir, 100), small = generated(dir, 10);
        QVERIFY(!large.isEmpty() && !small.isEmpty());
        // The large circuit first, in a process that has held no circuit yet.
        const Run big = openAndSave(large, dir.filePath(QStringLiteral("saved-large.trvproj")), Columns * 100);
        QVERIFY(big.ok);
        QCOMPARE(big.savedBytes, big.fileBytes); // the same records, labelled alike in a fresh process
        const Run little = openAndSave(small, dir.filePath(QStringLiteral("saved-small.trvproj")), Columns * 10);
        QVERIFY(little.ok);

        const double elements = Columns * 100;
        const double openKb = (big.openKb - big.emptyKb) / elements, saveKb = (big.peakKb - big.openKb) / elements;
        std::printf("bench_memory: %d elements, project file of %.1f MB; resident %.0f MB empty, %.0f MB open, "
                    "%.0f MB at the peak of saving\n",
                    Columns * 100, big.fileBytes / 1e6, big.emptyKb / 1024, big.openKb / 1024, big.peakKb / 1024);
        std::printf("bench_memory: %.1f KB per open element (target under %.0f KB), saving adds %.1f KB per element "
                    "(target under %.0f KB)\n",
                    openKb, targetOpenKb, saveKb, targetSaveKb);
        std::printf("bench_memory: open %.0f ms at 1,000 and %.0f ms at 10,000 elements (x%.1f), save %.0f ms and "
                    "%.0f ms (x%.1f); linear is x10\n",
                    little.openMs, big.openMs, big.openMs / little.openMs, little.saveMs, big.saveMs,
                    big.saveMs / little.saveMs);
        std::fflush(stdout);
        QVERIFY2(openKb < 10 * targetOpenKb, "an open element takes far more memory than its target");
        QVERIFY2(saveKb < 10 * targetSaveKb, "saving takes far more memory than its target");
    }
};

QTEST_MAIN(BenchMemory)
#include "bench_memory.moc"
