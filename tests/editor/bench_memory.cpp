// Resident memory per element of a large circuit: 10,000 and 50,000 elements, each
// joined to the next by a wire (every tenth one hand-drawn), written to a project file
// by a child run of this program, then opened and saved here as the project manager
// does (the file's text streamed to the part, its memory handed back once it is
// gone). Prints the peak while opening and the memory per element while open, and
// what saving adds. Targets: the peak while opening under 12 KB per element, under
// 8 KB per open element, saving under 4 KB more; fails only far above. Also prints
// the times of opening and saving at both sizes, which should grow linearly, and, for
// comparison, the peak of opening the 10,000 elements from a whole document.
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
#include <QXmlStreamReader>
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
    Zef::XmlWriter xml(&bytes);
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
    const int step = qMin(120, 36000 / rows); // every row inside the canvas
    for (int i = 0; i < grid.size(); ++i)
        grid[i] = b.place(QStringLiteral("resistor.ece"),
                          QPointF((i % Columns) * 150 - 7500, (i / Columns) * step - rows * step / 2));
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
    double emptyKb = 0, openPeakKb = 0, openKb = 0, peakKb = 0; // resident
    double openMs = 0, saveMs = 0;
    qint64 fileBytes = 0, savedBytes = 0;
    bool ok = false;
};

// Opens the file as the project manager does (read, checked, streamed to the part, the
// text's memory handed back once it is gone), or from the whole part parsed into a
// document first; then saves it as the manager does.
Run openAndSave(const QString& fileName, const QString& savedName, int elements, bool asDocument = false)
{
    Run r;
    Bench b;
    b.canvas->setEditorSize(40000);
    Bench::settle();
    Zef::releaseFreeMemory(); // what an earlier run freed
    r.emptyKb = residentKb();
    resetPeak();
    QElapsedTimer t;
    t.start();
    {
        QFile file(fileName);
        QByteArray bytes;
        Zef::XmlScan scan;
        if (file.open(QIODevice::ReadOnly))
            scan = Zef::readXml(&file, 1 << 30, &bytes);
        else
            scan.ok = false;
        if (!scan) {
            qWarning("bench_memory: %s cannot be read: %s", qPrintable(fileName), qPrintable(scan.error));
            return r;
        }
        if (asDocument) {
            QDomDocument doc;
            if (!doc.setContent(bytes))
                return r;
            QDomElement part = doc.documentElement().firstChildElement(QStringLiteral("ProjectPart"));
            if (!b.canvas->loadProjectPart(doc, part))
                return r;
        } else {
            QXmlStreamReader xml(bytes);
            if (!xml.readNextStartElement() || !xml.readNextStartElement() || !b.canvas->readProjectPart(xml))
                return r;
        }
        if (!b.canvas->initializeProjectPart())
            return r;
    }
    Bench::settle();
    r.openMs = t.nsecsElapsed() / 1e6;
    r.openPeakKb = ZefTest::statusKb("VmHWM:");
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
        const double targetPeakKb = 12, targetOpenKb = 8, targetSaveKb = 4;
        QTemporaryDir dir;
        const QString large = generated(dir, 500), small = generated(dir, 100);
        QVERIFY(!large.isEmpty() && !small.isEmpty());
        // The large circuit first, in a process that has held no circuit yet.
        const Run big = openAndSave(large, dir.filePath(QStringLiteral("saved-large.trvproj")), Columns * 500);
        QVERIFY(big.ok);
        QCOMPARE(big.savedBytes, big.fileBytes); // the same records, labelled alike in a fresh process
        const Run little = openAndSave(small, dir.filePath(QStringLiteral("saved-small.trvproj")), Columns * 100);
        QVERIFY(little.ok);
        const Run whole = openAndSave(small, dir.filePath(QStringLiteral("saved-whole.trvproj")), Columns * 100, true);
        QVERIFY(whole.ok);

        const auto perElement = [](double kb, double base, int elements) { return (kb - base) / elements; };
        for (const Run* run : {&little, &big}) {
            const int elements = run == &big ? Columns * 500 : Columns * 100;
            std::printf("bench_memory: %d elements, project file of %.1f MB; resident %.0f MB empty, %.0f MB at the "
                        "peak of opening, %.0f MB open, %.0f MB at the peak of saving\n",
                        elements, run->fileBytes / 1e6, run->emptyKb / 1024, run->openPeakKb / 1024,
                        run->openKb / 1024, run->peakKb / 1024);
            std::printf("bench_memory: %d elements: peak while opening %.1f KB per element (target under %.0f KB), "
                        "%.1f KB per open element (target under %.0f KB), saving adds %.1f KB per element (target "
                        "under %.0f KB)\n",
                        elements, perElement(run->openPeakKb, run->emptyKb, elements), targetPeakKb,
                        perElement(run->openKb, run->emptyKb, elements), targetOpenKb,
                        perElement(run->peakKb, run->openKb, elements), targetSaveKb);
        }
        std::printf("bench_memory: opened from a whole document instead, 10,000 elements peak at %.1f KB per "
                    "element\n",
                    perElement(whole.openPeakKb, whole.emptyKb, Columns * 100));
        std::printf("bench_memory: open %.0f ms at 10,000 and %.0f ms at 50,000 elements (x%.1f), save %.0f ms and "
                    "%.0f ms (x%.1f); linear is x5\n",
                    little.openMs, big.openMs, big.openMs / little.openMs, little.saveMs, big.saveMs,
                    big.saveMs / little.saveMs);
        std::fflush(stdout);
        for (const Run* run : {&little, &big}) {
            const int elements = run == &big ? Columns * 500 : Columns * 100;
            QVERIFY2(perElement(run->openPeakKb, run->emptyKb, elements) < 10 * targetPeakKb,
                     "opening peaks far above its target");
            QVERIFY2(perElement(run->openKb, run->emptyKb, elements) < 10 * targetOpenKb,
                     "an open element takes far more memory than its target");
            QVERIFY2(perElement(run->peakKb, run->openKb, elements) < 10 * targetSaveKb,
                     "saving takes far more memory than its target");
        }
    }
};

QTEST_MAIN(BenchMemory)
#include "bench_memory.moc"
