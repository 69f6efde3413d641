#pragma once
// Ranges of plotted values: only points whose x and y are finite count, and a
// range without extent is opened up so that a scale can be divided over it.
#include <QPointF>
#include <QRectF>

template <typename T> class QwtSeriesData;

namespace PlotRanges
{
// A rectangle that holds no point (width below 0), as Qwt's series give.
QRectF none();
inline bool holdsPoints(const QRectF& r) { return r.width() >= 0 && r.height() >= 0; }
inline bool isFinite(const QPointF& p) { return qIsFinite(p.x()) && qIsFinite(p.y()); }

// The smallest rectangle (top = smallest y) holding every finite point of the series.
QRectF finiteBounds(const QwtSeriesData<QPointF>* series);
// The smallest rectangle holding both; one that holds no point is left out.
QRectF unite(const QRectF& a, const QRectF& b);

// [lo, hi] with lo == hi widened on both sides by one unit of the value's
// magnitude (1 when the value is 0): 6 gives [5, 7], 0.0025 [0.0015, 0.0035].
void open(double& lo, double& hi);
// The same for both sides of a rectangle.
QRectF open(const QRectF& r);
} // namespace PlotRanges
