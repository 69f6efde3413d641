// Pictures of the circuit diagram: picture files and the system clipboard.
#include "CCircuitEditor.h"
#include "CanvasLayers.h"

#include <CaptureFormats.h>
#include <PdfDocument.h>
#include <PostScriptWriter.h>
#include <Zef/Prompts.h>
#include <Zef/SaveFile.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace
{
using CaptureFormats::kFormats;

// Longest side of a raster picture, in pixels.
constexpr int kMaxRasterSide = 8192;
// Scene units to picture pixels.
constexpr double kRasterScale = 3.0;
// Resolution of the image on the PostScript page, in dots per inch.
constexpr int kPostScriptDpi = 150;

// The grid off and the selection cleared while the picture is made; the grid comes back.
class CaptureLook
{
public:
    // The grid state is read in the initialiser list, before the body turns the grid off, so the
    // destructor puts back what the user had. The cleared selection is not restored.
    explicit CaptureLook(CCircuitEditor* canvas) : m_canvas(canvas), m_grid(canvas->isGridShown())
    {
        m_canvas->setGridShown(false);
        m_canvas->scene()->clearSelection();
    }
    ~CaptureLook() { m_canvas->setGridShown(m_grid); }

private:
    // Not owned: the canvas has to outlive this object, because the destructor calls it.
    CCircuitEditor* m_canvas;
    bool m_grid;
};

// Qt keeps override cursors on a stack, so a set needs its matching restore; tying both to a scope
// keeps the pair matched on each way out.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Holder items, as told by CanvasLayers, do not count: a scene with nothing but holders and hidden
// items is treated as empty.
bool hasVisibleItems(QGraphicsScene* scene)
{
    const QList<QGraphicsItem*> items = scene->items();
    return std::any_of(items.begin(), items.end(),
                       [](QGraphicsItem* i) { return i->isVisible() && !CanvasLayers::isHolder(i); });
}

// A size of at least one pixel each way and at most kMaxRasterSide on the long side.
QSize cappedSize(double width, double height)
{
    // Zero or negative sides are lifted to one pixel before the longest side is taken.
    width = std::max(1.0, width);
    height = std::max(1.0, height);
    const double longest = std::max(width, height);
    if (longest > kMaxRasterSide) {
        // Both sides shrink by one factor, which keeps the proportions: 18000 by 6000 becomes 8192
        // by 2731 after rounding.
        width = width * kMaxRasterSide / longest;
        height = height * kMaxRasterSide / longest;
    }
    // The second floor is needed after the scaling: 30000 by 1 shrinks to a height of about 0.27,
    // which rounds to 0 and is lifted back to 1.
    return QSize(std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height))));
}

// The drawing path shared by the raster, SVG, PDF and PostScript pictures. Without a target the
// scene fills the whole device, as a null rectangle means to QGraphicsScene::render();
// KeepAspectRatio fits the source inside without stretching it. The result is false when the
// painter cannot begin or end on the device.
bool render(QGraphicsScene* scene, QPaintDevice* device, const QRectF& source, const QRectF& target = QRectF())
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    scene->render(&painter, target, source, Qt::KeepAspectRatio);
    return painter.end();
}

// Failure to allocate and failure to draw both come back as a null image, so callers have one test
// to make.
QImage renderImage(QGraphicsScene* scene, const QRectF& source, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // A new QImage holds uninitialised memory and the scene need not paint every pixel, so the
    // white ground has to be laid before drawing.
    image.fill(Qt::white);
    if (!render(scene, &image, source))
        return QImage();
    return image;
}

// An empty message from saveFile() counts as success. Callers hand over finished bytes, so a
// failure in drawing or encoding returns before the target file is touched.
bool commit(const QString& fileName, const QByteArray& bytes, QString* error)
{
    *error = Zef::saveFile(fileName, bytes);
    return error->isEmpty();
}

bool writeRaster(QGraphicsScene* scene, const QRectF& r, const QString& fileName, const char* format, QString* error)
{
    // A scene area of 400 by 300 units gives 1200 by 900 pixels at kRasterScale, as long as the
    // cap is not reached.
    const QImage image = renderImage(scene, r, cappedSize(kRasterScale * r.width(), kRasterScale * r.height()));
    if (image.isNull()) {
        *error = QStringLiteral("the picture could not be drawn");
        return false;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return false;
    }
    return commit(fileName, buffer.data(), error);
}

bool writeSvg(QGraphicsScene* scene, const QRectF& r, const QString& fileName, QString* error)
{
    const QSize size = cappedSize(kRasterScale * r.width(), kRasterScale * r.height());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // View box and size agree, so one SVG unit is one pixel, and the same rectangle is passed to
    // render() as the target.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    if (!render(scene, &generator, r, QRectF(QPointF(0, 0), size))) {
        *error = QStringLiteral("the picture could not be drawn");
        return false;
    }
    // QSvgGenerator writes its document out when painting ends; render() ends the painter before
    // it returns, so the buffer is complete here.
    return commit(fileName, buffer.data(), error);
}

// PDF through the printer; PostScript as an image on the printer's page, written by
// our own writer (Qt 5 prints no PostScript).
bool writePage(QGraphicsScene* scene, const QRectF& r, const QString& fileName, bool pdf, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    // Wide diagrams go on a landscape page. This has to precede both pageLayout() calls, since
    // each takes the layout as it stands at that moment.
    if (r.width() > r.height())
        printer.setPageOrientation(QPageLayout::Landscape);
    if (pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QByteArray document = PdfDocument::make(printer.pageLayout(), printer.resolution(),
                                                      [&](QPaintDevice* page) { return render(scene, page, r); });
        if (document.isEmpty()) {
            *error = QStringLiteral("the picture could not be drawn");
            return false;
        }
        return commit(fileName, document, error);
    }
    const QPageLayout layout = printer.pageLayout();
    const QRectF page = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    // Points are 1/72 inch, so a paint area 540 points wide gives 540 * 150 / 72 = 1125 pixels.
    // The image takes the proportions of the paint area, and render() fits the diagram inside it
    // with the rest left white.
    QImage image = renderImage(scene, r,
                               cappedSize(paint.width() * kPostScriptDpi / 72.0, paint.height() * kPostScriptDpi / 72.0));
    if (image.isNull()) {
        *error = QStringLiteral("the picture could not be drawn");
        return false;
    }
    return commit(fileName, PostScriptWriter::document(image, page.size(), paint), error);
}

bool writeCapture(QGraphicsScene* scene, CCircuitEditor::CaptureFormat format, const QString& fileName,
                  QString* error)
{
    const QRectF r = CanvasLayers::visibleBounds(scene);
    bool ok = false;
    switch (format) {
    case CCircuitEditor::PostScript:
    case CCircuitEditor::PDF:
        ok = writePage(scene, r, fileName, format == CCircuitEditor::PDF, error);
        break;
    case CCircuitEditor::JPEG:
        ok = writeRaster(scene, r, fileName, "JPG", error);
        break;
    case CCircuitEditor::PNG:
        ok = writeRaster(scene, r, fileName, "PNG", error);
        break;
    case CCircuitEditor::SVG:
        ok = writeSvg(scene, r, fileName, error);
        break;
    }
    // The writer's own verdict is checked against the disk: the QFileInfo is made after the write,
    // so it sees the new state, and a missing or zero-length file turns success into failure.
    const QFileInfo written(fileName);
    if (ok && (!written.exists() || written.size() == 0)) {
        *error = QStringLiteral("the file is missing or empty after writing");
        ok = false;
    }
    return ok;
}

// True means the capture is off and the user has already been told; callers simply return.
bool refuseEmpty(CCircuitEditor* canvas)
{
    if (hasVisibleItems(canvas->scene()))
        return false;
    Zef::Prompts::information(canvas, QStringLiteral("Nothing to capture"),
                              QStringLiteral("The circuit diagram is empty: there is nothing to capture"));
    return true;
}
} // namespace

void CCircuitEditor::captureToPS() { captureTo(PostScript); }
void CCircuitEditor::captureToPDF() { captureTo(PDF); }
void CCircuitEditor::captureToJPG() { captureTo(JPEG); }
void CCircuitEditor::captureToPNG() { captureTo(PNG); }
void CCircuitEditor::captureToSVG() { captureTo(SVG); }

// The file name is asked for before CaptureLook changes the canvas, so cancelling leaves grid and
// selection alone.
void CCircuitEditor::captureTo(CaptureFormat format)
{
    // The boxes can leave no window active and no widget with the focus: the canvas's
    // window is activated and the canvas takes the focus, so that its keys (Ctrl+Z) work
    // at once.
    const auto refocus = qScopeGuard([this] {
        // A hidden canvas is left alone. The guard is declared first and so runs last, after the
        // boxes are closed and CaptureLook has put the grid back.
        if (!isVisible())
            return;
        if (!window()->isActiveWindow())
            window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    });
    // The range test comes first, because format later indexes kFormats; a value outside it ends
    // the call without a message.
    if (format < PostScript || format > SVG || refuseEmpty(this))
        return;
    const QString formatName = QLatin1String(kFormats[format].name);
    const QString fileName =
        Zef::Prompts::getSaveFileName(this, QStringLiteral("Choose a %1 file name to save").arg(formatName),
                                      defaultPSPath(), QLatin1String(kFormats[format].filter));
    if (fileName.isEmpty())
        return;
    CaptureLook look(this);
    QString error;
    bool ok = false;
    {
        // The inner scope ends before the report, so the message box does not appear under the
        // wait cursor.
        WaitCursor wait;
        ok = writeCapture(scene(), format, fileName, &error);
    }
    if (ok)
        Zef::Prompts::information(this, QStringLiteral("%1 saved").arg(formatName),
                                  QStringLiteral("The circuit diagram was saved into the %1 file").arg(formatName));
    else
        Zef::Prompts::warning(this, QStringLiteral("%1 not saved").arg(formatName),
                              QStringLiteral("The circuit diagram could not be saved into \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(fileName), error));
}

void CCircuitEditor::captureToClipboard()
{
    if (refuseEmpty(this))
        return;
    CaptureLook look(this);
    const QRectF r = CanvasLayers::visibleBounds(scene());
    // The clipboard picture follows the view's present zoom and not kRasterScale: 400 by 300 scene
    // units at double zoom give about 800 by 600 pixels.
    const QRect inView = mapFromScene(r).boundingRect();
    QImage image;
    {
        WaitCursor wait;
        image = renderImage(scene(), r, cappedSize(inView.width(), inView.height()));
    }
    if (image.isNull()) {
        Zef::Prompts::warning(this, QStringLiteral("Not copied"),
                              QStringLiteral("The circuit diagram could not be drawn for the clipboard"));
        return;
    }
    QApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    Zef::Prompts::information(this, QStringLiteral("Copied"),
                              QStringLiteral("The circuit diagram was copied into the clipboard"));
}
