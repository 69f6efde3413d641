/*
 * Fills three linked lists from a circuit file and turns the user's picks into column descriptions
 * for a graph. loadGraph reads the circuit text and adds one tree item per output file, with its
 * columns as children. Choosing an item there refills the X and Y lists and emits
 * selectedFileChanged; setSweep can then add entries for the run number and swept values to the X
 * list. The state of a choice lives in the list items themselves, as data roles, and
 * selectedColumns and fetchGraphParams read it back from there. An entry's row is its column index
 * in the output file, so the order of the items must not change.
 */
#include "CSimulationOutputExplorerWidget.h"
#include "SweptValues.h"

#include "OutputBlocks.h"
#include "SolverOutputFile.h"
#include "QScienceSpinBox.h"

#include <TimingTrace.h>

#include <Zef/Prompts.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QSet>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds three columns side by side: file tree, X list, Y list. The object names are part of the
// wiring: the on_<object>_<signal> slots of the form are found by them, so renaming a list here
// without renaming its slots silently disconnects it.
void Ui_CSimulationOutputExplorerWidget::setupUi(QWidget* form)
{
    // A name the form was given before is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("CSimulationOutputExplorerWidget"));
    form->resize(530, 444);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    vboxLayout = new QVBoxLayout;
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    label = new QLabel(form);
    label->setObjectName(QStringLiteral("label"));
    vboxLayout->addWidget(label);
    lstOutputExp = new QTreeWidget(form);
    lstOutputExp->setObjectName(QStringLiteral("lstOutputExp"));
    lstOutputExp->setColumnCount(1);
    vboxLayout->addWidget(lstOutputExp);
    horizontalLayout->addLayout(vboxLayout);

    vboxLayout1 = new QVBoxLayout;
    vboxLayout1->setObjectName(QStringLiteral("vboxLayout1"));
    label_2 = new QLabel(form);
    label_2->setObjectName(QStringLiteral("label_2"));
    vboxLayout1->addWidget(label_2);
    lstXValues = new QListWidget(form);
    lstXValues->setObjectName(QStringLiteral("lstXValues"));
    lstXValues->setAlternatingRowColors(false);
    lstXValues->setSpacing(1);
    lstXValues->setSelectionMode(QAbstractItemView::SingleSelection);
    vboxLayout1->addWidget(lstXValues);
    horizontalLayout->addLayout(vboxLayout1);

    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label_3 = new QLabel(form);
    label_3->setObjectName(QStringLiteral("label_3"));
    verticalLayout->addWidget(label_3);
    lstYValues = new QTreeWidget(form);
    lstYValues->setObjectName(QStringLiteral("lstYValues"));
    lstYValues->setStyleSheet(QStringLiteral("alternate-background-color: #FCFCE6;"));
    lstYValues->setAlternatingRowColors(false);
    // Each click toggles one row, so several Y columns can be chosen without a modifier key.
    lstYValues->setSelectionMode(QAbstractItemView::MultiSelection);
    lstYValues->setRootIsDecorated(false);
    lstYValues->setItemsExpandable(false);
    lstYValues->setExpandsOnDoubleClick(false);
    lstYValues->setColumnCount(3);
    lstYValues->header()->setMinimumSectionSize(20);
    lstYValues->header()->setStretchLastSection(false);
    verticalLayout->addWidget(lstYValues);
    horizontalLayout->addLayout(verticalLayout);

    retranslateUi(form);
    // Has to come after every list has its name and its parent, since it searches the form's
    // children by name. These connections are made before those of the widget's constructor, so
    // the lists are refilled before markModified runs for the same signal.
    QMetaObject::connectSlotsByName(form);
}

void Ui_CSimulationOutputExplorerWidget::retranslateUi(QWidget* form)
{
    const char* ctx = "CSimulationOutputExplorerWidget";
    form->setWindowTitle(QCoreApplication::translate(ctx, "Form"));
    label->setText(QCoreApplication::translate(ctx, "Output Files Tree"));
    lstOutputExp->headerItem()->setText(0, QCoreApplication::translate(ctx, "1"));
    label_2->setText(QCoreApplication::translate(ctx, "X Values"));
    label_3->setText(QCoreApplication::translate(ctx, "Y Values"));
    lstYValues->headerItem()->setText(0, QCoreApplication::translate(ctx, "1"));
    lstYValues->headerItem()->setText(1, QCoreApplication::translate(ctx, "2"));
    lstYValues->headerItem()->setText(2, QCoreApplication::translate(ctx, "3"));
}

class CSimulationOutputExplorerWidgetData
{
public:
    // Holds plain pointers; the widgets behind them belong to the form through Qt's parent chain.
    Ui_CSimulationOutputExplorerWidget ui;
    // Set by markModified on a change of choice, cleared only through setModified(false).
    bool modified = false;
    // True while code changes the Y items, so that on_lstYValues_itemChanged does not take these
    // changes for clicks of the user.
    bool updating = false;
    // Kept up to date by loadGraph even when files are listed; hint() decides whether it shows.
    QString hint;
    QString circuitFile;
};

namespace
{
QString noFileHint()
{
    return QStringLiteral("Run the solver, or open a circuit file with Graph > Open Graph..., "
                          "to list its output files here.");
}
} // namespace

// Sets a flag for the life of the guard.
struct FlagGuard
{
    // Refers to the caller's flag, which must outlive the guard. The end sets false rather than
    // the earlier value, so two guards on one flag must not be nested.
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

CSimulationOutputExplorerWidget::CSimulationOutputExplorerWidget(QWidget* parent)
    : QWidget(parent), d(new CSimulationOutputExplorerWidgetData)
{
    d->ui.setupUi(this);
    d->ui.lstOutputExp->header()->hide();
    d->ui.lstYValues->header()->hide();
    d->ui.lstYValues->setColumnCount(3);
    QHeaderView* h = d->ui.lstYValues->header();
    // The name column takes the width left over; the L and R box columns keep 50 pixels each.
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    h->setSectionResizeMode(1, QHeaderView::Fixed);
    h->setSectionResizeMode(2, QHeaderView::Fixed);
    h->resizeSection(1, 50);
    h->resizeSection(2, 50);
    connect(d->ui.lstOutputExp, &QTreeWidget::currentItemChanged, this, &CSimulationOutputExplorerWidget::markModified);
    connect(d->ui.lstXValues, &QListWidget::currentItemChanged, this, &CSimulationOutputExplorerWidget::markModified);
    connect(d->ui.lstYValues, &QTreeWidget::currentItemChanged, this, &CSimulationOutputExplorerWidget::markModified);
    // Only a change of the X entry or of the set of selected Y rows is announced as a choice; a
    // mere move of the current Y row marks the widget modified without it.
    connect(d->ui.lstXValues, &QListWidget::currentItemChanged, this, &CSimulationOutputExplorerWidget::choiceChanged);
    connect(d->ui.lstYValues, &QTreeWidget::itemSelectionChanged, this,
            &CSimulationOutputExplorerWidget::choiceChanged);
    d->hint = noFileHint();
    // A scroll area paints its contents on its viewport, so the filter must sit there and not on
    // the tree itself.
    d->ui.lstOutputExp->viewport()->installEventFilter(this);
}

QString CSimulationOutputExplorerWidget::hint() const
{
    return d->ui.lstOutputExp->topLevelItemCount() ? QString() : d->hint;
}

bool CSimulationOutputExplorerWidget::eventFilter(QObject* watched, QEvent* event)
{
    // An empty file tree says how to fill it.
    if (event->type() == QEvent::Paint && watched == d->ui.lstOutputExp->viewport() && !hint().isEmpty()) {
        // Painting on another widget is allowed here because the filter runs while that widget's
        // own paint event is being delivered.
        QWidget* viewport = d->ui.lstOutputExp->viewport();
        QPainter painter(viewport);
        painter.setPen(viewport->palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(viewport->rect().adjusted(6, 6, -6, -6), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                         hint());
        // The event ends here, so the tree does not paint after the hint.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CSimulationOutputExplorerWidget::~CSimulationOutputExplorerWidget()
{
    // Frees the private data only; the child widgets are deleted later by QWidget's destructor.
    delete d;
    d = nullptr;
}

const Ui_CSimulationOutputExplorerWidget& CSimulationOutputExplorerWidget::ui() const { return d->ui; }

// The text is for display and for finding the name again, which is what stands before the line
// break. Numbers are cut to six significant digits, so 1.23456789 shows as 1.23457; the exact
// values are kept in ARole and BRole. The three arguments are replaced in one call, so a "%2"
// inside a name stays as it is.
QString CSimulationOutputExplorerWidget::columnText(const QString& name, double a, double b)
{
    return QStringLiteral("%1\na=%2, b=%3").arg(name, QString::number(a, 'g', 6), QString::number(b, 'g', 6));
}

// Replaces the listed files by those of another circuit file. The hint is set ahead of each step
// that may return, so that whichever way the method ends early, the empty tree shows the reason
// that fits.
void CSimulationOutputExplorerWidget::loadGraph(const QString& circuitFilePath)
{
    d->ui.lstOutputExp->clear();
    d->ui.lstOutputExp->viewport()->update();
    d->hint = noFileHint();
    d->circuitFile = circuitFilePath;
    if (circuitFilePath.isEmpty())
        return;
    const QString shownName = QFileInfo(circuitFilePath).fileName();
    d->hint = QStringLiteral("%1 is empty or could not be read. Open another circuit file with Graph > Open Graph...")
                  .arg(shownName);
    const QString dir = QFileInfo(circuitFilePath).absolutePath();
    QString problem;
    const QString text = readCircuitFileText(circuitFilePath, &problem);
    // A file that is there but cannot be read is named in a box; a missing one gets the hint.
    const QFileInfo info(circuitFilePath);
    // exists() follows links and is false for a link whose target is gone; the isSymLink() test
    // makes such a link count as a file that is there.
    if (!problem.isEmpty() && (info.exists() || info.isSymLink())) {
        Zef::Prompts::warning(this, QStringLiteral("Open Graph"),
                              QStringLiteral("The circuit file %1 cannot be read: %2.").arg(circuitFilePath, problem));
        d->hint = QStringLiteral("%1 could not be read. Open another circuit file with Graph > Open Graph...")
                      .arg(shownName);
        return;
    }
    // Covers a missing file and one without text; the hint set before the reading stays.
    if (text.isEmpty())
        return;
    // Seen only if the loop below adds nothing, since hint() is empty as soon as the tree has an
    // item.
    d->hint = QStringLiteral("%1 lists no output files: give a solve block an output block with a file name "
                             "and variables, then run the solver again.")
                  .arg(shownName);
    QSet<QString> listed;
    for (const OutputFileEntry& entry : scanOutputBlocks(text, dir)) {
        // Blocks that append to one file give it once, with the columns of the first.
        if (listed.contains(entry.path))
            continue;
        // Keyed by path and not by the shown name, so files of one name in different folders are
        // both listed.
        listed.insert(entry.path);
        auto* item = new QTreeWidgetItem(d->ui.lstOutputExp);
        item->setText(0, entry.fileName);
        // The full path is what selectedFile() and selectedFileChanged give out; the item's text
        // is only the short name.
        item->setData(0, Qt::UserRole, entry.path);
        item->setData(0, RunRole, entry.swept);
        item->setData(0, LogFrequencyRole, entry.logFrequency);
        item->setData(0, SweepRole, entry.sweepLines);
        // The children keep the order of the file's columns; the X and Y lists are filled from
        // them, and their rows are used as column indices.
        for (const QString& column : entry.columns)
            (new QTreeWidgetItem(item))->setText(0, column);
    }
    TimingTrace::mark("output files tree filled");
}

QString CSimulationOutputExplorerWidget::circuitFile() const { return d->circuitFile; }

// The current item may be one of a file's columns, so the way up to the top-level item finds the
// file. Empty when nothing is current.
QString CSimulationOutputExplorerWidget::selectedFile() const
{
    QTreeWidgetItem* item = d->ui.lstOutputExp->currentItem();
    while (item && item->parent())
        item = item->parent();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// True only when all conditions hold: the file is marked as a logarithmic frequency sweep, X is a
// real column and not the run number, it is in row 0, and the file's first column is named exactly
// "frequency".
bool CSimulationOutputExplorerWidget::xIsLogFrequency() const
{
    QTreeWidgetItem* file = d->ui.lstOutputExp->currentItem();
    while (file && file->parent())
        file = file->parent();
    const QListWidgetItem* x = d->ui.lstXValues->currentItem();
    // The frequency is the file's first column, and the first entry of the X list.
    return file && x && file->data(0, LogFrequencyRole).toBool() && !x->data(RunRole).toBool() &&
           d->ui.lstXValues->row(x) == 0 && file->childCount() > 0 &&
           file->child(0)->text(0) == QLatin1String("frequency");
}

// Gives the X column first, if asked for and chosen, then the selected Y columns whose axis is in
// the mask. The mask may combine axes: XAxis | YLeftAxis is 6, which skips a right-axis row, as 6
// & 8 is 0.
QList<AxisInfo> CSimulationOutputExplorerWidget::selectedColumns(int axisMask) const
{
    QList<AxisInfo> out;
    if (axisMask & XAxis) {
        if (QListWidgetItem* x = d->ui.lstXValues->currentItem()) {
            AxisInfo info;
            // The entries setSweep adds stand after the file's columns, so their row is no column
            // index and a special column number takes its place.
            info.column = x->data(RunRole).toBool() ? SolverOutputFile::RunNumberColumn : d->ui.lstXValues->row(x);
            // Data that was never set reads as 0, so the sweep's place is stored plus one: 0 means
            // an ordinary column, 1 is level 0, 2 is level 1.
            if (const int sweep = x->data(SweepRole).toInt()) {
                QTreeWidgetItem* file = d->ui.lstOutputExp->currentItem();
                while (file && file->parent())
                    file = file->parent();
                info.column = SolverOutputFile::SweptValueColumn;
                info.sweepLines = file ? file->data(0, SweepRole).toStringList() : QStringList();
                info.sweepLevel = sweep - 1;
            }
            info.name = x->text().split(QLatin1Char('\n')).first();
            info.a = x->data(ARole).toDouble();
            info.b = x->data(BRole).toDouble();
            out.append(info);
        }
    }
    for (QTreeWidgetItem* y : d->ui.lstYValues->selectedItems()) {
        // The stored code is a single axis bit, so a row belongs to the left or to the right axis,
        // not to both.
        if (!(axisMask & y->data(0, Qt::UserRole).toInt()))
            continue;
        AxisInfo info;
        info.column = d->ui.lstYValues->indexOfTopLevelItem(y);
        info.name = y->text(0).split(QLatin1Char('\n')).first();
        info.a = y->data(0, ARole).toDouble();
        info.b = y->data(0, BRole).toDouble();
        out.append(info);
    }
    return out;
}

// Unlike the names in selectedColumns, these are the full two-line texts with a and b.
QStringList CSimulationOutputExplorerWidget::selectedColumnNames(int axisMask) const
{
    QStringList out;
    if (axisMask & XAxis) {
        QListWidgetItem* x = d->ui.lstXValues->currentItem();
        // With X asked for but not chosen the list stays empty, even if Y rows are selected.
        if (!x)
            return out;
        out.append(x->text());
    }
    for (QTreeWidgetItem* y : d->ui.lstYValues->selectedItems())
        if (axisMask & y->data(0, Qt::UserRole).toInt())
            out.append(y->text(0));
    return out;
}

// Reads the X list, which has every column of the chosen file, and passes over the run number and
// the swept values since these are not in the file. The texts include the line with a and b.
QStringList CSimulationOutputExplorerWidget::allColumnNames() const
{
    QStringList out;
    for (int i = 0; i < d->ui.lstXValues->count(); ++i)
        if (!d->ui.lstXValues->item(i)->data(RunRole).toBool() && !d->ui.lstXValues->item(i)->data(SweepRole).toInt())
            out.append(d->ui.lstXValues->item(i)->text());
    return out;
}

// Adds or removes the sweep entries of the X list and, when it adds them, picks a default X. Call
// it after the lists were filled for the chosen file, because filling them drops these entries.
void CSimulationOutputExplorerWidget::setSweep(bool sweep)
{
    QListWidget* xs = d->ui.lstXValues;
    // The entries a sweep adds after the file's columns: the run number and the swept values.
    const auto added = [](const QListWidgetItem* item) {
        return item->data(RunRole).toBool() || item->data(SweepRole).toInt() > 0;
    };
    bool has = false;
    // Runs from the end, as deleting an entry moves the later ones up by a row.
    for (int i = xs->count() - 1; i >= 0; --i) {
        if (!added(xs->item(i)))
            continue;
        if (!sweep)
            delete xs->item(i);
        has = true;
    }
    QTreeWidgetItem* file = d->ui.lstOutputExp->currentItem();
    while (file && file->parent())
        file = file->parent();
    // Entries already present mean the default was picked earlier; returning here keeps the user's
    // own X choice on a repeated call.
    if (!sweep || !file || has)
        return;
    // Counted before anything is added, so the search for a named column below looks at the file's
    // columns only and cannot match an added entry.
    const int columns = xs->count();
    auto add = [xs](const QString& name, int role, const QVariant& value) {
        auto* item = new QListWidgetItem(columnText(name, 1.0, 0.0), xs);
        item->setData(ARole, 1.0);
        item->setData(BRole, 0.0);
        item->setData(role, value);
        return item;
    };
    // Added for every sweep, so there is an X to fall back on even if no swept values can be read.
    QListWidgetItem* run = add(QStringLiteral("run"), RunRole, true);
    // Each sweep whose values the circuit file writes as numbers: its value in each run.
    const QStringList swept = file->data(0, RunRole).toStringList();
    const QStringList lines = file->data(0, SweepRole).toStringList();
    QListWidgetItem* sweptValue = nullptr;
    // Names and sweep lines are matched by position; the shorter list sets the end.
    for (int level = 0; level < swept.size() && level < lines.size(); ++level) {
        QVector<double> values;
        // A sweep that gives no values is skipped but keeps its place: if only the second of two
        // can be read, its entry stores 2 and selectedColumns returns level 1 for it.
        if (SweptValues::values(lines.at(level), values))
            sweptValue = add(swept.at(level), SweepRole, level + 1); // the innermost is the default
    }
    // X: a column of the output block named as a swept name, else the swept value, else the run.
    QListWidgetItem* x = nullptr;
    // The first swept name that has a column wins. With "p" and "q" swept and only a column "q" in
    // the file, "p" finds nothing and the column "q" becomes X, ahead of any added entry.
    for (const QString& name : swept) {
        for (int i = 0; i < columns && !x; ++i)
            if (xs->item(i)->text().section(QLatin1Char('\n'), 0, 0) == name)
                x = xs->item(i);
        if (x)
            break;
    }
    // A change of the current entry runs markModified and emits choiceChanged, just as a click
    // would.
    xs->setCurrentItem(x ? x : sweptValue ? sweptValue : run);
}

QList<QPair<QString, QStringList>> CSimulationOutputExplorerWidget::availableGraphs() const
{
    QList<QPair<QString, QStringList>> out;
    for (int i = 0; i < d->ui.lstOutputExp->topLevelItemCount(); ++i) {
        QTreeWidgetItem* file = d->ui.lstOutputExp->topLevelItem(i);
        QStringList columns;
        for (int c = 0; c < file->childCount(); ++c)
            columns.append(file->child(c)->text(0));
        out.append(qMakePair(file->text(0), columns));
    }
    return out;
}

// Collects everything a graph needs from the current choice. Returns false when no X is chosen,
// with only fileName set by then. The two name lists are appended to and not cleared, so pass them
// in empty; yLeft and yRight are replaced. Having no Y column is not a failure here.
bool CSimulationOutputExplorerWidget::fetchGraphParams(QString& fileName, AxisInfo& x, QString& xTitle,
                                                       QList<AxisInfo>& yLeft, QStringList& yLeftNames,
                                                       QList<AxisInfo>& yRight, QStringList& yRightNames) const
{
    fileName = selectedFile();
    const QList<AxisInfo> xs = selectedColumns(XAxis);
    if (xs.size() != 1)
        return false;
    x = xs.first();
    xTitle = x.name;
    yLeft = selectedColumns(YLeftAxis);
    for (const AxisInfo& info : qAsConst(yLeft))
        yLeftNames.append(info.name);
    yRight = selectedColumns(YRightAxis);
    for (const AxisInfo& info : qAsConst(yRight))
        yRightNames.append(info.name);
    return true;
}

bool CSimulationOutputExplorerWidget::isModified() const { return d->modified; }
void CSimulationOutputExplorerWidget::setModified(bool val) { d->modified = val; }
void CSimulationOutputExplorerWidget::markModified() { d->modified = true; }

// Connected by name in setupUi. Moving from one column to another of the same file also comes
// through here, so a, b and the axes start again at their defaults.
void CSimulationOutputExplorerWidget::on_lstOutputExp_currentItemChanged(QTreeWidgetItem* item)
{
    d->ui.lstXValues->clear();
    d->ui.lstYValues->clear();
    if (!item)
        return;
    while (item->parent())
        item = item->parent();
    {
        // Setting texts and check states of items already in the tree emits itemChanged for each
        // one; the flag makes the handler ignore them.
        FlagGuard guard(d->updating);
        for (int c = 0; c < item->childCount(); ++c) {
            const QString text = columnText(item->child(c)->text(0), 1.0, 0.0);
            auto* x = new QListWidgetItem(text, d->ui.lstXValues);
            x->setData(ARole, 1.0);
            x->setData(BRole, 0.0);
            auto* y = new QTreeWidgetItem(d->ui.lstYValues);
            y->setText(0, text);
            y->setText(1, QStringLiteral("L"));
            y->setCheckState(1, Qt::Checked);
            y->setText(2, QStringLiteral("R"));
            y->setCheckState(2, Qt::Unchecked);
            // Must agree with the boxes: L checked goes with YLeftAxis. The code is what
            // selectedColumns reads, not the boxes.
            y->setData(0, Qt::UserRole, int(YLeftAxis));
            y->setData(0, ARole, 1.0);
            y->setData(0, BRole, 0.0);
        }
    }
    // Sent after both lists are full and the guard is gone, so a receiver can read the columns or
    // call setSweep at once.
    emit selectedFileChanged(item->data(0, Qt::UserRole).toString());
    TimingTrace::mark("output file chosen");
}

// Makes the L and R boxes behave like a pair of radio buttons. Checking R on a left-axis row turns
// the code from 4 to 8 and clears L; unchecking L leaves the code at 4, so L is checked again.
// Column 0 holds the text and the data roles, whose changes are no axis choice.
void CSimulationOutputExplorerWidget::on_lstYValues_itemChanged(QTreeWidgetItem* item, int column)
{
    if (d->updating || column == 0 || !item)
        return;
    int code = item->data(0, Qt::UserRole).toInt();
    const bool checked = item->checkState(column) == Qt::Checked;
    if (column == 1 && checked)
        code = YLeftAxis;
    else if (column == 2 && checked)
        code = YRightAxis;
    // The changes below emit itemChanged again, which would otherwise call this method from within
    // itself.
    FlagGuard guard(d->updating);
    item->setData(0, Qt::UserRole, code);
    item->setCheckState(1, code == YLeftAxis ? Qt::Checked : Qt::Unchecked);
    item->setCheckState(2, code == YRightAxis ? Qt::Checked : Qt::Unchecked);
    // Choosing an axis also chooses the row; for a row not yet selected this leads to
    // choiceChanged.
    if (!item->isSelected())
        item->setSelected(true);
}

// Runs a modal dialog that starts with the given values. Both are written back only on acceptance,
// so after a cancel the caller's a and b are unchanged.
bool CSimulationOutputExplorerWidget::editAB(double& a, double& b, const QString& title)
{
    QDialog dialog(this);
    auto* layout = new QFormLayout(&dialog);
    auto* aBox = new QScienceSpinBox(&dialog);
    aBox->setObjectName(QStringLiteral("aBox"));
    aBox->setValue(a);
    layout->addRow(QStringLiteral("Value of A"), aBox);
    auto* bBox = new QScienceSpinBox(&dialog);
    bBox->setObjectName(QStringLiteral("bBox"));
    bBox->setValue(b);
    layout->addRow(QStringLiteral("Value of B"), bBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog.setMinimumWidth(500);
    dialog.setWindowTitle(title);
    if (Zef::Prompts::execDialog(&dialog) != QDialog::Accepted)
        return false;
    a = aBox->value();
    b = bBox->value();
    return true;
}

void CSimulationOutputExplorerWidget::on_lstXValues_itemDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    // Taken from the roles and not from the text, which has only six digits.
    double a = item->data(ARole).toDouble();
    double b = item->data(BRole).toDouble();
    if (!editAB(a, b, QStringLiteral("Edit A/B values for X Axis")))
        return;
    // Only the part before the line break is the name; without the split each edit would add
    // another line with a and b.
    item->setText(columnText(item->text().split(QLatin1Char('\n')).first(), a, b));
    item->setData(ARole, a);
    item->setData(BRole, b);
    // Editing leaves the current entry as it was, so no connected signal would mark the change.
    markModified();
}

// Text and roles are in column 0, so a double click on any column of the row edits the same
// values.
void CSimulationOutputExplorerWidget::on_lstYValues_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    double a = item->data(0, ARole).toDouble();
    double b = item->data(0, BRole).toDouble();
    if (!editAB(a, b, QStringLiteral("Edit A/B values for Y Axis")))
        return;
    // Begins only after the dialog has closed, so the flag is not held while the user types.
    FlagGuard guard(d->updating);
    item->setText(0, columnText(item->text(0).split(QLatin1Char('\n')).first(), a, b));
    item->setData(0, ARole, a);
    item->setData(0, BRole, b);
    markModified();
}
