/*
 * Replays a plot item's drawing from a transparent image while painter and item state stay the
 * same. The first drawing in a state goes straight to the painter and records the state; the
 * second fills a layer and copies it, and later ones only copy. A painter on which a layer might
 * give other pixels is drawn on directly, and what was kept is dropped. State, image and parts are
 * reset together, since the parts describe that one image.
 */
#include "CurveLayer.h"

#include <QDataStream>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

bool CurveLayer::exact(const QPainter* painter)
{
    const QPaintDevice* device = painter->device();
    // Device and engine are tested before they are used, as an inactive painter has neither.
    // Without a pen its colour does not matter, since no line is blended.
    return device && painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster
           && device->devicePixelRatioF() == 1.0 && painter->transform().type() == QTransform::TxNone
           && !painter->testRenderHint(QPainter::Antialiasing) && painter->opacity() == 1.0
           && painter->compositionMode() == QPainter::CompositionMode_SourceOver
           && (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 255);
}

QByteArray CurveLayer::painterState(const QPainter* painter)
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    const QPaintDevice* device = painter->device();
    out << quintptr(device) << device->width() << device->height() << painter->pen() << painter->brush()
        << int(painter->renderHints()) << painter->hasClipping();
    // The layer is drawn under the clip and lacks the pixels outside it, so another clip must give
    // another key.
    if (painter->hasClipping())
        out << painter->clipRegion();
    return state;
}

QVector<QRect> CurveLayer::heldParts(const QImage& image)
{
    // An image 200 pixels wide has tiles starting at 0, 64, 128 and 192. If only the third is
    // empty, the row gives two parts: x from 0 to 127 and from 192 to 199.
    const int tile = 64;
    QVector<QRect> parts;
    for (int top = 0; top < image.height(); top += tile) {
        const int bottom = qMin(top + tile, image.height()) - 1;
        QRect joined;
        for (int left = 0; left < image.width(); left += tile) {
            const int right = qMin(left + tile, image.width()) - 1;
            bool held = false;
            for (int y = top; y <= bottom && !held; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = left; x <= right && !held; ++x)
                    held = qAlpha(line[x]) != 0;
            }
            if (held) {
                joined = joined.isNull() ? QRect(QPoint(left, top), QPoint(right, bottom))
                                         : joined.united(QRect(QPoint(left, top), QPoint(right, bottom)));
            } else if (!joined.isNull()) {
                parts.append(joined);
                joined = QRect();
            }
        }
        if (!joined.isNull())
            parts.append(joined);
    }
    return parts;
}

void CurveLayer::clear()
{
    m_state.clear();
    m_image = QImage();
    m_parts.clear();
}

void CurveLayer::paint(QPainter* painter, const QByteArray& itemState, const std::function<void(QPainter*)>& draw)
{
    if (!exact(painter)) {
        clear();
        draw(painter);
        return;
    }
    const QByteArray state = painterState(painter) + itemState;
    if (state != m_state) {
        m_state = state;
        m_image = QImage();
        m_parts.clear();
        draw(painter);
        return;
    }
    if (m_image.isNull()) {
        const QPaintDevice* device = painter->device();
        QImage image(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) { // out of memory: draw as before
            // m_image stays null, so the next drawing in this state tries again.
            draw(painter);
            return;
        }
        image.fill(Qt::transparent);
        QPainter layer(&image);
        layer.setRenderHints(painter->renderHints());
        layer.setPen(painter->pen());
        layer.setBrush(painter->brush());
        layer.setBrushOrigin(painter->brushOrigin());
        // The same clip: the rasterizer cuts lines at it, which places their pixels.
        if (painter->hasClipping())
            layer.setClipRegion(painter->clipRegion());
        draw(&layer);
        layer.end();
        m_image = image;
        m_parts = heldParts(m_image);
    }
    // The layer has the device's size and the painter no transform, so each part lands at its own
    // coordinates. Transparent pixels inside a tile leave the device as it was.
    for (const QRect& part : qAsConst(m_parts))
        painter->drawImage(part.topLeft(), m_image, part);
}
