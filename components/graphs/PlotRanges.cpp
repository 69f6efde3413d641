/*
 * Computes the bounds of plotted points and widens ranges without extent, with a rectangle of
 * negative width standing for no points. finiteBounds() yields one per series, unite() joins them,
 * and open() gives a side of zero length some width.
 */
#include "PlotRanges.h"

#include <qwt_point_data.h>
#include <qwt_series_data.h>

#include <cmath>

namespace PlotRanges
{
QRectF none() { return QRectF(1.0, 1.0, -2.0, -2.0); }

QRectF finiteBounds(const QwtSeriesData<QPointF>* series)
{
    if (!series)
        return none();
    // Array data is read straight from its vectors, which saves a virtual sample() call per point.
    const auto* arrays = dynamic_cast<const QwtPointArrayData*>(series);
    const double* xs = arrays ? arrays->xData().constData() : nullptr;
    const double* ys = arrays ? arrays->yData().constData() : nullptr;
    const size_t n = series->size();
    double left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const QPointF p = xs ? QPointF(xs[i], ys[i]) : series->sample(i);
        if (!isFinite(p))
            continue;
        if (!any) {
            left = right = p.x();
            top = bottom = p.y();
            any = true;
            continue;
        }
        left = qMin(left, p.x());
        right = qMax(right, p.x());
        top = qMin(top, p.y());
        bottom = qMax(bottom, p.y());
    }
    return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : none();
}

QRectF unite(const QRectF& a, const QRectF& b)
{
    // QRectF::united() would leave out a rectangle of zero width and height, which here is a
    // single point and must count.
    if (!holdsPoints(a))
        return b;
    if (!holdsPoints(b))
        return a;
    return QRectF(QPointF(qMin(a.left(), b.left()), qMin(a.top(), b.top())),
                  QPointF(qMax(a.right(), b.right()), qMax(a.bottom(), b.bottom())));
}

void open(double& lo, double& hi)
{
    if (lo != hi || !std::isfinite(lo))
        return;
    // For 250 the logarithm is about 2.4, so the unit is 100 and the range [150, 350]. 0 has no
    // logarithm and is handled apart.
    const double unit = lo == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::abs(lo))));
    lo -= unit;
    hi += unit;
}

QRectF open(const QRectF& r)
{
    if (!holdsPoints(r))
        return r;
    double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    open(left, right);
    open(top, bottom);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}
} // namespace PlotRanges
