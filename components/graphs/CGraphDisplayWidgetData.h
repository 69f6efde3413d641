/*
 * Gathers the settings, plot objects, tool bar items and last graph request of one window in a
 * single record of public fields. It has no methods, so nothing here guards a change: code that
 * alters a field must itself keep the related fields in step. The initial values describe a window
 * with no plot, no curves and linear scales.
 */
#pragma once
// The state of one graph window (CGraphDisplayWidget); its curves read it too.
#include <IGraphWindow.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class IGraphCurveEvaluator;
class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QToolBar;
class QWidget;
class QwtLegend;
class QwtPlot;
class QwtPlotGrid;
class QwtPlotPanner;
class QwtPlotZoomer;
class TarvelCurve;

// The flag, not the numbers, tells an unset range from a real one, since both limits start at 0.
struct SAxisRange
{
    double min = 0;
    double max = 0;
    bool valid = false;
};

class CGraphDisplayWidgetData
{
public:
    QMdiArea* mdiArea = nullptr;
    bool hGridVisible = true;
    bool vGridVisible = true;
    bool chartTitleVisible = false;
    bool axisTitleVisible = true;
    bool legendVisible = true;
    QString xAxisTitle, yLeftAxisTitle, yRightAxisTitle;
    IGraphWindow::AxisScale xAxisScale = IGraphWindow::LinearScale;
    IGraphWindow::AxisScale yLeftAxisScale = IGraphWindow::LinearScale;
    IGraphWindow::AxisScale yRightAxisScale = IGraphWindow::LinearScale;
    SAxisRange xDataRange, yLeftDataRange, yRightDataRange;
    SAxisRange xAxisLimits, yLeftAxisLimits, yRightAxisLimits;
    // Destroying the record frees none of the objects behind these plain pointers, and a pointer
    // is not cleared when its object dies.
    QwtPlot* plot = nullptr;
    QwtLegend* legend = nullptr;
    QwtPlotZoomer* zoomer = nullptr;
    QwtPlotPanner* panner = nullptr;
    QwtPlotGrid* grid = nullptr;
    QList<TarvelCurve*> curves;
    bool symbolVisible = false;
    QToolBar* toolBar = nullptr;
    QAction* dislodgeAction = nullptr;
    QAction* reloadGraphAction = nullptr;
    QAction* showSymbolAction = nullptr;
    QAction* hGridAction = nullptr;
    QAction* vGridAction = nullptr;
    QAction* chartTitleAction = nullptr;
    QAction* axisTitleAction = nullptr;
    QAction* legendAction = nullptr;
    QMenu* xAxisScaleMenu = nullptr;
    QMenu* yLeftAxisScaleMenu = nullptr;
    QMenu* yRightAxisScaleMenu = nullptr;
    QActionGroup* xAxisScaleGroup = nullptr;
    QActionGroup* yLeftAxisScaleGroup = nullptr;
    QActionGroup* yRightAxisScaleGroup = nullptr;
    QAction* exchangeYAction = nullptr;
    QAction* axisLimitsAction = nullptr;
    QMenu* computeMenu = nullptr;
    QList<IGraphCurveEvaluator*> evaluators;
    int graphCount = 0;
    QString graphFileName;
    AxisInfo graphXAxis;
    QString graphXTitle;
    // Each list of axes goes with the list of names after it, entry by entry, so change both
    // together.
    QList<AxisInfo> graphYLeftAxes;
    QStringList graphYLeftNames;
    QList<AxisInfo> graphYRightAxes;
    QStringList graphYRightNames;
    // The circuit file whose output block lists the graph's output file; a reload
    // finds the columns there again by name.
    QString circuitFile;
    // An entry turns null when its widget is deleted, so test it before use.
    QList<QPointer<QWidget>> captureWidgets;
};
