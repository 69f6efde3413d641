/*
 * Draws columns of a solver output file as curves in a plot and offers the tool bar that changes
 * how they look. graph() reads the file, makes the curves and fits the scales; each further call
 * adds curves to those already there. The first successful call is recorded, and regraph() repeats
 * it after a solver run, once findColumnsAgain has matched the columns to the circuit file.
 * Settings, titles, data ranges and curves live in the shared data object d, which is also handed
 * to the curves. Tool bar actions lead to the same setters that other code can call.
 */
#include "CGraphDisplayWidget.h"
#include "SweptValues.h"

#include "CAxisLimitsDialog.h"

#include "CGraphDisplayWidgetData.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "OutputBlocks.h"
#include "PlotCanvas.h"
#include "PlotRanges.h"
#include "SolverOutputFile.h"
#include "TarvelCurve.h"

#include <ICircuitSolverProcess.h>
#include <IGraphCurveEvaluator.h>
#include <Zef/ObjectIterator.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_engine.h>

#include <cmath>

namespace
{
// The override wait cursor for the life of the guard.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so guards may nest, and the destructor takes the
    // cursor back on early returns too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Widens a range by [lo, hi]; non-finite bounds are left out.
void widen(SAxisRange& range, double lo, double hi)
{
    // A reversed pair is skipped as well, so a curve without usable bounds leaves the range as it
    // was. The first good pair replaces the contents, later ones extend them: [1, 3] widened by
    // [2, 5] becomes [1, 5].
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        return;
    if (!range.valid) {
        range.min = lo;
        range.max = hi;
        range.valid = true;
    } else {
        range.min = qMin(range.min, lo);
        range.max = qMax(range.max, hi);
    }
}

// The order and the texts of the two actions matter: chooseLogXAxis takes the action at index 1,
// and scaleOf recognises the linear one by its text. Checking the first action here does not
// trigger it, so no scale is changed while the menu is built.
QActionGroup* scaleMenu(QWidget* owner, QMenu* menu)
{
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    for (const char* text : {"Linear Scale", "Log Scale"}) {
        QAction* a = group->addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        menu->addAction(a);
    }
    group->actions().first()->setChecked(true);
    return group;
}

IGraphWindow::AxisScale scaleOf(QAction* action)
{
    return action->text() == QLatin1String("Linear Scale") ? IGraphWindow::LinearScale : IGraphWindow::LogScale;
}
} // namespace

Q_DECLARE_METATYPE(TarvelCurve*)

QList<QColor>& CGraphDisplayWidget::ColorTable()
{
    // One table shared by all graph windows and returned by reference, so a change shows in the
    // curves drawn next in any of them. It must not be emptied: graph() takes an index modulo its
    // size.
    static QList<QColor> table = {QColor(65, 147, 255), QColor(250, 90, 165), QColor(0, 180, 100),
                                  QColor(250, 140, 30), QColor(170, 110, 250), QColor(250, 70, 250),
                                  QColor(255, 85, 60),  QColor(160, 180, 40),  QColor(Qt::blue),
                                  QColor(Qt::magenta),  QColor(Qt::red),       QColor(Qt::darkCyan),
                                  QColor(Qt::darkRed),  QColor(85, 85, 0)};
    return table;
}

// Builds the plot and its tools first and the tool bar second, since the actions work on the plot.
// No curve exists yet, and the grid stays unattached until graph() draws something.
CGraphDisplayWidget::CGraphDisplayWidget(QWidget* parent) : QWidget(parent), d(new CGraphDisplayWidgetData)
{
    qRegisterMetaType<IGraphCurveEvaluator*>("IGraphCurveEvaluator*");

    d->plot = new QwtPlot(this);
    // The canvas is exchanged before the zoomer and the panner are made: both are bound to the
    // canvas they are given, and setCanvas deletes the previous one.
    auto* plotCanvas = new PlotCanvas;
    plotCanvas->setObjectName(QStringLiteral("QwtPlotCanvas")); // the name the plot gives a canvas of its own
    d->plot->setCanvas(plotCanvas);
    d->plot->setCanvasBackground(Qt::white);
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(d->plot->canvas()))
        canvas->setFrameStyle(0);
    d->legend = new QwtLegend(this);
    d->plot->insertLegend(d->legend, QwtPlot::RightLegend, -1.0);
    d->zoomer = new QwtPlotZoomer(d->plot->canvas(), true);
    d->panner = new QwtPlotPanner(d->plot->canvas());
    d->grid = new QwtPlotGrid;
    d->grid->setMajorPen(QPen(Qt::blue));
    d->grid->setMinorPen(QPen(Qt::red));

    d->toolBar = new QToolBar(this);
    QToolBar* tb = d->toolBar;
    // The icon shows what the next click does; toggleDislodge exchanges it when the window is
    // taken out of the area or put back.
    d->dislodgeAction = tb->addAction(style()->standardIcon(QStyle::SP_TitleBarMaxButton),
                                      QStringLiteral("Dislodge"), this, SLOT(toggleDislodge()));
    tb->addSeparator();

    auto* thickness = new QMenu(tb);
    thickness->setIcon(QIcon(QStringLiteral(":/GraphSystem/lineThickness.png")));
    const struct
    {
        const char* text;
        const char* icon;
        int width;
    } widths[] = {{"Default", ":/GraphSystem/lt1.png", 0},
                  {"2 Point", ":/GraphSystem/lt2.png", 2},
                  {"3 Point", ":/GraphSystem/lt3.png", 3}};
    // The width travels with the action as a property, so one slot serves the whole menu. Width 0
    // is Qt's thinnest pen, one pixel wide at any scale.
    for (const auto& w : widths) {
        QAction* a = thickness->addAction(QIcon(QString::fromLatin1(w.icon)), QString::fromLatin1(w.text), this,
                                          SLOT(slotChangeLineThickness()));
        a->setProperty("lineThickness", w.width);
    }
    QAction* defaultThickness = thickness->actions().first();
    thickness->setDefaultAction(defaultThickness);
    tb->addAction(thickness->menuAction());
    // The button has two parts: the arrow opens the menu, and a click on the button itself
    // triggers the default thickness. The slot still sees the action as its sender, because the
    // click goes through trigger().
    if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(thickness->menuAction()))) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(button, &QToolButton::clicked, defaultThickness, &QAction::trigger);
    }
    tb->addSeparator();

    d->reloadGraphAction = tb->addAction(style()->standardIcon(QStyle::SP_BrowserReload),
                                         QStringLiteral("Reload Graph"), this, SLOT(regraph()));
    // There is nothing to reload yet; a finished solver run enables the action.
    d->reloadGraphAction->setEnabled(false);
    tb->addSeparator();

    // The slot is connected to the action's triggered signal. setChecked does not emit that
    // signal, so the slots do not run here, and the setters can update the check mark without
    // calling themselves again.
    auto toggle = [&](const char* icon, const char* text, const char* slot, bool checked) {
        QAction* a = tb->addAction(QIcon(QString::fromLatin1(icon)), QString::fromLatin1(text), this, slot);
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };
    d->showSymbolAction = toggle(":/GraphSystem/symbol.png", "Show Symbol", SLOT(setSymbolVisible(bool)), false);
    d->hGridAction = toggle(":/GraphSystem/hgrid.png", "Horizontal Grid", SLOT(setHGridVisible(bool)), true);
    d->vGridAction = toggle(":/GraphSystem/vgrid.png", "Vertical Grid", SLOT(setVGridVisible(bool)), true);
    d->chartTitleAction =
        toggle(":/GraphSystem/toggleChartTitle.png", "Chart Title", SLOT(setChartTitleVisible(bool)), true);
    d->axisTitleAction =
        toggle(":/GraphSystem/toggleAxisTitle.png", "Axis Title", SLOT(setAxisTitleVisible(bool)), true);
    d->legendAction = toggle(":/GraphSystem/toggleLegend.png", "Legend", SLOT(setLegendVisible(bool)), true);
    tb->addSeparator();

    d->xAxisScaleMenu = new QMenu(QStringLiteral("X Axis Scale"), this);
    d->xAxisScaleGroup = scaleMenu(this, d->xAxisScaleMenu);
    d->yLeftAxisScaleMenu = new QMenu(QStringLiteral("Y (Left) Axis Scale"), this);
    d->yLeftAxisScaleGroup = scaleMenu(this, d->yLeftAxisScaleMenu);
    d->yRightAxisScaleMenu = new QMenu(QStringLiteral("Y (Right) Axis Scale"), this);
    d->yRightAxisScaleGroup = scaleMenu(this, d->yRightAxisScaleMenu);
    // The menus report the chosen action to one slot per axis, which turns it into a scale with
    // scaleOf.
    connect(d->xAxisScaleMenu, &QMenu::triggered, this, &CGraphDisplayWidget::slotXAxisScaleChanged);
    connect(d->yLeftAxisScaleMenu, &QMenu::triggered, this, &CGraphDisplayWidget::slotYLeftAxisScaleChanged);
    connect(d->yRightAxisScaleMenu, &QMenu::triggered, this, &CGraphDisplayWidget::slotYRightAxisScaleChanged);
    for (QMenu* m : {d->xAxisScaleMenu, d->yLeftAxisScaleMenu, d->yRightAxisScaleMenu}) {
        tb->addAction(m->menuAction());
        if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(m->menuAction())))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    tb->addSeparator();

    d->axisLimitsAction = new QAction(QStringLiteral("Axis Limits"), this);
    connect(d->axisLimitsAction, &QAction::triggered, this, &CGraphDisplayWidget::slotAxisLimits);
    tb->addAction(d->axisLimitsAction);
    d->computeMenu = new QMenu(QStringLiteral("Compute"), this);
    // An empty menu is not offered: registerEvaluator enables it, and unregisterEvaluator disables
    // it again with the last evaluator.
    d->computeMenu->menuAction()->setEnabled(false);
    connect(d->computeMenu, &QMenu::triggered, this, &CGraphDisplayWidget::slotGraphWindowEvaluatorTriggered);
    tb->addAction(d->computeMenu->menuAction());
    if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(d->computeMenu->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
    tb->addSeparator();
    d->exchangeYAction = new QAction(QStringLiteral("Exchange Y"), this);
    connect(d->exchangeYAction, &QAction::triggered, this, &CGraphDisplayWidget::slotMirrorYAxis);
    tb->addAction(d->exchangeYAction);

    // "Reload Graph" follows the solver runs.
    Zef::ObjectIterator it;
    // The process is looked up once, so it must exist before this window is made; the first one
    // found is used. The connection is made by signal name on its container object, because the
    // interface itself is not used as a QObject. The signal's bool becomes the enabled state.
    for (QObject* o = it.firstObject(); o; o = it.nextObject()) {
        if (auto* p = qobject_cast<ICircuitSolverProcess*>(o)) {
            QObject* process = p->containerObject();
            connect(process, SIGNAL(solverFinished(bool, QString)), d->reloadGraphAction, SLOT(setEnabled(bool)));
            break;
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->toolBar);
    layout->addWidget(d->plot);
}

CGraphDisplayWidget::~CGraphDisplayWidget()
{
    // An attached grid is deleted by its plot. One that was never attached, because nothing was
    // drawn, has no other owner and is deleted here.
    if (d->grid && !d->grid->plot())
        delete d->grid;
    delete d;
    d = nullptr;
}

// Compares the exact text and returns the first match among the tool bar's own entries, or null. A
// menu is found by its title, such as "Compute", but the actions inside it are not searched.
QAction* CGraphDisplayWidget::action(const QString& text) const
{
    for (QAction* a : d->toolBar->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void CGraphDisplayWidget::setMdiArea(QMdiArea* area) { d->mdiArea = area; }
void CGraphDisplayWidget::setCircuitFile(const QString& path) { d->circuitFile = path; }
QString CGraphDisplayWidget::circuitFile() const { return d->circuitFile; }
QMdiArea* CGraphDisplayWidget::mdiArea() const { return d->mdiArea; }
void CGraphDisplayWidget::setMajorGridColor(const QColor& color) { d->grid->setMajorPen(QPen(color)); }
void CGraphDisplayWidget::setMinorGridColor(const QColor& color) { d->grid->setMinorPen(QPen(color)); }
QColor CGraphDisplayWidget::majorGridColor() const { return d->grid->majorPen().color(); }
QColor CGraphDisplayWidget::minorGridColor() const { return d->grid->minorPen().color(); }

bool CGraphDisplayWidget::isHGridVisible() const { return d->hGridVisible; }
bool CGraphDisplayWidget::isVGridVisible() const { return d->vGridVisible; }
bool CGraphDisplayWidget::isChartTitleVisible() const { return d->chartTitleVisible; }
bool CGraphDisplayWidget::isAxisTitleVisible() const { return d->axisTitleVisible; }
bool CGraphDisplayWidget::isLegendVisible() const { return d->legendVisible; }
IGraphWindow::AxisScale CGraphDisplayWidget::xAxisScale() const { return d->xAxisScale; }
IGraphWindow::AxisScale CGraphDisplayWidget::yLeftAxisScale() const { return d->yLeftAxisScale; }
IGraphWindow::AxisScale CGraphDisplayWidget::yRightAxisScale() const { return d->yRightAxisScale; }
int CGraphDisplayWidget::curveCount() const { return d->curves.size(); }
QwtPlotCurve* CGraphDisplayWidget::curve(int index) const
{
    return index >= 0 && index < d->curves.size() ? d->curves.at(index) : nullptr;
}
QwtPlot* CGraphDisplayWidget::plotWidget() const { return d->plot; }

// Horizontal lines are drawn at the ticks of the y axis, hence enableY here and enableX for the
// vertical grid. The check mark is set too, for calls that do not come from the tool bar.
void CGraphDisplayWidget::setHGridVisible(bool val)
{
    d->hGridVisible = val;
    d->grid->enableY(val);
    d->grid->enableYMin(val);
    d->plot->replot();
    d->hGridAction->setChecked(val);
}

void CGraphDisplayWidget::setVGridVisible(bool val)
{
    d->vGridVisible = val;
    d->grid->enableX(val);
    d->grid->enableXMin(val);
    d->plot->replot();
    d->vGridAction->setChecked(val);
}

void CGraphDisplayWidget::setChartTitleVisible(bool val)
{
    d->chartTitleVisible = val;
    // The window title is read at the time of the call; while the title is hidden the plot gets an
    // empty one.
    d->plot->setTitle(val ? windowTitle() : QString());
    d->chartTitleAction->setChecked(val);
}

// The titles remain recorded in d while they are hidden, so switching them on again brings back
// the ones from the last graph() call.
void CGraphDisplayWidget::setAxisTitleVisible(bool val)
{
    d->axisTitleVisible = val;
    d->plot->setAxisTitle(QwtPlot::xBottom, val ? d->xAxisTitle : QString());
    d->plot->setAxisTitle(QwtPlot::yLeft, val ? d->yLeftAxisTitle : QString());
    d->plot->setAxisTitle(QwtPlot::yRight, val ? d->yRightAxisTitle : QString());
    d->axisTitleAction->setChecked(val);
}

void CGraphDisplayWidget::setLegendVisible(bool val)
{
    // A hidden legend still takes room in the plot's layout: it leaves the plot
    // (which deletes it) and a new one comes back.
    d->legendVisible = val;
    // A null d->legend means that the legend is out of the plot. The pointer is cleared together
    // with the removal, since the plot deletes the object, and a new legend needs updateLegend to
    // get entries for the curves already attached.
    if (val && !d->legend) {
        d->legend = new QwtLegend(this);
        d->plot->insertLegend(d->legend, QwtPlot::RightLegend, -1.0);
        d->plot->updateLegend();
    } else if (!val && d->legend) {
        d->legend = nullptr;
        d->plot->insertLegend(nullptr);
    }
    d->legendAction->setChecked(val);
}

void CGraphDisplayWidget::setSymbolVisible(bool val)
{
    // Nothing is set on the curves themselves: the flag is stored in d, which each curve receives
    // when graph() makes it.
    d->symbolVisible = val;
    d->plot->replot();
}

// recorded is the field of d that belongs to the axis and is updated in place. Asking for the
// scale already in use changes nothing, so no new engine is made. The plot takes ownership of the
// engine.
void CGraphDisplayWidget::setAxisScale(int axis, AxisScale& recorded, AxisScale scale)
{
    if (scale == recorded)
        return;
    recorded = scale;
    if (scale == LinearScale)
        d->plot->setAxisScaleEngine(axis, new QwtLinearScaleEngine);
    else if (scale == LogScale)
        d->plot->setAxisScaleEngine(axis, new QwtLogScaleEngine(10));
    d->plot->replot();
}

void CGraphDisplayWidget::setXAxisScale(AxisScale scale) { setAxisScale(QwtPlot::xBottom, d->xAxisScale, scale); }
// Triggers the menu action instead of calling the setter, so that the check mark in the menu moves
// along. The slot connected to the menu then sets the scale.
void CGraphDisplayWidget::chooseLogXAxis() { d->xAxisScaleGroup->actions().at(1)->trigger(); }
void CGraphDisplayWidget::setYLeftAxisScale(AxisScale scale) { setAxisScale(QwtPlot::yLeft, d->yLeftAxisScale, scale); }
void CGraphDisplayWidget::setYRightAxisScale(AxisScale scale)
{
    setAxisScale(QwtPlot::yRight, d->yRightAxisScale, scale);
}

void CGraphDisplayWidget::slotXAxisScaleChanged(QAction* action)
{
    if (action)
        setXAxisScale(scaleOf(action));
}
void CGraphDisplayWidget::slotYLeftAxisScaleChanged(QAction* action)
{
    if (action)
        setYLeftAxisScale(scaleOf(action));
}
void CGraphDisplayWidget::slotYRightAxisScaleChanged(QAction* action)
{
    if (action)
        setYRightAxisScale(scaleOf(action));
}

void CGraphDisplayWidget::slotMirrorYAxis()
{
    // The curves change sides and the recorded titles are exchanged with them, so each title stays
    // with its own curves. Calling this twice restores the first state.
    for (TarvelCurve* c : qAsConst(d->curves))
        c->setYAxis(c->yAxis() == QwtPlot::yLeft ? QwtPlot::yRight : QwtPlot::yLeft);
    qSwap(d->yLeftAxisTitle, d->yRightAxisTitle);
    d->plot->setAxisTitle(QwtPlot::yLeft, d->yLeftAxisTitle);
    d->plot->setAxisTitle(QwtPlot::yRight, d->yRightAxisTitle);
    d->plot->replot();
}

void CGraphDisplayWidget::slotAxisLimits()
{
    AxisLimits::run(this);
}

void CGraphDisplayWidget::slotChangeLineThickness()
{
    WaitCursor wait;
    auto* action = qobject_cast<QAction*>(sender());
    // A missing property would read as 0, which is a valid width, so its presence is checked
    // before the value is used.
    if (!action || !action->dynamicPropertyNames().contains("lineThickness"))
        return;
    const int width = action->property("lineThickness").toInt();
    for (TarvelCurve* c : qAsConst(d->curves)) {
        QPen pen = c->pen();
        pen.setWidth(width);
        // A cosmetic pen keeps its width in pixels whatever transformation the painter uses.
        pen.setCosmetic(true);
        c->setPen(pen);
    }
    d->plot->replot();
}

// Repeats the first graph() call with the file as it is now. The curves already drawn stay, and
// the new ones are added with a number in their title, so both runs can be compared. Without an
// earlier graph there is nothing to repeat.
void CGraphDisplayWidget::regraph()
{
    if (d->graphCount == 0)
        return;
    AxisInfo x = d->graphXAxis;
    // Copies: graph() may record into the same fields.
    const QString fileName = d->graphFileName;
    const QString xTitle = d->graphXTitle;
    QList<AxisInfo> yLeft = d->graphYLeftAxes;
    QStringList yLeftNames = d->graphYLeftNames;
    QList<AxisInfo> yRight = d->graphYRightAxes;
    QStringList yRightNames = d->graphYRightNames;
    // Without a circuit file the recorded column numbers are used as they are. The lists passed
    // here are the copies, so a column left out this time is still in the record at the next
    // reload.
    if (!d->circuitFile.isEmpty() && !findColumnsAgain(x, yLeft, yLeftNames, yRight, yRightNames))
        return;
    if (SolverOutputFile::isRunColumn(x.column)) {
        // Run numbers exist in a sweep only.
        SolverOutputFile file;
        // Only a file that loads, holds lines and is no sweep is refused here. One that cannot be
        // read or is empty goes on to graph(), which deals with both cases.
        if (file.load(fileName) && file.dataLineCount() > 0 && !file.isSweep()) {
            sayOnReload(QStringLiteral("%1 holds no sweep: it has no column run, so nothing is drawn again.")
                            .arg(QFileInfo(fileName).fileName()));
            return;
        }
    }
    graph(fileName, x, xTitle, yLeft, yLeftNames, yRight, yRightNames);
}

// Updates the axis infos in place and drops Y columns that are gone. Returns false, after telling
// the user, when nothing can be drawn: the file is no longer written, the X column is gone, or a
// run axis has lost its sweep.
bool CGraphDisplayWidget::findColumnsAgain(AxisInfo& x, QList<AxisInfo>& yLeft, QStringList& yLeftNames,
                                           QList<AxisInfo>& yRight, QStringList& yRightNames)
{
    // The run may have written other columns: each is found by its name in the
    // output block of the circuit file as it is now; a column that is gone is
    // never drawn from another one.
    const QString outputName = QFileInfo(d->graphFileName).fileName();
    const QString circuitName = QFileInfo(d->circuitFile).fileName();
    const QString dir = QFileInfo(d->circuitFile).absolutePath();
    const QList<OutputFileEntry> entries = scanOutputBlocks(readCircuitFileText(d->circuitFile), dir);
    const OutputFileEntry* entry = nullptr;
    for (const OutputFileEntry& e : entries) {
        // The paths are compared as text, so the recorded file name must be spelled the way the
        // scan of the circuit file gives it.
        if (e.path == d->graphFileName) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        sayOnReload(QStringLiteral("%1 no longer writes %2: nothing is drawn again.").arg(circuitName, outputName));
        return false;
    }
    auto find = [&](AxisInfo& info) {
        // An unnamed column cannot be searched for, and the run number is not a column of the
        // block; both are accepted unchanged. Whether a sweep still exists for the run number is
        // checked after this lookup.
        if (info.name.isEmpty() || info.column == SolverOutputFile::RunNumberColumn)
            return true;
        if (info.column == SolverOutputFile::SweptValueColumn) {
            // The sweep as the circuit file has it now.
            const int level = entry->swept.indexOf(info.name);
            // The position in the list of swept names is also the sweep level, and it must have a
            // sweep line. The lines are taken over again because their values may have changed
            // even if the name has not.
            if (level < 0 || level >= entry->sweepLines.size())
                return false;
            info.sweepLines = entry->sweepLines;
            info.sweepLevel = level;
            return true;
        }
        // The old position is tried first because names can occur twice. With the columns v, i, v
        // and a recorded column 2, the info stays at 2, where a plain search by name would move it
        // to 0.
        if (info.column >= 0 && info.column < entry->columns.size() && entry->columns.at(info.column) == info.name)
            return true;
        info.column = entry->columns.indexOf(info.name);
        return info.column >= 0;
    };
    // The X column is settled before the Y columns: without it no curve can be drawn, so the Y
    // lists are not touched.
    if (!find(x)) {
        sayOnReload(QStringLiteral("%1 has no column %2 any more: nothing is drawn again.").arg(outputName, x.name));
        return false;
    }
    if (x.column == SolverOutputFile::RunNumberColumn && entry->swept.isEmpty()) {
        sayOnReload(QStringLiteral("%1 has no column run any more: its block in %2 no longer sweeps, so nothing is "
                                   "drawn again.")
                        .arg(outputName, circuitName));
        return false;
    }
    QStringList gone;
    auto keep = [&](QList<AxisInfo>& infos, QStringList& names) {
        // Runs from the end so that removing an entry does not move those still to be visited.
        // Infos and names are removed at the same index, because graph() requires lists of equal
        // length.
        for (int i = infos.size() - 1; i >= 0; --i) {
            if (!find(infos[i])) {
                gone.prepend(infos.at(i).name);
                infos.removeAt(i);
                names.removeAt(i);
            }
        }
    };
    // The right side goes first because names are put at the front of gone. If a and b on the left
    // and c on the right are missing, the message lists a, b, c.
    keep(yRight, yRightNames);
    keep(yLeft, yLeftNames);
    if (!gone.isEmpty())
        sayOnReload(gone.size() == 1
                        ? QStringLiteral("%1 has no column %2 any more: its curve is left out.")
                              .arg(outputName, gone.first())
                        : QStringLiteral("%1 has no columns %2 any more: their curves are left out.")
                              .arg(outputName, gone.join(QStringLiteral(", "))));
    // Also true when no Y column is left; graph() then returns without drawing, as both of its
    // lists are empty.
    return true;
}

void CGraphDisplayWidget::sayOnReload(const QString& text)
{
    qWarning().noquote() << "Reload Graph:" << text;
    Zef::Prompts::information(this, QStringLiteral("Reload Graph"), text);
}

// Having a parent widget is what tells the two states apart: inside the area the sub window is the
// parent, outside there is none. Without an area nothing happens.
void CGraphDisplayWidget::toggleDislodge()
{
    if (!d->mdiArea)
        return;
    // Taken before the move, since changing the parent can change the size; both directions use it
    // for the new place.
    const QSize size = this->size();
    if (parentWidget()) {
        for (QMdiSubWindow* sub : d->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
            if (sub->widget() == this) {
                // The widget is taken out before its sub window goes, otherwise it would be
                // deleted as a child of it. deleteLater waits until the click being handled is
                // over.
                sub->setWidget(nullptr);
                sub->deleteLater();
                break;
            }
        }
        setParent(nullptr);
        setMinimumSize(300, 300);
        QScreen* screen = d->mdiArea->screen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        const int w = qMax(size.width(), 300);
        const int h = qMax(size.height(), 300);
        // Places the window 15 pixels from the right edge of the screen area. With a right edge of
        // 1279 and a width of 400, x is 1279 - 15 - 400 + 1 = 865, and the window's last column is
        // 1264.
        setGeometry(avail.right() - 15 - w + 1, avail.top() + 40, w, h);
        show();
        d->dislodgeAction->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    } else {
        QMdiSubWindow* sub = d->mdiArea->addSubWindow(this, CGraphDisplayWidgetWorkspace::subWindowFlags());
        sub->setMinimumSize(300, 300);
        sub->resize(size);
        sub->show();
        d->dislodgeAction->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    }
}

// Adds one menu entry per evaluator; null and repeated evaluators are ignored. The list and the
// action keep the plain pointer, so an evaluator must be unregistered before it is destroyed.
void CGraphDisplayWidget::registerEvaluator(IGraphCurveEvaluator* evaluator)
{
    if (!evaluator || d->evaluators.contains(evaluator))
        return;
    d->evaluators.append(evaluator);
    QAction* a = d->computeMenu->addAction(evaluator->icon(), evaluator->name());
    a->setProperty("_IGraphCurveEvaluator_", QVariant::fromValue(evaluator));
    evaluator->registeredWith(this);
    d->computeMenu->menuAction()->setEnabled(true);
}

void CGraphDisplayWidget::unregisterEvaluator(IGraphCurveEvaluator* evaluator)
{
    if (!evaluator || !d->evaluators.contains(evaluator))
        return;
    d->evaluators.removeAll(evaluator);
    // The entry is found by the pointer stored in it, not by its text, since two evaluators may
    // share a name. Deleting the action also takes it out of the menu.
    for (QAction* a : d->computeMenu->actions()) {
        if (a->property("_IGraphCurveEvaluator_").value<IGraphCurveEvaluator*>() == evaluator) {
            delete a;
            break;
        }
    }
    evaluator->unregisteredWith(this);
    d->computeMenu->menuAction()->setEnabled(!d->evaluators.isEmpty());
}

void CGraphDisplayWidget::slotGraphWindowEvaluatorTriggered(QAction* action)
{
    if (!action)
        return;
    auto* e = action->property("_IGraphCurveEvaluator_").value<IGraphCurveEvaluator*>();
    // The pointer from the action is used only while the evaluator is still registered with this
    // window.
    if (e && d->evaluators.contains(e))
        e->process(this);
}

void CGraphDisplayWidget::preparePlotForCapture()
{
    // The plot and the widgets below it are remembered so that unpreparePlotForCapture reaches the
    // same ones. It should follow each capture, since the white style sheets stay until then.
    d->captureWidgets.clear();
    d->captureWidgets.append(d->plot);
    for (QWidget* w : d->plot->findChildren<QWidget*>())
        d->captureWidgets.append(w);
    for (const QPointer<QWidget>& w : qAsConst(d->captureWidgets))
        w->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
}

void CGraphDisplayWidget::unpreparePlotForCapture()
{
    // The list holds guarded pointers: a widget deleted since the preparation, such as a legend
    // entry, reads as null and is passed over.
    for (const QPointer<QWidget>& w : qAsConst(d->captureWidgets))
        if (w)
            w->setStyleSheet(QString());
    d->captureWidgets.clear();
}

// Works in stages: check the request, read the file, make the curves, then change the plot. The
// returns before the axes are enabled leave the plot and the recorded state as they were. The
// remaining steps attach the curves, set titles and scales, and record the call.
void CGraphDisplayWidget::graph(const QString& fileName, AxisInfo& x, const QString& xTitle,
                                const QList<AxisInfo>& yLeft, const QStringList& yLeftNames,
                                const QList<AxisInfo>& yRight, const QStringList& yRightNames)
{
    WaitCursor wait;
    // Each Y column needs a name, and at least one Y column must be asked for. A negative X column
    // is accepted only if it is one of the special run columns.
    if (yLeftNames.size() != yLeft.size() || yRightNames.size() != yRight.size()
        || (yLeft.isEmpty() && yRight.isEmpty()) || (x.column < 0 && !SolverOutputFile::isRunColumn(x.column)))
        return;
    // One pass over the file gives the lines, the runs and the values of every
    // asked column (X first).
    QVector<int> wanted{x.column};
    // The order fixes the index of each column's values: X is 0, then the left columns, then the
    // right ones. With two left columns and one right column the values are at 1, 2 and 3.
    for (const AxisInfo& info : yLeft + yRight)
        wanted.append(info.column);
    SolverOutputFile file;
    QString problem;
    if (!file.load(fileName, wanted, &problem)) {
        // A file that does not exist is passed over silently. A warning appears if it exists but
        // was refused, or if the name is a symbolic link, even one whose target is gone.
        const QFileInfo info(fileName);
        if (info.exists() || info.isSymLink())
            Zef::Prompts::warning(this, QStringLiteral("Output File"), SolverOutputFile::refusal(fileName, problem));
        return;
    }
    if (file.dataLineCount() == 0)
        return;
    const int columnCount = file.columnCount();
    // An X column the first data line does not hold cannot give the X values; the
    // run number exists in a sweep only.
    const bool sweep = file.isSweep();
    const bool runNumbers = x.column == SolverOutputFile::RunNumberColumn;
    if (x.column >= columnCount || (SolverOutputFile::isRunColumn(x.column) && !sweep))
        return;
    // The swept values, run by run, as the sweep lines make them.
    QVector<double> swept;
    // The sweep lines must yield exactly one value for each data line; otherwise points would be
    // drawn at wrong X values, so the call ends with a message.
    if (x.column == SolverOutputFile::SweptValueColumn &&
        !SweptValues::perRun(x.sweepLines, x.sweepLevel, file.dataLineCount(), swept)) {
        Zef::Prompts::warning(this, QStringLiteral("Swept Values"),
                              QStringLiteral("%1 holds %2 runs, which the sweep of %3 in the circuit file does not "
                                             "make: run the solver again, or graph over the run.")
                                  .arg(QFileInfo(fileName).fileName())
                                  .arg(file.dataLineCount())
                                  .arg(x.name));
        return;
    }
    // The one-line runs of a sweep are joined in order as one curve.
    const QList<int> breaks = sweep ? QList<int>() : file.breaks();

    struct NewCurve
    {
        // Belongs to nobody until it is attached below; from then on the plot holds it.
        TarvelCurve* curve;
        AxisInfo info;
        bool left;
        int valueIndex; // into file.columns()
    };
    QList<NewCurve> made;
    int valueIndex = 1;
    auto make = [&](const QList<AxisInfo>& infos, const QStringList& names, bool left) {
        // valueIndex advances for skipped columns too. If the second of two left columns is beyond
        // the file's columns, the first right column still finds its values at index 3.
        for (int i = 0; i < infos.size(); ++i, ++valueIndex) {
            const AxisInfo& info = infos.at(i);
            if (info.column < 0 || info.column >= columnCount)
                continue;
            auto* c = new TarvelCurve(breaks, d);
            // Curves of the first call carry the plain name. A later call adds the count of graphs
            // before it, so a reload of v is titled "v (1)".
            c->setTitle(d->graphCount == 0 ? names.at(i)
                                           : QStringLiteral("%1 (%2)").arg(names.at(i)).arg(d->graphCount));
            made.append({c, info, left, valueIndex});
        }
    };
    make(yLeft, yLeftNames, true);
    make(yRight, yRightNames, false);
    // None of the asked Y columns is in the file, and the plot has not been touched up to here.
    if (made.isEmpty())
        return;

    QVector<QVector<double>> values = file.columns();
    QVector<double> xs = values.at(0);
    // X comes from the run number counted from 1, from the swept values, or from the file, and is
    // then scaled. With a = 2 and b = 1 the third run lies at 2 * 3 + 1 = 7.
    for (int i = 0; i < xs.size(); ++i)
        xs[i] = x.a * (runNumbers ? i + 1 : swept.isEmpty() ? xs.at(i) : swept.at(i)) + x.b;

    d->plot->enableAxis(QwtPlot::xBottom, true);
    // The right and left axes follow the columns of this call, and the panner moves only the Y
    // axes in use. Exchanging them is offered when both are.
    d->plot->enableAxis(QwtPlot::yLeft, !yLeft.isEmpty());
    d->plot->enableAxis(QwtPlot::yRight, !yRight.isEmpty());
    d->panner->setAxisEnabled(QwtPlot::yLeft, !yLeft.isEmpty());
    d->panner->setAxisEnabled(QwtPlot::yRight, !yRight.isEmpty());
    d->exchangeYAction->setVisible(!yLeft.isEmpty() && !yRight.isEmpty());

    for (int k = 0; k < made.size(); ++k) {
        const NewCurve& n = made.at(k);
        QVector<double>& ys = values[n.valueIndex];
        for (double& v : ys)
            v = n.info.a * v + n.info.b;
        n.curve->setSamples(xs, ys);
        // The colour index starts again at 0 with each call, so a repeated graph gets the same
        // colours in a lighter shade. The factor is 100 for the first call, 114 for the second and
        // 156 for the fifth; the sixth starts again at 100.
        QColor color = ColorTable().at(k % ColorTable().size());
        const int factor = (d->graphCount % 5) * 14 + 100;
        if (factor != 100)
            color = color.lighter(factor);
        n.curve->setPen(QPen(QBrush(color), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        n.curve->setLegendIconSize(QSize(15, 15));
        n.curve->attach(d->plot);
        n.curve->setYAxis(n.left ? QwtPlot::yLeft : QwtPlot::yRight);
        // In Qwt's rectangle top is the smallest y and bottom the largest, so they are passed as
        // low and high bound. The ranges keep growing over several graph() calls.
        const QRectF r = n.curve->boundingRect();
        widen(n.left ? d->yLeftDataRange : d->yRightDataRange, r.top(), r.bottom());
        widen(d->xDataRange, r.left(), r.right());
        d->curves.append(n.curve);
    }

    // Attaching again to the same plot does no harm. The flags are applied here because the grid
    // buttons may have been used before anything was drawn.
    d->grid->attach(d->plot);
    d->grid->enableX(d->vGridVisible);
    d->grid->enableXMin(d->vGridVisible);
    d->grid->enableY(d->hGridVisible);
    d->grid->enableYMin(d->hGridVisible);

    d->xAxisTitle = xTitle;
    // The Y axes are titled by their column names only when both are in use.
    const bool both = !yLeft.isEmpty() && !yRight.isEmpty();
    d->yLeftAxisTitle = both ? yLeftNames.join(QStringLiteral(", ")) : QString();
    d->yRightAxisTitle = both ? yRightNames.join(QStringLiteral(", ")) : QString();
    if (!d->axisTitleVisible) {
        d->plot->setAxisTitle(QwtPlot::xBottom, QString());
        d->plot->setAxisTitle(QwtPlot::yLeft, QString());
        d->plot->setAxisTitle(QwtPlot::yRight, QString());
    } else {
        d->plot->setAxisTitle(QwtPlot::xBottom, xTitle);
        if (both) {
            d->plot->setAxisTitle(QwtPlot::yLeft, d->yLeftAxisTitle);
            d->plot->setAxisTitle(QwtPlot::yRight, d->yRightAxisTitle);
        }
    }

    // Legend entries follow the plot's items, oldest first. The bounds hold the
    // finite points only; a range without extent is opened up so that the scales
    // and the zoom base can be divided.
    QRectF united = PlotRanges::none();
    for (TarvelCurve* c : qAsConst(d->curves)) {
        // Qwt counts only items with this attribute when it scales an axis automatically. All
        // curves take part, those of earlier calls included.
        c->setItemAttribute(QwtPlotItem::AutoScale, true);
        united = PlotRanges::unite(united, c->boundingRect());
    }
    united = PlotRanges::open(united);
    d->plot->updateLegend();

    // Undoes fixed scales, such as those set at the end of an earlier call, so that the replot
    // below divides the axes for the full set of curves.
    d->plot->setAxisAutoScale(QwtPlot::xBottom, true);
    d->plot->setAxisAutoScale(QwtPlot::yLeft, true);
    d->plot->setAxisAutoScale(QwtPlot::yRight, true);
    d->plot->replot();

    d->zoomer->setRubberBandPen(QPen(QColor(255, 0, 0, 128)));
    d->zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    d->zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    // Without a finite point there is no range to zoom to, and the zoomer keeps its old base.
    if (PlotRanges::holdsPoints(united)) {
        d->zoomer->setZoomBase(united);
        d->zoomer->zoom(united);
    }
    d->panner->setMouseButton(Qt::MiddleButton);

    // The axes show the data ranges, opened up when they have no extent.
    auto opened = [](SAxisRange range) {
        // The range is a copy, so only the limits are opened up. The data ranges in d keep the
        // true extent and can be widened correctly by the next call.
        if (range.valid)
            PlotRanges::open(range.min, range.max);
        return range;
    };
    d->xAxisLimits = opened(d->xDataRange);
    d->yLeftAxisLimits = opened(d->yLeftDataRange);
    d->yRightAxisLimits = opened(d->yRightDataRange);

    // Qwt 6 gives the scale division by value: writing its bounds goes through
    // setAxisScaleDiv, which fixes that axis's scale.
    auto fixBounds = [this](int axis, const SAxisRange& range) {
        // An axis without data has no valid range and keeps its automatic scale.
        if (!range.valid || !std::isfinite(range.min) || !std::isfinite(range.max))
            return;
        d->plot->setAxisScaleDiv(axis, AxisLimits::bounded(d->plot->axisScaleDiv(axis), range.min, range.max));
    };
    // Comes after the zoomer, because zooming sets the scales anew and would overwrite the bounds.
    // For data from 0.3 to 9.7 and ticks at 0, 2 to 10, the axis runs from 0.3 to 9.7 and keeps
    // the ticks 2 to 8.
    fixBounds(QwtPlot::yLeft, d->yLeftAxisLimits);
    fixBounds(QwtPlot::yRight, d->yRightAxisLimits);

    // Only the first call is recorded, so a reload repeats that one, however many graphs were
    // added since.
    if (d->graphCount == 0) {
        d->graphFileName = fileName;
        d->graphXAxis = x;
        d->graphXTitle = xTitle;
        d->graphYLeftAxes = yLeft;
        d->graphYLeftNames = yLeftNames;
        d->graphYRightAxes = yRight;
        d->graphYRightNames = yRightNames;
    }
    // A Y axis scale menu is offered while curves lie on that axis.
    bool onLeft = false, onRight = false;
    // The choice between the two flags yields a variable that is then set to true. Curves of
    // earlier calls count as well, so a menu stays enabled while an older curve uses its axis.
    for (const TarvelCurve* c : qAsConst(d->curves))
        (c->yAxis() == QwtPlot::yRight ? onRight : onLeft) = true;
    d->yLeftAxisScaleMenu->menuAction()->setEnabled(onLeft);
    d->yRightAxisScaleMenu->menuAction()->setEnabled(onRight);
    // The file has just been read, so a reload is offered again only when the solver reports its
    // next run.
    d->reloadGraphAction->setEnabled(false);
    // Counted last, since titles, colours and the recording above depend on the number of graphs
    // before this one.
    ++d->graphCount;
}
