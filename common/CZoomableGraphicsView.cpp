/*
 * Zooms a graphics view with the wheel and pans it by dragging. The zoom methods change the view's
 * transform and keep m_fitMode in step: fitting sets it and the others clear it, so a resize
 * refits the view until another scale is chosen. A press that canBeginPan() accepts starts a pan,
 * which the move and release handlers carry on through m_panning and m_lastPos.
 */
#include "CZoomableGraphicsView.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

CZoomableGraphicsView::CZoomableGraphicsView(QWidget* parent) : QGraphicsView(parent) {}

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
    m_fitMode = false;
}

void CZoomableGraphicsView::zoomOut()
{
    // Not the exact inverse of zoomIn(): one step in and one out leaves 1.1 * 0.9 = 0.99 of the
    // scale.
    scale(0.9, 0.9);
    m_fitMode = false;
}

void CZoomableGraphicsView::zoomFit()
{
    fitInView(boundingRect(), Qt::KeepAspectRatio);
    m_fitMode = true;
}

void CZoomableGraphicsView::zoomOne()
{
    resetTransform();
    m_fitMode = false;
}

void CZoomableGraphicsView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (m_fitMode && scene())
        zoomFit();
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
    // Last minus current, so the content follows the pointer: a drag 10 pixels to the right lowers
    // the horizontal bar's value by 10.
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
