// Saving a graph as PostScript, PDF, JPEG, PNG and SVG and copying it into the
// clipboard: the files open in a reader, the boxes tell what happened.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphSystemWidget.h"
#include "CSimulationOutputExplorerWidget.h"
#include "GraphFixtures.h"

#include <PostScriptWriter.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimeLine>
#include <QTreeWidget>
#include <QtTest>
#include <qwt_plot.h>

using namespace GraphFixtures;
// Drives the graph window through each capture format and the clipboard, then reads the results
// back with independent means: Qt's image and SVG readers, text searches in the PDF, and a small
// PostScript reader built here from ascii85Decode() and postScriptImage(). Most tests go through
// openGraph(), which loads a circuit and an output file, picks the columns and brings up a plot of
// a known size. A ScriptedResponder must exist before a capture starts, since it supplies the file
// name and records the boxes that are then compared. The files of the tests share one temporary
// folder, so a test sees what earlier ones left there.
Q_DECLARE_METATYPE(CGraphSystemWidget::CaptureFormat)

namespace
{
// Collects five base-85 digits into one 32-bit word and writes it out as four bytes, highest
// first. Decoding ends at the '~' of the end mark or at the end of the text, so callers may pass
// the data with or without that mark.
QByteArray ascii85Decode(const QByteArray& text)
{
    QByteArray out;
    quint32 word = 0;
    int count = 0;
    for (char c : text) {
        if (c == '~')
            break;
        // A 'z' is short for four zero bytes and counts only between groups; inside a group it
        // falls through to the range check below and is skipped.
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        // Line breaks and other characters outside the digit range are dropped without disturbing
        // the group being collected.
        if (c < '!' || c > 'u')
            continue;
        word = word * 85 + quint32(c - '!');
        if (++count == 5) {
            for (int k = 3; k >= 0; --k)
                out += char((word >> (8 * k)) & 0xff);
            word = 0;
            count = 0;
        }
    }
    // A short last group of n digits holds n - 1 bytes. Filling up with the highest digit, 84,
    // makes up for the digits cut off: "M" is encoded as the digits 24 and 63, which filled with
    // zeros would give a top byte of 76 ('L'), but filled with 84 give 77 ('M').
    if (count > 0) {
        const int len = count - 1;
        for (int k = count; k < 5; ++k)
            word = word * 85 + 84;
        for (int k = 0; k < len; ++k)
            out += char((word >> (8 * (3 - k))) & 0xff);
    }
    return out;
}

// The picture inside one of our PostScript files; its page size in *page.
QImage postScriptImage(const QByteArray& ps, QSize* page)
{
    // Both patterns must match before *page is written; on a null image returned from here the
    // caller's page size is unchanged.
    const QRegularExpressionMatch box = QRegularExpression("%%BoundingBox: 0 0 (\\d+) (\\d+)").match(QString::fromLatin1(ps));
    const QRegularExpressionMatch dims = QRegularExpression("/Width (\\d+) /Height (\\d+)").match(QString::fromLatin1(ps));
    if (!box.hasMatch() || !dims.hasMatch())
        return QImage();
    *page = QSize(box.captured(1).toInt(), box.captured(2).toInt());
    const int w = dims.captured(1).toInt(), h = dims.captured(2).toInt();
    // The 9 is the length of the searched text including its line break, so start is the first
    // character of the encoded data.
    const int start = ps.indexOf(">> image\n") + 9;
    const QByteArray flate = ascii85Decode(ps.mid(start, ps.indexOf("~>", start) - start));
    // qUncompress() expects the unpacked size as four big-endian bytes before the zlib stream,
    // which the PostScript file does not carry. It is worked out from the picture's dimensions at
    // three bytes a pixel: 7 x 5 gives 105, stored as 0, 0, 0, 105.
    QByteArray sized(4, '\0');
    const quint32 n = quint32(w) * quint32(h) * 3;
    sized[0] = char(n >> 24);
    sized[1] = char(n >> 16);
    sized[2] = char(n >> 8);
    sized[3] = char(n);
    const QByteArray rgb = qUncompress(sized + flate);
    // Data that is damaged, or that does not fit the stated width and height, ends here as a null
    // image.
    if (rgb.size() != int(n))
        return QImage();
    // The row length is given because the rows are packed without padding, while QImage would
    // otherwise assume rows aligned to four bytes. The copy is needed because the QImage only
    // points into rgb, which is gone after the return.
    return QImage(reinterpret_cast<const uchar*>(rgb.constData()), w, h, w * 3, QImage::Format_RGB888).copy();
}

// Tells drawn curves from a plot of only white, black and grey, whose channels are nearly equal.
// The margin of 40 keeps slight tints, such as those of JPEG compression, from counting as colour.
// Every second pixel in each direction is looked at, which saves time on large pictures.
bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - c.green()) > 40 || qAbs(c.blue() - c.green()) > 40)
                return true;
        }
    return false;
}
} // namespace

class TestGraphCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A graph system widget with one graph window of two curves, plot w x h.
    CGraphDisplayWidget* openGraph(CGraphSystemWidget& w, QSize plotSize = QSize(600, 400))
    {
        // Column 0 serves as x and columns 1 and 2 as the two curves. The file is written before
        // the circuit is loaded and the explorer's lists are used.
        ZefTest::writeFile(m_dir.path(), "out.dat", "0 1 2\n1 3 1\n2 2 4\n3 5 0\n");
        w.loadCircuitFile(ZefTest::writeFile(m_dir.path(), "tmp.in", twoBlockCircuit()));
        const auto& ui = w.simulationOutputExplorer()->ui();
        ui.lstOutputExp->setCurrentItem(ui.lstOutputExp->topLevelItem(0));
        ui.lstXValues->setCurrentRow(0);
        ui.lstYValues->topLevelItem(1)->setSelected(true);
        ui.lstYValues->topLevelItem(2)->setSelected(true);
        w.resize(1000, 800);
        w.show();
        w.nextButton()->click();
        // The graph page slides into view, and the window is looked up only once that has ended. A
        // slide longer than three seconds gives a null pointer, as does a missing graph window, so
        // callers check the result.
        if (!QTest::qWaitFor([&]() { return !w.isSliding(); }, 3000))
            return nullptr;
        CGraphDisplayWidget* window = w.graphDisplayWS()->activeGraphDisplay();
        if (!window)
            return nullptr;
        QWidget* sub = window->parentWidget();
        // The plot cannot be sized directly, as its layout decides. The subwindow is changed by
        // the difference instead: a plot of 580 x 350 that should be 600 x 400 makes it grow by 20
        // x 50. The events are then processed so that the layout takes effect before anyone reads
        // the size.
        sub->resize(sub->size() + plotSize - window->plotWidget()->size());
        QCoreApplication::processEvents();
        return window;
    }

private slots:
    void formats_data()
    {
        QTest::addColumn<CGraphSystemWidget::CaptureFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QSize>("plotSize");
        QTest::newRow("PostScript") << CGraphSystemWidget::PostScript << "PostScript" << "PostScript files (*.ps)" << QSize(600, 400);
        // The tall and square rows are there for the page orientation: a page may be wider than
        // high only when the plot is.
        QTest::newRow("PostScript tall") << CGraphSystemWidget::PostScript << "PostScript" << "PostScript files (*.ps)" << QSize(400, 600);
        QTest::newRow("PDF") << CGraphSystemWidget::PDF << "PDF" << "Adobe PDF files (*.pdf)" << QSize(600, 400);
        QTest::newRow("PDF square") << CGraphSystemWidget::PDF << "PDF" << "Adobe PDF files (*.pdf)" << QSize(500, 500);
        QTest::newRow("JPEG") << CGraphSystemWidget::JPEG << "JPEG" << "JPEG files (*.jpg)" << QSize(600, 400);
        QTest::newRow("PNG") << CGraphSystemWidget::PNG << "PNG" << "PNG files (*.png)" << QSize(600, 400);
        QTest::newRow("SVG") << CGraphSystemWidget::SVG << "SVG" << "SVG files (*.svg)" << QSize(600, 400);
    }
    void formats()
    {
        QFETCH(CGraphSystemWidget::CaptureFormat, format);
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QSize, plotSize);
        CGraphSystemWidget w;
        w.setDefaultPSPath(m_dir.path());
        CGraphDisplayWidget* window = openGraph(w, plotSize);
        QVERIFY(window);
        const QSize size = window->plotWidget()->size();
        // The later size and orientation checks rest on this, so a plot that did not reach the
        // wanted size fails here first.
        QCOMPARE(size, plotSize);
        // The row's tag gives each row its own file, for example "capture-PostScript-tall".
        const QString file = m_dir.filePath(QString("capture-%1").arg(QTest::currentDataTag()).replace(' ', '-'));

        ZefTest::ScriptedResponder r;
        r.fileNames << file; // no suffix: written without one
        w.captureTo(format);
        QCOMPARE(r.titles(), QStringList({QString("Choose a %1 file name to save").arg(name), name + " saved"}));
        QCOMPARE(r.shown[1].text, QString("The graph was saved into the %1 file").arg(name));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // False for a square plot too, so 500 x 500 must not produce a landscape page.
        const bool wide = plotSize.width() > plotSize.height();
        switch (format) {
        case CGraphSystemWidget::PostScript: {
            QVERIFY(bytes.startsWith("%!PS-Adobe-3.0\n"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            QSize page;
            const QImage image = postScriptImage(bytes, &page);
            QVERIFY(!image.isNull());
            QCOMPARE(page.width() > page.height(), wide);
            QCOMPARE(image.width() > image.height(), wide);
            QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::white));
            QVERIFY(hasColour(image));
            break;
        }
        case CGraphSystemWidget::PDF: {
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            // The size is passed along so that zero bytes in the binary parts cannot end the text
            // early. The page sizes may have decimals and are therefore compared as doubles.
            const QRegularExpressionMatch m =
                QRegularExpression("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]").match(QString::fromLatin1(bytes.constData(), bytes.size()));
            QVERIFY(m.hasMatch());
            QCOMPARE(m.captured(1).toDouble() > m.captured(2).toDouble(), wide);
            break;
        }
        case CGraphSystemWidget::JPEG:
        case CGraphSystemWidget::PNG: {
            QImage image;
            QVERIFY(image.loadFromData(bytes, format == CGraphSystemWidget::PNG ? "PNG" : "JPG"));
            QCOMPARE(image.size(), size);
            const QColor corner = image.pixelColor(image.width() - 2, image.height() - 2);
            // JPEG is lossy, so the white background is accepted from 246 upwards in each channel
            // instead of exactly 255.
            QVERIFY(corner.red() > 245 && corner.green() > 245 && corner.blue() > 245);
            QVERIFY(hasColour(image));
            break;
        }
        case CGraphSystemWidget::SVG: {
            QSvgRenderer svg(bytes);
            QVERIFY(svg.isValid());
            QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), size));
            QVERIFY(bytes.contains(QString("viewBox=\"0 0 %1 %2\"").arg(size.width()).arg(size.height()).toLatin1()));
            break;
        }
        }
        Q_UNUSED(filter);
    }

    // Reuses the rows of formats(); only the format and the name are fetched, and the plot keeps
    // openGraph()'s default size.
    void unwritableFileSaysNotSaved_data() { formats_data(); }
    void unwritableFileSaysNotSaved()
    {
        QFETCH(CGraphSystemWidget::CaptureFormat, format);
        QFETCH(QString, name);
        CGraphSystemWidget w;
        QVERIFY(openGraph(w));
        ZefTest::ScriptedResponder r;
        // The folders do not exist, so no file can be created at this path.
        r.fileNames << m_dir.filePath("no/such/folder/graph");
        ZefTest::WarningCollector quiet(true);
        w.captureTo(format);
        QCOMPARE(r.titles().last(), name + " not saved");
        QCOMPARE(r.shown.last().text, QString("The graph could not be saved into the %1 file").arg(name));
        QVERIFY(!QFile::exists(m_dir.filePath("no/such/folder/graph")));
    }

    // A full disk or a read-only folder: the box says the graph was not saved and
    // the old picture stays as it was, without a temporary file beside it.
    void hinderedCaptureKeepsTheOldFile_data()
    {
        QTest::addColumn<CGraphSystemWidget::CaptureFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<ZefTest::Hindrance>("hindrance");
        const QStringList names{"PostScript", "PDF", "JPEG", "PNG", "SVG"};
        // The format value also serves as the index into names, so the list must stay in the order
        // of the enumeration, with PostScript as 0 and no gaps. Five formats with two hindrances
        // give ten rows.
        for (int f = CGraphSystemWidget::PostScript; f <= CGraphSystemWidget::SVG; ++f) {
            QTest::addRow("%s, size limit", qPrintable(names.at(f)))
                << CGraphSystemWidget::CaptureFormat(f) << names.at(f) << ZefTest::Hindrance::SizeLimit;
            QTest::addRow("%s, read-only folder", qPrintable(names.at(f)))
                << CGraphSystemWidget::CaptureFormat(f) << names.at(f) << ZefTest::Hindrance::ReadOnlyFolder;
        }
    }
    void hinderedCaptureKeepsTheOldFile()
    {
        QFETCH(CGraphSystemWidget::CaptureFormat, format);
        QFETCH(QString, name);
        QFETCH(ZefTest::Hindrance, hindrance);
        CGraphSystemWidget w;
        QVERIFY(openGraph(w));
        const QString folder = m_dir.filePath("pictures");
        const QString file = ZefTest::writeFile(folder, "old.picture", "the old picture");
        // What the boxes said is returned as a single string, so the comparisons take place after
        // hindered() is done and the folder can be read again.
        const QString answer = ZefTest::hindered(hindrance, folder, [&] {
            ZefTest::ScriptedResponder r;
            r.fileNames << file;
            w.captureTo(format);
            return r.titles().join('|') + '|' + r.shown.last().text;
        });
        QCOMPARE(answer, QString("Choose a %1 file name to save|%1 not saved|The graph could not be saved into the %1 file")
                             .arg(name));
        QCOMPARE(ZefTest::readFile(file), QByteArray("the old picture"));
        // Hidden entries are listed as well, so that a leftover temporary file with a leading dot
        // would be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"old.picture"});
        // The next row uses the same folder name and expects to find nothing but its own old
        // picture in it.
        QVERIFY(QDir(folder).removeRecursively());
    }

    void cancelledDialogWritesNothing()
    {
        CGraphSystemWidget w;
        QVERIFY(openGraph(w));
        // No file name is queued, which stands for the user cancelling the dialog.
        ZefTest::ScriptedResponder r;
        // Taken after openGraph(), which itself writes two files into this folder.
        const QStringList before = QDir(m_dir.path()).entryList();
        w.captureToPNG();
        QCOMPARE(r.titles(), QStringList{"Choose a PNG file name to save"});
        QCOMPARE(QDir(m_dir.path()).entryList(), before);
    }

    void noGraphToCapture()
    {
        // No circuit is loaded and no graph opened. The title list below also shows that the PDF
        // capture gives up before asking for a file name.
        CGraphSystemWidget w;
        ZefTest::ScriptedResponder r;
        w.captureToPDF();
        w.captureToClipboard();
        QCOMPARE(r.titles(), QStringList({"No graph to capture", "No graph to capture"}));
        QCOMPARE(r.shown[0].text, QString("No graph window was found to capture the snapshot"));
    }

    void clipboard()
    {
        CGraphSystemWidget w;
        CGraphDisplayWidget* window = openGraph(w);
        QVERIFY(window);
        ZefTest::ScriptedResponder r;
        // Cleared first, so a picture left by something else cannot pass for the captured one.
        QGuiApplication::clipboard()->clear();
        w.captureToClipboard();
        QCOMPARE(r.titles(), QStringList{"Copied"});
        QCOMPARE(r.shown[0].text, QString("The graph was copied into the clipboard"));
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), window->plotWidget()->size());
        QVERIFY(window->plotWidget()->styleSheet().isEmpty()); // back in its own look
    }

    // The next button is not clicked here: the capture itself has to open the graph. There is also
    // no waiting afterwards, so the slide must be over by the time captureToPNG() returns.
    void capturingFromTheExplorerOpensTheGraphFirst()
    {
        CGraphSystemWidget w;
        ZefTest::writeFile(m_dir.path(), "out.dat", "0 1 2\n1 3 1\n");
        w.loadCircuitFile(ZefTest::writeFile(m_dir.path(), "tmp.in", twoBlockCircuit()));
        const auto& ui = w.simulationOutputExplorer()->ui();
        ui.lstOutputExp->setCurrentItem(ui.lstOutputExp->topLevelItem(0));
        ui.lstXValues->setCurrentRow(0);
        ui.lstYValues->topLevelItem(1)->setSelected(true);
        w.show();
        ZefTest::ScriptedResponder r;
        r.fileNames << m_dir.filePath("first.png");
        w.captureToPNG();
        QVERIFY(w.graphDisplayWS()->activeGraphDisplay());
        QVERIFY(!w.isSliding());
        QCOMPARE(r.titles().last(), QString("PNG saved"));
        QVERIFY(QImage(m_dir.filePath("first.png")).size().isValid());
    }

    void postScriptWriterRoundTrip()
    {
        // Seven pixels make a packed row of 21 bytes, which is no multiple of four, so padding
        // bytes written by mistake would shift the later rows and show up in the comparison.
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixelColor(3, 2, Qt::red);
        const QByteArray ps = PostScriptWriter::document(image, QSizeF(595.28, 841.89), QRectF(36, 36, 300, 200));
        QSize page;
        const QImage back = postScriptImage(ps, &page);
        // The bounding box holds whole points, rounded up from 595.28 x 841.89 so that the page is
        // not cut. The translation checked below is measured from the bottom, as PostScript does:
        // 841.89 - 36 - 200 = 605.89.
        QCOMPARE(page, QSize(596, 842));
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
        QVERIFY(ps.contains("36.000 605.890 translate\n300.000 200.000 scale\n"));
        // ASCII85 of every tail length, and zero words.
        for (const QByteArray& bytes : {QByteArray("M"), QByteArray("Ma"), QByteArray("Man"), QByteArray("Man "),
                                        QByteArray(8, '\0'), QByteArray("\0\0\0\0x", 5)})
            QCOMPARE(ascii85Decode(PostScriptWriter::ascii85(bytes)), bytes);
        // A fixed expected text, since a mistake shared by the encoder and the decoder above would
        // survive the round trip. The four bytes form 1298230816, whose base-85 digits 24, 73, 80,
        // 78 and 61 become "9jqo^" when added to '!'.
        QCOMPARE(PostScriptWriter::ascii85("Man "), QByteArray("9jqo^~>"));
    }
};

ZEFTEST_MAIN(TestGraphCapture)
#include "tst_graphcapture.moc"
