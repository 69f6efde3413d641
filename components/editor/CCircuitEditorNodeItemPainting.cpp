#include "CCircuitEditorNodeItem.h"
#include "CanvasFarWires.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

void CCircuitEditorNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (CanvasFarWires::drawnOn(painter))
        return; // the view drew the wires
    const QTransform& wt = painter->worldTransform();
    const double lod = option->levelOfDetailFromTransform(wt);
    const QColor color = paintColor();
    const int width = paintWidth();
    if (const QVector<QLineF>* runs = CanvasFarWires::isFarOut(wt, width) ? farRuns() : nullptr) {
        // The pen would be at most one pixel wide: its runs are pixel-wide rectangles, which
        // fill far quicker than the stroker draws lines.
        const double hx = 0.5 / qAbs(wt.m11());
        const double hy = 0.5 / qAbs(wt.m22());
        const QRectF exposed = option->exposedRect.adjusted(-2 * hx, -2 * hy, 2 * hx, 2 * hy);
        const bool whole = option->exposedRect.isEmpty() || exposed.contains(m_bounds);
        const QColor faint = CanvasFarWires::runColor(color, width, wt);
        const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::Antialiasing, false);
        for (const QLineF& s : *runs) {
            const QRectF run = CanvasFarWires::runRect(s, hx, hy);
            if (whole || exposed.intersects(run))
                painter->fillRect(run, faint);
        }
        painter->setRenderHint(QPainter::Antialiasing, smooth);
        return;
    }
    // Far out, a wire is a pixel or two wide: smoothing it costs much and shows nothing.
    const bool far = lod < 0.5;
    const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
    if (far)
        painter->setRenderHint(QPainter::Antialiasing, false);
    strokeWires(painter, option->exposedRect, lod, color, width);
    if (far)
        painter->setRenderHint(QPainter::Antialiasing, smooth);
}

void CCircuitEditorNodeItem::paintOver(QPainter* painter, const QRectF& area) const
{
    if (!m_bounds.intersects(area))
        return;
    strokeWires(painter, area, QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()),
                paintColor(), paintWidth());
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

QColor CCircuitEditorNodeItem::paintColor() const
{
    return isSelected() ? m_wireColor.darker(120) : m_wireColor;
}

int CCircuitEditorNodeItem::paintWidth() const
{
    return isSelected() ? 4 : 2;
}

const QVector<QLineF>* CCircuitEditorNodeItem::farRuns() const
{
    return axisSegments() ? &m_segments : nullptr;
}
