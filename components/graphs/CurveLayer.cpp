#include "CurveLayer.h"

#include <QDataStream>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

bool CurveLayer::exact(const QPainter* painter)
{
    const QPaintDevice* device = painter->device();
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
    if (painter->hasClipping())
        out << painter->clipRegion();
    return state;
}

void CurveLayer::clear()
{
    m_state.clear();
    m_image = QImage();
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
        draw(painter);
        return;
    }
    if (m_image.isNull()) {
        const QPaintDevice* device = painter->device();
        QImage image(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) { // out of memory: draw as before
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
    }
    painter->drawImage(0, 0, m_image);
}
