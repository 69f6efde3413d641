/*
 * Shows curves in a small zoomable plot above an optional text. The constructor builds the widgets
 * and the plot tools; curves and text are added afterwards, usually before the dialog is shown.
 * Scales are not worked out while the dialog is hidden: showEvent calls updatePlot, which fits the
 * plot to the curves, and later changes to a visible dialog call it directly. Added curves belong
 * to the dialog until they are removed.
 */
#include "CEvaluatedCurveDisplayDialog.h"

#include "PlotRanges.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QPen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>

// Creates the fixed frame of the dialog. The plot is not made here: the constructor puts it into
// plotContainerFrame, which is why that frame gets no layout in setupUi.
class Ui_CEvaluatedCurveDisplayDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QFrame* plotContainerFrame = nullptr;
    QTextEdit* textEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("CEvaluatedCurveDisplayDialog"));
        dialog->resize(782, 565);
        vboxLayout = new QVBoxLayout(dialog);
        vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
        plotContainerFrame = new QFrame(dialog);
        plotContainerFrame->setObjectName(QStringLiteral("plotContainerFrame"));
        // The frame takes the spare height when the dialog grows; the text box has a fixed
        // vertical policy and stays at 100 pixels or less.
        QSizePolicy framePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        framePolicy.setVerticalStretch(3);
        plotContainerFrame->setSizePolicy(framePolicy);
        plotContainerFrame->setFrameShape(QFrame::StyledPanel);
        plotContainerFrame->setFrameShadow(QFrame::Raised);
        vboxLayout->addWidget(plotContainerFrame);
        textEdit = new QTextEdit(dialog);
        textEdit->setObjectName(QStringLiteral("textEdit"));
        QSizePolicy textPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        textPolicy.setVerticalStretch(1);
        textEdit->setSizePolicy(textPolicy);
        // 16777215 is Qt's largest widget size, so only the height is limited.
        textEdit->setMaximumSize(16777215, 100);
        textEdit->setReadOnly(true);
        vboxLayout->addWidget(textEdit);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        vboxLayout->addWidget(buttonBox);
        dialog->setWindowTitle(QCoreApplication::translate("CEvaluatedCurveDisplayDialog", "Evaluated Curve"));
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }
};

// The curves in the list are deleted by the dialog's destructor. The widgets have Qt parents, and
// the grid, once attached, is deleted by the plot.
class CEvaluatedCurveDisplayDialogData
{
public:
    Ui_CEvaluatedCurveDisplayDialog ui;
    QwtPlot* plot = nullptr;
    QwtLegend* legend = nullptr;
    QwtPlotZoomer* zoomer = nullptr;
    QwtPlotPanner* panner = nullptr;
    QwtPlotGrid* grid = nullptr;
    QList<QwtPlotCurve*> curves;
};

CEvaluatedCurveDisplayDialog::CEvaluatedCurveDisplayDialog(QWidget* parent)
    : QDialog(parent), d(new CEvaluatedCurveDisplayDialogData)
{
    d->ui.setupUi(this);
    // Stays hidden until setDescription is called, so a dialog without a text gives the plot the
    // whole height.
    d->ui.textEdit->hide();

    d->plot = new QwtPlot(d->ui.plotContainerFrame);
    d->plot->setCanvasBackground(Qt::white);
    d->legend = new QwtLegend(this);
    d->plot->insertLegend(d->legend, QwtPlot::RightLegend);

    d->plot->replot(); // the zoomer takes the replotted scales as its first base
    d->zoomer = new QwtPlotZoomer(d->plot->canvas(), true);
    d->panner = new QwtPlotPanner(d->plot->canvas());

    d->grid = new QwtPlotGrid;
    d->grid->setMajorPen(QPen(palette().color(QPalette::Mid)));
    d->grid->setMinorPen(QPen(palette().color(QPalette::Button)));
    d->grid->attach(d->plot);
    d->grid->enableX(true);
    d->grid->enableY(true);
    d->grid->enableXMin(true);
    d->grid->enableYMin(true);

    d->zoomer->setRubberBand(QwtPicker::RectRubberBand);
    d->zoomer->setRubberBandPen(QPen(QColor(255, 0, 0, 128)));
    // Ctrl with the right button returns to the zoom base, the right button alone goes back one
    // zoom step.
    d->zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    d->zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);

    // This dialog does not enable the right axis, so panning leaves it alone.
    d->panner->setAxisEnabled(QwtPlot::yRight, false);
    d->panner->setMouseButton(Qt::MiddleButton, Qt::NoModifier);

    auto* layout = new QVBoxLayout(d->ui.plotContainerFrame);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(d->plot);
}

CEvaluatedCurveDisplayDialog::~CEvaluatedCurveDisplayDialog()
{
    // A plot deletes the items still attached to it. The curves are detached and deleted here,
    // before the base class destroys the plot, so that none is deleted twice.
    for (QwtPlotCurve* c : qAsConst(d->curves))
        c->detach();
    qDeleteAll(d->curves);
    delete d;
}

void CEvaluatedCurveDisplayDialog::addCurve(QwtPlotCurve* curve)
{
    if (!curve || d->curves.contains(curve))
        return;
    curve->attach(d->plot);
    d->curves.append(curve);
    // While the dialog is hidden nothing is fitted; showEvent does it once for the curves added so
    // far.
    if (isVisible())
        updatePlot();
}

void CEvaluatedCurveDisplayDialog::removeCurve(QwtPlotCurve* curve)
{
    if (!curve || !d->curves.contains(curve))
        return;
    // Once off the list, the curve is no longer deleted by the destructor, so the caller has to
    // delete it or attach it elsewhere.
    d->curves.removeAll(curve);
    curve->detach(); // takes its legend entry along
    if (isVisible())
        updatePlot();
}

int CEvaluatedCurveDisplayDialog::curveCount() const { return d->curves.size(); }

QwtPlotCurve* CEvaluatedCurveDisplayDialog::curve(int index) const
{
    return index >= 0 && index < d->curves.size() ? d->curves.at(index) : nullptr;
}

void CEvaluatedCurveDisplayDialog::setDescription(const QString& html)
{
    d->ui.textEdit->setHtml(html);
    d->ui.textEdit->show();
}

QString CEvaluatedCurveDisplayDialog::description() const { return d->ui.textEdit->document()->toHtml(); }

void CEvaluatedCurveDisplayDialog::updatePlot()
{
    // A single point or a flat line still counts (QRectF::united would drop it),
    // and a range without extent is opened up so that its scale has labels.
    QRectF united = PlotRanges::none();
    for (const QwtPlotCurve* c : qAsConst(d->curves))
        united = PlotRanges::unite(united, c->boundingRect());
    united = PlotRanges::holdsPoints(united) ? PlotRanges::open(united) : QRectF();
    // setZoomBase starts a new zoom stack and zoom then shows the united range. A zoom made by the
    // user is lost here, also when a curve is added or removed while the dialog is visible.
    d->zoomer->setZoomBase(united);
    d->zoomer->zoom(united);
    d->plot->replot();
}

QwtPlot* CEvaluatedCurveDisplayDialog::plot() const { return d->plot; }
QTextEdit* CEvaluatedCurveDisplayDialog::textEdit() const { return d->ui.textEdit; }

void CEvaluatedCurveDisplayDialog::showEvent(QShowEvent*) { updatePlot(); }
