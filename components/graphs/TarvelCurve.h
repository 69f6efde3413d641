#pragma once
// The graph window's curve: each run of an output file (the lines between blank
// lines) is drawn as its own polyline, and a point without a finite value breaks
// the line as a blank line does; such points take no part in the bounds. The line drawn is reduced per pixel column
// to a few points of the column (its first, lowest, highest and last, and aligned to
// pixels the points next to its first and last), which gives the same picture as
// drawing every point; the curve keeps all its points. A run whose X
// values go one way finds its columns by search and their lowest and highest points
// in a summary built once, so a replot does not read every point. A long curve keeps
// the pixels it drew (CurveLayer): a replot with the same scales copies them. Drawn
// onto an image, its long vertical runs are written into the image's rows (ColumnRuns).
#include "ColumnRuns.h"
#include "CurveLayer.h"

#include <QList>
#include <QPair>
#include <QVector>
#include <qwt_plot_curve.h>

#include <memory>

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
    // Off: the columns are found by reading every point of the run, the reference
    // the summary's columns equal.
    void setSummaryUsed(bool on) { m_summaryUsed = on; }
    // On, aligned to pixels: each pixel column's line visits the nearer of its lowest
    // and highest first, which draws each pixel of the column fewer times (the same
    // pixels). Off: the lowest and highest in the order of their points.
    void setColumnPathShortened(bool on) { m_shortened = on; }
    // Off: every replot draws the line again (the reference the kept pixels equal).
    void setLayerKept(bool on);
    bool layerKept() const { return m_layer.isKept(); }

    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override;
    QRectF boundingRect() const override;
    QwtGraphic legendIcon(int index, const QSizeF& size) const override;

    // The polyline drawn for points from..to (device coordinates, rounded when
    // the painter aligns to pixels), for a line clipped to `clip` (none when null).
    // Columns left or right of it may be left out but for the nearest one on each
    // side: clipped to it the line is the same.
    QPolygonF reducedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to, bool align,
                              const QRectF& clip = QRectF()) const;

protected:
    void dataChanged() override;
    void drawCurve(QPainter* painter, int style, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;
    void drawLines(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                   const QRectF& canvasRect, int from, int to) const override;

private:
    struct Cache;
    Cache& cache() const;
    QByteArray layerState(const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvasRect) const;
    QPolygonF walkedPolyline(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to, bool align,
                             const QRectF& clip) const;

    QList<int> m_segmentBreaks;
    CGraphDisplayWidgetData* m_graphData;
    bool m_reduced = true;
    bool m_summaryUsed = true;
    bool m_shortened = true;
    bool m_layerUsed = true;
    mutable CurveLayer m_layer;
    mutable ColumnRuns m_columnRuns;
    mutable std::unique_ptr<Cache> m_cache; // what the points give, until they change
};
