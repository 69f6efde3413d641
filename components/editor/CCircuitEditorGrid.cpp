// The grid and its snapping, zoom, bringing the drawing to the centre, and painting
// the background and the foreground.
#include <QPaintEngine>
#include <QPaintEvent>
#include "CCircuitEditor.h"
#include "CCircuitEditorData.h"

#include "CCircuitEditorCmds.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"
#include "CCircuitEditorNodeItem.h"
#include "CCircuitEditorInteraction.h"
#include "CCircuitEditorSelection.h"
#include "CanvasHelperItems.h"
#include "CanvasLayers.h"
#include "CanvasFarWires.h"
#include "CanvasRelay.h"
#include "DummyCircuitSolver.h"

#include <CUndoRedoStack.h>
#include <ICircuit.h>
#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <ICircuitSolver.h>
#include <IClipboard.h>
#include <IElementDesc.h>
#include <IPropertyEditor.h>
#include <ISubCircuitElementDesc.h>
#include <WireRouting.h>

#include <QKeyEvent>
#include <QApplication>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHelpEvent>
#include <QHash>
#include <QHoverEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>

// Grid

int CCircuitEditor::gridSize() const { return d->gridSize; }

void CCircuitEditor::setGridSize(int size)
{
    // drawBackground divides by the grid size, so zero must never be stored. A refused size leaves
    // the old one in force.
    if (size < 1) {
        qWarning("CCircuitEditor: grid size %d refused (below 1), keeping %d", size, d->gridSize);
        return;
    }
    d->gridSize = size;
    if (d->layers)
        d->layers->setShownMargin(size);
}

QColor CCircuitEditor::gridColor() const { return d->gridColor; }

void CCircuitEditor::setGridColor(const QColor& color)
{
    if (color == d->gridColor)
        return;
    d->gridColor = color;
    viewport()->update();
}

int CCircuitEditor::darkGridColorPercent() const { return d->darkGridColorPercent; }

void CCircuitEditor::setDarkGridColorPercent(int percent)
{
    if (percent == d->darkGridColorPercent)
        return;
    d->darkGridColorPercent = percent;
    viewport()->update();
}

QString CCircuitEditor::defaultPSPath() const { return d->defaultPSPath; }
void CCircuitEditor::setDefaultPSPath(const QString& path) { d->defaultPSPath = path; }
QColor CCircuitEditor::crosshairColor() const { return d->crosshairColor; }
QColor CCircuitEditor::backgroundColor() const { return d->backgroundColor; }

void CCircuitEditor::setCrosshairColor(const QColor& color)
{
    if (color == d->crosshairColor)
        return;
    d->crosshairColor = color;
    viewport()->update();
}

void CCircuitEditor::setGridColorRGB(int red, int green, int blue) { setGridColor(QColor(red, green, blue)); }

void CCircuitEditor::setBackgroundColorRGB(int red, int green, int blue)
{
    d->backgroundColor = QColor(red, green, blue);
    viewport()->update();
}

void CCircuitEditor::setCrosshairColorRGB(int red, int green, int blue) { setCrosshairColor(QColor(red, green, blue)); }

void CCircuitEditor::setEditorSize(int size)
{
    // The square is centred on the origin: size 1000 runs from -500 to 500. The halving is on
    // integers, so size 1001 runs from -500 to 501. Scene and view get the same rectangle, and
    // drawBackground counts its grid lines from the view's corner.
    const int half = size / 2;
    const QRectF r(-half, -half, size, size);
    d->scene->setSceneRect(r);
    setSceneRect(r);
}

void CCircuitEditor::setGridLineType(const QString& type)
{
    d->gridLineType = type;
    viewport()->update();
}

void CCircuitEditor::setGridType(const QString& type)
{
    d->gridType = type;
    viewport()->update();
}

void CCircuitEditor::setTextBoxDefaultSize(int width, int height)
{
    d->textBoxDefaultWidth = width;
    d->textBoxDefaultHeight = height;
}

QSizeF CCircuitEditor::textBoxDefaultSize() const
{
    return QSizeF(d->textBoxDefaultWidth, d->textBoxDefaultHeight);
}

void CCircuitEditor::setGridShown(bool shown)
{
    d->gridShown = shown;
    viewport()->update();
}

bool CCircuitEditor::isGridShown() const { return d->gridShown; }

QPointF CCircuitEditor::snapToGrid(const QPointF& point) const
{
    return d->gridPoint(point);
}

QRectF CCircuitEditor::snapToGrid(const QRectF& rect) const
{
    return WireRouting::gridRect(rect, d->gridSize);
}

void CCircuitEditor::snapToGrid(CCircuitEditorElementItem* item)
{
    // An element without terminals, or whose first terminal has no index in its item, stays where
    // it is.
    if (!item || !item->element())
        return;
    const QStringList names = item->element()->elementNodeNames();
    if (names.isEmpty())
        return;
    const int first = item->terminalIndex(item->element()->elementNode(names.first()));
    if (first < 0)
        return;
    // The first terminal's own scene position goes onto the grid.
    const QPointF ref = item->mapToScene(item->terminalPos(first));
    // The whole item moves by the terminal's offset. If the terminal is at (23, 48) and its grid
    // point is (20, 50), the item moves by (-3, 2); its own origin may well end up off the grid.
    item->setPos(item->pos() + (d->gridPoint(ref) - ref));
    item->updateCircuitNodes();
}

void CCircuitEditor::snapToGrid()
{
    // The earlier state is put back rather than cleared, because bringToCenter calls this while
    // its own internal move is still going on.
    const bool wasInternal = d->internalMove;
    setInternalMove(true);
    const QList<QGraphicsItem*> all = d->scene->items();
    for (QGraphicsItem* item : all)
        if (item->type() == CCircuitEditorElementItem::Type)
            snapToGrid(static_cast<CCircuitEditorElementItem*>(item));
    setInternalMove(wasInternal);
}

void CCircuitEditor::highlightGridPoint(const QPointF& point, bool on)
{
    // Switching off must repaint once to erase the old crosshair, while switching off twice costs
    // nothing. The last point is kept when the highlight goes off.
    const bool was = d->gridPointHighlight;
    d->gridPointHighlight = on;
    if (on)
        d->highlightedGridPoint = snapToGrid(point);
    if (on || was)
        viewport()->update(); // the crosshair runs across the whole view
}

bool CCircuitEditor::isGridPointHighlighted() const { return d->gridPointHighlight; }
QPointF CCircuitEditor::highlightedGridPoint() const { return d->highlightedGridPoint; }

namespace
{
QRectF shownBounds(const CCircuitEditorData* d)
{
    // With layers present, they supply the bounds; otherwise the bounds are worked out from the
    // scene. The public bounds methods and bringToCenter all come through here, so they agree.
    return d->layers ? d->layers->visibleBounds() : CanvasLayers::visibleBounds(d->scene);
}
} // namespace

QRectF CCircuitEditor::visibleItemsBoundingRect() const
{
    return shownBounds(d);
}

// Zoom

void CCircuitEditor::setZoomLevel(int) {}
void CCircuitEditor::zoomFull() {}

// The steps, the fit and the wheel are the zoomable view's; the canvas starts unfitted
// and its wheel always zooms.

void CCircuitEditor::zoomIn() { CZoomableGraphicsView::zoomIn(); }
void CCircuitEditor::zoomOut() { CZoomableGraphicsView::zoomOut(); }
void CCircuitEditor::zoomOne() { CZoomableGraphicsView::zoomOne(); }
void CCircuitEditor::zoomFit() { CZoomableGraphicsView::zoomFit(); }

QRectF CCircuitEditor::boundingRect() const { return shownBounds(d); }

bool CCircuitEditor::isZoomToFit() const { return isFitMode(); }

void CCircuitEditor::bringToCenter()
{
    // The bounds are read before anything moves. Bounds that start at x 90 and are 100 wide have
    // their centre at 140, so on a grid of 10 everything shifts 140 to the left.
    const QRectF r = shownBounds(d);
    // By whole grid steps, so that the snap below leaves elements on the grid where
    // they were and hand-drawn wires stay on their terminals.
    const QPointF c = d->gridPoint(QPointF(r.x() + 0.5 * r.width(), r.y() + 0.5 * r.height()));
    // The program moves the drawing: wired elements move too, routed wires follow at
    // the end, hand-drawn ones move with them.
    const bool wasInternal = d->internalMove;
    // Set before the first setPos and put back only after the final snap, so that all the moves
    // between count as internal.
    setInternalMove(true);
    const QList<QGraphicsItem*> all = d->scene->items();
    for (QGraphicsItem* item : all)
        if (item->type() == CCircuitEditorElementItem::Type) {
            auto* e = static_cast<CCircuitEditorElementItem*>(item);
            e->setPos(e->pos() - c);
            e->updateCircuitNodes();
        }
    // Only hand-drawn nodes are shifted here, by the same amount as the elements; shifting the
    // routed ones too would be wasted, as they follow the terminals.
    for (CCircuitEditorNodeItem* n : qAsConst(d->nodeItems))
        if (n->isManuallyConnected())
            n->moveNodeBy(-c.x(), -c.y());
    snapToGrid();
    setInternalMove(wasInternal);
}

// Painting

void CCircuitEditor::paintEvent(QPaintEvent* event)
{
    // A few small dirty rectangles far apart would otherwise be painted as one large area. When
    // they fill less than half of their bounding box they are painted one by one, and in all other
    // cases the base class paints the event as it came.
    const QRegion region = event->region();
    const int MaxStrips = 8;
    bool strips = region.rectCount() > 1 && region.rectCount() <= MaxStrips;
    if (strips) {
        qint64 area = 0;
        for (const QRect& r : region)
            area += qint64(r.width()) * r.height();
        const QRect bounds = region.boundingRect();
        // Two strips of 100 by 10 at the top and bottom of a 100 by 100 box cover 2000, and twice
        // that is below 10000, so they are split. Two strips of 100 by 30 cover 6000 and are
        // painted together.
        strips = 2 * area < qint64(bounds.width()) * bounds.height();
    }
    // Each strip is kept inside itself as the window system keeps a repaint: by the
    // engine's clip of the device, here the region moved to where the viewport sits (a
    // clip set on the painter would have the engine round some fills otherwise).
    QPaintEngine* engine = nullptr;
    QRegion device;
    QPoint offset;
    if (strips) {
        // The probe lives only in this block. It has to end before the base paint opens its own
        // painter, since a widget takes one active painter at a time.
        QPainter probe(viewport());
        engine = probe.paintEngine();
        device = engine ? engine->systemClip() : QRegion();
        offset = device.boundingRect().topLeft() - region.boundingRect().topLeft();
        // The offset is only meaningful if the device clip is the dirty region merely shifted. If
        // the shapes differ, the strips are given up and the event is painted whole.
        strips = engine && device == region.translated(offset);
    }
    if (!strips) {
        QGraphicsView::paintEvent(event);
        return;
    }
    for (const QRect& r : region) {
        engine->setSystemClip(QRegion(r.translated(offset)));
        QPaintEvent strip(r);
        QGraphicsView::paintEvent(&strip);
    }
    // The loop narrowed the engine's clip to the last strip, so the full one is put back for
    // whatever is painted next.
    engine->setSystemClip(device);
}

void CCircuitEditor::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, d->backgroundColor);
    CanvasFarWires::setDrawnOn(nullptr);
    // The nets go into the background only when it is painted straight onto the viewport. A cached
    // background would keep old nets, and a painter on another device does not get them from here.
    if (d->layers && CanvasFarWires::isDrawnByView() && cacheMode() == QGraphicsView::CacheNone &&
        painter->device() == viewport())
        CanvasFarWires::drawNets(d->layers, painter, rect, d->backgroundColor);
    if (!isEnabled() || !d->gridShown)
        return;
    // Below half scale the lines would crowd together: a step of 10 at scale 0.4 is 4 pixels. This
    // return also skips the frame drawn around the scene at the end.
    if (painter->transform().m11() < 0.5)
        return;
    const int g = d->gridSize;
    const QRectF S = sceneRect();
    const int nx = int(S.width() / g) + 1;
    const int ny = int(S.height() / g) + 1;
    // Index of the grid column at or just left of the exposed area. With the scene starting at
    // -500, a step of 10 and an exposed left edge of 37, the index is 53 and the first line is at
    // 30. Areas beyond the scene's left edge start at 0.
    const int sx = qMax(0, int((rect.x() - S.x()) / g));
    const int sy = qMax(0, int((rect.y() - S.y()) / g));
    painter->save();
    // Positions are mapped by hand and drawn without a transform, so a line stays one pixel wide
    // at every zoom.
    const QTransform M = painter->transform();
    painter->resetTransform();
    if (d->gridType == QLatin1String("dotted")) {
        painter->setPen(d->gridColor);
        QVector<QPointF> points;
        for (int i = sx; i < nx; ++i) {
            const double x = S.x() + i * g;
            for (int j = sy; j < ny; ++j) {
                const double y = S.y() + j * g;
                // The point is added before the edge test, so one row past the exposed area is
                // included and no gap shows at its border.
                points.append(M.map(QPointF(x, y)));
                if (y > rect.bottom())
                    break;
            }
            if (x > rect.right())
                break;
        }
        painter->drawPoints(points.constData(), points.size());
    } else {
        const Qt::PenStyle style = d->gridLineType == QLatin1String("dotted") ? Qt::DotLine : Qt::SolidLine;
        const QColor dark = d->gridColor.darker(d->darkGridColorPercent);
        // Every fifth line is drawn in the dark colour. The count starts at the scene's corner and
        // not at the exposed area, so the dark lines keep their places while scrolling: from -500
        // with a step of 10 they fall on -500, -450 and -400.
        QVector<QLineF> light, heavy;
        for (int i = sx; i < nx; ++i) {
            const double x = S.x() + i * g;
            (i % 5 == 0 ? heavy : light).append(M.map(QLineF(x, S.top(), x, S.bottom())));
            if (x > rect.right())
                break;
        }
        for (int j = sy; j < ny; ++j) {
            const double y = S.y() + j * g;
            (j % 5 == 0 ? heavy : light).append(M.map(QLineF(S.left(), y, S.right(), y)));
            if (y > rect.bottom())
                break;
        }
        painter->setPen(QPen(d->gridColor, 1, style, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLines(light);
        painter->setPen(QPen(dark, 1, style, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLines(heavy);
    }
    // The frame below is given in scene coordinates, so the transform has to be back before it is
    // drawn.
    painter->restore();
    painter->drawRect(S);
}

void CCircuitEditor::scrollContentsBy(int dx, int dy)
{
    // A scroll may move pixels already on the viewport, and the hint with them, so an empty canvas
    // is repainted whole.
    QGraphicsView::scrollContentsBy(dx, dy);
    if (d->elementItems.isEmpty())
        viewport()->update(); // the hint stays in the middle
}

void CCircuitEditor::drawForeground(QPainter* painter, const QRectF& rect)
{
    CanvasFarWires::setDrawnOn(nullptr); // the items are drawn
    QGraphicsView::drawForeground(painter, rect);
    if (d->elementItems.isEmpty() && isEnabled()) {
        // A one-line hint on the empty canvas, in the middle of what shows.
        painter->save();
        // Without the transform the text is placed in viewport pixels and keeps its size and place
        // at any zoom.
        painter->resetTransform();
        painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter->drawText(viewport()->rect(), Qt::AlignCenter,
                          QStringLiteral("Double-click to place the element chosen in the Element Explorer"));
        painter->restore();
    }
    if (!d->gridPointHighlight)
        return;
    // The lines span only the exposed area, so a partial repaint draws just its own piece of the
    // crosshair. The transform is still in force here, so the coordinates are those of the scene.
    painter->setPen(QPen(d->crosshairColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const int hx = int(d->highlightedGridPoint.x());
    const int hy = int(d->highlightedGridPoint.y());
    painter->drawLine(int(rect.x()), hy, int(rect.x() + rect.width()), hy);
    painter->drawLine(hx, int(rect.y()), hx, int(rect.y() + rect.height()));
}
