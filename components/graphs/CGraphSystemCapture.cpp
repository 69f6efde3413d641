// Saving the active graph window's plot as a picture file or into the clipboard.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphSystemWidget.h"

#include <CaptureFormats.h>
#include <PdfDocument.h>
#include <PostScriptWriter.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QSvgGenerator>
#include <qwt_plot.h>
#include <qwt_plot_renderer.h>

#include <memory>

namespace
{
using CaptureFormats::kFormats;

// The look for capture while it lives, and the wait cursor.
class CaptureLook
{
public:
    // The window must outlive this object, since the destructor calls it again.
    explicit CaptureLook(CGraphDisplayWidget* window) : m_window(window)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_window->preparePlotForCapture();
    }
    // Runs on each way out of the scope, so a failed capture also gives the plot its normal look
    // back and removes the wait cursor.
    ~CaptureLook()
    {
        m_window->unpreparePlotForCapture();
        QApplication::restoreOverrideCursor();
    }

private:
    // Not owned.
    CGraphDisplayWidget* m_window;
};

// Resolution of the PostScript page's picture, in dots per inch.
constexpr int kPostScriptDpi = 150;

// Draws the plot into rect on whatever device is given. It returns false when painting cannot
// begin or when ending it fails; end() is called by hand because the painter's destructor would
// drop that result.
bool renderToPainter(QwtPlot* plot, QPaintDevice* device, const QRectF& rect)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    QwtPlotRenderer().render(plot, &painter, rect);
    return painter.end();
}

// The bytes go to the file only when all of them were made.
bool save(const QString& fileName, const QByteArray& bytes)
{
    // saveFile() answers with a text that is empty on success. With no bytes the call is skipped,
    // so an existing file of that name is left alone.
    return !bytes.isEmpty() && Zef::saveFile(fileName, bytes).isEmpty();
}

// Draws the plot on one page, as PDF or PostScript. The printer object prints nothing here: it
// supplies the page layout and, for PDF, the resolution.
bool capturePage(QwtPlot* plot, const QString& fileName, bool pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    // A plot wider than high gets a landscape page; a square one keeps the default orientation.
    if (plot->height() < plot->width())
        printer.setPageOrientation(QPageLayout::Landscape);
    if (pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The plot is drawn from inside make(), which hands over the page to paint on; the plot
        // fills that page's whole width and height.
        return save(fileName, PdfDocument::make(printer.pageLayout(), printer.resolution(), [&](QPaintDevice* page) {
                        return renderToPainter(plot, page, QRectF(0, 0, page->width(), page->height()));
                    }));
    }
    // PostScript: the same page and printable area, drawn into an image that the
    // PostScript writer places on the page.
    const QPageLayout layout = printer.pageLayout();
    const QRectF page = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    // Points are 1/72 inch, so a printable width of 540 points becomes 540 * 150 / 72 = 1125
    // pixels. Fractions are cut off.
    QImage image(int(paint.width() * kPostScriptDpi / 72.0), int(paint.height() * kPostScriptDpi / 72.0),
                 QImage::Format_RGB32);
    // Tells the painter the image's resolution, so that fonts sized in points come out in
    // proportion to the page. 150 / 0.0254 is 5905.5, stored as 5905.
    image.setDotsPerMeterX(int(kPostScriptDpi / 0.0254));
    image.setDotsPerMeterY(int(kPostScriptDpi / 0.0254));
    // A new QImage has undefined contents, so the background has to be painted first.
    image.fill(Qt::white);
    if (!renderToPainter(plot, &image, QRectF(QPointF(0, 0), image.size())))
        return false;
    return save(fileName, PostScriptWriter::document(image, page.size(), paint));
}

// Renders at the plot's size on screen. The picture is encoded in memory with the given format,
// whatever suffix the file name has, and reaches the disk only if encoding worked.
bool captureImage(QwtPlot* plot, const QString& fileName, const char* format)
{
    QPixmap pixmap(plot->size());
    pixmap.fill(Qt::white);
    QwtPlotRenderer().renderTo(plot, pixmap);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return pixmap.save(&buffer, format) && save(fileName, buffer.data());
}

bool captureSvg(QwtPlot* plot, const QString& fileName)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(plot->size());
    // With the plot's own resolution and a view box of its pixel size, text and lines keep their
    // proportions from the screen.
    generator.setResolution(plot->logicalDpiX());
    generator.setViewBox(QRect(QPoint(0, 0), plot->size()));
    // The generator completes its document when painting ends, so the buffer may be read only
    // after renderToPainter() has returned; the && keeps that order.
    return renderToPainter(plot, &generator, QRectF(QPointF(0, 0), plot->size())) && save(fileName, buffer.data());
}
} // namespace

// Finds the window to capture, or tells the user that there is none and returns null. While the
// output files page is showing, it first presses the next button, so the current choice of columns
// becomes a graph without a separate step.
CGraphDisplayWidget* CGraphSystemWidget::captureTarget()
{
    if (nextButton()->isEnabled())
        nextButton()->click();
    // The slide is driven by timer events, so they must be handled here for it to end;
    // on_timeline_finished() then clears the state that isSliding() reports.
    while (isSliding())
        QCoreApplication::processEvents();
    CGraphDisplayWidget* window = graphDisplayWS()->activeGraphDisplay();
    if (!window || !window->plotWidget()) {
        Zef::Prompts::information(this, QStringLiteral("No graph to capture"),
                                  QStringLiteral("No graph window was found to capture the snapshot"));
        return nullptr;
    }
    return window;
}

void CGraphSystemWidget::captureTo(CaptureFormat format)
{
    // The format is used as an index into kFormats, so the table must keep the order of the enum
    // from PostScript to SVG.
    if (format < PostScript || format > SVG)
        return;
    // Asked before the file name, so the user does not choose a name when there is nothing to
    // save.
    CGraphDisplayWidget* window = captureTarget();
    if (!window)
        return;
    const QString formatName = QLatin1String(kFormats[format].name);
    const QString fileName = Zef::Prompts::getSaveFileName(
        this, QStringLiteral("Choose a %1 file name to save").arg(formatName), defaultPSPath(),
        QLatin1String(kFormats[format].filter));
    // The dialog was cancelled, which needs no message.
    if (fileName.isEmpty())
        return;
    QwtPlot* plot = window->plotWidget();
    bool saved = false;
    {
        // The inner block ends the capture look before the result is announced, so the message box
        // does not appear under a wait cursor.
        CaptureLook look(window);
        switch (format) {
        case PostScript:
        case PDF:
            saved = capturePage(plot, fileName, format == PDF);
            break;
        case JPEG:
            saved = captureImage(plot, fileName, "JPG");
            break;
        case PNG:
            saved = captureImage(plot, fileName, "PNG");
            break;
        case SVG:
            saved = captureSvg(plot, fileName);
            break;
        }
        // A device may report success and still leave nothing behind.
        saved = saved && QFileInfo(fileName).isFile() && QFileInfo(fileName).size() > 0;
    }
    if (saved)
        Zef::Prompts::information(this, QStringLiteral("%1 saved").arg(formatName),
                                  QStringLiteral("The graph was saved into the %1 file").arg(formatName));
    else
        Zef::Prompts::warning(this, QStringLiteral("%1 not saved").arg(formatName),
                              QStringLiteral("The graph could not be saved into the %1 file").arg(formatName));
}

void CGraphSystemWidget::captureToPS() { captureTo(PostScript); }
void CGraphSystemWidget::captureToPDF() { captureTo(PDF); }
void CGraphSystemWidget::captureToJPG() { captureTo(JPEG); }
void CGraphSystemWidget::captureToPNG() { captureTo(PNG); }
void CGraphSystemWidget::captureToSVG() { captureTo(SVG); }

// Takes the plot widget as it is painted on screen, through grab(), where the file captures use
// the plot renderer. The look is again limited to a block that closes before the message.
void CGraphSystemWidget::captureToClipboard()
{
    CGraphDisplayWidget* window = captureTarget();
    if (!window)
        return;
    QPixmap pixmap;
    {
        CaptureLook look(window);
        pixmap = window->plotWidget()->grab(window->plotWidget()->rect());
    }
    QApplication::clipboard()->setPixmap(pixmap, QClipboard::Clipboard);
    Zef::Prompts::information(this, QStringLiteral("Copied"), QStringLiteral("The graph was copied into the clipboard"));
}
