#include "ColumnRuns.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace
{
// Rows kept stroked at the start and at the end of a cut segment; different, so that
// a piece turning back in its column does not end where it starts (a closed piece is
// stroked without its caps).
const int KeptAtStart = 3, KeptAtEnd = 2;
// Shorter vertical segments are stroked as they are.
const int Shortest = 8;

bool whole(const QPointF& p)
{
    return std::abs(p.x()) < 1e7 && std::abs(p.y()) < 1e7 && p.x() == std::floor(p.x()) && p.y() == std::floor(p.y());
}

// Whether the stroke of segment i of `line` starts at its point: the point before it
// that differs, if any, is on whole pixels, so that the segment between gives a pixel.
bool startsOwnSegment(const QPolygonF& line, int i)
{
    int before = i - 1;
    while (before >= 0 && line.at(before) == line.at(i))
        --before;
    return before < 0 || whole(line.at(before));
}

struct Run
{
    int x, top, bottom; // rows top..bottom
};
} // namespace

bool ColumnRuns::applies(const QPainter* painter)
{
    const QPaintDevice* device = painter->device();
    if (!device || device->devType() != QInternal::Image || !painter->paintEngine()
        || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QImage* image = static_cast<const QImage*>(device);
    const QImage::Format format = image->format();
    const QPen& pen = painter->pen();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
            || format == QImage::Format_ARGB32_Premultiplied)
           && image->devicePixelRatioF() == 1.0 && painter->transform().type() == QTransform::TxNone
           && !painter->testRenderHint(QPainter::Antialiasing) && painter->opacity() == 1.0
           && painter->compositionMode() == QPainter::CompositionMode_SourceOver && pen.style() == Qt::SolidLine
           && pen.widthF() <= 1 && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255;
}

QRgb ColumnRuns::penPixel(const QPainter* painter)
{
    const QImage* image = static_cast<const QImage*>(painter->device());
    const quint64 colour = painter->pen().color().rgba64();
    if (colour != m_pixelFor || int(image->format()) != m_pixelFormat) {
        QImage probe(1, 1, image->format());
        probe.fill(Qt::transparent);
        QPainter p(&probe);
        p.setPen(QPen(painter->pen().color(), 0));
        p.drawPoint(0, 0);
        p.end();
        m_pixel = *reinterpret_cast<const QRgb*>(probe.constScanLine(0));
        m_pixelFor = colour;
        m_pixelFormat = int(image->format());
    }
    return m_pixel;
}

int ColumnRuns::draw(QPainter* painter, const QPolygonF& line, int rowsPerPoint)
{
    QImage* image = static_cast<QImage*>(painter->device());
    const int n = line.size();
    // A line that ends where it starts is stroked as closed, without its ends' caps.
    // Written into, an image shared with another would be copied away from the painter.
    if (n < 2 || line.first() == line.last() || !image->isDetached()) {
        painter->drawPolyline(line);
        return 0;
    }
    QRect clip = image->rect();
    if (painter->hasClipping()) {
        // Only a clip of one whole-pixel rectangle is known here as the rasterizer
        // applies it.
        const QRegion region = painter->clipRegion();
        if (region.rectCount() != 1 || painter->clipBoundingRect() != QRectF(region.boundingRect())) {
            painter->drawPolyline(line);
            return 0;
        }
        clip &= region.boundingRect();
    }
    auto inside = [&](const QPointF& p) {
        return p.x() >= clip.left() && p.x() <= clip.right() && p.y() >= clip.top() && p.y() <= clip.bottom();
    };

    // The pieces left, one after another in `points`, each from its start on.
    QPolygonF points;
    points.reserve(n + n / 2);
    points.append(line.first());
    QVector<int> starts{0};
    QVector<Run> runs;
    runs.reserve(n / 2);
    auto addRun = [&](int x, int top, int bottom) {
        if (!runs.isEmpty()) {
            Run& last = runs.last();
            if (last.x == x && top <= last.bottom + 1 && bottom >= last.top - 1) {
                last.top = std::min(last.top, top);
                last.bottom = std::max(last.bottom, bottom);
                return;
            }
        }
        runs.append({x, top, bottom});
    };
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF& a = line.at(i);
        const QPointF& b = line.at(i + 1);
        // Vertical segments in a column of the clip that start where the line before
        // them ends (a segment that gives no pixel leaves its start to the next, which
        // is drawn from there), and that lie inside the clip or start outside it: where
        // the rasterizer cuts a line at the clip, a pixel next to its other end depends
        // on it, which a piece ending inside would not repeat.
        const bool inRows = a.y() >= clip.top() && a.y() <= clip.bottom();
        if (a.x() == b.x() && std::abs(b.y() - a.y()) >= Shortest && whole(a) && whole(b) && a.x() >= clip.left()
            && a.x() <= clip.right() && (!inRows || inside(b)) && startsOwnSegment(line, i)) {
            const int x = int(a.x()), ya = int(a.y()), yb = int(b.y());
            const int step = yb > ya ? 1 : -1;
            // Rows near the clip's edges are stroked.
            const int endAt = (step > 0 ? std::max(ya, clip.top()) : std::min(ya, clip.bottom())) + step * KeptAtStart;
            const int startAt = (step > 0 ? std::min(yb, clip.bottom()) : std::max(yb, clip.top())) - step * KeptAtEnd;
            // Too few rows inside the clip, or a piece that would end where it starts
            // (it goes on through the segment).
            if ((startAt - endAt) * step < 1 || points.at(starts.last()) == QPointF(x, endAt)) {
                points.append(b);
                continue;
            }
            addRun(x, std::min(endAt, startAt), std::max(endAt, startAt));
            points.append(QPointF(x, endAt));
            starts.append(points.size());
            points.append(QPointF(x, startAt));
        }
        points.append(b);
    }
    // Stroked in pieces the line costs more per point; that pays only for many rows.
    int written = 0;
    for (const Run& run : qAsConst(runs))
        written += run.bottom - run.top + 1;
    if (written < rowsPerPoint * points.size()) {
        painter->drawPolyline(line);
        return 0;
    }
    starts.append(points.size());
    for (int k = 0; k + 1 < starts.size(); ++k) {
        if (points.at(starts.at(k)) == points.at(starts.at(k + 1) - 1)) {
            painter->drawPolyline(line);
            return 0;
        }
    }

    const QRgb pixel = penPixel(painter);
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const Run& run : qAsConst(runs)) {
        uchar* at = bits + run.top * stride + run.x * qsizetype(sizeof(QRgb));
        for (int y = run.top; y <= run.bottom; ++y, at += stride)
            *reinterpret_cast<QRgb*>(at) = pixel;
    }

    // Pieces on whole pixels are stroked as one path, each a part of it: the rasterizer
    // strokes a path's part as a polyline of its own. A polyline keeps the start of a
    // segment that gave no pixel (a short one between parts of pixels) for the next
    // segment, a path does not: such pieces are stroked as polylines.
    const QBrush brush = painter->brush();
    painter->setBrush(Qt::NoBrush);
    QPainterPath path;
    for (int k = 0; k + 1 < starts.size(); ++k) {
        const QPointF* piece = points.constData() + starts.at(k);
        const int count = starts.at(k + 1) - starts.at(k);
        bool plain = true; // on whole pixels, no point twice in a row
        for (int i = 0; plain && i < count; ++i)
            plain = whole(piece[i]) && (i == 0 || piece[i] != piece[i - 1]);
        if (plain) {
            path.moveTo(piece[0]);
            for (int i = 1; i < count; ++i)
                path.lineTo(piece[i]);
        } else {
            painter->drawPolyline(piece, count);
        }
    }
    painter->drawPath(path);
    painter->setBrush(brush);
    return written;
}
