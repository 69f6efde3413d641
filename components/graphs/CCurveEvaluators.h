#pragma once
// The built-in curve evaluators: the mean of a curve, and its minimum, maximum
// and mean. Both are stateless and show their result in the evaluated curve dialog.
#include <IGraphCurveEvaluator.h>

#include <QVector>

class QwtPlotCurve;
class QWidget;

namespace CurveEvaluation
{
// The window's widget, parent of an evaluator's boxes and dialogs (or none).
QWidget* parentWidget(IGraphWindow* window);
// queryInterface shared by every evaluator: "IGraphCurveEvaluator" and the class name.
bool query(IGraphCurveEvaluator* self, const char* className, const QString& name, void** out);
// The curve's y values, in point order.
QVector<double> yValues(const QwtPlotCurve* curve);
// The plain arithmetic mean of the values (0 for none).
double mean(const QVector<double>& values);
// A number in the general format with six significant digits, C locale.
QString number(double value);
// The checks every built-in evaluator makes: exactly one curve, with points.
// Shows the box and answers null when the window is refused.
QwtPlotCurve* singleCurve(IGraphWindow* window);
// Refuses a curve without points with a box (true when refused).
bool refuseEmptyCurve(QWidget* parent, const QwtPlotCurve* curve);
// The curve drawn again as one plain polyline, with its points, title, pen and style.
QwtPlotCurve* copyCurve(const QwtPlotCurve* curve);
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
