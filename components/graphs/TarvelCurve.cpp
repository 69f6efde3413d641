#include "TarvelCurve.h"

#include "CGraphDisplayWidgetData.h"
#include "PlotRanges.h"

#include <TimingTrace.h>

#include <QPainter>
#include <qwt_clipper.h>
#include <qwt_graphic.h>
#include <qwt_painter.h>
#include <qwt_point_data.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <cmath>

TarvelCurve::TarvelCurve(const QList<int>& segmentBreaks, CGraphDisplayWidgetData* graphData)
    : m_segmentBreaks(segmentBreaks), m_graphData(graphData)
{
}

TarvelCurve::~TarvelCurve() = default;

QList<QPair<int, int>> TarvelCurve::runs() const
{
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
    return out;
}

void TarvelCurve::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                       const QRectF& canvasRect) const
{
    for (const QPair<int, int>& run : runs())
        drawSeries(painter, xMap, yMap, canvasRect, run.first, run.second);
    TimingTrace::mark("curve drawn");
}

QRectF TarvelCurve::boundingRect() const { return PlotRanges::finiteBounds(data()); }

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
    QPolygonF line = reducedPolyline(xMap, yMap, from, to, QwtPainter::roundingAlignment(painter));
    if (testPaintAttribute(ClipPolygons)) {
        const qreal pw = qMax(qreal(1.0), painter->pen().widthF());
        line = QwtClipper::clipPolygonF(canvasRect.adjusted(-pw, -pw, pw, pw), line, false);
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

QPolygonF TarvelCurve::reducedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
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

    auto device = [&](int i) {
        const QPointF s = sample(i);
        double px = xMap.transform(s.x());
        double py = yMap.transform(s.y());
        if (align) {
            px = qRound(px);
            py = qRound(py);
        }
        return QPointF(px, py);
    };
    auto push = [&out](const QPointF& p) {
        if (out.isEmpty() || out.last() != p)
            out.append(p);
    };
    Column column;
    auto flush = [&]() {
        push(device(column.first));
        push(device(qMin(column.low, column.high)));
        push(device(qMax(column.low, column.high)));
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
