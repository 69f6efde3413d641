#include "TarvelCurve.h"

#include "CGraphDisplayWidgetData.h"
#include "CurveSummary.h"
#include "PlotRanges.h"

#include <TimingTrace.h>

#include <QDataStream>
#include <QPainter>
#include <qwt_clipper.h>
#include <qwt_graphic.h>
#include <qwt_painter.h>
#include <qwt_point_data.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_transform.h>

#include <algorithm>
#include <cmath>

TarvelCurve::TarvelCurve(const QList<int>& segmentBreaks, CGraphDisplayWidgetData* graphData)
    : m_segmentBreaks(segmentBreaks), m_graphData(graphData)
{
}

struct TarvelCurve::Cache
{
    bool runsKnown = false;
    QList<QPair<int, int>> runs;
    QVector<signed char> directions; // per run: 1 X never falls, -1 X never rises, 0 neither
    bool boundsKnown = false;
    QRectF bounds;
    CurveSummary values, positiveValues;
};

TarvelCurve::~TarvelCurve() = default;

TarvelCurve::Cache& TarvelCurve::cache() const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    return *m_cache;
}

void TarvelCurve::dataChanged()
{
    m_cache.reset();
    m_layer.clear();
    QwtPlotCurve::dataChanged();
}

QList<QPair<int, int>> TarvelCurve::runs() const
{
    Cache& c = cache();
    if (c.runsKnown)
        return c.runs;
    // The runs of the file, each cut where a point has no finite value.
    QList<QPair<int, int>> out;
    const QwtSeriesData<QPointF>* series = data();
    const auto* arrays = dynamic_cast<const QwtPointArrayData*>(series);
    const double* xs = arrays ? arrays->xData().constData() : nullptr;
    const double* ys = arrays ? arrays->yData().constData() : nullptr;
    auto finite = [&](int i) {
        return xs ? std::isfinite(xs[i]) && std::isfinite(ys[i]) : PlotRanges::isFinite(series->sample(size_t(i)));
    };
    auto add = [&](int from, int to) {
        int start = -1;
        for (int i = from; i <= to; ++i) {
            if (finite(i)) {
                if (start < 0)
                    start = i;
            } else if (start >= 0) {
                out.append(qMakePair(start, i - 1));
                start = -1;
            }
        }
        if (start >= 0)
            out.append(qMakePair(start, to));
    };
    const int last = int(dataSize()) - 1;
    int from = 0;
    for (int k = 0; k < m_segmentBreaks.size(); ++k) {
        const int to = m_segmentBreaks.at(k) - k - 1; // the point before break k
        if (to >= from && from <= last)
            add(from, qMin(to, last));
        from = m_segmentBreaks.at(k) - k;
    }
    if (from <= last)
        add(from, last);

    c.directions.clear();
    for (const QPair<int, int>& run : qAsConst(out)) {
        bool rises = false, falls = false;
        for (int i = run.first; xs && i < run.second && !(rises && falls); ++i) {
            rises = rises || xs[i + 1] > xs[i];
            falls = falls || xs[i + 1] < xs[i];
        }
        c.directions.append(!xs || (rises && falls) ? 0 : falls ? -1 : 1);
    }
    c.runs = out;
    c.runsKnown = true;
    return out;
}

void TarvelCurve::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                       const QRectF& canvasRect) const
{
    auto drawRuns = [&](QPainter* p) {
        for (const QPair<int, int>& run : runs())
            drawSeries(p, xMap, yMap, canvasRect, run.first, run.second);
    };
    const QByteArray state = layerState(xMap, yMap, canvasRect);
    if (state.isEmpty()) {
        m_layer.clear();
        drawRuns(painter);
    } else {
        m_layer.paint(painter, state, drawRuns);
    }
    TimingTrace::mark("curve drawn");
}

void TarvelCurve::setLayerKept(bool on)
{
    m_layerUsed = on;
    m_layer.clear();
}

QByteArray TarvelCurve::layerState(const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvasRect) const
{
    // A short curve is drawn faster than its layer is copied; symbol marks and
    // transforms other than linear and log are drawn as before.
    auto plain = [](const QwtTransform* t) { return !t || dynamic_cast<const QwtLogTransform*>(t); };
    if (!m_layerUsed || !m_reduced || symbol() || (m_graphData && m_graphData->symbolVisible)
        || double(dataSize()) <= 4 * canvasRect.width() || !plain(xMap.transformation())
        || !plain(yMap.transformation()))
        return {};
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    for (const QwtScaleMap* map : {&xMap, &yMap})
        out << map->s1() << map->s2() << map->p1() << map->p2() << bool(map->transformation());
    out << canvasRect << pen() << brush() << int(style()) << baseline() << m_summaryUsed
        << QwtPainter::polylineSplitting() << QwtPainter::roundingAlignment() << testRenderHint(RenderAntialiased);
    for (PaintAttribute a : {ClipPolygons, FilterPoints, MinimizeMemory, ImageBuffer})
        out << testPaintAttribute(a);
    for (CurveAttribute a : {Inverted, Fitted})
        out << testCurveAttribute(a);
    out << bool(curveFitter());
    return state;
}

QRectF TarvelCurve::boundingRect() const
{
    Cache& c = cache();
    if (!c.boundsKnown) {
        c.bounds = PlotRanges::finiteBounds(data());
        c.boundsKnown = true;
    }
    return c.bounds;
}

QwtGraphic TarvelCurve::legendIcon(int index, const QSizeF& size) const
{
    if (!m_graphData)
        return QwtPlotCurve::legendIcon(index, size);
    QwtGraphic icon;
    if (size.isEmpty())
        return icon;
    icon.setDefaultSize(size);
    icon.setRenderHint(QwtGraphic::RenderPensUnscaled, true);
    QPainter painter(&icon);
    const QwtSymbol symbol(QwtSymbol::Rect, QBrush(pen().color()), pen(), QSize(15, 15));
    symbol.drawSymbol(&painter, QRectF(QPointF(0, 0), size));
    return icon;
}

void TarvelCurve::drawCurve(QPainter* painter, int style, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                            const QRectF& canvasRect, int from, int to) const
{
    QwtPlotCurve::drawCurve(painter, style, xMap, yMap, canvasRect, from, to);
    if (m_graphData && m_graphData->symbolVisible) {
        const QwtSymbol symbol(QwtSymbol::XCross, QBrush(Qt::NoBrush), pen(), QSize(6, 6));
        drawSymbols(painter, symbol, xMap, yMap, canvasRect, from, to);
    }
}

void TarvelCurve::drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                            const QRectF& canvasRect, int from, int to) const
{
    const bool filled = brush().style() != Qt::NoBrush && brush().color().alpha() > 0;
    if (!m_reduced || from > to || filled || (testCurveAttribute(Fitted) && curveFitter())) {
        QwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
        return;
    }
    const bool align = QwtPainter::roundingAlignment(painter);
    QPolygonF line;
    if (testPaintAttribute(ClipPolygons)) {
        const qreal pw = qMax(qreal(1.0), painter->pen().widthF());
        const QRectF clip = canvasRect.adjusted(-pw, -pw, pw, pw);
        line = reducedPolyline(xMap, yMap, from, to, align, clip.left(), clip.right());
        line = QwtClipper::clipPolygonF(clip, line, false);
    } else {
        line = reducedPolyline(xMap, yMap, from, to, align);
    }
    // One polyline: the reduced line is short, and cut into pieces its joins
    // would differ from the full curve's. A run of one point shows as a dot.
    if (line.size() == 1)
        painter->drawPoint(line.first());
    else
        painter->drawPolyline(line);
}

namespace
{
// A point in device coordinates, rounded when the painter aligns to pixels.
QPointF devicePoint(const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QPointF& p, bool align)
{
    double px = xMap.transform(p.x());
    double py = yMap.transform(p.y());
    if (align) {
        px = qRound(px);
        py = qRound(py);
    }
    return QPointF(px, py);
}

// Whether a column's line visits its lowest point before its highest: in the order of
// the points, or, shortened, first the one nearer to the column's first point.
bool lowBeforeHigh(const QPointF& first, const QPointF& low, const QPointF& high, bool inOrder, bool shortened)
{
    if (!shortened)
        return inOrder;
    const double toLow = std::abs(low.y() - first.y()), toHigh = std::abs(high.y() - first.y());
    return toLow == toHigh ? inOrder : toLow < toHigh;
}

void pushDistinct(QPolygonF& out, const QPointF& p)
{
    if (out.isEmpty() || out.last() != p)
        out.append(p);
}

// The points of one pixel column, in the order they were met: the first, the
// lowest, the highest and the last. Values are compared as the axis maps them
// (untransformed when the map is linear, which keeps their order).
struct Column
{
    double key = 0;
    int first = 0, low = 0, high = 0, last = 0;
    double lowY = 0, highY = 0;
    bool used = false;

    void start(double k, int i, double y)
    {
        key = k;
        first = low = high = last = i;
        lowY = highY = y;
        used = true;
    }
    void add(int i, double y)
    {
        if (y < lowY) {
            lowY = y;
            low = i;
        }
        if (y > highY) {
            highY = y;
            high = i;
        }
        last = i;
    }
};
} // namespace

QPolygonF TarvelCurve::walkedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
                                      bool align) const
{
    QPolygonF out;
    const QwtSeriesData<QPointF>* series = data();
    if (!series || from > to)
        return out;
    const auto* arrays = dynamic_cast<const QwtPointArrayData*>(series);
    const double* xs = arrays ? arrays->xData().constData() : nullptr;
    const double* ys = arrays ? arrays->yData().constData() : nullptr;
    auto sample = [&](int i) { return xs ? QPointF(xs[i], ys[i]) : series->sample(size_t(i)); };
    const bool linearY = !yMap.transformation();

    auto device = [&](int i) { return devicePoint(xMap, yMap, sample(i), align); };
    auto push = [&out](const QPointF& p) { pushDistinct(out, p); };
    Column column;
    auto flush = [&]() {
        const QPointF first = device(column.first), low = device(column.low), high = device(column.high);
        const bool lowFirst = lowBeforeHigh(first, low, high, column.low < column.high, align && m_shortened);
        push(first);
        push(lowFirst ? low : high);
        push(lowFirst ? high : low);
        push(device(column.last));
    };
    for (int i = from; i <= to; ++i) {
        const QPointF s = sample(i);
        const double px = xMap.transform(s.x());
        double y = s.y();
        if (!linearY)
            y = yMap.transform(y);
        if (!std::isfinite(px) || !std::isfinite(y))
            continue;
        const double key = align ? double(qRound(px)) : std::floor(px);
        if (column.used && column.key == key) {
            column.add(i, y);
        } else {
            if (column.used)
                flush();
            column.start(key, i, y);
        }
    }
    if (column.used)
        flush();
    return out;
}

QPolygonF TarvelCurve::reducedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to, bool align,
                                       double clipLeft, double clipRight) const
{
    const auto* arrays = dynamic_cast<const QwtPointArrayData*>(data());
    if (!arrays || from > to || !m_summaryUsed)
        return walkedPolyline(xMap, yMap, from, to, align);
    // Linear and log maps keep the order of the values; a log map shows only those
    // above zero.
    auto known = [](const QwtTransform* t) {
        return !t || dynamic_cast<const QwtNullTransform*>(t) || dynamic_cast<const QwtLogTransform*>(t);
    };
    auto isLog = [](const QwtTransform* t) { return t && dynamic_cast<const QwtLogTransform*>(t); };
    if (!known(xMap.transformation()) || !known(yMap.transformation()))
        return walkedPolyline(xMap, yMap, from, to, align);
    // The X values of a run that goes one way put each pixel column in one stretch
    // of points; other runs are walked point by point.
    const QList<QPair<int, int>> all = runs();
    Cache& c = cache();
    // The run that holds from..to: the last that starts at or before from.
    const auto next = std::upper_bound(all.constBegin(), all.constEnd(), from,
                                        [](int i, const QPair<int, int>& run) { return i < run.first; });
    const int held = int(next - all.constBegin()) - 1;
    const int direction = held >= 0 && to <= all.at(held).second ? c.directions.at(held) : 0;
    if (direction == 0)
        return walkedPolyline(xMap, yMap, from, to, align);

    const double* xs = arrays->xData().constData();
    const bool logY = isLog(yMap.transformation());
    CurveSummary& summary = logY ? c.positiveValues : c.values;
    if (!summary.isBuilt())
        summary = CurveSummary(arrays->yData(), logY ? CurveSummary::PositiveValues : CurveSummary::AllValues);

    // A log X map shows no point at or below zero: those end the run on one side.
    if (isLog(xMap.transformation())) {
        int lo = from, hi = to + 1; // the first point above zero (rising X) or at/below it (falling X)
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if ((xs[mid] > 0) == (direction > 0))
                hi = mid;
            else
                lo = mid + 1;
        }
        if (direction > 0)
            from = lo;
        else
            to = lo - 1;
        if (from > to)
            return {};
    }

    auto key = [&](int i) {
        const double px = xMap.transform(xs[i]);
        return align ? double(qRound(px)) : std::floor(px);
    };
    const double leftKey = std::floor(clipLeft) - 1, rightKey = std::ceil(clipRight) + 1;
    // Columns wholly outside the bounds before the first point in them, and after.
    auto before = [&](double k) { return direction > 0 ? k < leftKey : k > rightKey; };
    auto after = [&](double k) { return direction > 0 ? k > rightKey : k < leftKey; };
    // The last point of the column that starts at s (X is monotonic, so each
    // column is one stretch of points), tried first where a column as long as the
    // one before would end.
    auto columnEnd = [&](int s, int guess) {
        const double k = key(s);
        int lo = s, end = to + 1; // key(lo) == k; end is to + 1 or a point of another column
        const int g = s + guess - 1;
        if (guess > 1 && g <= to) {
            if (key(g) == k) {
                if (g == to || key(g + 1) != k)
                    return g;
                lo = g + 1;
            } else if (key(g - 1) == k) {
                return g - 1;
            } else {
                end = g - 1;
            }
        }
        for (int step = 1; end == to + 1 && lo + step <= to; step *= 2) {
            if (key(lo + step) != k)
                end = lo + step;
            else
                lo += step;
        }
        while (end - lo > 1) {
            const int mid = lo + (end - lo) / 2;
            if (key(mid) == k)
                lo = mid;
            else
                end = mid;
        }
        return lo;
    };
    // The first point of the column that holds point i.
    auto columnStart = [&](int i) {
        const double k = key(i);
        int first = from, last = i;
        while (first < last) {
            const int mid = first + (last - first) / 2;
            if (key(mid) == k)
                last = mid;
            else
                first = mid + 1;
        }
        return first;
    };

    int start = from;
    bool cut = false;
    if (before(key(from))) {
        int lo = from, hi = to + 1; // the first point not before the bounds
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (before(key(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > to)
            return {};
        // Back to the nearest column before the bounds that has a point drawn.
        const int shown = summary.lastCounted(from, lo - 1);
        start = shown >= 0 ? columnStart(shown) : lo;
        cut = start > from;
    }

    QPolygonF out;
    const double* ys = arrays->yData().constData();
    auto device = [&](int i) { return devicePoint(xMap, yMap, QPointF(xs[i], ys[i]), align); };
    auto push = [&out](const QPointF& p) { pushDistinct(out, p); };
    for (int s = start, guess = 0; s <= to;) {
        const int e = columnEnd(s, guess);
        guess = e - s + 1;
        const int first = summary.firstCounted(s, e);
        if (first >= 0) {
            const CurveSummary::LowHigh lh = summary.lowHigh(s, e);
            // Aligned, every point of the column is drawn at its key.
            auto extreme = [&](int i, double value) {
                return align ? QPointF(key(s), qRound(yMap.transform(value))) : device(i);
            };
            const QPointF firstPoint = device(first), low = extreme(lh.low, lh.lowValue),
                          high = extreme(lh.high, lh.highValue);
            const bool lowFirst = lowBeforeHigh(firstPoint, low, high, lh.low < lh.high, align && m_shortened);
            push(firstPoint);
            push(lowFirst ? low : high);
            push(lowFirst ? high : low);
            push(device(summary.lastCounted(s, e)));
        }
        if (after(key(s))) {
            if (first >= 0) {
                cut = cut || e < to;
                break;
            }
            // On to the next column beyond the bounds that has a point drawn.
            const int next = summary.firstCounted(e + 1, to);
            if (next < 0)
                break;
            s = next; // the points of its column before it are not drawn
            continue;
        }
        s = e + 1;
    }
    // A single point left of a cut line lies outside the bounds; clipped, the
    // whole line would be gone.
    if (cut && out.size() < 2)
        out.clear();
    return out;
}
