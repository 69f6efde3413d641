/*
 * Computes the mean, or the minimum, maximum and mean, of the single curve in a graph window and
 * shows the result as horizontal lines over a copy of that curve. Both evaluators take the same
 * path: singleCurve checks the window and collects the finite points, the figures are worked out,
 * and a dialog receives the copy, the level lines and a text. The window's own curve is only read.
 * The evaluators have no fields, so what one run needs travels in local variables.
 */
#include "CCurveEvaluators.h"

#include "CEvaluatedCurveDisplayDialog.h"
#include "PlotRanges.h"

#include <IGraphWindow.h>
#include <Zef/Prompts.h>

#include <QPen>
#include <QWidget>
#include <qwt_plot_curve.h>
#include <qwt_text.h>

namespace CurveEvaluation
{
QWidget* parentWidget(IGraphWindow* window)
{
    return window ? qobject_cast<QWidget*>(window->containerObject()) : nullptr;
}

// The pointer stored is an IGraphCurveEvaluator*, also when the class name was asked for, so a
// caller must cast the void* back to that type first. An unknown name sets *out to null.
bool query(IGraphCurveEvaluator* self, const char* className, const QString& name, void** out)
{
    if (!out)
        return false;
    if (name == QLatin1String("IGraphCurveEvaluator") || name == QLatin1String(className)) {
        *out = self;
        return true;
    }
    *out = nullptr;
    return false;
}

QVector<QPointF> finitePoints(const QwtPlotCurve* curve, int& leftOut)
{
    QVector<QPointF> points;
    const size_t n = curve->dataSize();
    points.reserve(int(n));
    for (size_t i = 0; i < n; ++i) {
        const QPointF p = curve->sample(int(i));
        if (PlotRanges::isFinite(p))
            points.append(p);
    }
    // Counted by subtraction: 10 samples of which 7 are finite give leftOut = 3.
    leftOut = int(n) - points.size();
    return points;
}

QVector<double> yValues(const QVector<QPointF>& points)
{
    QVector<double> values;
    values.reserve(points.size());
    for (const QPointF& p : points)
        values.append(p.y());
    return values;
}

QString leftOutNote(int leftOut)
{
    // The text starts with a space because the callers put it directly behind the last number;
    // with nothing left out the sentence ends without a gap.
    if (leftOut <= 0)
        return QString();
    return leftOut == 1 ? QStringLiteral(" (1 point without a value left out)")
                        : QStringLiteral(" (%1 points without a value left out)").arg(leftOut);
}

double mean(const QVector<double>& values)
{
    if (values.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / values.size();
}

QString number(double value) { return QString::number(value, 'g', 6); }

// The checks run from cheap to costly: number of curves, then samples at all, then finite samples.
// Each refusal with a box names its own cause. points and leftOut are written only once the curve
// is known to have samples. The curve returned still belongs to the window.
QwtPlotCurve* singleCurve(IGraphWindow* window, QVector<QPointF>& points, int& leftOut)
{
    QWidget* parent = parentWidget(window);
    const int n = window->curveCount();
    if (n > 1) {
        Zef::Prompts::information(parent, QStringLiteral("Too many curves"),
                                  QStringLiteral("The number of curves in the graph is more than one. Please select\n"
                                                 "a graph with just one curve in it."));
        return nullptr;
    }
    if (n == 0) {
        Zef::Prompts::information(parent, QStringLiteral("No curves found"),
                                  QStringLiteral("No curves found in the selected graph. Please select a graph\n"
                                                 "with just one curve in it."));
        return nullptr;
    }
    QwtPlotCurve* c = window->curve(0);
    if (!c || refuseEmptyCurve(parent, c))
        return nullptr;
    points = finitePoints(c, leftOut);
    if (points.isEmpty()) {
        Zef::Prompts::information(parent, QStringLiteral("No points found"),
                                  QStringLiteral("The curve %1 has no points with a value.").arg(c->title().text()));
        return nullptr;
    }
    return c;
}

bool refuseEmptyCurve(QWidget* parent, const QwtPlotCurve* curve)
{
    if (curve->dataSize() > 0)
        return false;
    Zef::Prompts::information(parent, QStringLiteral("No points found"),
                              QStringLiteral("The curve %1 has no points.").arg(curve->title().text()));
    return true;
}

// A Qwt plot item can be attached to one plot at a time, so showing the original in the dialog
// would take it out of the graph window. The copy is unattached and belongs to the caller until a
// dialog takes it over.
QwtPlotCurve* copyCurve(const QwtPlotCurve* curve, const QVector<QPointF>& points)
{
    auto* copy = new QwtPlotCurve(curve->title());
    copy->setSamples(points);
    copy->setPen(curve->pen());
    copy->setStyle(curve->style());
    copy->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    return copy;
}

// Two samples are enough for a level line. If the curve has one x value, left equals right and the
// line shrinks to a dot of the pen's width.
QwtPlotCurve* levelLine(const QString& title, const QColor& color, double left, double right, double value)
{
    auto* line = new QwtPlotCurve(title);
    line->setSamples(QVector<QPointF>{QPointF(left, value), QPointF(right, value)});
    line->setPen(QPen(QBrush(color, Qt::SolidPattern), 4, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    line->setStyle(QwtPlotCurve::Lines);
    line->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    return line;
}
} // namespace CurveEvaluation

using namespace CurveEvaluation;

bool CMeanCurveEvaluator::queryInterface(const QString& name, void** out)
{
    return query(this, "CMeanCurveEvaluator", name, out);
}
// Deletes the object itself, so it must have been created with new, and the caller must not touch
// it afterwards.
bool CMeanCurveEvaluator::destroySelf()
{
    delete this;
    return true;
}
QString CMeanCurveEvaluator::name() const { return QStringLiteral("Mean"); }
QIcon CMeanCurveEvaluator::icon() const { return QIcon(); }
void CMeanCurveEvaluator::registeredWith(IGraphWindow*) {}
void CMeanCurveEvaluator::unregisteredWith(IGraphWindow*) {}

void CMeanCurveEvaluator::process(IGraphWindow* window)
{
    QVector<QPointF> points;
    int leftOut = 0;
    QwtPlotCurve* c = singleCurve(window, points, leftOut);
    if (!c)
        return;
    const double m = mean(yValues(points));
    // Gives the left and right ends of the mean line, so that it runs across the width of the
    // curve.
    const QRectF box = PlotRanges::finiteBounds(c->data());
    const QString title = c->title().text();

    CEvaluatedCurveDisplayDialog dialog(parentWidget(window));
    dialog.setWindowTitle(QStringLiteral("Mean of %1").arg(title));
    dialog.addCurve(copyCurve(c, points));
    dialog.addCurve(levelLine(QStringLiteral("Mean"), c->pen().color(), box.left(), box.right(), m));
    // The three texts go in with one arg call, which replaces the markers in a single pass; a
    // title that itself contains %2 is therefore not filled in by the next value.
    dialog.setDescription(QStringLiteral("<html><p>The mean value of %1 is %2%3</p></html>")
                              .arg(title, number(m), leftOutNote(leftOut)));
    // The dialog lives on the stack and owns the curves added above; they are deleted with it when
    // process returns.
    Zef::Prompts::execDialog(&dialog);
}

bool CMinMaxCurveEvaluator::queryInterface(const QString& name, void** out)
{
    return query(this, "CMinMaxCurveEvaluator", name, out);
}
bool CMinMaxCurveEvaluator::destroySelf()
{
    delete this;
    return true;
}
QString CMinMaxCurveEvaluator::name() const { return QStringLiteral("Min/Max/Average"); }
QIcon CMinMaxCurveEvaluator::icon() const { return QIcon(); }
void CMinMaxCurveEvaluator::registeredWith(IGraphWindow*) {}
void CMinMaxCurveEvaluator::unregisteredWith(IGraphWindow*) {}

void CMinMaxCurveEvaluator::process(IGraphWindow* window)
{
    QVector<QPointF> points;
    int leftOut = 0;
    QwtPlotCurve* c = singleCurve(window, points, leftOut);
    if (!c)
        return;
    // Minimum and maximum come from the bounds of the curve's data, while the mean below needs the
    // single values. For the y values 1, 2 and 6 the lines lie at 1, 6 and 3.
    const QRectF box = PlotRanges::finiteBounds(c->data());
    const double lo = box.top(), hi = box.bottom(); // Qwt's rectangle: top is the smallest y
    const double m = mean(yValues(points));
    const QString title = c->title().text();

    CEvaluatedCurveDisplayDialog dialog(parentWidget(window));
    dialog.setWindowTitle(QStringLiteral("Min/Max/Average of %1").arg(title));
    dialog.addCurve(copyCurve(c, points));
    dialog.addCurve(levelLine(QStringLiteral("Minimum"), Qt::red, box.left(), box.right(), lo));
    dialog.addCurve(levelLine(QStringLiteral("Maximum"), Qt::blue, box.left(), box.right(), hi));
    dialog.addCurve(levelLine(QStringLiteral("Mean"), Qt::green, box.left(), box.right(), m));
    dialog.setDescription(QStringLiteral("<html><p>The min value of %1 is %2<br>The max value of %1 is %3<br>"
                                         "The mean value of %1 is %4%5</p></html>")
                              .arg(title, number(lo), number(hi), number(m), leftOutNote(leftOut)));
    Zef::Prompts::execDialog(&dialog);
}
