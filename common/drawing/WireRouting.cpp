/*
 * Computes the wires of a node from the points and exit directions of its terminals. A junction is
 * chosen first, from the directions when there are two terminals and from the centre of their
 * bounding box when there are more, and is snapped to the grid. Then one wire per terminal is
 * appended, leaving along the terminal's direction and turning at right angles towards the
 * junction; a terminal without a direction gets a straight line. The run-out distance decides
 * whether a wire goes there directly or takes a detour.
 */
#include "WireRouting.h"

#include <QtGlobal>

namespace WireRouting
{
int gridCoordinate(double value, int grid)
{
    const int v = qRound(value);
    const int g = grid > 0 ? grid : 1;
    // Works on the magnitude and puts the sign back, so both sides of zero snap alike: with grid
    // 10, 15 gives 20 and -15 gives -20.
    const int a = qAbs(v);
    int q = a / g;
    if (a % g >= g / 2)
        ++q;
    return v < 0 ? -q * g : q * g;
}

QPointF gridPoint(const QPointF& p, int grid)
{
    return QPointF(gridCoordinate(p.x(), grid), gridCoordinate(p.y(), grid));
}

QRectF gridRect(const QRectF& rect, int grid)
{
    const QRectF n = rect.normalized();
    const QPointF tl = gridPoint(n.topLeft(), grid);
    const int g = grid > 0 ? grid : 1;
    if (int(n.width()) % g == 0 && int(n.height()) % g == 0)
        return QRectF(tl, n.size());
    return QRectF(tl, gridPoint(n.bottomRight(), grid));
}

int terminalDirection(const QPointF& p, const QRectF& r)
{
    const double bottom = r.y() + r.height();
    const double right = r.x() + r.width();
    // The first edge within 15 wins, so bottom and top go before the sides near a corner: in a 100
    // by 100 element at the origin, (100, 95) gives 4, not 1.
    if (qAbs(p.y() - bottom) < 15)
        return 4;
    if (qAbs(p.y() - r.y()) < 15)
        return 3;
    if (qAbs(p.x() - right) < 15)
        return 1;
    if (qAbs(p.x() - r.x()) < 15)
        return 2;
    return 0;
}

QPointF junctionOfTwo(const Terminal& a, const Terminal& b, double bend)
{
    const QPointF P0 = a.point;
    const QPointF P1 = b.point;
    const int d0 = a.direction;
    const int d1 = b.direction;
    const QPointF mid((P0.x() + P1.x()) / 2, (P0.y() + P1.y()) / 2);
    auto horizontal = [](int d) { return d == 1 || d == 2; };
    auto vertical = [](int d) { return d == 3 || d == 4; };
    if ((d0 == 1 && d1 == 2) || (d0 == 2 && d1 == 1) || (d0 == 3 && d1 == 4) || (d0 == 4 && d1 == 3))
        return mid;
    // The corner where the two straight runs cross: a at (0, 0) facing right and b at (100, 50)
    // facing up meet at (100, 0).
    if (horizontal(d0) && vertical(d1))
        return QPointF(P1.x(), P0.y());
    if (vertical(d0) && horizontal(d1))
        return QPointF(P0.x(), P1.y());
    // Facing the same way, both have to run past the farther one: x of 0 and 60 with bend 20 puts
    // the junction at 80.
    if (d0 == 1 && d1 == 1)
        return QPointF(qMax(P0.x(), P1.x()) + bend, mid.y());
    if (d0 == 2 && d1 == 2)
        return QPointF(qMin(P0.x(), P1.x()) - bend, mid.y());
    if (d0 == 4 && d1 == 4)
        return QPointF(mid.x(), qMax(P0.y(), P1.y()) + bend);
    if (d0 == 3 && d1 == 3)
        return QPointF(mid.x(), qMin(P0.y(), P1.y()) - bend);
    return mid;
}

bool faceEachOther(const Terminal& a, const Terminal& b)
{
    const QPointF& P0 = a.point;
    const QPointF& P1 = b.point;
    switch (a.direction * 10 + b.direction) {
    case 12: return P1.x() > P0.x();
    case 21: return P1.x() < P0.x();
    case 43: return P1.y() > P0.y();
    case 34: return P1.y() < P0.y();
    default: return false;
    }
}

void appendWire(const QPointF& from, const QPointF& to, int direction, double d, QPainterPath& path)
{
    const double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    path.moveTo(x1, y1);
    switch (direction) {
    case 1:
    case 2: {
        const bool straight = direction == 1 ? x2 > x1 + d : x1 - d > x2;
        if (straight) {
            path.lineTo(x2, y1);
            path.lineTo(x2, y2);
            break;
        }
        // The junction is behind or too near, so the wire runs out by d, crosses over and comes in
        // vertically. From (0, 0) facing right to (-50, 30) with d = 20 it passes (20, 0), (20,
        // 10) and (-50, 10).
        const double ym = (y1 - y2 >= 2 * d) ? y2 + d : y2 - d;
        const double xs = direction == 1 ? x1 + d : x1 - d;
        path.lineTo(xs, y1);
        path.lineTo(xs, ym);
        path.lineTo(x2, ym);
        path.lineTo(x2, y2);
        break;
    }
    case 3:
    case 4: {
        const bool straight = direction == 3 ? y1 - d > y2 : y2 > y1 + d;
        if (straight) {
            path.lineTo(x1, y2);
            path.lineTo(x2, y2);
            break;
        }
        const double xm = (x1 - x2 >= 2 * d) ? x2 + d : x2 - d;
        const double ys = direction == 3 ? y1 - d : y1 + d;
        path.lineTo(x1, ys);
        path.lineTo(xm, ys);
        path.lineTo(xm, y2);
        path.lineTo(x2, y2);
        break;
    }
    default:
        path.lineTo(x2, y2);
    }
}

void widen(QRectF& box, const QPointF& p, bool first)
{
    // The first point replaces the box, as a default one would pull (0, 0) into the result.
    if (first)
        box = QRectF(p, p);
    else
        box.setCoords(qMin(box.left(), p.x()), qMin(box.top(), p.y()), qMax(box.right(), p.x()),
                      qMax(box.bottom(), p.y()));
}

QPointF junction(const QVector<Terminal>& ends, const QRectF& box, double bend, int grid)
{
    if (ends.count() < 2)
        return ends.isEmpty() ? QPointF() : gridPoint(ends.first().point, grid);
    return gridPoint(ends.count() > 2 ? box.center() : junctionOfTwo(ends.at(0), ends.at(1), bend), grid);
}

QPainterPath route(const QVector<Terminal>& ends, const QPointF& junction, double bend)
{
    QPainterPath path;
    if (ends.count() < 2)
        return path;
    // Two terminals pointing at each other meet halfway with no run-out: closer than
    // twice the bend distance, the run-out would loop back around the junction.
    const double runOut = ends.count() == 2 && faceEachOther(ends.at(0), ends.at(1)) ? 0.0 : bend;
    for (const Terminal& t : ends)
        appendWire(t.point, junction, t.direction, runOut, path);
    return path;
}

QPainterPath route(const QVector<Terminal>& ends, double bend, int grid)
{
    QRectF box;
    for (int i = 0; i < ends.count(); ++i)
        widen(box, ends.at(i).point, i == 0);
    return route(ends, junction(ends, box, bend, grid), bend);
}
} // namespace WireRouting
