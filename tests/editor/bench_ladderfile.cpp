// Open, save as and close of a large project, on the RC ladder of 10,000 and 50,000
// elements (each capacitor on the one ground net) drawn on a shown canvas. Save as
// streams the circuit part into the project's text and writes the file, as the project
// manager does; close empties the part; open takes the project manager's path (the
// file read and checked whole, its records counted by the same pass, then streamed to
// the part, which is initialized) and the event-loop turn that paints its first frame;
// then the opened project is closed too. Each figure is processor time (wall time
// beside it) with its target and the load; targets grow linearly from the figures at
// 50,000: open 550 ms, save as 270 ms, close 100 ms; the better of two rounds. The
// saved text of the opened project equals the text it was opened from. Fails only at
// ten times a target.
#include "EditorFixture.h"
#include "CanvasBench.h"

#include <Zef/ProjectReading.h>
#include <Zef/RecordLimits.h>
#include <Zef/SaveFile.h>
#include <Zef/XmlScan.h>
#include <Zef/XmlWrite.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace EditorFixture;

namespace
{
struct Timed
{
    double cpu = 0;
    double wall = 0;
};

template<class Step>
Timed timed(Step step)
{
    QElapsedTimer t;
    t.start();
    const double cpu = threadMs();
    step();
    return {threadMs() - cpu, t.nsecsElapsed() / 1e6};
}

// The project's text as the project manager streams it: the circuit part alone.
QByteArray projectText(CCircuitEditor* c)
{
    QByteArray text;
    Zef::XmlWriter xml(&text);
    Zef::startDocument(xml, QStringLiteral("TarvelGUIProject"));
    xml.writeStartElement(QStringLiteral("ProjectPart"));
    xml.writeAttribute(QStringLiteral("ID"), c->projectPartID());
    const bool written = c->writeProjectPart(xml);
    xml.writeEndDocument();
    return written && !xml.hasError() ? text : QByteArray();
}

// Element IDs count on through the process: each save numbers its elements afresh. The
// text with its element IDs counted from 0.
QByteArray withIdsFromZero(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    qint64 first = -1;
    int from = 0;
    for (int at; (at = text.indexOf("ID=\"", from)) >= 0;) {
        at += 4;
        const int end = text.indexOf('"', at);
        bool number = false;
        const qint64 id = text.mid(at, end - at).toLongLong(&number);
        out += text.mid(from, at - from);
        if (number && first < 0)
            first = id;
        out += number ? QByteArray::number(id - first) : text.mid(at, end - at);
        from = end;
    }
    return out + text.mid(from);
}

// Opened as the project manager opens a file into an empty project; an empty text on
// success, else why not.
QString openProject(CCircuitEditor* c, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open the file");
    const QVector<Zef::RecordLimit> limits = c->projectRecordLimits();
    Zef::ProjectReading text;
    if (!text.start(&file, 256 * 1024 * 1024, limits, Zef::ProjectReading::WhileReading))
        return text.excess() ? Zef::recordExcessText(limits.at(text.excess().index), text.excess().count)
                             : text.refusal().error;
    QXmlStreamReader& xml = text.reader();
    if (xml.name() != QLatin1String("TarvelGUIProject") || !xml.readNextStartElement() ||
        xml.name() != QLatin1String("ProjectPart"))
        return QStringLiteral("no circuit part");
    c->newProjectPart();
    if (!c->readProjectPart(xml) || !text.sound() || !text.finish() || !c->initializeProjectPart())
        return QStringLiteral("the part was not read");
    return QString();
}
} // namespace

class BenchLadderFile : public QObject
{
    Q_OBJECT

private slots:
    void openSaveClose_data()
    {
        QTest::addColumn<int>("elements");
        QTest::newRow("10,000 elements") << 10000;
        QTest::newRow("50,000 elements") << 50000;
    }
    void openSaveClose()
    {
        QFETCH(int, elements);
        const double scale = elements / 50000.0;
        const double openTarget = 550 * scale, saveTarget = 270 * scale, closeTarget = 100 * scale;
        const int rungs = elements / 2;
        Bench b;
        CCircuitEditor* c = b.canvas.get();
        QVERIFY(Ladder().buildShown(b, rungs));

        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("ladder.trvproj"));
        QByteArray original;
        // Each step timed into t; QVERIFY ends the step.
        auto saveAs = [&](Timed& t) {
            QByteArray text;
            t = timed([&]() {
                text = projectText(c);
                const QString saved = text.isEmpty() ? QStringLiteral("no text") : Zef::saveFile(fileName, text);
                QVERIFY2(saved.isEmpty(), qPrintable(saved));
            });
            if (original.isEmpty())
                original = text;
            else // the opened project saves as the text it came from, IDs apart
                QVERIFY(withIdsFromZero(text) == withIdsFromZero(original));
        };
        auto close = [&](Timed& t) {
            t = timed([&]() {
                QVERIFY(c->closeProjectPart());
                Bench::settle();
            });
            QCOMPARE(b.circuit()->elementCount(), 0);
        };
        auto open = [&](Timed& t) {
            QString opened;
            t = timed([&]() {
                opened = openProject(c, fileName);
                QCoreApplication::processEvents(); // the first frame
            });
            QVERIFY2(opened.isEmpty(), qPrintable(opened));
            QCOMPARE(b.circuit()->elementCount(), elements + 1);
            QCOMPARE(b.circuit()->nodeCount(), rungs * 2);
            int largest = 0;
            for (int i = 0; i < b.circuit()->nodeCount(); ++i)
                largest = qMax(largest, b.circuit()->node(i)->elementNodeCount());
            QCOMPARE(largest, rungs + 1);
        };
        // Two rounds, the better of each step counted: the machine is shared. The drawn
        // ladder saved and closed, then opened and closed; opened, saved and closed.
        Timed save, closeDrawn, opened, closeOpened, again;
        saveAs(save);
        close(closeDrawn);
        open(opened);
        close(closeOpened);
        auto better = [&again](Timed& best) {
            if (again.cpu < best.cpu)
                best = again;
        };
        open(again);
        better(opened);
        saveAs(again);
        better(save);
        close(again);
        better(closeOpened);
        if (QTest::currentTestFailed())
            return;
        const qint64 fileBytes = original.size();

        auto line = [](const char* what, const Timed& t, double target) {
            std::printf("  %-32s %9.1f ms processor, %9.1f ms wall (target %.0f ms) %s\n", what, t.cpu, t.wall, target,
                        t.cpu < target ? "met" : "MISSED");
        };
        std::printf("bench_ladderfile: %d elements, ground net of %d terminals, project file of %.1f MB, load %s\n",
                    elements + 1, rungs + 1, fileBytes / 1e6, qPrintable(loadAverage()));
        line("open the project and its frame", opened, openTarget);
        line("save as", save, saveTarget);
        line("close", closeDrawn, closeTarget);
        line("close straight after open", closeOpened, closeTarget);
        std::fflush(stdout);
        QVERIFY2(opened.cpu < 10 * openTarget, "opening is far above its target");
        QVERIFY2(save.cpu < 10 * saveTarget, "saving is far above its target");
        QVERIFY2(closeDrawn.cpu < 10 * closeTarget && closeOpened.cpu < 10 * closeTarget,
                 "closing is far above its target");
    }
};

QTEST_MAIN(BenchLadderFile)
#include "bench_ladderfile.moc"
