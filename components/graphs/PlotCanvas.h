#pragma once
// The graph window's canvas: it keeps the plot's picture as an image, not a pixmap,
// so that a curve may write its pixels straight into it (ColumnRuns). Drawn and
// repainted as the plain canvas does; a styled, rounded or scaled canvas, or one
// without a backing store or an opaque background, is left to it.
#include <QImage>
#include <qwt_plot_canvas.h>

class PlotCanvas : public QwtPlotCanvas
{
    Q_OBJECT

public:
    explicit PlotCanvas(QwtPlot* plot = nullptr);

    bool event(QEvent* event) override;

public Q_SLOTS:
    // Called by the plot's replot by name: the picture is drawn anew.
    void replot();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool keepsImage() const;

    QImage m_image;
    bool m_drawn = false;
};
