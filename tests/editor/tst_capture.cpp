// Pictures of the circuit diagram: each file format opens in a reader, the clipboard
// image, the raster size bound and the failures that are reported.
#include "BoxTestSupport.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "EditorFixture.h"

#include <CaptureFormats.h>
#include <TestSupport.h>

#include <QClipboard>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

using EditorFixture::Bench;

namespace
{
// Answers the save dialogs from a queue and records how often one was asked.
class Responder : public BoxTestSupport::Responder
{
public:
    // Taken from the front, one per dialog. Once the queue is empty the answer is a null string,
    // which plays the part of a cancelled dialog.
    QStringList fileNames;
    // Lets a test prove that no dialog was opened at all, which the messages alone would not show.
    int asked = 0;
    QString fileName(const Zef::PromptRecord&, const QString&, const QString&) override
    {
        // Counted before the queue is looked at, so a dialog that ends up cancelled counts too.
        ++asked;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
};

// Two small black squares spanning w by h scene units; white between them.
void addCorners(CCircuitEditor* canvas, double w, double h)
{
    // The second square ends exactly at (w, h): for 200 by 100 it starts at (190, 90). Without a
    // pen no outline widens the bounds, so the picture sizes expected by the tests can be worked
    // out from w and h alone.
    for (const QPointF& at : {QPointF(0, 0), QPointF(w - 10, h - 10)})
        canvas->scene()->addRect(QRectF(at, QSizeF(10, 10)), QPen(Qt::NoPen), QBrush(Qt::black));
}

// The first page of a PDF or PostScript file drawn by ghostscript, or a null image.
QImage drawnPage(const QString& gs, const QString& file, const QString& png)
{
    QProcess p;
    // At 36 dots per inch a point of the page becomes half a pixel, which keeps the image small
    // and is still enough to see the orientation and a dark spot.
    p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r36", "-dFirstPage=1",
                 "-dLastPage=1", "-sOutputFile=" + png, file});
    // A ghostscript that does not start, takes longer than a minute or reports an error gives a
    // null image, which the caller checks for.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    return QImage(png);
}

// Mid-grey is the threshold, so squares or lines paled by smoothing at low resolution still count.
// A null image has no rows and yields false.
bool hasDarkPixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}
} // namespace

// All tests write into the one temporary folder, so their file names must differ: formats()
// derives its names from the row tag, the others use fixed names of their own.
class TestCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Calls the capture method that belongs to the format, so that one test body can serve all
    // rows. A format added to the enum needs a case here, otherwise nothing is captured and the
    // message checks fail.
    static void capture(CCircuitEditor* canvas, CCircuitEditor::CaptureFormat format)
    {
        switch (format) {
        case CCircuitEditor::PostScript: canvas->captureToPS(); break;
        case CCircuitEditor::PDF: canvas->captureToPDF(); break;
        case CCircuitEditor::JPEG: canvas->captureToJPG(); break;
        case CCircuitEditor::PNG: canvas->captureToPNG(); break;
        case CCircuitEditor::SVG: canvas->captureToSVG(); break;
        }
    }

private slots:
    void formats_data()
    {
        QTest::addColumn<CCircuitEditor::CaptureFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSizeF>("diagram");
        QTest::newRow("PostScript wide") << CCircuitEditor::PostScript << "PostScript" << QSizeF(400, 200);
        QTest::newRow("PostScript tall") << CCircuitEditor::PostScript << "PostScript" << QSizeF(200, 400);
        QTest::newRow("PDF wide") << CCircuitEditor::PDF << "PDF" << QSizeF(400, 200);
        // A square is the border case of the orientation rule: 300 > 300 is false, so the page
        // drawn must not be wider than it is tall.
        QTest::newRow("PDF square") << CCircuitEditor::PDF << "PDF" << QSizeF(300, 300);
        QTest::newRow("JPEG") << CCircuitEditor::JPEG << "JPEG" << QSizeF(200, 100);
        QTest::newRow("PNG") << CCircuitEditor::PNG << "PNG" << QSizeF(200, 100);
        QTest::newRow("SVG") << CCircuitEditor::SVG << "SVG" << QSizeF(200, 100);
    }
    // Each file opens in a reader and shows the diagram; pages lie landscape for
    // diagrams wider than tall; raster pictures are three pixels per scene unit.
    void formats()
    {
        QFETCH(CCircuitEditor::CaptureFormat, format);
        QFETCH(QString, name);
        QFETCH(QSizeF, diagram);
        // QImage reads the raster files itself, but pages have to be drawn by ghostscript first;
        // without it just the page rows are skipped.
        const bool page = format == CCircuitEditor::PostScript || format == CCircuitEditor::PDF;
        const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
        if (page && gs.isEmpty())
            QSKIP("ghostscript (gs) is not installed");
        CCircuitEditor canvas;
        addCorners(&canvas, diagram.width(), diagram.height());
        // Setting an item selected has no effect unless it is selectable, so the flag comes first.
        // With a selection in place, the later check for an empty one means that the capture
        // cleared it.
        canvas.scene()->items().first()->setFlag(QGraphicsItem::ItemIsSelectable);
        canvas.scene()->items().first()->setSelected(true);
        // Switched on beforehand so the check after the capture shows that the user's grid setting
        // survives.
        canvas.setGridShown(true);
        Responder responder;
        // The suffix names no picture format, so QImage has to recognise the file by its content.
        const QString file = m_dir.filePath(QTest::currentDataTag() + QStringLiteral(".out"));
        responder.fileNames << file;
        capture(&canvas, format);
        // Comparing the whole list also rules out a second message; arg() fills in both places
        // marked %1.
        QCOMPARE(responder.messages, QStringList(QStringLiteral("%1 saved: The circuit diagram was saved into the %1 file").arg(name)));
        QVERIFY(canvas.isGridShown());
        QVERIFY(canvas.scene()->selectedItems().isEmpty());

        // Three pixels per unit: a diagram of 200 by 100 gives 600 by 300.
        const QSize raster(qRound(3 * diagram.width()), qRound(3 * diagram.height()));
        if (format == CCircuitEditor::SVG) {
            QSvgRenderer svg(file);
            QVERIFY(svg.isValid());
            QCOMPARE(svg.viewBoxF(), QRectF(QPointF(0, 0), raster));
            QImage drawn(raster, QImage::Format_RGB32);
            // A new QImage holds undefined pixels. The white ground makes the test of the centre
            // meaningful where the SVG paints nothing.
            drawn.fill(Qt::white);
            QPainter painter(&drawn);
            svg.render(&painter);
            // The painter has to finish before the pixels are examined.
            painter.end();
            // The first square covers pixels 0 to 30 in both directions, so (5, 5) lies well
            // inside it, while the centre (300, 150) is far from either square.
            QCOMPARE(qGray(drawn.pixel(5, 5)), 0);
            QCOMPARE(drawn.pixel(raster.width() / 2, raster.height() / 2), qRgb(255, 255, 255));
            return;
        }
        const QImage image = page ? drawnPage(gs, file, file + QStringLiteral(".png")) : QImage(file);
        QVERIFY(!image.isNull());
        if (page) {
            QCOMPARE(image.width() > image.height(), diagram.width() > diagram.height());
            QVERIFY(hasDarkPixel(image));
            return;
        }
        QCOMPARE(image.size(), raster);
        // JPEG does not keep exact values, hence a margin of 40 grey levels at either end instead
        // of pure black and white.
        QVERIFY(qGray(image.pixel(5, 5)) < 40);
        QVERIFY(qGray(image.pixel(raster.width() / 2, raster.height() / 2)) > 215); // white, JPEG noise allowed
    }

    // Uses real circuit elements instead of plain rectangles: a picture of the right form but with
    // nothing drawn on it fails here.
    void circuitIsDrawn()
    {
        Bench b;
        b.place("resistor.ece", QPointF(30, 0));
        b.place("capacitor.ece", QPointF(230, 0));
        Responder responder;
        const QString file = m_dir.filePath(QStringLiteral("circuit.png"));
        responder.fileNames << file;
        b.canvas->captureToPNG();
        const QImage image(file);
        QVERIFY(!image.isNull());
        QVERIFY(hasDarkPixel(image));
    }

    // An undone paste leaves its group's rectangle behind no more: the picture spans
    // the items that are there.
    void undonePasteLeavesNoSpan()
    {
        Bench b;
        b.place("resistor.ece", QPointF(30, 0));
        b.place("capacitor.ece", QPointF(230, 0));
        Responder responder;
        const QString before = m_dir.filePath(QStringLiteral("before.png"));
        const QString after = m_dir.filePath(QStringLiteral("after.png"));
        // The queue order matters: the first capture takes "before", the one after the undo steps
        // takes "after".
        responder.fileNames << before << after;
        b.canvas->captureToPNG();
        const QSize drawn = QImage(before).size();
        QVERIFY(!drawn.isEmpty());

        // The rectangle spans x from 200 to 300, so it takes in the capacitor at 230 and leaves
        // out the resistor at 30.
        b.canvas->groupSelection()->initFromSelectionRect(QRectF(200, -60, 100, 120)); // the capacitor
        b.canvas->cut();
        // The target lies outside the original span, so a leftover rectangle counted by the
        // capture would enlarge the second picture.
        b.canvas->paste(QPointF(330, 200));
        // Makes sure there was a visible rectangle to get rid of; without it the checks at the end
        // would prove nothing.
        QVERIFY(b.canvas->selectionRectangle() && b.canvas->selectionRectangle()->isVisible());
        b.canvas->undo(); // the paste
        b.canvas->undo(); // the cut
        b.canvas->captureToPNG();
        QCOMPARE(QImage(after).size(), drawn);
        QVERIFY(!b.canvas->selectionRectangle()->isVisible());
    }

    void rasterSizeIsBounded()
    {
        CCircuitEditor canvas;
        // At three pixels per unit this would be 15000 pixels wide. Held to 8192, the scale drops
        // to 8192 / 5000 = 1.6384, and the height follows as 163.84, rounded to 164.
        addCorners(&canvas, 5000, 100);
        Responder responder;
        const QString file = m_dir.filePath(QStringLiteral("long.png"));
        responder.fileNames << file;
        canvas.captureToPNG();
        QCOMPARE(QImage(file).size(), QSize(8192, 164));
    }

    void clipboardImageFollowsTheZoom()
    {
        CCircuitEditor canvas;
        addCorners(&canvas, 200, 100);
        Responder responder;
        canvas.captureToClipboard();
        QCOMPARE(responder.messages, QStringList("Copied: The circuit diagram was copied into the clipboard"));
        const QImage small = QApplication::clipboard()->image();
        QVERIFY(!small.isNull());
        // The scale depends on the zoom here, so the sample is taken close to the corner, where
        // the first square still covers it at a small scale.
        QVERIFY(qGray(small.pixel(1, 1)) < 40);
        QVERIFY(qGray(small.pixel(small.width() / 2, small.height() / 2)) > 215);
        canvas.zoomIn();
        canvas.captureToClipboard();
        const QImage large = QApplication::clipboard()->image();
        QVERIFY(large.width() > small.width() && large.height() > small.height());
        // Copying into the clipboard must not open a save dialog, in either of the two captures.
        QCOMPARE(responder.asked, 0);
    }

    // A full disk or a read-only folder: the warning says why and the old picture
    // stays as it was, without a temporary file beside it.
    void hinderedCaptureKeepsTheOldFile_data()
    {
        QTest::addColumn<CCircuitEditor::CaptureFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<ZefTest::Hindrance>("hindrance");
        // Walks the enum by number and uses the same number as index into kFormats, so the enum
        // values must be consecutive and the table must keep their order.
        for (int f = CCircuitEditor::PostScript; f <= CCircuitEditor::SVG; ++f) {
            const QString name = QLatin1String(CaptureFormats::kFormats[f].name);
            QTest::addRow("%s, size limit", qPrintable(name))
                << CCircuitEditor::CaptureFormat(f) << name << ZefTest::Hindrance::SizeLimit;
            QTest::addRow("%s, read-only folder", qPrintable(name))
                << CCircuitEditor::CaptureFormat(f) << name << ZefTest::Hindrance::ReadOnlyFolder;
        }
    }
    void hinderedCaptureKeepsTheOldFile()
    {
        QFETCH(CCircuitEditor::CaptureFormat, format);
        QFETCH(QString, name);
        QFETCH(ZefTest::Hindrance, hindrance);
        // A folder of its own rather than the shared one, because the check at the end lists
        // everything in it.
        QTemporaryDir dir;
        const QString file = ZefTest::writeFile(dir.path(), QStringLiteral("old.picture"), "the old picture");
        CCircuitEditor canvas;
        addCorners(&canvas, 200, 100);
        // The responder exists just while the lambda runs, so its messages are handed out as one
        // string joined by '|'.
        const QString answer = ZefTest::hindered(hindrance, dir.path(), [&] {
            Responder responder;
            responder.fileNames << file;
            capture(&canvas, format);
            return responder.messages.join(QLatin1Char('|'));
        });
        QVERIFY2(answer.startsWith(QStringLiteral("%1 not saved: The circuit diagram could not be saved into \"%2\": ")
                                       .arg(name, file)),
                 qPrintable(answer));
        // No separator means that there was a single message, so no success box followed the
        // warning.
        QVERIFY(!answer.contains(QLatin1Char('|')));
        QCOMPARE(ZefTest::readFile(file), QByteArray("the old picture"));
        // Hidden entries are listed too, since a temporary file may have a name that starts with a
        // dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList(QStringLiteral("old.picture")));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<CCircuitEditor::CaptureFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("PostScript") << CCircuitEditor::PostScript << "PostScript";
        QTest::newRow("PDF") << CCircuitEditor::PDF << "PDF";
        QTest::newRow("JPEG") << CCircuitEditor::JPEG << "JPEG";
        QTest::newRow("PNG") << CCircuitEditor::PNG << "PNG";
        QTest::newRow("SVG") << CCircuitEditor::SVG << "SVG";
    }
    void failuresAreReported()
    {
        QFETCH(CCircuitEditor::CaptureFormat, format);
        QFETCH(QString, name);
        // An empty diagram: said so, no file asked for.
        CCircuitEditor canvas;
        // One responder serves the whole test, so its messages are cleared before each new step.
        Responder responder;
        capture(&canvas, format);
        QCOMPARE(responder.asked, 0);
        QCOMPARE(responder.messages,
                 QStringList("Nothing to capture: The circuit diagram is empty: there is nothing to capture"));
        // A file that cannot be written: a warning, no success box, no file.
        addCorners(&canvas, 200, 100);
        responder.messages.clear();
        // The parent folders do not exist, so the file cannot be created.
        const QString file = m_dir.filePath(QStringLiteral("no/such/folder/x"));
        responder.fileNames << file;
        capture(&canvas, format);
        QCOMPARE(responder.messages.count(), 1);
        QVERIFY2(responder.messages.first().startsWith(name + QStringLiteral(" not saved: ")),
                 qPrintable(responder.messages.first()));
        QVERIFY(!QFileInfo::exists(file));
        // A cancelled dialog: nothing at all.
        responder.messages.clear();
        // The one queued name was used up by the capture before, so this dialog is answered with a
        // null string.
        capture(&canvas, format);
        QVERIFY(responder.messages.isEmpty());
        // A hidden item alone is nothing to capture either; the clipboard says so too.
        CCircuitEditor hidden;
        hidden.scene()->addRect(QRectF(0, 0, 10, 10))->setVisible(false);
        hidden.captureToClipboard();
        QCOMPARE(responder.messages.count(), 1);
        QVERIFY(responder.messages.first().startsWith(QStringLiteral("Nothing to capture")));
        // Nor is the holder of an item gone (the canvas drops it from the event loop).
        CCircuitEditor emptied;
        auto* gone = new QGraphicsRectItem(QRectF(0, 0, 10, 10));
        emptied.placeItem(gone);
        delete gone;
        responder.messages.clear();
        // No events are processed between the deletion and this call, so the canvas still has the
        // holder and the capture itself must see that it is empty.
        emptied.captureToClipboard();
        QCOMPARE(responder.messages.count(), 1);
        QVERIFY(responder.messages.first().startsWith(QStringLiteral("Nothing to capture")));
    }
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
