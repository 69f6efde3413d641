#pragma once
// The graph window's curve: each run of an output file (the lines between blank
// lines) is drawn as its own polyline, and a point without a finite value breaks
// the line as a blank line does; such points take no part in the bounds. The line drawn is reduced per pixel column
// to the first, lowest, highest and last point of the column, which gives the same
// picture as drawing every point; the curve keeps all its points.
#include <QList>
#include <QPair>
#include <QVector>
#include <qwt_plot_curve.h>

class CGraphDisplayWidgetData;

class TarvelCurve : public QwtPlotCurve
{
public:
    // Without a window's record the curve draws no symbol marks and keeps Qwt's
    // legend icon.
    TarvelCurve(const QList<int>& segmentBreaks, CGraphDisplayWidgetData* graphData);
    ~TarvelCurve() override;

    const QList<int>& segmentBreaks() const { return m_segmentBreaks; }
    // The point ranges [from, to] of finite points of the runs that hold points.
    QList<QPair<int, int>> runs() const;

    // Off: every point of a run goes to the painter (as a plain curve draws).
    void setReducedDrawing(bool on) { m_reduced = on; }
    bool reducedDrawing() const { return m_reduced; }

    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override;
    QRectF boundingRect() const override;
    QwtGraphic legendIcon(int index, const QSizeF& size) const override;

    // The polyline drawn for points from..to (device coordinates, rounded when
    // the painter aligns to pixels).
    QPolygonF reducedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
                              bool align) const;

protected:
    void drawCurve(QPainter* painter, int style, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;
    void drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;

private:
    QList<int> m_segmentBreaks;
    CGraphDisplayWidgetData* m_graphData;
    bool m_reduced = true;
};
