// Saving the active graph window's plot as a picture file or into the clipboard.
#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CGraphSystemWidget.h"

#include <PostScriptWriter.h>
#include <Zef/Prompts.h>

#include <QApplication>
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
struct Format
{
    const char* name;
    const char* filter;
};

const Format kFormats[] = {{"PostScript", "PostScript files (*.ps)"},
                           {"PDF", "Adobe PDF files (*.pdf)"},
                           {"JPEG", "JPEG files (*.jpg)"},
                           {"PNG", "PNG files (*.png)"},
                           {"SVG", "SVG files (*.svg)"}};

// The look for capture while it lives, and the wait cursor.
class CaptureLook
{
public:
    explicit CaptureLook(CGraphDisplayWidget* window) : m_window(window)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_window->preparePlotForCapture();
    }
    ~CaptureLook()
    {
        m_window->unpreparePlotForCapture();
        QApplication::restoreOverrideCursor();
    }

private:
    CGraphDisplayWidget* m_window;
};

// Resolution of the PostScript page's picture, in dots per inch.
constexpr int kPostScriptDpi = 150;

bool renderToPainter(QwtPlot* plot, QPaintDevice* device, const QRectF& rect)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    QwtPlotRenderer().render(plot, &painter, rect);
    return painter.end();
}

bool capturePage(QwtPlot* plot, const QString& fileName, bool pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    if (plot->height() < plot->width())
        printer.setPageOrientation(QPageLayout::Landscape);
    if (pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fileName);
        return renderToPainter(plot, &printer, QRectF(0, 0, printer.width(), printer.height()));
    }
    // PostScript: the same page and printable area, drawn into an image that the
    // PostScript writer places on the page.
    const QPageLayout layout = printer.pageLayout();
    const QRectF page = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    QImage image(int(paint.width() * kPostScriptDpi / 72.0), int(paint.height() * kPostScriptDpi / 72.0),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(kPostScriptDpi / 0.0254));
    image.setDotsPerMeterY(int(kPostScriptDpi / 0.0254));
    image.fill(Qt::white);
    if (!renderToPainter(plot, &image, QRectF(QPointF(0, 0), image.size())))
        return false;
    return PostScriptWriter::write(fileName, image, page.size(), paint);
}

bool captureImage(QwtPlot* plot, const QString& fileName, const char* format)
{
    QPixmap pixmap(plot->size());
    pixmap.fill(Qt::white);
    QwtPlotRenderer().renderTo(plot, pixmap);
    return pixmap.save(fileName, format);
}

bool captureSvg(QwtPlot* plot, const QString& fileName)
{
    QSvgGenerator generator;
    generator.setFileName(fileName);
    generator.setSize(plot->size());
    generator.setResolution(plot->logicalDpiX());
    generator.setViewBox(QRect(QPoint(0, 0), plot->size()));
    return renderToPainter(plot, &generator, QRectF(QPointF(0, 0), plot->size()));
}
} // namespace

CGraphDisplayWidget* CGraphSystemWidget::captureTarget()
{
    if (nextButton()->isEnabled())
        nextButton()->click();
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
    if (format < PostScript || format > SVG)
        return;
    CGraphDisplayWidget* window = captureTarget();
    if (!window)
        return;
    const QString formatName = QLatin1String(kFormats[format].name);
    const QString fileName = Zef::Prompts::getSaveFileName(
        this, QStringLiteral("Choose a %1 file name to save").arg(formatName), defaultPSPath(),
        QLatin1String(kFormats[format].filter));
    if (fileName.isEmpty())
        return;
    QwtPlot* plot = window->plotWidget();
    bool saved = false;
    {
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
