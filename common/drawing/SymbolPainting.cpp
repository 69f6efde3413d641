/*
 * Draws an SVG symbol by shifting and mirroring the painter, and builds the separate picture by
 * running that same drawing on a transparent image, so both mirror alike.
 */
#include "SymbolPainting.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace SymbolPainting
{
bool paintSvgSymbol(QPainter* painter, QSvgRenderer* renderer, const QPointF& topLeft, int flip)
{
    if (!painter || !renderer || !renderer->isValid())
        return false;
    const QRectF vb = renderer->viewBoxF();
    painter->save();
    // Puts the view box's own corner on topLeft: a box starting at (10, 20) drawn at (100, 100)
    // moves by (90, 80).
    painter->translate(topLeft.x() - vb.x(), topLeft.y() - vb.y());
    painter->translate(vb.center());
    if (flip == 1)
        painter->scale(1, -1);
    else if (flip == 2)
        painter->scale(-1, 1);
    // Undoes the shift to the centre, so the mirroring turns about the box's middle and the symbol
    // keeps its place.
    painter->translate(-vb.center());
    renderer->render(painter, vb);
    painter->restore();
    return true;
}

QPixmap svgSymbolPicture(QSvgRenderer* renderer, int flip)
{
    if (!renderer || !renderer->isValid())
        return QPixmap();
    const QSizeF size = renderer->viewBoxF().size();
    // Symbols are a few hundred units wide; a larger box is no symbol picture.
    if (!(size.width() > 0 && size.height() > 0) || size.width() > 4096 || size.height() > 4096)
        return QPixmap();
    QImage image(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    paintSvgSymbol(&p, renderer, QPointF(), flip);
    p.end();
    return QPixmap::fromImage(image);
}
} // namespace SymbolPainting
