#pragma once
// Automatic wire routing of a circuit node: one wire from each terminal to a common
// junction, with horizontal and vertical runs. The canvas and the server's diagram
// route alike.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace WireRouting
{
// A located terminal: its scene point and the side it leaves its element by
// (1 right, 2 left, 3 top, 4 bottom, 0 none).
struct Terminal
{
    QPointF point;
    int direction;
};

// A coordinate snapped to the nearest multiple of grid (halves away from zero).
int gridCoordinate(double value, int grid);
QPointF gridPoint(const QPointF& p, int grid);
// The rectangle's corner snapped, and its size kept when it is whole grid steps, else
// its far corner snapped too.
QRectF gridRect(const QRectF& rect, int grid);

// Direction a terminal at p leaves an element of scene rectangle r.
int terminalDirection(const QPointF& p, const QRectF& r);
// The junction point of two located terminals, before snapping.
QPointF junctionOfTwo(const Terminal& a, const Terminal& b, double bend);
// Whether two terminals point at each other (each lies on the side the other faces).
bool faceEachOther(const Terminal& a, const Terminal& b);
// Appends one wire from a terminal point to the junction.
void appendWire(const QPointF& from, const QPointF& to, int direction, double bend, QPainterPath& path);
// Grows box by p (QRectF::united ignores the empty box of a single point).
void widen(QRectF& box, const QPointF& p, bool first);
// The snapped junction of a node's located terminals; box holds all their points.
QPointF junction(const QVector<Terminal>& ends, const QRectF& box, double bend, int grid);
// The wires of the located terminals to the junction (empty for fewer than two).
QPainterPath route(const QVector<Terminal>& ends, const QPointF& junction, double bend);
// The same, with the box and junction made here.
QPainterPath route(const QVector<Terminal>& ends, double bend, int grid);
} // namespace WireRouting
