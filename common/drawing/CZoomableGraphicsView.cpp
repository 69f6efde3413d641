#include "CZoomableGraphicsView.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

CZoomableGraphicsView::CZoomableGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    // A scroll bar moved by the user (drag, click, wheel or key; not by the program).
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_frameMode = false; });
}

CZoomableGraphicsView::~CZoomableGraphicsView() = default;

QRectF CZoomableGraphicsView::boundingRect() const
{
    if (QGraphicsScene* s = scene())
        return s->itemsBoundingRect();
    return sceneRect();
}

bool CZoomableGraphicsView::canBeginPan(const QPoint&) const
{
    return true;
}

void CZoomableGraphicsView::zoomIn()
{
    scale(1.1, 1.1);
    m_fitMode = m_frameMode = false;
}

void CZoomableGraphicsView::zoomOut()
{
    scale(0.9, 0.9);
    m_fitMode = m_frameMode = false;
}

void CZoomableGraphicsView::zoomFit()
{
    fitInView(boundingRect(), Qt::KeepAspectRatio);
    m_fitMode = true;
    m_frameMode = false;
}

void CZoomableGraphicsView::zoomOne()
{
    resetTransform();
    m_fitMode = m_frameMode = false;
}

void CZoomableGraphicsView::frameContent()
{
    if (m_fitMode) {
        zoomFit();
        return;
    }
    m_frameMode = true;
    reframe();
}

void CZoomableGraphicsView::reframe()
{
    const QRectF r = boundingRect();
    const QSize port = viewport()->size();
    // Room on each side, for placing beside the drawing: a tenth of the view, at least 12 pixels.
    const qreal w = port.width() - 2 * std::max(qreal(12), port.width() / qreal(10));
    const qreal h = port.height() - 2 * std::max(qreal(12), port.height() / qreal(10));
    resetTransform();
    if (r.width() > 0 && r.height() > 0 && w > 0 && h > 0) {
        // Not below a quarter: a drawing too large for that is shown in part, as at 1:1,
        // since every repaint of a view that holds all of a large drawing paints it all.
        const qreal s = std::max(MinFrameScale, std::min({qreal(1), w / r.width(), h / r.height()}));
        if (s < 1)
            scale(s, s);
    }
    centerOn(r.center());
}

void CZoomableGraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (!scene())
        return;
    if (m_fitMode)
        zoomFit();
    else if (m_frameMode)
        reframe();
}

void CZoomableGraphicsView::wheelEvent(QWheelEvent* event)
{
    if (m_controlWheelScrolls && (event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    if (event->angleDelta().y() > 0)
        zoomIn();
    else
        zoomOut();
    event->accept();
}

bool CZoomableGraphicsView::viewportEvent(QEvent* event)
{
    // The user works in the view: it stays where it is from now on.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
        m_frameMode = false;
        break;
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}

void CZoomableGraphicsView::mousePressEvent(QMouseEvent* event)
{
    if (!canBeginPan(event->pos())) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    m_panning = true;
    m_lastPos = event->pos();
    event->accept();
}

void CZoomableGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = m_lastPos - event->pos();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + delta.y());
    m_lastPos = event->pos();
    event->accept();
}

void CZoomableGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_panning) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_panning = false;
    event->accept();
}
