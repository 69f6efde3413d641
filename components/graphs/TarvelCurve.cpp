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
#include <limits>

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
        line = reducedPolyline(xMap, yMap, from, to, align, clip);
        line = QwtClipper::clipPolygonF(clip, line, false);
    } else {
        line = reducedPolyline(xMap, yMap, from, to, align);
    }
    // One polyline: the reduced line is short, and cut into pieces its joins
    // would differ from the full curve's. A run of one point shows as a dot.
    if (line.size() == 1)
        painter->drawPoint(line.first());
    else if (align && ColumnRuns::applies(painter))
        m_columnRuns.draw(painter, line);
    else
        painter->drawPolyline(line);
}

namespace
{
// A device coordinate aligned to pixels as a curve drawing every point aligns it:
// halves away from zero (qRound takes -2.5 to -2, which moves the line's points
// left of and above the canvas, and where it is clipped).
double aligned(double v)
{
    return std::round(v);
}

// A point in device coordinates, rounded when the painter aligns to pixels.
QPointF devicePoint(const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QPointF& p, bool align)
{
    double px = xMap.transform(p.x());
    double py = yMap.transform(p.y());
    if (align) {
        px = aligned(px);
        py = aligned(py);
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

// The points of a pixel column that are drawn, as indices (-1: none). Not aligned to
// pixels: the first, the lowest, the highest and the last. Aligned, the painter draws a
// line through every point of the column (all at one x) as one vertical stretch, but
// where it starts and ends depends on the segments before and after it, so the line
// keeps the column's first and last points with the ones next to them that a line
// through every point would draw from and to: `next`, the first point after the first
// on another row (or, beyond the clip band, not on the same side of it), and `prev`,
// the last point before the last on another row than the last. The lowest and highest
// are those of next..prev.
struct ColumnPoints
{
    int first = -1, next = -1, low = -1, high = -1, prev = -1, last = -1;
};

// A device row, or -/+ infinity beyond the band top..bottom: the rows a clipped line
// does not tell apart are one.
double rowClass(double y, double top, double bottom)
{
    const double row = aligned(y);
    if (row < top)
        return -std::numeric_limits<double>::infinity();
    if (row > bottom)
        return std::numeric_limits<double>::infinity();
    return row;
}

// Whether a value falls in the row class (rowClass) of a given one, as the linear map
// and the rounding give it, mostly without mapping the value: the values clearly inside
// the class's pixel band (a hundredth of a pixel from its edges) and those clearly
// outside it are told by two value ranges found once per class; only those near an edge
// are mapped.
class SameRow
{
public:
    SameRow(const QwtScaleMap& map, double top, double bottom, double value)
        : m_map(map), m_top(top), m_bottom(bottom), m_row(rowClass(map.transform(value), top, bottom))
    {
        const double inf = std::numeric_limits<double>::infinity();
        // Far from zero at a narrow scale the map's rounding could pass the margin.
        const double span = std::abs(map.s2() - map.s1());
        const double error = 1e-14 * (std::abs(map.s1()) + std::abs(map.s2())) / span * std::abs(map.p2() - map.p1());
        if (map.transformation() || !(span > 0) || !(error < 1e-4) || !(map.p1() != map.p2()))
            return;
        const double from = std::isfinite(m_row) ? m_row - 0.5 : m_row > 0 ? std::floor(bottom) + 0.5 : -inf;
        const double to = std::isfinite(m_row) ? m_row + 0.5 : m_row > 0 ? inf : std::ceil(top) - 0.5;
        const double margin = 0.01;
        const bool rising = (map.p2() - map.p1()) * (map.s2() - map.s1()) > 0;
        auto valueAt = [&](double pixel) {
            return std::isfinite(pixel) ? map.invTransform(pixel) : (pixel > 0) == rising ? inf : -inf;
        };
        const double a = valueAt(from + margin), b = valueAt(to - margin), c = valueAt(from - margin),
                     d = valueAt(to + margin);
        if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))
            return;
        m_inLow = std::min(a, b);
        m_inHigh = std::max(a, b);
        m_outLow = std::min(c, d);
        m_outHigh = std::max(c, d);
    }
    bool operator()(double v) const
    {
        if (v >= m_inLow && v <= m_inHigh)
            return true;
        if (v < m_outLow || v > m_outHigh)
            return false;
        return rowClass(m_map.transform(v), m_top, m_bottom) == m_row;
    }

private:
    const QwtScaleMap& m_map;
    double m_top, m_bottom, m_row;
    // Without ranges every value is mapped.
    double m_inLow = std::numeric_limits<double>::infinity(), m_inHigh = -std::numeric_limits<double>::infinity();
    double m_outLow = -std::numeric_limits<double>::infinity(), m_outHigh = std::numeric_limits<double>::infinity();
};

template <class Device>
void pushColumn(QPolygonF& out, const ColumnPoints& c, const Device& device, bool shortened)
{
    const QPointF first = device(c.first);
    pushDistinct(out, first);
    if (c.next >= 0 && c.next != c.last) {
        const QPointF next = device(c.next);
        pushDistinct(out, next);
        if (c.low >= 0) {
            const QPointF low = device(c.low), high = device(c.high);
            const bool lowFirst = lowBeforeHigh(next, low, high, c.low < c.high, shortened);
            pushDistinct(out, lowFirst ? low : high);
            pushDistinct(out, lowFirst ? high : low);
            pushDistinct(out, device(c.prev));
        }
    } else if (c.next < 0 && c.low >= 0) { // not aligned
        const QPointF low = device(c.low), high = device(c.high);
        const bool lowFirst = lowBeforeHigh(first, low, high, c.low < c.high, shortened);
        pushDistinct(out, lowFirst ? low : high);
        pushDistinct(out, lowFirst ? high : low);
    }
    pushDistinct(out, device(c.last));
}
} // namespace

QPolygonF TarvelCurve::walkedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
                                      bool align, const QRectF& clip) const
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
    const double top = clip.isValid() ? clip.top() : -std::numeric_limits<double>::infinity();
    const double bottom = clip.isValid() ? clip.bottom() : std::numeric_limits<double>::infinity();

    auto device = [&](int i) { return devicePoint(xMap, yMap, sample(i), align); };
    // The current column: its points and their values as the axis maps them
    // (untransformed when the map is linear, which keeps their order).
    double columnKey = 0;
    QVector<int> points;
    QVector<double> values;
    auto flush = [&]() {
        if (points.isEmpty())
            return;
        const int n = points.size();
        ColumnPoints c;
        c.first = points.first();
        c.last = points.last();
        int from = 0, to = n - 1; // the points of which the lowest and highest are taken
        if (align) {
            auto row = [&](int k) { return rowClass(yMap.transform(sample(points.at(k)).y()), top, bottom); };
            const double firstRow = row(0), lastRow = row(n - 1);
            from = 1;
            while (from < n && row(from) == firstRow)
                ++from;
            to = n - 2;
            while (to >= 0 && row(to) == lastRow)
                --to;
            c.next = from < n ? points.at(from) : -1;
            c.prev = to >= 0 ? points.at(to) : -1;
        }
        if (!align || (c.next >= 0 && to >= from)) {
            int low = from, high = from;
            for (int k = from + 1; k <= to; ++k) {
                if (values.at(k) < values.at(low))
                    low = k;
                if (values.at(k) > values.at(high))
                    high = k;
            }
            c.low = points.at(low);
            c.high = points.at(high);
        }
        pushColumn(out, c, device, align && m_shortened);
        points.clear();
        values.clear();
    };
    for (int i = from; i <= to; ++i) {
        const QPointF s = sample(i);
        const double px = xMap.transform(s.x());
        double y = s.y();
        if (!linearY)
            y = yMap.transform(y);
        if (!std::isfinite(px) || !std::isfinite(y))
            continue;
        const double key = align ? aligned(px) : std::floor(px);
        if (points.isEmpty() || key != columnKey) {
            flush();
            columnKey = key;
        }
        points.append(i);
        values.append(y);
    }
    flush();
    return out;
}

QPolygonF TarvelCurve::reducedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to, bool align,
                                       const QRectF& clip) const
{
    const auto* arrays = dynamic_cast<const QwtPointArrayData*>(data());
    if (!arrays || from > to || !m_summaryUsed)
        return walkedPolyline(xMap, yMap, from, to, align, clip);
    // Linear and log maps keep the order of the values; a log map shows only those
    // above zero.
    auto known = [](const QwtTransform* t) {
        return !t || dynamic_cast<const QwtNullTransform*>(t) || dynamic_cast<const QwtLogTransform*>(t);
    };
    auto isLog = [](const QwtTransform* t) { return t && dynamic_cast<const QwtLogTransform*>(t); };
    if (!known(xMap.transformation()) || !known(yMap.transformation()))
        return walkedPolyline(xMap, yMap, from, to, align, clip);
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
        return walkedPolyline(xMap, yMap, from, to, align, clip);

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
        return align ? aligned(px) : std::floor(px);
    };
    const double inf = std::numeric_limits<double>::infinity();
    const bool bounded = clip.isValid();
    const double leftKey = bounded ? std::floor(clip.left()) - 1 : -inf;
    const double rightKey = bounded ? std::ceil(clip.right()) + 1 : inf;
    const double top = bounded ? clip.top() : -inf, bottom = bounded ? clip.bottom() : inf;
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
    for (int s = start, guess = 0; s <= to;) {
        const int e = columnEnd(s, guess);
        guess = e - s + 1;
        const int first = summary.firstCounted(s, e);
        if (first >= 0) {
            ColumnPoints col;
            col.first = first;
            col.last = summary.lastCounted(s, e);
            int lowFrom = s, highTo = e;
            if (align) {
                col.next = col.first < col.last
                               ? summary.firstDiffering(col.first + 1, col.last, SameRow(yMap, top, bottom, ys[col.first]))
                               : -1;
                col.prev = col.first < col.last
                               ? summary.lastDiffering(col.first, col.last - 1, SameRow(yMap, top, bottom, ys[col.last]))
                               : -1;
                lowFrom = col.next;
                highTo = col.prev;
            }
            if (!align || (col.next >= 0 && highTo >= lowFrom)) {
                const CurveSummary::LowHigh lh = summary.lowHigh(lowFrom, highTo);
                col.low = lh.low;
                col.high = lh.high;
            }
            pushColumn(out, col, device, align && m_shortened);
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
