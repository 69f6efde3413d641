#include "CCircuitEditorNodeItem.h"

#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>

#include <QGraphicsScene>

#include <algorithm>

namespace
{
// The subpaths of a path, each by its first element and its end.
QVector<QPair<int, int>> subpathsOf(const QPainterPath& path)
{
    QVector<QPair<int, int>> parts;
    const int n = path.elementCount();
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && !path.elementAt(j).isMoveTo())
            ++j;
        parts.append({i, j});
        i = j;
    }
    return parts;
}

// A subpath's points hashed (64 bits: two wires of a net hardly ever share one).
quint64 subpathHash(const QPainterPath& path, const QPair<int, int>& part)
{
    QVector<double> points;
    points.reserve(2 * (part.second - part.first));
    for (int k = part.first; k < part.second; ++k) {
        const QPainterPath::Element e = path.elementAt(k);
        points << e.x << e.y;
    }
    const size_t bytes = size_t(points.size()) * sizeof(double);
    return quint64(qHashBits(points.constData(), bytes, 0x9e3779b9u)) << 32 |
           qHashBits(points.constData(), bytes, 0x85ebca6bu);
}

QPainterPath subpath(const QPainterPath& path, const QPair<int, int>& part)
{
    QPainterPath p;
    for (int k = part.first; k < part.second; ++k) {
        const QPainterPath::Element e = path.elementAt(k);
        if (e.isMoveTo())
            p.moveTo(e.x, e.y);
        else
            p.lineTo(e.x, e.y);
    }
    return p;
}
} // namespace

bool CCircuitEditorNodeItem::repaintChangedWires(const QPainterPath& before, const QPainterPath& after)
{
    // A large net drawn again around the same junction mostly keeps its wires: only
    // those that came or went are repainted, within the box it keeps (as redrawWires).
    if (m_wireEnds.count() <= LargeNet || before.isEmpty() || !scene() || !isVisible())
        return false;
    const double half = 0.75 * m_editor->gridSize() / 2;
    const QRectF bounds = after.boundingRect().adjusted(-half, -half, half, half);
    const double margin = 10 * m_editor->gridSize();
    if (!m_bounds.contains(bounds) || !bounds.adjusted(-margin, -margin, margin, margin).contains(m_bounds))
        return false;
    for (int i = 0; i < before.elementCount(); ++i)
        if (before.elementAt(i).isCurveTo())
            return false;
    const QVector<QPair<int, int>> was = subpathsOf(before), now = subpathsOf(after);
    QHash<quint64, int> kept;
    kept.reserve(was.size());
    for (const auto& part : was)
        ++kept[subpathHash(before, part)];
    QVector<QPainterPath> changed;
    for (const auto& part : now) {
        auto it = kept.find(subpathHash(after, part));
        if (it != kept.end() && it.value() > 0)
            --it.value();
        else
            changed << subpath(after, part);
    }
    for (const auto& part : was) {
        auto it = kept.find(subpathHash(before, part));
        if (it != kept.end() && it.value() > 0) {
            --it.value();
            changed << subpath(before, part);
        }
    }
    m_internalShape = after;
    m_itemShapeValid = false;
    m_segmentsState = 0;
    m_subpathsValid = false;
    if (changed.count() <= 64) {
        for (const QPainterPath& wire : qAsConst(changed))
            repaintRuns(wire);
    } else {
        QRectF dirty;
        for (const QPainterPath& wire : qAsConst(changed))
            dirty |= wire.boundingRect();
        scene()->update(mapRectToScene(dirty.adjusted(-half - 1, -half - 1, half + 1, half + 1)));
    }
    return true;
}

void CCircuitEditorNodeItem::drawWires(const QPainterPath* before)
{
    m_wireStartValid = false;
    m_translated = false;
    if (m_wireEnds.count() < 2) {
        if (!m_internalShape.isEmpty()) {
            prepareGeometryChange();
            m_internalShape = QPainterPath();
            updateItemShape();
        }
        return;
    }
    m_junction = WireRouting::junction(m_wireEnds, m_box, m_bendDistance, m_editor->gridSize());
    const QPainterPath path = compactPath(WireRouting::route(m_wireEnds, m_junction, m_bendDistance));
    if (before && repaintChangedWires(*before, path))
        return;
    prepareGeometryChange();
    m_internalShape = path;
    updateItemShape();
    update();
}

int CCircuitEditorNodeItem::wireIndex(ICircuitElementNode* terminal) const
{
    if (m_wireTerminals.count() <= LargeNet)
        return m_wireTerminals.indexOf(terminal);
    if (!m_wireIndexValid) {
        m_wireIndex.clear();
        m_wireIndex.reserve(m_wireTerminals.count());
        for (int i = 0; i < m_wireTerminals.count(); ++i)
            m_wireIndex.insert(m_wireTerminals.at(i), i);
        m_wireIndexValid = true;
    }
    return m_wireIndex.value(terminal, -1);
}

bool CCircuitEditorNodeItem::wireStarts() const
{
    if (m_wireStartValid)
        return true;
    m_wireStart.clear();
    m_wireStart.reserve(m_wireEnds.count());
    for (int i = 0; i < m_internalShape.elementCount(); ++i)
        if (m_internalShape.elementAt(i).isMoveTo())
            m_wireStart.append(i);
    // A wire of no length leaves no subpath of its own.
    m_wireStartValid =
        m_wireStart.count() == m_wireEnds.count() && !m_wireStart.isEmpty() && m_wireStart.first() == 0;
    if (!m_wireStartValid)
        m_wireStart = QVector<int>();
    return m_wireStartValid;
}

void CCircuitEditorNodeItem::elementMoved(CCircuitEditorElementItem* item)
{
    if (!item || m_manual || m_routedCount < 0) {
        updateNode();
        return;
    }
    m_moved.insert(item);
    if (m_editor && m_editor->isInternalMove())
        m_editor->scheduleNodeUpdate(this);
    else
        followMoves();
}

void CCircuitEditorNodeItem::followMoves()
{
    const QVector<CCircuitEditorElementItem*> moved = m_moved.values();
    m_moved.clear();
    ICircuitNode* node = circuitNode();
    if (m_manual || !node || !m_editor || moved.isEmpty() || m_routedCount < 0 ||
        node->elementNodeCount() != m_routedCount || node->bendDistance() != m_bendDistance ||
        m_wireEnds.count() < 2) {
        updateNode();
        return;
    }
    // The moved terminals located again; the others stay where the last routing found them.
    QVector<int> changed;
    QVector<QPointF> was;
    int found = 0;
    for (CCircuitEditorElementItem* e : moved) {
        for (int ti = 0; ti < e->terminalCount(); ++ti) {
            ICircuitElementNode* t = e->terminal(ti);
            if (!t || !m_members.contains(t))
                continue;
            const int i = wireIndex(t);
            if (i < 0) {
                updateNode();
                return;
            }
            WireRouting::Terminal at;
            locate(e, ti, &at);
            ++found;
            const WireRouting::Terminal old = m_wireEnds.at(i);
            if (at.point == old.point && at.direction == old.direction)
                continue;
            was.append(old.point);
            m_wireEnds[i] = at;
            changed.append(i);
        }
    }
    // Wires moved with the node stand only when all their ends moved along.
    const bool translated = m_translated;
    m_translated = false;
    if (translated && found != m_wireEnds.count()) {
        updateNode();
        return;
    }
    if (changed.isEmpty() && !translated)
        return;
    bool onEdge = false;
    for (const QPointF& p : qAsConst(was))
        onEdge = onEdge || p.x() == m_box.left() || p.x() == m_box.right() || p.y() == m_box.top() ||
                 p.y() == m_box.bottom();
    if (onEdge) {
        for (int i = 0; i < m_wireEnds.count(); ++i)
            WireRouting::widen(m_box, m_wireEnds.at(i).point, i == 0);
    } else {
        for (int i : qAsConst(changed))
            WireRouting::widen(m_box, m_wireEnds.at(i).point, false);
    }
    const QPointF junction = WireRouting::junction(m_wireEnds, m_box, m_bendDistance, m_editor->gridSize());
    // Past a quarter of the wires, or with the junction moved, all are routed from their ends.
    const bool many = m_wireEnds.count() <= 3 || 4 * changed.count() > m_wireEnds.count();
    if (junction != m_junction || (!changed.isEmpty() && many)) {
        drawWires();
        return;
    }
    if (!changed.isEmpty())
        redrawWires(changed);
}

void CCircuitEditorNodeItem::redrawWires(const QVector<int>& changed)
{
    if (!wireStarts()) {
        drawWires();
        return;
    }
    const int n = m_internalShape.elementCount();
    const int wires = m_wireEnds.count();
    auto endOf = [&](int i) { return i + 1 < wires ? m_wireStart.at(i + 1) : n; };
    // In the wires' order, each with its new path.
    QVector<QPair<int, QPainterPath>> fresh;
    fresh.reserve(changed.count());
    bool inPlace = true;
    int count = n;
    for (int i : changed) {
        QPainterPath wire;
        const WireRouting::Terminal& end = m_wireEnds.at(i);
        WireRouting::appendWire(end.point, m_junction, end.direction, m_bendDistance, wire);
        if (wire.elementCount() < 2) { // a wire of no length: routed with the others
            drawWires();
            return;
        }
        const int old = endOf(i) - m_wireStart.at(i);
        inPlace = inPlace && wire.elementCount() == old;
        count += wire.elementCount() - old;
        fresh.append({i, wire});
    }
    using Fresh = QPair<int, QPainterPath>;
    std::sort(fresh.begin(), fresh.end(), [](const Fresh& a, const Fresh& b) { return a.first < b.first; });
    // A few wires repaint their runs, many the box around them all (old and new).
    const bool few = fresh.count() <= 64;
    QRectF dirty;
    for (const auto& f : qAsConst(fresh)) {
        QPainterPath old;
        for (int k = m_wireStart.at(f.first); k < endOf(f.first); ++k) {
            const QPainterPath::Element e = m_internalShape.elementAt(k);
            if (e.isMoveTo())
                old.moveTo(e.x, e.y);
            else
                old.lineTo(e.x, e.y);
        }
        if (few)
            repaintRuns(old);
        dirty |= old.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5) |
                 f.second.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    }
    if (inPlace) {
        for (const auto& f : qAsConst(fresh))
            for (int k = 0; k < f.second.elementCount(); ++k) {
                const QPainterPath::Element e = f.second.elementAt(k);
                m_internalShape.setElementPositionAt(m_wireStart.at(f.first) + k, e.x, e.y);
            }
        if (m_subpathsValid && m_subpaths.count() == wires) {
            for (const auto& f : qAsConst(fresh))
                m_subpaths[f.first].box = f.second.boundingRect();
        } else {
            m_subpathsValid = false;
        }
        // Runs in the path's order: the run ending at element k of wire i is k - i - 1.
        if (m_segmentsState == 1 && m_rawRuns && m_segments.count() == n - wires) {
            for (const auto& f : qAsConst(fresh))
                for (int k = 1; k < f.second.elementCount(); ++k) {
                    const QPainterPath::Element a = f.second.elementAt(k - 1), b = f.second.elementAt(k);
                    m_segments[m_wireStart.at(f.first) + k - f.first - 1] = QLineF(a.x, a.y, b.x, b.y);
                }
        } else {
            m_segmentsState = 0;
        }
    } else {
        // The kept wires copied, the new ones put in their places.
        QPainterPath path;
        path.reserve(count);
        QVector<int> starts;
        starts.reserve(wires);
        int next = 0;
        for (int i = 0; i < wires; ++i) {
            // A path reserved before its first element holds a move to the origin, which
            // the first wire's move replaces.
            starts.append(path.isEmpty() ? 0 : path.elementCount());
            const bool isNew = next < fresh.count() && fresh.at(next).first == i;
            const QPainterPath& from = isNew ? fresh.at(next).second : m_internalShape;
            const int first = isNew ? 0 : m_wireStart.at(i), last = isNew ? from.elementCount() : endOf(i);
            for (int k = first; k < last; ++k) {
                const QPainterPath::Element e = from.elementAt(k);
                if (e.isMoveTo())
                    path.moveTo(e.x, e.y);
                else
                    path.lineTo(e.x, e.y);
            }
            next += isNew;
        }
        path.setFillRule(m_internalShape.fillRule());
        m_internalShape = path;
        m_wireStart = starts;
        m_subpathsValid = false;
        m_segmentsState = 0;
    }
    m_itemShapeValid = false;
    const double half = 0.75 * m_editor->gridSize() / 2;
    const QRectF bounds = m_internalShape.boundingRect().adjusted(-half, -half, half, half);
    // A new box repaints the whole net, which may span the drawing: a large net keeps
    // its box while the wires stay in it and shrink by no more than a margin, so that
    // a group nudged back and forth repaints only its own wires.
    const double margin = 10 * m_editor->gridSize();
    const bool keep = wires > LargeNet && m_bounds.contains(bounds) &&
                      bounds.adjusted(-margin, -margin, margin, margin).contains(m_bounds);
    if (bounds != m_bounds && !keep) {
        prepareGeometryChange();
        m_bounds = bounds;
        update();
    } else if (few) {
        for (const auto& f : qAsConst(fresh))
            repaintRuns(f.second);
    } else if (QGraphicsScene* s = isVisible() ? scene() : nullptr) {
        s->update(mapRectToScene(dirty.adjusted(-half - 1, -half - 1, half + 1, half + 1)));
    }
}

void CCircuitEditorNodeItem::terminalJoined(ICircuitElementNode* terminal)
{
    if (!terminal)
        return;
    m_members.insert(terminal);
    ICircuitNode* node = circuitNode();
    // Up to three located terminals the junction follows its own rules: route afresh.
    if (!node || !m_editor || m_manual || m_editor->isInternalMove() || m_routedCount < 0 || m_wireEnds.count() < 3 ||
        node->elementNodeCount() != m_routedCount + 1 || node->elementNode(m_routedCount) != terminal) {
        updateNode();
        return;
    }
    ++m_routedCount;
    WireRouting::Terminal at;
    if (!locate(terminal, &at))
        return; // not on the canvas: left out, as routing leaves it out
    WireRouting::widen(m_box, at.point, false);
    if (m_wireIndexValid)
        m_wireIndex.insert(terminal, m_wireTerminals.count());
    m_wireTerminals.append(terminal);
    m_wireEnds.append(at);
    const QPointF junction = WireRouting::junction(m_wireEnds, m_box, m_bendDistance, m_editor->gridSize());
    if (junction != m_junction) {
        drawWires();
        return;
    }
    QPainterPath wire;
    WireRouting::appendWire(at.point, m_junction, at.direction, m_bendDistance, wire);
    const double half = 0.75 * m_editor->gridSize() / 2;
    const QRectF bounds = m_bounds | wire.boundingRect().adjusted(-half, -half, half, half);
    // Within the old bounds only the new wire is repainted; a wider box repaints the item.
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
    const int firstElement = m_internalShape.elementCount();
    m_internalShape.addPath(wire);
    m_itemShapeValid = false;
    m_wireStartValid = false;
    if (m_segmentsState == 1)
        appendRuns(firstElement);
    if (m_subpathsValid)
        appendSubpaths(firstElement);
    repaintRuns(wire);
}

void CCircuitEditorNodeItem::terminalLeft(ICircuitElementNode* terminal)
{
    if (!terminal)
        return;
    m_members.remove(terminal);
    ICircuitNode* node = circuitNode();
    if (!node || !m_editor || m_manual || m_editor->isInternalMove() || m_routedCount < 0 || m_wireEnds.count() < 5 ||
        node->elementNodeCount() != m_routedCount - 1) {
        updateNode();
        return;
    }
    --m_routedCount;
    const int index = wireIndex(terminal);
    if (index < 0)
        return; // it had no wire
    m_wireTerminals.remove(index);
    m_wireEnds.remove(index);
    m_wireIndexValid = false;
    m_wireStartValid = false;
    for (int i = 0; i < m_wireEnds.count(); ++i)
        WireRouting::widen(m_box, m_wireEnds.at(i).point, i == 0);
    const QPointF junction = WireRouting::junction(m_wireEnds, m_box, m_bendDistance, m_editor->gridSize());
    if (junction != m_junction) {
        drawWires();
        return;
    }
    // The other wires stay as they are: the path without the wire's own subpath (one
    // subpath per wire, unless a wire of no length left none).
    int subpaths = 0;
    for (int i = 0; i < m_internalShape.elementCount(); ++i)
        subpaths += m_internalShape.elementAt(i).isMoveTo();
    if (subpaths != m_wireEnds.count() + 1) {
        drawWires();
        return;
    }
    QPainterPath path, gone;
    int subpath = -1;
    for (int i = 0; i < m_internalShape.elementCount(); ++i) {
        const QPainterPath::Element e = m_internalShape.elementAt(i);
        if (e.isMoveTo())
            ++subpath;
        QPainterPath& into = subpath == index ? gone : path;
        if (e.isMoveTo())
            into.moveTo(e.x, e.y);
        else
            into.lineTo(e.x, e.y);
    }
    const double half = 0.75 * m_editor->gridSize() / 2;
    const QRectF bounds = path.isEmpty() ? QRectF() : path.boundingRect().adjusted(-half, -half, half, half);
    // Bounds that stay: only the wire that went is repainted; else the item is.
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_internalShape = path;
        updateItemShape();
        return;
    }
    m_internalShape = path;
    m_itemShapeValid = false;
    m_segmentsState = 0;
    m_subpathsValid = false;
    repaintRuns(gone);
}

void CCircuitEditorNodeItem::repaintRuns(const QPainterPath& wire)
{
    QGraphicsScene* s = scene();
    if (!s || !isVisible())
        return;
    // Wide enough for the selected pen and its square caps, and the smoothed edge.
    const double half = 0.75 * (m_editor ? m_editor->gridSize() : 10) / 2 + 1;
    QPointF current;
    for (int i = 0; i < wire.elementCount(); ++i) {
        const QPainterPath::Element e = wire.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isLineTo())
            s->update(mapRectToScene(QRectF(current, p).normalized().adjusted(-half, -half, half, half)));
        else if (!e.isMoveTo()) // a curve: its whole box
            s->update(mapRectToScene(wire.boundingRect().adjusted(-half, -half, half, half)));
        current = p;
    }
}

const QVector<CCircuitEditorNodeItem::Subpath>& CCircuitEditorNodeItem::subpaths() const
{
    if (!m_subpathsValid) {
        m_subpaths.clear();
        appendSubpaths(0);
        m_subpathsValid = true;
    }
    return m_subpaths;
}

void CCircuitEditorNodeItem::appendSubpaths(int firstElement) const
{
    const int n = m_internalShape.elementCount();
    for (int i = firstElement; i < n;) {
        const QPainterPath::Element start = m_internalShape.elementAt(i);
        double left = start.x, right = start.x, top = start.y, bottom = start.y;
        int j = i + 1;
        for (; j < n && !m_internalShape.elementAt(j).isMoveTo(); ++j) {
            const QPainterPath::Element e = m_internalShape.elementAt(j);
            left = qMin(left, e.x);
            right = qMax(right, e.x);
            top = qMin(top, e.y);
            bottom = qMax(bottom, e.y);
        }
        // A curve's control points hold it, so their box holds the curve.
        m_subpaths.append(Subpath{QRectF(QPointF(left, top), QPointF(right, bottom)), i, j});
        i = j;
    }
}
