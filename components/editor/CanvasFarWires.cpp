#include "CanvasFarWires.h"

#include "CCircuitEditorNodeItem.h"
#include "CanvasLayers.h"

#include <QGraphicsItem>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace
{
const QPainter* drawnPainter = nullptr;
int frames = 0;
bool byView = true;
} // namespace

bool CanvasFarWires::isFarOut(const QTransform& wt, int width)
{
    const double lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(wt);
    return lod < 0.5 && width * lod <= 1 && wt.type() <= QTransform::TxScale;
}

QColor CanvasFarWires::runColor(const QColor& color, int width, const QTransform& wt)
{
    // Like the stroker, a thinner pen shows as a fainter pixel.
    const double lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(wt);
    QColor faint = color;
    faint.setAlphaF(color.alphaF() * qBound(0, int(256 * width * lod), 256) / 256.0);
    return faint;
}

QRectF CanvasFarWires::runRect(const QLineF& run, double hx, double hy)
{
    // Across the run one pixel, along it only what it covers (a short stub may show nothing).
    const QRectF r = QRectF(run.p1(), run.p2()).normalized();
    return run.y1() == run.y2() ? r.adjusted(0, -hy, 0, hy) : r.adjusted(-hx, 0, hx, 0);
}

void CanvasFarWires::appendRunRects(
    const QVector<QLineF>& runs, const QTransform& wt, const QRectF& exposed, QVector<QRect>* rects)
{
    const double hx = 0.5 / qAbs(wt.m11());
    const double hy = 0.5 / qAbs(wt.m22());
    const QRectF reach = exposed.adjusted(-2 * hx, -2 * hy, 2 * hx, 2 * hy);
    const bool whole = exposed.isEmpty();
    for (const QLineF& s : runs) {
        const QRectF run = runRect(s, hx, hy);
        if (!whole && !reach.intersects(run))
            continue;
        // The pixels the raster engine fills for the rectangle: its mapped edges rounded,
        // in the same arithmetic (a pixel's edge may lie half way).
        const QRectF d = wt.mapRect(run);
        const int x1 = qRound(d.x()), x2 = qRound(d.right()), y1 = qRound(d.y()), y2 = qRound(d.bottom());
        if (x2 > x1 && y2 > y1)
            rects->append(QRect(x1, y1, x2 - x1, y2 - y1));
    }
}

namespace
{
// source + dest * keep / 255, each channel rounded as by the raster engine
inline QRgb over(QRgb source, uint keep, QRgb d)
{
    uint t = (d & 0xff00ff) * keep;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint u = ((d >> 8) & 0xff00ff) * keep;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return source + (t | u);
}

// Rectangles of a colour blended one by one below this many pixels in all.
const qint64 CountFrom = 4096;
} // namespace

CanvasFarWires::Picture::Picture(const QRect& device, const QColor& background)
    : m_device(device)
    , m_image(device.size(), QImage::Format_ARGB32_Premultiplied)
{
    m_image.fill(background);
}

void CanvasFarWires::Picture::blend(const QVector<QRect>& rects, const QColor& color)
{
    // Premultiplied at 16 bits a channel, as the raster engine takes a brush's colour.
    const QRgb source = qPremultiply(color.rgba64()).toArgb32();
    if (source != m_source)
        settle();
    m_source = source;
    const QRect bounds(QPoint(0, 0), m_device.size());
    for (const QRect& r : rects) {
        const QRect c = r.translated(-m_device.topLeft()) & bounds;
        if (c.isEmpty())
            continue;
        m_pending.append(c);
        m_area += qint64(c.width()) * c.height();
        m_reach |= c;
    }
}

void CanvasFarWires::Picture::blendEach(const QVector<QRect>& rects, QRgb source)
{
    const uint keep = 255 - qAlpha(source);
    const int stride = m_image.bytesPerLine() / 4;
    QRgb* const bits = reinterpret_cast<QRgb*>(m_image.bits());
    for (const QRect& c : rects)
        for (int y = c.top(); y <= c.bottom(); ++y) {
            QRgb* p = bits + y * stride;
            for (int x = c.left(); x <= c.right(); ++x)
                p[x] = over(source, keep, p[x]);
        }
}

void CanvasFarWires::Picture::settle()
{
    if (m_pending.isEmpty())
        return;
    const uint keep = 255 - qAlpha(m_source);
    if (keep == 255) {
        // nothing shows
    } else if (m_area < CountFrom) {
        blendEach(m_pending, m_source);
    } else {
        // Each rectangle marks its corners; running sums along the rows, then down the
        // columns, give each pixel the number of rectangles over it.
        const QRect R = m_reach;
        const int w = R.width() + 1;
        m_counts.fill(0, w * (R.height() + 1));
        int* const m = m_counts.data();
        for (const QRect& c : qAsConst(m_pending)) {
            const int x1 = c.left() - R.left(), x2 = c.right() + 1 - R.left();
            const int y1 = c.top() - R.top(), y2 = c.bottom() + 1 - R.top();
            ++m[y1 * w + x1];
            --m[y1 * w + x2];
            --m[y2 * w + x1];
            ++m[y2 * w + x2];
        }
        for (int y = 0; y < R.height(); ++y) {
            int* row = m + y * w;
            for (int x = 1; x < R.width(); ++x)
                row[x] += row[x - 1];
            if (y > 0) {
                const int* above = row - w;
                for (int x = 0; x < R.width(); ++x)
                    row[x] += above[x];
            }
        }
        // The blends of each pixel, from a table for the commonest value beneath.
        const int stride = m_image.bytesPerLine() / 4;
        QRgb* const bits = reinterpret_cast<QRgb*>(m_image.bits());
        QRgb tableFrom = bits[R.top() * stride + R.left()];
        QVector<QRgb> table(1, tableFrom);
        for (int y = 0; y < R.height(); ++y) {
            QRgb* p = bits + (R.top() + y) * stride + R.left();
            const int* row = m + y * w;
            for (int x = 0; x < R.width(); ++x) {
                int k = row[x];
                if (k == 0)
                    continue;
                if (p[x] == tableFrom) {
                    while (table.size() <= k)
                        table.append(over(m_source, keep, table.last()));
                    p[x] = table.at(k);
                } else {
                    QRgb v = p[x];
                    while (k-- > 0)
                        v = over(m_source, keep, v);
                    p[x] = v;
                }
            }
        }
    }
    m_pending.clear();
    m_area = 0;
    m_reach = QRect();
}

QImage& CanvasFarWires::Picture::image()
{
    settle();
    return m_image;
}

void CanvasFarWires::setDrawnOn(const QPainter* painter)
{
    drawnPainter = painter;
    frames += painter != nullptr;
}

int CanvasFarWires::framesDrawn()
{
    return frames;
}

bool CanvasFarWires::drawnOn(const QPainter* painter)
{
    return painter && painter == drawnPainter;
}

void CanvasFarWires::setDrawnByView(bool on)
{
    byView = on;
}

bool CanvasFarWires::isDrawnByView()
{
    return byView;
}

void CanvasFarWires::drawNets(
    const CanvasLayers* layers, QPainter* painter, const QRectF& rect, const QColor& background)
{
    const QTransform view = painter->worldTransform();
    // (the picture's pixels are the device's: none on a screen of more pixels per point)
    if (!isFarOut(view, 2) || background.alpha() != 255 || painter->opacity() != 1
        || painter->device()->devicePixelRatioF() != 1
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return;
    const QRect device = view.mapRect(rect).toAlignedRect()
        & QRect(0, 0, painter->device()->width(), painter->device()->height());
    // A small part of the view (a strip a change repaints) is left to its few nets: the
    // pass looks through every holder of nets.
    if (device.isEmpty()
        || 4 * qint64(device.width()) * device.height()
            < qint64(painter->device()->width()) * painter->device()->height())
        return;
    Picture picture(device, background);
    // The colour of a net's runs by its colour and pen width: a few in a drawing.
    struct Look
    {
        QRgb color;
        int width;
        QColor run;
    };
    QVector<Look> looks;
    auto colorOf = [&](const QColor& color, int width, const QTransform& wt) {
        for (const Look& l : qAsConst(looks))
            if (l.color == color.rgba() && l.width == width)
                return l.run;
        looks.append(Look {color.rgba(), width, runColor(color, width, wt)});
        return looks.last().run;
    };
    QVector<QRect> rects;
    const QVector<QGraphicsItem*> holders = layers->holders();
    for (QGraphicsItem* h : holders) {
        const QList<QGraphicsItem*> held = h->childItems();
        // (a holder holds items of one stacking value; nets have their own)
        if (held.isEmpty() || held.first()->type() != CCircuitEditorNodeItem::Type)
            continue;
        const QRectF reach = h->childrenBoundingRect();
        if (!rect.intersects(reach))
            continue;
        const bool inside = rect.contains(reach);
        const bool holderPlaced = h->pos().isNull() && h->transform().isIdentity();
        for (QGraphicsItem* item : held) {
            if (item->type() != CCircuitEditorNodeItem::Type || !item->isVisible())
                continue;
            auto* n = static_cast<CCircuitEditorNodeItem*>(item);
            const int width = n->paintWidth();
            // A net stays at the origin: its wires hold scene coordinates.
            const bool placed = holderPlaced && n->pos().isNull() && n->transform().isIdentity();
            const QTransform wt = placed ? view : n->sceneTransform() * view;
            if (placed && !inside && !rect.intersects(n->boundingRect()))
                continue;
            const QVector<QLineF>* runs
                = (placed && width == 2) || isFarOut(wt, width) ? n->farRuns() : nullptr;
            if (!runs) {
                // It draws itself, into the picture in its turn.
                QPainter into(&picture.image());
                into.setRenderHints(painter->renderHints());
                into.setWorldTransform(wt * QTransform::fromTranslate(-device.left(), -device.top()));
                QStyleOptionGraphicsItem option;
                option.state = QStyle::State_Enabled;
                if (n->isSelected())
                    option.state |= QStyle::State_Selected;
                option.exposedRect = n->mapRectFromScene(rect) & n->boundingRect();
                n->paint(&into, &option, nullptr);
                continue;
            }
            rects.clear();
            appendRunRects(*runs, wt, placed && !inside ? rect : QRectF(), &rects);
            picture.blend(rects, colorOf(n->paintColor(), width, wt));
        }
    }
    painter->resetTransform();
    painter->drawImage(device.topLeft(), picture.image());
    painter->setWorldTransform(view);
    setDrawnOn(painter);
}
