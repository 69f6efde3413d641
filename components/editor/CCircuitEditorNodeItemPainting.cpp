#include "CCircuitEditorNodeItem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

void CCircuitEditorNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QTransform& wt = painter->worldTransform();
    const double lod = option->levelOfDetailFromTransform(wt);
    const bool selected = isSelected();
    const QColor color = selected ? m_wireColor.darker(120) : m_wireColor;
    const int width = selected ? 4 : 2;
    // Far out, a wire is a pixel or two wide: smoothing it costs much and shows nothing.
    const bool far = lod < 0.5;
    const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
    if (far)
        painter->setRenderHint(QPainter::Antialiasing, false);
    if (far && width * lod <= 1 && wt.type() <= QTransform::TxScale && axisSegments()) {
        // The pen would be at most one pixel wide: its runs are pixel-wide rectangles, which
        // fill far quicker than the stroker draws lines. Like the stroker, a thinner pen
        // shows as a fainter pixel.
        const double hx = 0.5 / qAbs(wt.m11());
        const double hy = 0.5 / qAbs(wt.m22());
        const QRectF exposed = option->exposedRect.adjusted(-2 * hx, -2 * hy, 2 * hx, 2 * hy);
        const bool whole = option->exposedRect.isEmpty() || exposed.contains(m_bounds);
        QColor faint = color;
        faint.setAlphaF(color.alphaF() * qBound(0, int(256 * width * lod), 256) / 256.0);
        for (const QLineF& s : qAsConst(m_segments)) {
            // Across the run one pixel, along it only what it covers (a short stub may show nothing).
            const QRectF r = QRectF(s.p1(), s.p2()).normalized();
            const QRectF run = s.y1() == s.y2() ? r.adjusted(0, -hy, 0, hy) : r.adjusted(-hx, 0, hx, 0);
            if (whole || exposed.intersects(run))
                painter->fillRect(run, faint);
        }
    } else {
        strokeWires(painter, option->exposedRect, lod, color, width);
    }
    if (far)
        painter->setRenderHint(QPainter::Antialiasing, smooth);
}

void CCircuitEditorNodeItem::paintOver(QPainter* painter, const QRectF& area) const
{
    if (!m_bounds.intersects(area))
        return;
    const bool selected = isSelected();
    strokeWires(painter, area, QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()),
                selected ? m_wireColor.darker(120) : m_wireColor, selected ? 4 : 2);
}

void CCircuitEditorNodeItem::strokeWires(QPainter* painter, const QRectF& area, double lod, const QColor& color,
                                         int width) const
{
    // Only what may show in the area is drawn (a change repaints a strip of a net that
    // spans the drawing); the pen's reach and the smoothed edge count.
    const double reach = width + 2 / qMax(lod, 1e-6);
    const QRectF exposed = area.adjusted(-reach, -reach, reach, reach);
    const bool whole = area.isEmpty() || exposed.contains(m_bounds);
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    painter->setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    const QVector<Subpath>& parts = whole ? QVector<Subpath>() : subpaths();
    if (whole || parts.size() < 8) {
        painter->drawPath(m_internalShape);
    } else {
        // The subpaths that reach the area, as one path: inside it the stroke is the
        // whole path's.
        QPainterPath shown;
        for (const Subpath& part : parts) {
            // (a straight wire's box has no width: intersects() would pass it over)
            if (!exposed.intersects(part.box.adjusted(-0.5, -0.5, 0.5, 0.5)))
                continue;
            for (int i = part.first; i < part.end; ++i) {
                const QPainterPath::Element e = m_internalShape.elementAt(i);
                if (e.isMoveTo()) {
                    shown.moveTo(e);
                } else if (e.isLineTo()) {
                    shown.lineTo(e);
                } else if (e.isCurveTo() && i + 2 < part.end) {
                    shown.cubicTo(e, m_internalShape.elementAt(i + 1), m_internalShape.elementAt(i + 2));
                    i += 2;
                }
            }
        }
        shown.setFillRule(m_internalShape.fillRule());
        painter->drawPath(shown);
    }
    painter->setPen(pen);
    painter->setBrush(brush);
}
