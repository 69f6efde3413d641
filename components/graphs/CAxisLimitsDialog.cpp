/*
 * Lets the user type new bounds for the bottom, left and right axes of a graph and puts them on
 * its plot. run fills the dialog from the current scale divisions and, once it is accepted, stores
 * the typed limits in the window's data and calls apply for the axes to change. apply keeps the
 * existing tick spacing where it can, through extendTicks, and otherwise has the scale engine
 * compute new ticks. bounded then drops ticks outside the new interval, and a single replot shows
 * the result.
 */
#include "CAxisLimitsDialog.h"

#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetData.h"

#include <Zef/Prompts.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>

#include <algorithm>
#include <cmath>

// Widgets are created before retranslateUi, which sets text on them, and are named before
// connectSlotsByName, which searches by object name. The dialog owns them all; this struct only
// keeps pointers.
void Ui_CAxisLimitsDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CAxisLimitsDialog"));
    dialog->resize(428, 287);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    QFont font = label->font();
    font.setPointSize(9);
    label->setFont(font);
    label->setWordWrap(true);
    label->setMargin(5);
    gridLayout->addWidget(label, 0, 0, 1, 2);
    gridLayout->addItem(new QSpacerItem(12, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);

    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    // Builds one "min TO max" line of the form. The pointer parameters are references, so each
    // call fills in the members passed to it.
    auto row = [&](int r, const char* labelName, QLabel*& rowLabel, const char* layoutName, QHBoxLayout*& layout,
                   const char* minName, QLineEdit*& min, const char* toName, QLabel*& to, const char* maxName,
                   QLineEdit*& max) {
        rowLabel = new QLabel(dialog);
        rowLabel->setObjectName(QLatin1String(labelName));
        rowLabel->setMinimumSize(100, 0);
        formLayout->setWidget(r, QFormLayout::LabelRole, rowLabel);
        layout = new QHBoxLayout;
        layout->setObjectName(QLatin1String(layoutName));
        layout->setSpacing(12);
        min = new QLineEdit(dialog);
        min->setObjectName(QLatin1String(minName));
        to = new QLabel(dialog);
        to->setObjectName(QLatin1String(toName));
        max = new QLineEdit(dialog);
        max->setObjectName(QLatin1String(maxName));
        layout->addWidget(min);
        layout->addWidget(to);
        layout->addWidget(max);
        formLayout->setLayout(r, QFormLayout::FieldRole, layout);
    };
    row(0, "lblXAxisLimits", lblXAxisLimits, "horizontalLayout", horizontalLayout, "txtXMin", txtXMin, "label_2",
        label_2, "txtXMax", txtXMax);
    row(1, "lblYLeftAxisLimits", lblYLeftAxisLimits, "horizontalLayout_2", horizontalLayout_2, "txtYLeftMin",
        txtYLeftMin, "label_3", label_3, "txtYLeftMax", txtYLeftMax);
    row(2, "lblYRightAxisLimits", lblYRightAxisLimits, "horizontalLayout_3", horizontalLayout_3, "txtYRightMin",
        txtYRightMin, "label_4", label_4, "txtYRightMax", txtYRightMax);
    gridLayout->addLayout(formLayout, 1, 1);
    gridLayout->addItem(new QSpacerItem(12, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    gridLayout->addWidget(buttonBox, 2, 0, 1, 2);
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_CAxisLimitsDialog::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("CAxisLimitsDialog", text); };
    dialog->setWindowTitle(tr("Axis Limits Dialog"));
    label->setText(tr("You can configure the minimum and maximum values to use along X, Y Left and Y Right axes. "
                      "This dialog box shows you the current limits, you can change it to any other value. The "
                      "limits shown here represent a bounding box around the data."));
    lblXAxisLimits->setText(tr("X Axis Limits"));
    label_2->setText(tr("TO"));
    lblYLeftAxisLimits->setText(tr("Y Left Axis Limits"));
    label_3->setText(tr("TO"));
    lblYRightAxisLimits->setText(tr("Y Right Axis Limits"));
    label_4->setText(tr("TO"));
}

namespace
{
// Fixed notation with nine decimals: 0.5 shows as 0.500000000, and large values show without an
// exponent.
QString field(double v) { return QString::number(v, 'f', 9); }

double value(const QLineEdit* edit)
{
    // Typed in C or in the user's notation; an overflow reads as infinite (and is
    // then ignored), anything else unreadable as 0.
    for (const QLocale& locale : {QLocale::c(), QLocale()}) {
        // C notation is tried first, so text that both locales can read takes its C meaning.
        bool ok = false;
        const double v = locale.toDouble(edit->text().trimmed(), &ok);
        if (ok || std::isinf(v))
            return v;
    }
    return 0.0;
}

// Uses the same valid flag that run checks before applying a Y axis, so an axis that cannot be
// edited is not changed either.
void fill(bool enabled, const QwtScaleDiv& div, QLineEdit* min, QLineEdit* max)
{
    min->setEnabled(enabled);
    max->setEnabled(enabled);
    if (enabled) {
        min->setText(field(div.lowerBound()));
        max->setText(field(div.upperBound()));
    }
}

// New bounds for one axis; its ticks extended when extend is set. Non-finite
// limits leave the axis as it was.
void apply(QwtPlot* plot, int axis, const SAxisRange& limits, bool extend)
{
    // Catches the infinity that value returns for an overflow such as 1e999. Only this axis is
    // skipped.
    if (!std::isfinite(limits.min) || !std::isfinite(limits.max))
        return;
    // A copy of the current division. setInterval moves its bounds but keeps the old ticks, which
    // are the starting point for the extension.
    QwtScaleDiv div = plot->axisScaleDiv(axis);
    div.setInterval(limits.min, limits.max);
    if (extend) {
        bool fits = true;
        QList<double> major = div.ticks(QwtScaleDiv::MajorTick);
        QList<double> minor = div.ticks(QwtScaleDiv::MinorTick);
        // Both lists are copies, so if the major ticks fit and the minor ones do not, the
        // half-finished result is simply dropped.
        fits = AxisLimits::extendTicks(major, limits.min, limits.max)
               && AxisLimits::extendTicks(minor, limits.min, limits.max);
        if (fits) {
            div.setTicks(QwtScaleDiv::MajorTick, major);
            div.setTicks(QwtScaleDiv::MinorTick, minor);
        } else {
            // Too many ticks at the old spacing: the engine picks a new step from the plot's own
            // tick maximums.
            div = plot->axisScaleEngine(axis)->divideScale(limits.min, limits.max, plot->axisMaxMajor(axis),
                                                           plot->axisMaxMinor(axis));
        }
    }
    // Extension may overshoot the limits by part of a step, and without extension old ticks may
    // lie outside them; bounded removes both. Setting a division also turns off autoscaling for
    // the axis.
    plot->setAxisScaleDiv(axis, AxisLimits::bounded(div, limits.min, limits.max));
}
} // namespace

// Continues ascending ticks at their first spacing until they reach min and max. With ticks 2, 4,
// 6 and limits -1 to 9 the step is 2, two ticks are added on each side, and the result is -2, 0,
// 2, 4, 6, 8, 10. Returns false, leaving ticks untouched, if more than MaxTicks would be needed.
bool AxisLimits::extendTicks(QList<double>& ticks, double min, double max)
{
    // No spacing can be derived from fewer than two ticks, nor from a zero or non-finite step
    // below. The list stays as it is and still counts as fitting.
    if (ticks.size() < 2)
        return true;
    const double step = std::fabs(ticks.at(1) - ticks.at(0));
    if (step == 0 || !std::isfinite(step))
        return true;
    // Counted in double and checked before the list grows, so a huge range over a tiny step
    // neither overflows an integer nor fills memory.
    const double below = ticks.first() > min ? std::ceil((ticks.first() - min) / step) : 0;
    const double above = ticks.last() < max ? std::ceil((max - ticks.last()) / step) : 0;
    if (!std::isfinite(below) || !std::isfinite(above) || ticks.size() + below + above > MaxTicks)
        return false;
    QList<double> extended = ticks;
    // The size test also ends the loops if rounding makes the added steps fall short of the
    // computed count.
    while (extended.first() > min && extended.size() <= MaxTicks)
        extended.prepend(extended.first() - step);
    while (extended.last() < max && extended.size() <= MaxTicks)
        extended.append(extended.last() + step);
    if (extended.size() > MaxTicks)
        return false;
    ticks = extended;
    return true;
}

// Starts from an interval without ticks and copies over, for each tick type, those inside it;
// ticks exactly on a bound stay. For -1 to 9, the ticks -2 to 10 in steps of 2 become 0 to 8.
QwtScaleDiv AxisLimits::bounded(const QwtScaleDiv& div, double min, double max)
{
    QwtScaleDiv inside(min, max);
    for (int type = QwtScaleDiv::MinorTick; type < QwtScaleDiv::NTickTypes; ++type) {
        QList<double> ticks = div.ticks(type);
        ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [&](double t) { return !inside.contains(t); }),
                    ticks.end());
        inside.setTicks(type, ticks);
    }
    return inside;
}

void AxisLimits::run(CGraphDisplayWidget* window)
{
    CGraphDisplayWidgetData* d = window->data();
    QwtPlot* plot = d->plot;
    const QwtScaleDiv xDiv = plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv yLeftDiv = plot->axisScaleDiv(QwtPlot::yLeft);
    const QwtScaleDiv yRightDiv = plot->axisScaleDiv(QwtPlot::yRight);

    QDialog dialog(window);
    Ui_CAxisLimitsDialog ui;
    ui.setupUi(&dialog);
    // setupUi has already set the plain title, which is now put after the window's own.
    dialog.setWindowTitle(QStringLiteral("%1 - %2").arg(window->windowTitle(), dialog.windowTitle()));
    ui.txtXMin->setText(field(xDiv.lowerBound()));
    ui.txtXMax->setText(field(xDiv.upperBound()));
    fill(d->yLeftDataRange.valid, yLeftDiv, ui.txtYLeftMin, ui.txtYLeftMax);
    fill(d->yRightDataRange.valid, yRightDiv, ui.txtYRightMin, ui.txtYRightMax);
    // One validator, owned by the dialog, serves all six fields. It filters typing but does not
    // block OK, so unfinished text such as "-" can still reach value, which reads it as 0.
    auto* validator = new QDoubleValidator(&dialog);
    for (QLineEdit* e : {ui.txtXMin, ui.txtXMax, ui.txtYLeftMin, ui.txtYLeftMax, ui.txtYRightMin, ui.txtYRightMax})
        e->setValidator(validator);

    // Cancelling leaves both the stored limits and the plot unchanged.
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return;
    d->xAxisLimits = {value(ui.txtXMin), value(ui.txtXMax), true};
    d->yLeftAxisLimits = {value(ui.txtYLeftMin), value(ui.txtYLeftMax), true};
    d->yRightAxisLimits = {value(ui.txtYRightMin), value(ui.txtYRightMax), true};

    // Ticks are extended by equal steps, which does not suit a logarithmic axis. A log scale on X
    // or left Y turns extension off for all three axes, one on right Y only for that axis.
    const bool linear = d->xAxisScale != IGraphWindow::LogScale && d->yLeftAxisScale != IGraphWindow::LogScale;
    apply(plot, QwtPlot::xBottom, d->xAxisLimits, linear);
    if (d->yLeftDataRange.valid)
        apply(plot, QwtPlot::yLeft, d->yLeftAxisLimits, linear);
    if (d->yRightDataRange.valid)
        apply(plot, QwtPlot::yRight, d->yRightAxisLimits,
              linear && d->yRightAxisScale != IGraphWindow::LogScale);
    // Called once after all axes are set, so the new bounds appear together.
    plot->replot();
}
