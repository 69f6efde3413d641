#include "CCircuitEditorNodeItem.h"

#include "AxisRuns.h"
#include "CCircuitEditor.h"

#include <QPainterPathStroker>

namespace
{
// The straight runs of the path's elements from the first one on; false when one is
// neither horizontal nor vertical, or a curve.
bool axisRunsOf(const QPainterPath& path, int first, QVector<QLineF>* runs)
{
    QPointF current(0, 0);
    for (int i = first; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            current = p;
        } else if (e.isLineTo() && (p.x() == current.x() || p.y() == current.y())) {
            runs->append(QLineF(current, p));
            current = p;
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

QPainterPath CCircuitEditorNodeItem::compactPath(const QPainterPath& path)
{
    const int n = path.elementCount();
    if (n == 0)
        return QPainterPath();
    QPainterPath exact(path.elementAt(0));
    exact.reserve(n);
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            exact.moveTo(e);
        } else if (e.isLineTo()) {
            exact.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < n) {
            exact.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    exact.setFillRule(path.fillRule());
    return exact;
}

void CCircuitEditorNodeItem::addShape(const QPainterPath& path, bool replace)
{
    prepareGeometryChange();
    m_wireStartValid = false;
    if (replace)
        m_internalShape = compactPath(path);
    else
        m_internalShape.addPath(mapFromScene(path));
    updateItemShape();
    m_manual = true;
    noteChanged();
    update();
    if (m_editor)
        m_editor->scheduleModified();
}

void CCircuitEditorNodeItem::moveNodeBy(double dx, double dy)
{
    prepareGeometryChange();
    m_internalShape.translate(dx, dy);
    const bool runsMade = m_segmentsState == 1;
    updateItemShape();
    // The far-view runs move along (runs that met still meet).
    if (runsMade) {
        for (QLineF& run : m_segments)
            run.translate(dx, dy);
        m_segmentsState = 1;
    }
    // Routed wires keep their ends with them: the elements' move that should follow
    // finds them in place.
    if (!m_manual && m_routedCount >= 0) {
        const QPointF d(dx, dy);
        for (WireRouting::Terminal& end : m_wireEnds)
            end.point += d;
        m_box.translate(d);
        m_junction += d;
        m_translated = true;
    }
    noteChanged();
    if (m_editor)
        m_editor->scheduleModified();
    update();
}

void CCircuitEditorNodeItem::updateItemShape()
{
    // The stroked outline is made when picking first needs it; the bounds are known now.
    m_itemShapeValid = false;
    m_segmentsState = 0;
    m_subpathsValid = false;
    if (m_internalShape.isEmpty()) {
        m_bounds = QRectF();
        m_itemShape = QPainterPath();
        m_itemShapeValid = true;
        return;
    }
    const double half = 0.75 * (m_editor ? m_editor->gridSize() : 10) / 2;
    m_bounds = m_internalShape.boundingRect().adjusted(-half, -half, half, half);
}

QRectF CCircuitEditorNodeItem::boundingRect() const
{
    return m_bounds;
}

QRectF CCircuitEditorNodeItem::wireBounds() const
{
    if (m_internalShape.isEmpty())
        return QRectF();
    const double half = 0.75 * (m_editor ? m_editor->gridSize() : 10) / 2;
    return m_internalShape.boundingRect().adjusted(-half, -half, half, half);
}

QPainterPath CCircuitEditorNodeItem::shape() const
{
    if (!m_itemShapeValid) {
        QPainterPathStroker stroker;
        stroker.setWidth(0.75 * (m_editor ? m_editor->gridSize() : 10));
        m_itemShape = stroker.createStroke(m_internalShape);
        m_itemShapeValid = true;
    }
    return m_itemShape;
}

bool CCircuitEditorNodeItem::lineContainsPoint(const QLineF& line, const QPointF& p)
{
    const QRectF square(p.x() - 10, p.y() - 10, 20, 20);
    // A segment wholly inside the square (a short stub) is a hit as well.
    if (square.contains(line.p1()) && square.contains(line.p2()))
        return true;
    const QLineF edges[] = {QLineF(square.topLeft(), square.bottomLeft()), QLineF(square.topLeft(), square.topRight()),
                            QLineF(square.topRight(), square.bottomRight()),
                            QLineF(square.bottomLeft(), square.bottomRight())};
    for (const QLineF& edge : edges)
        if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

bool CCircuitEditorNodeItem::contains(const QPointF& point) const
{
    QPointF current(0, 0);
    for (int i = 0; i < m_internalShape.elementCount(); ++i) {
        const QPainterPath::Element e = m_internalShape.elementAt(i);
        if (e.isMoveTo()) {
            current = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            const QPointF end(e.x, e.y);
            if (lineContainsPoint(QLineF(current, end), point))
                return true;
            current = end;
        }
    }
    return false;
}

bool CCircuitEditorNodeItem::axisSegments() const
{
    if (m_segmentsState == 0) {
        m_segments.clear();
        m_segmentsState = axisRunsOf(m_internalShape, 0, &m_segments) ? 1 : 2;
        if (m_segmentsState == 2)
            m_segments.clear();
        // A large net keeps its runs in the path's order, so that a redrawn wire
        // replaces its own: joined or apart, runs that meet are drawn alike.
        m_rawRuns = m_wireEnds.count() > LargeNet && !m_manual;
        if (!m_rawRuns)
            m_segments = AxisRuns::joinMeeting(m_segments);
    }
    return m_segmentsState == 1;
}

void CCircuitEditorNodeItem::appendRuns(int firstElement)
{
    // Runs that meet are drawn the same joined or apart: the new ones are joined among
    // themselves only.
    QVector<QLineF> runs;
    if (!axisRunsOf(m_internalShape, firstElement, &runs)) {
        m_segmentsState = 0;
        m_segments.clear();
        return;
    }
    m_segments += m_rawRuns ? runs : AxisRuns::joinMeeting(runs);
}
