#pragma once
// A graphics view that zooms by fixed steps, fits its content, zooms with the wheel
// and pans while the mouse is dragged.
#include <QGraphicsView>
#include <QPoint>

class CZoomableGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CZoomableGraphicsView(QWidget* parent = nullptr);
    ~CZoomableGraphicsView() override;

    // What zoomFit() shows: every item of the scene, or the scene rectangle without one.
    virtual QRectF boundingRect() const;
    // Whether a press at a view position may start panning.
    virtual bool canBeginPan(const QPoint& pos) const;

    // The view refits its content on every resize while true.
    bool isFitMode() const { return m_fitMode; }
    // The view shows its whole content centred, at 1:1 or smaller where it does not fit
    // (down to MinFrameScale), and does so again on every resize until the user zooms,
    // scrolls, pans or presses.
    bool isFrameMode() const { return m_frameMode; }
    static constexpr qreal MinFrameScale = 0.25;
    bool isPanning() const { return m_panning; }

public slots:
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomOne();
    // Starts the frame mode (above); in fit mode the view fits instead.
    void frameContent();

protected:
    // For views that start unfitted or zoom with Control held too.
    void setFitMode(bool on) { m_fitMode = on; }
    void setControlWheelScrolls(bool on) { m_controlWheelScrolls = on; }

    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reframe();

    bool m_fitMode = true;
    bool m_frameMode = false;
    bool m_controlWheelScrolls = true;
    bool m_panning = false;
    QPoint m_lastPos;
};
