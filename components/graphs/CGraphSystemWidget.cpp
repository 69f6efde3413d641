/*
 * Shows two pages in one area, the output file explorer and the graph workspace, and slides
 * between them with a timeline. Selecting a file sets two properties on the next button, which
 * decide whether a click opens a value table or makes a graph window. A new graph starts a slide
 * to the workspace; the navigate button slides either way. The two direction flags steer a running
 * slide, and graphVisible changes when it ends. Changes that affect what can be captured or
 * arranged are announced by graphStateChanged.
 */
#include "CGraphSystemWidget.h"

#include "CGraphDisplayWidget.h"
#include "CGraphDisplayWidgetWorkspace.h"
#include "CSimulationOutputExplorerWidget.h"
#include "SolverOutputFile.h"

#include <Zef/RegularFile.h>

#include <TimingTrace.h>

#include <Zef/Prompts.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeLine>
#include <QVBoxLayout>

// Layout of the dialog that showTable() fills. Ok and Cancel both just close it, as its result is
// not used.
class Ui_CGraphTableDialog
{
public:
    QVBoxLayout* verticalLayout;
    QTableView* tableView;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("CGraphTableDialog"));
        dialog->resize(400, 300);
        dialog->setWindowTitle(QStringLiteral("Dialog"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        tableView = new QTableView(dialog);
        tableView->setObjectName(QStringLiteral("tableView"));
        verticalLayout->addWidget(tableView);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        verticalLayout->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }
};

class CGraphSystemWidgetData
{
public:
    CSimulationOutputExplorerWidget* simulationOutputExplorer = nullptr;
    CGraphDisplayWidgetWorkspace* graphDisplayWS = nullptr;
    // Also carries the properties "NumberOfLines" and "Sweep" of the selected file, which
    // showsTable() reads.
    QPushButton* nextButton = nullptr;
    QPushButton* navigateButton = nullptr;
    // "Show Table" beside "New Graph" while a sweep is selected.
    QPushButton* tableButton = nullptr;
    // Not null exactly while a slide is under way; isSliding() relies on this.
    QTimeLine* timeLine = nullptr;
    // The direction of the running slide. At most one of the two flags is set, and both are clear
    // when the pages are at rest.
    bool slidingForward = false;
    bool slidingBack = false;
    // The page on which the last slide settled; it does not change during a slide.
    bool graphVisible = false;
    QString defaultPSPath;
    // Not owned. Each must be unregistered before it is deleted, unless it outlives this widget.
    QList<IGraphCurveEvaluator*> evaluators;
};

// Both pages start hidden; resizeEvent() places them and shows the one that graphVisible names.
// Forward stays off until a graph window has been made.
CGraphSystemWidget::CGraphSystemWidget(QWidget* parent) : QWidget(parent), d(new CGraphSystemWidgetData)
{
    d->simulationOutputExplorer = new CSimulationOutputExplorerWidget(this);
    d->graphDisplayWS = new CGraphDisplayWidgetWorkspace(this);
    d->nextButton = new QPushButton(QStringLiteral("New Graph"), this);
    d->navigateButton = new QPushButton(QStringLiteral("Forward"), this);
    d->tableButton = new QPushButton(QStringLiteral("Show Table"), this);
    d->tableButton->hide();
    d->simulationOutputExplorer->hide();
    d->graphDisplayWS->hide();
    d->nextButton->setEnabled(true);
    d->navigateButton->setEnabled(false);
    d->defaultPSPath = QDir::homePath();
    connect(d->nextButton, &QPushButton::clicked, this, &CGraphSystemWidget::on_next_clicked);
    connect(d->navigateButton, &QPushButton::clicked, this, &CGraphSystemWidget::on_navigateButton_clicked);
    connect(d->tableButton, &QPushButton::clicked, this, &CGraphSystemWidget::showTable);
    connect(d->simulationOutputExplorer, &CSimulationOutputExplorerWidget::selectedFileChanged, this,
            &CGraphSystemWidget::slotOutputFileChanged);
    updateButtonTips();
    connect(d->simulationOutputExplorer, &CSimulationOutputExplorerWidget::choiceChanged, this,
            &CGraphSystemWidget::graphStateChanged);
    // Connected after slotOutputFileChanged() on the same signal. Qt calls slots in the order of
    // connection, so listeners of graphStateChanged find the button's properties already set for
    // the new file.
    connect(d->simulationOutputExplorer, &CSimulationOutputExplorerWidget::selectedFileChanged, this,
            &CGraphSystemWidget::graphStateChanged);
    connect(d->graphDisplayWS, &QMdiArea::subWindowActivated, this, &CGraphSystemWidget::graphStateChanged);
}

void CGraphSystemWidget::updateButtonTips()
{
    // Shown also while a button is off: what it does, or how to get there.
    d->nextButton->setToolTip(d->graphVisible
                                  ? QStringLiteral("Go Back to the output files to make another graph")
                                  : QStringLiteral("Pick an output file, its X column and one or more Y columns"));
    d->navigateButton->setToolTip(d->graphVisible ? QStringLiteral("Back to the output files and their columns")
                                                  : QStringLiteral("Forward to the graph windows"));
}

bool CGraphSystemWidget::hasGraphWindows() const { return !d->graphDisplayWS->graphDisplayWidgetList().isEmpty(); }

// True when a window exists or when captureTarget() could make one by pressing the next button. It
// therefore goes through the same conditions as that press.
bool CGraphSystemWidget::canCapture() const
{
    if (hasGraphWindows())
        return true;
    // For a one-line file the button would open the table, not a graph.
    if (!d->nextButton->isEnabled() || showsTable())
        return false;
    QString fileName;
    AxisInfo x;
    QString xTitle;
    QList<AxisInfo> yLeft, yRight;
    QStringList yLeftNames, yRightNames;
    // Fetches the parameters only to see whether they are complete, with at least one Y column on
    // either axis.
    return d->simulationOutputExplorer->fetchGraphParams(fileName, x, xTitle, yLeft, yLeftNames, yRight,
                                                         yRightNames) &&
           !(yLeft.isEmpty() && yRight.isEmpty());
}

// Left connected, that announcement would reach listeners of graphStateChanged, which ask
// hasGraphWindows() and so would use d after its deletion.
CGraphSystemWidget::~CGraphSystemWidget()
{
    // The workspace, a child, announces its windows going while ~QWidget deletes it.
    disconnect(d->graphDisplayWS, nullptr, this, nullptr);
    delete d;
    d = nullptr;
}

CSimulationOutputExplorerWidget* CGraphSystemWidget::simulationOutputExplorer() const
{
    return d->simulationOutputExplorer;
}
CGraphDisplayWidgetWorkspace* CGraphSystemWidget::graphDisplayWS() const { return d->graphDisplayWS; }
QPushButton* CGraphSystemWidget::nextButton() const { return d->nextButton; }
QPushButton* CGraphSystemWidget::navigateButton() const { return d->navigateButton; }
QPushButton* CGraphSystemWidget::tableButton() const { return d->tableButton; }

// One line that is not a sweep gives a single point per variable, so a table is shown instead of a
// graph. Properties that are not set read as 0 and false, which means a graph.
bool CGraphSystemWidget::showsTable() const
{
    return d->nextButton->property("NumberOfLines").toInt() == 1 && !d->nextButton->property("Sweep").toBool();
}
bool CGraphSystemWidget::isSimulationOutputExplorerVisible() const { return !d->graphVisible; }
bool CGraphSystemWidget::isGraphVisible() const { return d->graphVisible; }
void CGraphSystemWidget::setDefaultPSPath(const QString& path) { d->defaultPSPath = path; }
QString CGraphSystemWidget::defaultPSPath() const { return d->defaultPSPath; }
QList<IGraphCurveEvaluator*> CGraphSystemWidget::evaluators() const { return d->evaluators; }
bool CGraphSystemWidget::isSliding() const { return d->timeLine != nullptr; }

void CGraphSystemWidget::closeAllOpenGraphWindows()
{
    d->graphDisplayWS->closeAllSubWindows();
    if (d->graphVisible)
        d->navigateButton->animateClick(100);
    d->navigateButton->setEnabled(false);
}

void CGraphSystemWidget::loadCircuitFile(const QString& fileName) { loadGraph(fileName); }

// The window titles; graphPixmap() takes one of them to find its window.
QStringList CGraphSystemWidget::graphNames() const
{
    QStringList names;
    for (CGraphDisplayWidget* w : d->graphDisplayWS->graphDisplayWidgetList())
        names.append(w->windowTitle());
    return names;
}

// Takes the first window with this title, so of two with equal titles the later one is not
// reached. Without a match the pixmap is null.
QPixmap CGraphSystemWidget::graphPixmap(const QString& name) const
{
    for (CGraphDisplayWidget* w : d->graphDisplayWS->graphDisplayWidgetList()) {
        if (w->windowTitle() != name)
            continue;
        QPixmap pixmap = w->grab(w->rect());
        QPainter painter(&pixmap);
        // The outline of a rectangle covers one pixel more than its width, so 199 frames a picture
        // 200 wide right up to its last column.
        painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
        return pixmap;
    }
    return QPixmap();
}

// Reaches the windows already open; later ones get the evaluator in on_next_clicked(). Null and
// repeated registrations are ignored.
void CGraphSystemWidget::registerEvaluator(IGraphCurveEvaluator* evaluator)
{
    if (!evaluator || d->evaluators.contains(evaluator))
        return;
    d->evaluators.append(evaluator);
    for (CGraphDisplayWidget* w : d->graphDisplayWS->graphDisplayWidgetList())
        w->registerEvaluator(evaluator);
}

// Withdraws the evaluator from the list for future windows and from each open one.
void CGraphSystemWidget::unregisterEvaluator(IGraphCurveEvaluator* evaluator)
{
    if (!evaluator || !d->evaluators.contains(evaluator))
        return;
    d->evaluators.removeAll(evaluator);
    for (CGraphDisplayWidget* w : d->graphDisplayWS->graphDisplayWidgetList())
        w->unregisterEvaluator(evaluator);
}

QList<QPair<QString, QStringList>> CGraphSystemWidget::availableGraphs() const
{
    return d->simulationOutputExplorer->availableGraphs();
}

// Besides loading, resets what was learned from the previous file, so the next button offers a
// graph until a file is selected.
void CGraphSystemWidget::loadGraph(const QString& fileName)
{
    d->simulationOutputExplorer->loadGraph(fileName);
    d->nextButton->setText(QStringLiteral("New Graph"));
    // The file tree is new: the count of the last selected file no longer holds.
    d->nextButton->setProperty("NumberOfLines", QVariant());
    d->nextButton->setProperty("Sweep", QVariant());
    d->tableButton->hide();
    emit graphStateChanged();
}

// Reads the whole file, up to the size limit. False means there are no bytes to use, but the user
// has been told only if the file exists.
bool CGraphSystemWidget::readOutputFile(const QString& fileName, QByteArray* bytes)
{
    QString problem;
    if (Zef::RegularFile::read(fileName, bytes, &problem, SolverOutputFile::MaxFileSize))
        return true;
    sayRefused(fileName, problem);
    return false;
}

// Returns whether the user was told. Callers can thus tell a refused file from one that is not
// there yet.
bool CGraphSystemWidget::sayRefused(const QString& fileName, const QString& problem)
{
    // A file the run has not written yet is no error.
    const QFileInfo info(fileName);
    // exists() follows links, so a link to a missing target looks absent; the second test makes
    // sure that it is still reported.
    if (!info.exists() && !info.isSymLink())
        return false;
    Zef::Prompts::warning(this, QStringLiteral("Output File"), SolverOutputFile::refusal(fileName, problem));
    return true;
}

// Decides what the next button will do for the selected file and stores the answer in its
// properties.
void CGraphSystemWidget::slotOutputFileChanged(const QString& fileName)
{
    // Read as far as its first lines and runs tell: a large file is not held for it.
    QFile file;
    QString problem;
    if (!Zef::RegularFile::open(&file, fileName, &problem, SolverOutputFile::MaxFileSize)) {
        sayRefused(fileName, problem);
        // Clears the previous file's answers, so that its table is not offered for this one.
        d->nextButton->setProperty("NumberOfLines", QVariant());
        d->nextButton->setProperty("Sweep", QVariant());
        d->tableButton->hide();
        return;
    }
    // Several runs of one line each are a sweep, graphed over the runs.
    const SolverOutputFile::Shape shape = SolverOutputFile::shape(&file);
    const int count = shape.leadingLines;
    const bool sweep = shape.sweep;
    d->nextButton->setProperty("NumberOfLines", count);
    d->nextButton->setProperty("Sweep", sweep);
    // showsTable() reads the two properties, so they must be set first. One line and no sweep
    // gives "Show Table"; a sweep gives "New Graph" here, with the separate table button beside
    // it.
    d->nextButton->setText(showsTable() ? QStringLiteral("Show Table") : QStringLiteral("New Graph"));
    d->tableButton->setVisible(sweep);
    d->simulationOutputExplorer->setSweep(sweep);
}

// Lists one variable per row, with one column of values, or one per run for a sweep. If the file
// cannot be read, it returns before the dialog appears.
void CGraphSystemWidget::showTable()
{
    QDialog dialog(this);
    Ui_CGraphTableDialog ui;
    ui.setupUi(&dialog);
    const QString fileName = d->simulationOutputExplorer->selectedFile();
    dialog.setWindowTitle(QStringLiteral("%1 - Output Variable Values").arg(QFileInfo(fileName).fileName()));
    // The values of the first line; of a sweep, those of every run.
    const bool sweep = d->nextButton->property("Sweep").toBool();
    QList<QStringList> runs;
    QByteArray bytes;
    if (!readOutputFile(fileName, &bytes))
        return;
    // For a sweep of "1 2" and "3 4", each ended by a newline, the split gives a third, empty
    // piece, which is dropped. Two runs remain: the first variable gets 1 and 3, the second 2 and
    // 4.
    for (const QByteArray& text : bytes.split('\n')) {
        // simplified() turns tabs and repeated blanks into single spaces and strips a carriage
        // return at the end.
        const QString line = QString::fromLatin1(text).simplified();
        if (!line.isEmpty() || !sweep)
            runs.append(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // Without a sweep the first line is taken even when it is empty.
        if (!sweep)
            break;
    }
    // A sweep with nothing but blank lines still gets one column, with empty cells.
    if (runs.isEmpty())
        runs.append(QStringList());
    QStringList header{QStringLiteral("Variable")};
    for (int k = 0; k < runs.size(); ++k)
        header.append(sweep ? QStringLiteral("Run %1").arg(k + 1) : QStringLiteral("Value"));
    QStandardItemModel model(0, header.size());
    model.setHorizontalHeaderLabels(header);
    const QStringList names = d->simulationOutputExplorer->allColumnNames();
    const QFont font(QStringLiteral("Monospace"), 12);
    // Names and values are matched by position; values beyond the last name are not shown. Of a
    // name with several lines, the first is used.
    for (int i = 0; i < names.size(); ++i) {
        // A name without a value gets an empty cell.
        QList<QStandardItem*> row{new QStandardItem(names.at(i).section(QLatin1Char('\n'), 0, 0))};
        for (const QStringList& values : qAsConst(runs))
            row.append(new QStandardItem(i < values.size() ? values.at(i) : QString()));
        for (QStandardItem* item : row) {
            // Without the editable flag the cells can be selected but not changed.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setFont(font);
        }
        // The model takes over the items of the row.
        model.appendRow(row);
    }
    ui.tableView->setModel(&model);
    ui.tableView->resizeColumnsToContents();
    // The dialog and the model live on this stack, so this call has to last until the dialog is
    // closed.
    Zef::Prompts::execDialog(&dialog);
}

// Opens the table for a one-line file; otherwise makes a graph window from the explorer's choice
// and slides over to it. It stops without a slide when the choice is incomplete or no window is
// made.
void CGraphSystemWidget::on_next_clicked()
{
    if (showsTable()) {
        showTable();
        return;
    }
    QString fileName;
    AxisInfo x;
    QString xTitle;
    QList<AxisInfo> yLeft, yRight;
    QStringList yLeftNames, yRightNames;
    if (!d->simulationOutputExplorer->fetchGraphParams(fileName, x, xTitle, yLeft, yLeftNames, yRight, yRightNames))
        return;
    // No window for a file that cannot be read.
    QFile probe;
    QString problem;
    // Opened just as a test. A missing file passes, because sayRefused() returns false for it, so
    // a graph can be set up before the run has written its output.
    if (!Zef::RegularFile::open(&probe, fileName, &problem, SolverOutputFile::MaxFileSize) && sayRefused(fileName, problem))
        return;
    probe.close();
    CGraphDisplayWidget* window =
        d->graphDisplayWS->graph(fileName, x, xTitle, yLeft, yLeftNames, yRight, yRightNames);
    if (!window)
        return;
    TimingTrace::mark("graph window created");
    window->setCircuitFile(d->simulationOutputExplorer->circuitFile());
    // A logarithmic frequency sweep opens on a logarithmic frequency axis.
    if (d->simulationOutputExplorer->xIsLogFrequency())
        window->chooseLogXAxis();
    // A closed window leaves its sub-window once the close is handled.
    connect(window, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, &CGraphSystemWidget::graphStateChanged, Qt::QueuedConnection); });
    d->simulationOutputExplorer->setModified(false);
    // Gives the new window the evaluators registered so far.
    for (IGraphCurveEvaluator* e : qAsConst(d->evaluators))
        window->registerEvaluator(e);
    createTimeline();
    // The direction must be set before the start, as a frame that finds neither flag set moves
    // nothing.
    d->slidingForward = true;
    d->slidingBack = false;
    d->navigateButton->setEnabled(true);
    d->timeLine->start();
}

// Makes a fresh timeline of 300 ms for each slide, which on_timeline_finished() deletes. Callers
// set the direction flags and start it.
void CGraphSystemWidget::createTimeline()
{
    d->timeLine = new QTimeLine(300, this);
    d->timeLine->setDirection(QTimeLine::Forward);
    // The frame numbers only set how often the pages are moved, at most some 50 steps; the
    // position comes from currentValue(), which runs from 0 to 1 along the easing curve.
    d->timeLine->setFrameRange(0, 50);
    d->timeLine->setEasingCurve(QEasingCurve::InOutSine); // the ease-in-out curve shape
    connect(d->timeLine, &QTimeLine::frameChanged, this, &CGraphSystemWidget::on_timeline_frameChanged);
    connect(d->timeLine, &QTimeLine::finished, this, &CGraphSystemWidget::on_timeline_finished);
}

void CGraphSystemWidget::on_navigateButton_clicked()
{
    createTimeline();
    // The target is the page not showing now, so exactly one flag is set.
    d->slidingForward = !d->graphVisible;
    d->slidingBack = d->graphVisible;
    d->timeLine->start();
}

void CGraphSystemWidget::on_timeline_frameChanged(int)
{
    // The sender is asked first, since d->timeLine may already be a newer slide than the one that
    // ticks.
    auto* line = qobject_cast<QTimeLine*>(sender());
    if (!line)
        line = d->timeLine;
    if (!line)
        return;
    const double v = line->currentValue();
    const int w = width();
    const int h = height() - 50;
    int explorerLeft = 0, workspaceLeft = 0;
    // The pages move side by side. At 800 wide and v = 0.25, going forward puts the explorer at
    // -200 and the workspace at 600; going back puts them at -600 and 200. At v = 1 the page
    // arriving is at 0.
    if (d->slidingForward) {
        explorerLeft = int(-v * w);
        workspaceLeft = int(w - w * v);
    } else if (d->slidingBack) {
        explorerLeft = int(-w + w * v);
        workspaceLeft = int(w * v);
    } else {
        // A leftover timeline still ticks after another has settled the pages; it must not move
        // them.
        return;
    }
    d->simulationOutputExplorer->setGeometry(explorerLeft, 0, w, h);
    d->graphDisplayWS->setGeometry(workspaceLeft, 0, w, h);
    // Both pages are visible during the slide; on_timeline_finished() hides the one that has left.
    d->simulationOutputExplorer->show();
    d->graphDisplayWS->show();
}

void CGraphSystemWidget::on_timeline_finished()
{
    auto* line = qobject_cast<QTimeLine*>(sender());
    if (!d->slidingForward && !d->slidingBack) {
        // A second slide started during the first: the first settled the pages.
        if (line)
            line->deleteLater();
        // Cleared only for the current timeline; a newer one that is still running has to keep
        // isSliding() true.
        if (line == d->timeLine)
            d->timeLine = nullptr;
        return;
    }
    // Read before the flags are cleared below, as they alone tell which page has arrived.
    d->graphVisible = d->slidingForward;
    d->graphDisplayWS->setVisible(d->graphVisible);
    d->simulationOutputExplorer->setVisible(!d->graphVisible);
    d->slidingForward = false;
    d->slidingBack = false;
    // Deleted later, because the timeline is still in the middle of emitting its signal.
    if (line)
        line->deleteLater();
    if (!line || line == d->timeLine)
        d->timeLine = nullptr;
    // The next button is thus enabled only on the output files page, and captureTarget() uses that
    // to decide whether to press it.
    d->nextButton->setEnabled(!d->graphVisible);
    d->tableButton->setEnabled(!d->graphVisible);
    d->navigateButton->setText(d->graphVisible ? QStringLiteral("Back") : QStringLiteral("Forward"));
    updateButtonTips();
    // Emitted when pages, flags and buttons are settled, so listeners that call canCapture() get
    // the answer for the new page.
    emit graphStateChanged();
    TimingTrace::mark("slide finished");
}

void CGraphSystemWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // At 800 wide, the next button spans 680 to 780 and the table button 570 to 670, leaving 20 at
    // the edge and 10 between them.
    d->nextButton->setGeometry(w - 120, h - 35, 100, 30);
    d->navigateButton->setGeometry(20, h - 35, 100, 30);
    d->tableButton->setGeometry(w - 230, h - 35, 100, 30);
    // Both pages get the same place above the buttons, and only the settled one is shown. During a
    // slide, the next frame moves them back to their positions on the way.
    d->simulationOutputExplorer->setGeometry(0, 0, w, h - 40);
    d->graphDisplayWS->setGeometry(0, 0, w, h - 40);
    d->graphDisplayWS->setVisible(d->graphVisible);
    d->simulationOutputExplorer->setVisible(!d->graphVisible);
}
