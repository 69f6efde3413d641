/*
 * Draws the plot into an image and answers paint events by copying from it. replot() and style
 * events only mark the picture stale; the next paint event draws it anew, as it does after a
 * change of size. A canvas that fails keepsImage() is painted by the base class and its image
 * released.
 */
#include "PlotCanvas.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <qwt_plot.h>

PlotCanvas::PlotCanvas(QwtPlot* plot) : QwtPlotCanvas(plot)
{
}

bool PlotCanvas::keepsImage() const
{
    const QBrush background = palette().brush(backgroundRole());
    return testPaintAttribute(BackingStore) && autoFillBackground() && !testAttribute(Qt::WA_StyledBackground)
           && borderRadius() <= 0 && devicePixelRatioF() == 1.0 && background.style() == Qt::SolidPattern
           && background.color().alpha() == 255;
}

bool PlotCanvas::event(QEvent* event)
{
    // Where the plain canvas drops its backing store.
    if (event->type() == QEvent::PolishRequest || event->type() == QEvent::StyleChange)
        m_drawn = false;
    return QwtPlotCanvas::event(event);
}

void PlotCanvas::replot()
{
    // Set before the base call, which may repaint at once and would then copy the old picture.
    m_drawn = false;
    QwtPlotCanvas::replot();
}

void PlotCanvas::paintEvent(QPaintEvent* event)
{
    if (!keepsImage()) {
        m_image = QImage();
        QwtPlotCanvas::paintEvent(event);
        return;
    }
    if (!m_drawn || m_image.size() != size()) {
        if (m_image.size() != size())
            m_image = QImage(size(), QImage::Format_RGB32);
        QPainter p(&m_image);
        // A new image has undefined pixels and a reused one the last picture, so all of it is
        // filled first.
        p.fillRect(m_image.rect(), palette().brush(backgroundRole()));
        p.save();
        p.setClipRect(contentsRect(), Qt::IntersectClip);
        plot()->drawCanvas(&p);
        // Lifts the contents clip, as the border lies outside that rectangle.
        p.restore();
        if (frameWidth() > 0)
            drawBorder(&p);
        m_drawn = true;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(0, 0, m_image);
    if (hasFocus() && focusIndicator() == CanvasFocusIndicator)
        drawFocusIndicator(&painter);
}
