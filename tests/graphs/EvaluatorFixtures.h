/*
 * Gives evaluator tests a graph window without a plot or a data file. A test adds curves as lists
 * of points, hands the window to the code under test and turns a curve back into points to
 * compare. The window owns its curves and gives out plain pointers that die with it. Visibility
 * and scale answers are fixed, and the setters change nothing.
 */
#pragma once
// A graph window standing in for the real one in the evaluator tests: a widget
// that hands out the curves it is given.
#include <IGraphWindow.h>
#include <TestSupport.h>

#include <QPointF>
#include <QVector>
#include <QWidget>
#include <qwt_plot_curve.h>
#include <qwt_text.h>

#include <memory>
#include <vector>

class FakeGraphWindow : public QWidget, virtual public IGraphWindow
{
public:
    // Adds a curve of the points (x, y) pairwise.
    QwtPlotCurve* addCurve(const QString& title, const QVector<double>& x, const QVector<double>& y)
    {
        auto c = std::make_unique<QwtPlotCurve>(title);
        QVector<QPointF> points;
        // The length of x decides how many points there are; y must be at least as long, as at()
        // needs a valid index.
        for (int i = 0; i < x.size(); ++i)
            points.append(QPointF(x.at(i), y.at(i)));
        c->setSamples(points);
        c->setPen(QPen(Qt::darkCyan));
        curves.push_back(std::move(c));
        // The pointer stays good when later curves make the vector grow: the owning pointers move,
        // the curves themselves do not.
        return curves.back().get();
    }
    std::vector<std::unique_ptr<QwtPlotCurve>> curves;

    QObject* containerObject() override { return this; }
    void graph(const QString&, AxisInfo&, const QString&, const QList<AxisInfo>&, const QStringList&,
               const QList<AxisInfo>&, const QStringList&) override {}
    bool isHGridVisible() const override { return true; }
    bool isVGridVisible() const override { return true; }
    bool isChartTitleVisible() const override { return true; }
    bool isAxisTitleVisible() const override { return true; }
    bool isLegendVisible() const override { return true; }
    AxisScale xAxisScale() const override { return LinearScale; }
    AxisScale yLeftAxisScale() const override { return LinearScale; }
    AxisScale yRightAxisScale() const override { return LinearScale; }
    void setHGridVisible(bool) override {}
    void setVGridVisible(bool) override {}
    void setChartTitleVisible(bool) override {}
    void setAxisTitleVisible(bool) override {}
    void setLegendVisible(bool) override {}
    void setXAxisScale(AxisScale) override {}
    void setYLeftAxisScale(AxisScale) override {}
    void setYRightAxisScale(AxisScale) override {}
    int curveCount() const override { return int(curves.size()); }
    QwtPlotCurve* curve(int index) const override
    {
        // With two curves, 0 and 1 are found, while -1 and 2 give null.
        return index >= 0 && index < int(curves.size()) ? curves.at(size_t(index)).get() : nullptr;
    }
    QwtPlot* plotWidget() const override { return nullptr; }
    void registerEvaluator(IGraphCurveEvaluator*) override {}
    void unregisterEvaluator(IGraphCurveEvaluator*) override {}
};

// The points of a curve.
inline QVector<QPointF> points(const QwtPlotCurve* c)
{
    // The points are copied, so the result can outlive the curve.
    QVector<QPointF> out;
    for (size_t i = 0; i < c->dataSize(); ++i)
        out.append(c->sample(int(i)));
    return out;
}
