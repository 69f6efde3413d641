#pragma once
// The built-in curve evaluators: the mean of a curve, and its minimum, maximum
// and mean. Both are stateless and show their result in the evaluated curve dialog.
#include <IGraphCurveEvaluator.h>

#include <QPointF>
#include <QVector>

class QwtPlotCurve;
class QWidget;

namespace CurveEvaluation
{
// The window's widget, parent of an evaluator's boxes and dialogs (or none).
QWidget* parentWidget(IGraphWindow* window);
// queryInterface shared by every evaluator: "IGraphCurveEvaluator" and the class name.
bool query(IGraphCurveEvaluator* self, const char* className, const QString& name, void** out);
// The curve's points whose x and y are finite, in point order; leftOut counts
// the others.
QVector<QPointF> finitePoints(const QwtPlotCurve* curve, int& leftOut);
// The y values of the points, in order.
QVector<double> yValues(const QVector<QPointF>& points);
// " (n points without a value left out)" for n > 0, else empty.
QString leftOutNote(int leftOut);
// The plain arithmetic mean of the values (0 for none).
double mean(const QVector<double>& values);
// A number in the general format with six significant digits, C locale.
QString number(double value);
// The checks every built-in evaluator makes: exactly one curve, with points that
// have a value (given back with the count of the others). Shows the box and
// answers null when the window is refused.
QwtPlotCurve* singleCurve(IGraphWindow* window, QVector<QPointF>& points, int& leftOut);
// Refuses a curve without points with a box (true when refused).
bool refuseEmptyCurve(QWidget* parent, const QwtPlotCurve* curve);
// The curve drawn again as one plain polyline of the given points, with its
// title, pen and style.
QwtPlotCurve* copyCurve(const QwtPlotCurve* curve, const QVector<QPointF>& points);
// A thick dashed horizontal line from left to right at value.
QwtPlotCurve* levelLine(const QString& title, const QColor& color, double left, double right, double value);
}

class CMeanCurveEvaluator : public IGraphCurveEvaluator
{
public:
    CMeanCurveEvaluator() = default;
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;
    QString name() const override;
    QIcon icon() const override;
    void registeredWith(IGraphWindow* window) override;
    void unregisteredWith(IGraphWindow* window) override;
    void process(IGraphWindow* window) override;
};

class CMinMaxCurveEvaluator : public IGraphCurveEvaluator
{
public:
    CMinMaxCurveEvaluator() = default;
    bool queryInterface(const QString& name, void** out) override;
    bool destroySelf() override;
    QString name() const override;
    QIcon icon() const override;
    void registeredWith(IGraphWindow* window) override;
    void unregisteredWith(IGraphWindow* window) override;
    void process(IGraphWindow* window) override;
};
