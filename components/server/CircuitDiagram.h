#pragma once
// The picture of a loaded circuit and its image map: for every element the rectangle
// its symbol covers ("E" and the element's index) and for every node the outline of
// its wire ("N" and the node's index), as polygon coordinates in picture pixels.
#include <QPixmap>
#include <QTransform>
#include <QVariantMap>

class ICircuit;
class QDomElement;

namespace CircuitDiagram
{
// The largest width and height of a diagram, and the most pixels it has; a larger
// drawing is scaled down (the image map with it).
const int MaxSide = 8192;
const qint64 MaxPixels = 4 * 1024 * 1024;

struct Diagram
{
    QPixmap picture;
    QVariantMap map;
    // Scene (project) coordinates to picture pixels.
    QTransform sceneToPicture;
};

// Draws the circuit and the text boxes found below root (at any depth).
Diagram draw(ICircuit* circuit, const QDomElement& root);

// Rounds to the nearest integer, halves upwards (2.5 gives 3, -2.5 gives -2).
int roundHalfUp(double value);
} // namespace CircuitDiagram
