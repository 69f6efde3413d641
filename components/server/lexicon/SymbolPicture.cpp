#include "SymbolPicture.h"

#include <ICircuitElement.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace
{
// Larger view boxes are drawn scaled down to this size.
const int MaxSide = 4096;
} // namespace

QPixmap symbolPicture(ICircuitElementSymbol* symbol)
{
    if (!symbol)
        return QPixmap();
    const QPixmap own = symbol->pixmap();
    QSvgRenderer* renderer = symbol->svgRenderer();
    if (!own.isNull() || !renderer || !renderer->isValid())
        return own;
    const QRectF box = renderer->viewBoxF();
    if (!(box.width() > 0 && box.height() > 0) || !qIsFinite(box.width()) || !qIsFinite(box.height()))
        return own;
    const double scale = qMin(1.0, MaxSide / qMax(box.width(), box.height()));
    const QSize size(qMax(1, qCeil(box.width() * scale)), qMax(1, qCeil(box.height() * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, QRectF(QPointF(0, 0), box.size() * scale));
    painter.end();
    return QPixmap::fromImage(image);
}
