#include "TarvelCurve.h"

#include "CGraphDisplayWidgetData.h"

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
    QList<QPair<int, int>> out;
    const int last = int(dataSize()) - 1;
    int from = 0;
    for (int k = 0; k < m_segmentBreaks.size(); ++k) {
        const int to = m_segmentBreaks.at(k) - k - 1; // the point before break k
        if (to >= from && from <= last)
            out.append(qMakePair(from, qMin(to, last)));
        from = m_segmentBreaks.at(k) - k;
    }
    if (from <= last)
        out.append(qMakePair(from, last));
    return out;
}

void TarvelCurve::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                       const QRectF& canvasRect) const
{
    for (const QPair<int, int>& run : runs())
        drawSeries(painter, xMap, yMap, canvasRect, run.first, run.second);
}

QRectF TarvelCurve::boundingRect() const { return QwtPlotCurve::boundingRect(); }

QwtGraphic TarvelCurve::legendIcon(int, const QSizeF& size) const
{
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
    // would differ from the full curve's.
    painter->drawPolyline(line);
}

namespace
{
// The points of one pixel column, in the order they were met.
struct Column
{
    double key = 0;
    QPointF first, low, high, last;
    int lowAt = 0, highAt = 0;
    bool used = false;

    void start(double k, const QPointF& p, int i)
    {
        key = k;
        first = low = high = last = p;
        lowAt = highAt = i;
        used = true;
    }
    void add(const QPointF& p, int i)
    {
        if (p.y() < low.y()) {
            low = p;
            lowAt = i;
        }
        if (p.y() > high.y()) {
            high = p;
            highAt = i;
        }
        last = p;
    }
    void flush(QPolygonF& out) const
    {
        auto push = [&out](const QPointF& p) {
            if (out.isEmpty() || out.last() != p)
                out.append(p);
        };
        push(first);
        push(lowAt <= highAt ? low : high);
        push(lowAt <= highAt ? high : low);
        push(last);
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
    Column column;
    for (int i = from; i <= to; ++i) {
        double x, y;
        if (xs) {
            x = xs[i];
            y = ys[i];
        } else {
            const QPointF s = series->sample(size_t(i));
            x = s.x();
            y = s.y();
        }
        double px = xMap.transform(x);
        double py = yMap.transform(y);
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        double key;
        if (align) {
            px = qRound(px);
            py = qRound(py);
            key = px;
        } else {
            key = std::floor(px);
        }
        const QPointF p(px, py);
        if (column.used && column.key == key) {
            column.add(p, i);
        } else {
            if (column.used)
                column.flush(out);
            column.start(key, p, i);
        }
    }
    if (column.used)
        column.flush(out);
    return out;
}
