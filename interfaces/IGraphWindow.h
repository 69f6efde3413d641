#pragma once
// A graph window: curves of one solver output file in a plot.
//
// AxisInfo is the column record handed from the output explorer to the graph
// windows: the column of the output file, its name, and the factor a and offset b
// of the drawn value a * v + b.
#include <IContainer.h>

#include <QList>
#include <QString>
#include <QStringList>

class IGraphCurveEvaluator;
class QwtPlot;
class QwtPlotCurve;

struct AxisInfo
{
    int column = 0;
    QString name;
    double a = 1.0;
    double b = 0.0;
    // An X column of the swept values: the solve block's sweep lines after their names,
    // outermost first, and which of them.
    QStringList sweepLines;
    int sweepLevel = 0;
};

class IGraphWindow : virtual public IContainer
{
public:
    enum AxisScale
    {
        LinearScale = 0,
        LogScale = 1
    };

    virtual void graph(const QString& fileName, AxisInfo& x, const QString& xTitle, const QList<AxisInfo>& yLeft,
                       const QStringList& yLeftNames, const QList<AxisInfo>& yRight,
                       const QStringList& yRightNames) = 0;
    virtual bool isHGridVisible() const = 0;
    virtual bool isVGridVisible() const = 0;
    virtual bool isChartTitleVisible() const = 0;
    virtual bool isAxisTitleVisible() const = 0;
    virtual bool isLegendVisible() const = 0;
    virtual AxisScale xAxisScale() const = 0;
    virtual AxisScale yLeftAxisScale() const = 0;
    virtual AxisScale yRightAxisScale() const = 0;
    virtual void setHGridVisible(bool val) = 0;
    virtual void setVGridVisible(bool val) = 0;
    virtual void setChartTitleVisible(bool val) = 0;
    virtual void setAxisTitleVisible(bool val) = 0;
    virtual void setLegendVisible(bool val) = 0;
    virtual void setXAxisScale(AxisScale scale) = 0;
    virtual void setYLeftAxisScale(AxisScale scale) = 0;
    virtual void setYRightAxisScale(AxisScale scale) = 0;
    virtual int curveCount() const = 0;
    virtual QwtPlotCurve* curve(int index) const = 0;
    virtual QwtPlot* plotWidget() const = 0;
    virtual void registerEvaluator(IGraphCurveEvaluator* evaluator) = 0;
    virtual void unregisterEvaluator(IGraphCurveEvaluator* evaluator) = 0;
};

Q_DECLARE_INTERFACE(IGraphWindow, "com.halvorix.IGraphWindow/1.0")
