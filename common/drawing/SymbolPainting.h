#pragma once
// Drawing an element's SVG symbol, mirrored for the element's flip (1 top to bottom,
// 2 left to right), as the canvas and the server's pictures draw it.
#include <QPixmap>
#include <QPointF>

class QPainter;
class QSvgRenderer;

namespace SymbolPainting
{
// Draws the drawing's view box with its top-left corner at topLeft; false (and nothing
// drawn) for a renderer that holds no valid drawing.
bool paintSvgSymbol(QPainter* painter, QSvgRenderer* renderer, const QPointF& topLeft, int flip);
// A transparent picture of the view box's size (whole pixels, rounded up) holding the
// drawing; null for a renderer without a valid drawing or an empty view box.
QPixmap svgSymbolPicture(QSvgRenderer* renderer, int flip);
} // namespace SymbolPainting
