#include "CCircuitEditorNodeItem.h"

#include "AxisRuns.h"
#include "CCircuitEditor.h"
#include "CCircuitEditorElementItem.h"
#include "CCircuitEditorElementNodeItem.h"

#include <ICircuitElement.h>
#include <ICircuitNode.h>
#include <Zef/Prompts.h>

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace
{
// The same path in memory of its size: a path made element by element keeps room for
// sixteen, and a large circuit keeps a path per node.
QPainterPath compactPath(const QPainterPath& path)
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

CCircuitEditorNodeItem::CCircuitEditorNodeItem(CCircuitEditor* editor) : m_editor(editor)
{
    // Position requests (a group move) reach itemChange and move the wires instead.
    // The exposed rectangle reaches paint, which draws only the wires inside it.
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges | ItemUsesExtendedStyleOption);
    setZValue(1.0);
    if (editor)
        editor->placeItem(this);
}

CCircuitEditorNodeItem::~CCircuitEditorNodeItem()
{
    // The node may already be gone: detach from the element items this item knows.
    detachFromElements();
    if (m_editor)
        m_editor->forgetItem(this);
}

void CCircuitEditorNodeItem::detachFromElements()
{
    const QVector<CCircuitEditorElementItem*> attached = m_attached.values();
    m_attached.clear();
    m_moved.clear();
    for (CCircuitEditorElementItem* e : attached)
        e->removeCircuitNodeItem(this);
}

void CCircuitEditorNodeItem::noteAttached(CCircuitEditorElementItem* item)
{
    if (item)
        m_attached.insert(item);
}

void CCircuitEditorNodeItem::noteDetached(CCircuitEditorElementItem* item)
{
    m_attached.remove(item);
    m_moved.remove(item);
}

ICircuitNode* CCircuitEditorNodeItem::circuitNode() const
{
    return m_nodeObject ? m_node : nullptr;
}

void CCircuitEditorNodeItem::setCircuitNode(ICircuitNode* node)
{
    if (!node || node == circuitNode())
        return;
    detachFromElements();
    m_node = node;
    m_nodeObject = node->containerObject();
    m_wireColor = Qt::blue;
    m_members.clear();
    for (int i = 0; i < node->elementNodeCount(); ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        if (!t)
            continue;
        m_members.insert(t);
        if (CCircuitEditorElementItem* e = m_editor ? m_editor->elementItem(t->parentElement()) : nullptr) {
            e->addCircuitNodeItem(this);
        }
        if (i == 0)
            m_wireColor = t->nodeColor();
    }
    updateNode();
}

bool CCircuitEditorNodeItem::locate(ICircuitElementNode* t, WireRouting::Terminal* at) const
{
    CCircuitEditorElementItem* e = t && m_editor ? m_editor->elementItem(t->parentElement()) : nullptr;
    CCircuitEditorElementNodeItem* ti = e ? e->nodeItem(t) : nullptr;
    if (!ti)
        return false;
    locate(e, ti, at);
    return true;
}

void CCircuitEditorNodeItem::locate(CCircuitEditorElementItem* e, CCircuitEditorElementNodeItem* ti,
                                    WireRouting::Terminal* at) const
{
    const QPointF P = ti->scenePos();
    const QRectF R = m_editor->snapToGrid(e->mapToScene(e->rect()).boundingRect());
    *at = {P, WireRouting::terminalDirection(P, R)};
}

void CCircuitEditorNodeItem::updateNode()
{
    m_routedCount = -1;
    if (m_manual)
        return;
    // While the program moves or pastes a group, every wire is routed once at the end.
    if (m_editor && m_editor->isInternalMove()) {
        m_editor->scheduleNodeUpdate(this);
        return;
    }
    // The wires drawn so far, for repainting only those that change.
    const QPainterPath before = m_internalShape;
    m_wireTerminals.clear();
    m_wireEnds.clear();
    m_wireIndex.clear();
    m_wireIndexValid = false;
    m_wireStartValid = false;
    m_translated = false;
    m_moved.clear();
    ICircuitNode* node = circuitNode();
    const int count = node && m_editor ? node->elementNodeCount() : 0;
    if (node && m_editor) {
        m_bendDistance = node->bendDistance();
        m_routedCount = count;
    }
    if (count <= 1) {
        prepareGeometryChange();
        m_internalShape = QPainterPath();
        updateItemShape();
        return;
    }
    m_wireTerminals.reserve(count);
    m_wireEnds.reserve(count);
    for (int i = 0; i < count; ++i) {
        ICircuitElementNode* t = node->elementNode(i);
        WireRouting::Terminal at;
        if (!locate(t, &at))
            continue;
        WireRouting::widen(m_box, at.point, m_wireEnds.isEmpty());
        m_wireTerminals.append(t);
        m_wireEnds.append(at);
    }
    drawWires(&before);
}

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
        const QList<CCircuitEditorElementNodeItem*> terminals = e->nodeItems();
        for (CCircuitEditorElementNodeItem* ti : terminals) {
            ICircuitElementNode* t = ti->elementNode();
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

void CCircuitEditorNodeItem::nodeChanged()
{
    ICircuitNode* node = circuitNode();
    if (!node)
        return;
    if (m_routedCount >= 0 && (node->elementNodeCount() != m_routedCount || node->bendDistance() == m_bendDistance))
        return;
    updateNode();
}

QString CCircuitEditorNodeItem::toolTipText() const
{
    ICircuitNode* node = circuitNode();
    return node ? node->nodeName() : QString();
}

void CCircuitEditorNodeItem::noteChanged()
{
    if (m_editor)
        m_editor->noteNodeChanged(circuitNode());
}

void CCircuitEditorNodeItem::setManuallyConnected(bool manual)
{
    if (manual != m_manual)
        noteChanged();
    m_manual = manual;
    updateNode();
    update();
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

void CCircuitEditorNodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    if (m_editor && circuitNode())
        emit m_editor->nodeClickEvent(circuitNode(), event->pos().toPoint(), event->button(), event->modifiers());
}

void CCircuitEditorNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
    if (m_editor && circuitNode())
        emit m_editor->nodeDoubleClickEvent(circuitNode(), event->pos().toPoint(), event->button(),
                                            event->modifiers());
}

void CCircuitEditorNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    ICircuitNode* node = circuitNode();
    if (!node || !m_editor)
        return;
    QMenu menu;
    QAction* remove = menu.addAction(QStringLiteral("Delete Node"));
    emit m_editor->nodeContextMenuEvent(node, &menu, event->modifiers());
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == remove && circuitNode())
        m_editor->on_removeNodeRequest(node);
}

void CCircuitEditorNodeItem::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_editor && circuitNode()) {
        m_editor->on_removeNodeRequest(circuitNode());
        return;
    }
    QGraphicsItem::keyPressEvent(event);
}

QVariant CCircuitEditorNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSelectedChange && m_editor && circuitNode()) {
        ICircuitNode* node = circuitNode();
        if (value.toBool()) {
            m_editor->on_circuitNodeSelected(node);
            emit m_editor->nodeSelected(node);
            if (scene())
                scene()->setFocusItem(this, Qt::OtherFocusReason);
        } else {
            emit m_editor->nodeUnselected(node);
        }
    } else if (change == ItemPositionChange) {
        const QPointF requested = value.toPointF();
        moveNodeBy(requested.x() - pos().x(), requested.y() - pos().y());
        return pos();
    }
    return QGraphicsItem::itemChange(change, value);
}
