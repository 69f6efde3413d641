/*
 * Builds a searchable tree of statement names gathered from registered factories and makes new
 * statements by name. addFactory fills the tree and two indexes in the shared private data: one
 * from name to factory, which createStatement consults, and one from factory to rows, which
 * filtering and removal walk. The tree subclass is the drag source and forwards the palette
 * interface to the surrounding widget, so a drop target can ask it for the current name and then
 * have that statement made. An event filter offers a help menu over rows with a readable document,
 * and the delegate paints rows that have children as buttons while passing the others to the
 * delegate it replaced.
 */
#include "CSolveBlockStatementFactoryExplorer.h"

#include <ISolveBlockStatement.h>
#include <Zef/Prompts.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QFile>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// A row's visible text may be a shortened form of its name, so the full registered name travels in
// this role. Group rows carry neither role and yield empty strings.
static const int NameRole = Qt::UserRole;
static const int HelpFileRole = Qt::UserRole + 1;

// The factories are held as plain pointers and are not deleted here, so a factory has to be taken
// out with removeFactory before it is destroyed.
class CSolveBlockStatementFactoryExplorerData
{
public:
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    QToolButton* clearButton = nullptr;
    CSolveBlockStatementList* tree = nullptr;
    QList<ISolveBlockStatementFactory*> factories;
    // Holds one factory per name. When two factories list the same name, both keep their rows in
    // the tree but this map points to one of them.
    QMap<QString, ISolveBlockStatementFactory*> factoryOfName;
    // Statement rows only; group rows are shared between factories and live in groupOfPath.
    QMap<ISolveBlockStatementFactory*, QList<QTreeWidgetItem*>> rowsOfFactory;
    // Keyed by the full path, not the visible text, so "A/C" and "B/C" are two different groups.
    QMap<QString, QTreeWidgetItem*> groupOfPath;

    QTreeWidgetItem* pathItem(const QString& path);
};

// Finds or creates the group row for a path, creating missing ancestors by recursion. For "A/B" it
// splits off "B", asks itself for "A", and hangs the new row below that one; "A" has no parts
// left, so it becomes a top-level row.
QTreeWidgetItem* CSolveBlockStatementFactoryExplorerData::pathItem(const QString& path)
{
    // A null result tells addFactory to put the statement at the top level.
    if (path.isEmpty())
        return nullptr;
    if (QTreeWidgetItem* known = groupOfPath.value(path))
        return known;
    QStringList parts = path.split(QLatin1Char('/'));
    const QString text = parts.takeLast();
    QTreeWidgetItem* parent = parts.isEmpty() ? nullptr : pathItem(parts.join(QLatin1Char('/')));
    QTreeWidgetItem* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    row->setText(0, text);
    groupOfPath.insert(path, row);
    return row;
}

CSolveBlockStatementFactoryExplorer::CSolveBlockStatementFactoryExplorer(QWidget* parent)
    : QWidget(parent), d(new CSolveBlockStatementFactoryExplorerData)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    d->label = new QLabel(QStringLiteral("&Look For"), this);
    layout->addWidget(d->label);
    auto* row = new QHBoxLayout;
    d->lineEdit = new QLineEdit(this);
    d->label->setBuddy(d->lineEdit);
    row->addWidget(d->lineEdit);
    d->clearButton = new QToolButton(this);
    // The element explorer's icon; without its plug-in the style's own.
    const QString clearPicture = QStringLiteral(":/ElementExplorer/icons/clear.png");
    d->clearButton->setIcon(QFile::exists(clearPicture) ? QIcon(clearPicture)
                                                        : style()->standardIcon(QStyle::SP_LineEditClearButton));
    d->clearButton->setToolTip(tr("Clear the search"));
    row->addWidget(d->clearButton);
    layout->addLayout(row);
    d->tree = new CSolveBlockStatementList(this);
    d->tree->setColumnCount(1);
    d->tree->header()->hide();
    // The usual expand arrows are not needed: mousePressEvent toggles a group and the delegate
    // draws its indicator.
    d->tree->setRootIsDecorated(false);
    d->tree->setDragEnabled(true);
    d->tree->setDragDropMode(QAbstractItemView::DragOnly);
    d->tree->setDefaultDropAction(Qt::CopyAction);
    // The current delegate is read while the arguments are evaluated, before the new one takes its
    // place. The view does not delete a replaced delegate, so it can go on painting the plain
    // rows.
    d->tree->setItemDelegate(new CSolveBlockStatementListDelegate(d->tree->itemDelegate(), d->tree, d->tree));
    layout->addWidget(d->tree);
    // Context menus reach the viewport, not the tree itself.
    d->tree->installEventFilter(this);
    d->tree->viewport()->installEventFilter(this);
    // textEdited is sent for typing only, not for changes made by code, so the clear() inside
    // clearFilter does not call back into filter.
    connect(d->lineEdit, SIGNAL(textEdited(QString)), this, SLOT(filter(QString)));
    connect(d->clearButton, SIGNAL(clicked()), this, SLOT(clearFilter()));
}

CSolveBlockStatementFactoryExplorer::~CSolveBlockStatementFactoryExplorer()
{
    delete d;
    d = nullptr;
}

QObject* CSolveBlockStatementFactoryExplorer::containerObject() { return this; }
QTreeWidget* CSolveBlockStatementFactoryExplorer::tree() const { return d->tree; }
QLineEdit* CSolveBlockStatementFactoryExplorer::filterLine() const { return d->lineEdit; }
QToolButton* CSolveBlockStatementFactoryExplorer::clearButton() const { return d->clearButton; }

// Drops a leading parenthesised part. For "(a) b) c" the first ")" is at 2 and the next at 5, so
// two characters from position 3 are taken and trimmed to "b". Without a second ")" the rest of
// the name is used.
QString CSolveBlockStatementFactoryExplorer::shownText(const QString& name)
{
    if (!name.startsWith(QLatin1Char('(')))
        return name;
    const int open = name.indexOf(QLatin1Char(')'));
    // An unclosed parenthesis gives a blank row text, though the row still carries the full name
    // in NameRole.
    if (open < 0)
        return QString();
    const int close = name.indexOf(QLatin1Char(')'), open + 1);
    return name.mid(open + 1, close < 0 ? -1 : close - open - 1).simplified();
}

void CSolveBlockStatementFactoryExplorer::addFactory(ISolveBlockStatementFactory* factory)
{
    if (!factory || d->factories.contains(factory))
        return;
    // The reference stays valid through the loop because nothing in it, pathItem included, changes
    // rowsOfFactory.
    QList<QTreeWidgetItem*>& rows = d->rowsOfFactory[factory];
    const QStringList names = factory->statementNames();
    for (const QString& name : names) {
        const QString path = factory->statementPath(name);
        const QString helpFile = factory->statementHelpFile(name);
        QTreeWidgetItem* group = d->pathItem(path);
        QTreeWidgetItem* row = group ? new QTreeWidgetItem(group) : new QTreeWidgetItem(d->tree);
        rows.append(row);
        row->setText(0, shownText(name));
        row->setData(0, NameRole, name);
        row->setData(0, HelpFileRole, helpFile);
        // This replaces the default flags, which would also let the row accept drops.
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        // Replaces an earlier factory's entry for the same name, so the factory added last makes
        // the statement.
        d->factoryOfName.insert(name, factory);
    }
    d->factories.append(factory);
    d->tree->resizeColumnToContents(0);
}

void CSolveBlockStatementFactoryExplorer::removeFactory(ISolveBlockStatementFactory* factory)
{
    // Taking the factory off the list first also keeps it out of the search for a successor below.
    if (!factory || !d->factories.removeOne(factory))
        return;
    // Deleting a tree item detaches it from the tree. Group rows stay, even when emptied, and
    // pathItem reuses them if a factory with the same path is added later.
    qDeleteAll(d->rowsOfFactory.take(factory));
    // Its names pass to the last remaining factory that lists them, or go.
    for (auto it = d->factoryOfName.begin(); it != d->factoryOfName.end();) {
        if (it.value() != factory) {
            ++it;
            continue;
        }
        // The search does not stop at the first hit: the last match wins, as it does in
        // addFactory, where later factories replace earlier ones.
        ISolveBlockStatementFactory* other = nullptr;
        for (ISolveBlockStatementFactory* f : qAsConst(d->factories))
            if (f->statementNames().contains(it.key()))
                other = f;
        if (other) {
            it.value() = other;
            ++it;
        } else {
            it = d->factoryOfName.erase(it);
        }
    }
}

int CSolveBlockStatementFactoryExplorer::factoryCount() { return d->factories.count(); }
// An index out of range gives null.
ISolveBlockStatementFactory* CSolveBlockStatementFactoryExplorer::factory(int index) { return d->factories.value(index); }
QStringList CSolveBlockStatementFactoryExplorer::statementNames() { return d->factoryOfName.keys(); }

QString CSolveBlockStatementFactoryExplorer::currentStatement()
{
    QTreeWidgetItem* row = d->tree->currentItem();
    // A group that has lost its children passes this test, but it has no NameRole data, so the
    // result is empty all the same.
    if (!row || row->childCount() > 0)
        return QString();
    return row->data(0, NameRole).toString();
}

ISolveBlockStatement* CSolveBlockStatementFactoryExplorer::createStatement(QString name)
{
    // "parameter" is accepted as another spelling of "set parameter"; the factory is looked up and
    // called with the latter.
    if (name == QLatin1String("parameter"))
        name = QStringLiteral("set parameter");
    ISolveBlockStatementFactory* factory = d->factoryOfName.value(name);
    return factory ? factory->createStatement(name) : nullptr;
}

void CSolveBlockStatementFactoryExplorer::filter(QString txt)
{
    if (txt.isEmpty()) {
        clearFilter();
        return;
    }
    // Groups are hidden first and brought back only by a matching row below them. In the opposite
    // order a matching row would vanish with its hidden parent.
    for (QTreeWidgetItem* group : qAsConst(d->groupOfPath))
        group->setHidden(true);
    for (const QList<QTreeWidgetItem*>& rows : qAsConst(d->rowsOfFactory))
        for (QTreeWidgetItem* row : rows) {
            // Compares with the visible text, so a parenthesised prefix removed by shownText
            // cannot be searched for.
            const bool match = row->text(0).contains(txt, Qt::CaseInsensitive);
            row->setHidden(!match);
            if (match)
                for (QTreeWidgetItem* up = row->parent(); up; up = up->parent()) {
                    up->setHidden(false);
                    up->setExpanded(true);
                }
        }
}

// Also collapses the groups, including ones the user had opened before searching.
void CSolveBlockStatementFactoryExplorer::clearFilter()
{
    d->lineEdit->clear();
    for (QTreeWidgetItem* group : qAsConst(d->groupOfPath)) {
        group->setHidden(false);
        group->setExpanded(false);
    }
    for (const QList<QTreeWidgetItem*>& rows : qAsConst(d->rowsOfFactory))
        for (QTreeWidgetItem* row : rows)
            row->setHidden(false);
}

QString CSolveBlockStatementFactoryExplorer::helpDirectory()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Documentation/SolveBlocks"));
}

QString CSolveBlockStatementFactoryExplorer::helpFileAt(const QPoint& viewportPos) const
{
    const QDir dir(helpDirectory());
    if (!dir.exists())
        return QString();
    QTreeWidgetItem* row = d->tree->itemAt(viewportPos);
    if (!row || row->childCount() > 0)
        return QString();
    const QString name = row->data(0, HelpFileRole).toString();
    if (name.isEmpty())
        return QString();
    const QFileInfo file(dir.absoluteFilePath(name));
    return file.isFile() && file.isReadable() ? file.absoluteFilePath() : QString();
}

bool CSolveBlockStatementFactoryExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (!d || event->type() != QEvent::ContextMenu || (watched != d->tree && watched != d->tree->viewport()))
        return QWidget::eventFilter(watched, event);
    // The position is relative to the widget that received the event, while itemAt expects
    // viewport coordinates, hence the mapping when the tree itself was the receiver.
    QPoint pos = static_cast<QContextMenuEvent*>(event)->pos();
    if (watched == d->tree)
        pos = d->tree->viewport()->mapFrom(d->tree, pos);
    const QString file = helpFileAt(pos);
    // With no help to show, the event goes on to its normal handling and no menu appears.
    if (file.isEmpty())
        return QWidget::eventFilter(watched, event);
    QMenu menu;
    QAction* show = menu.addAction(QStringLiteral("Show Help"));
    if (Zef::Prompts::execMenu(&menu, QCursor::pos()) == show)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    // The event counts as handled even when the menu was dismissed without a choice.
    return true;
}

CSolveBlockStatementList::CSolveBlockStatementList(CSolveBlockStatementFactoryExplorer* palette)
    : QTreeWidget(palette), palette(palette)
{
}

// Answers with the palette widget, not with the tree itself.
QObject* CSolveBlockStatementList::containerObject() { return palette; }
void CSolveBlockStatementList::addFactory(ISolveBlockStatementFactory* factory) { palette->addFactory(factory); }
void CSolveBlockStatementList::removeFactory(ISolveBlockStatementFactory* factory) { palette->removeFactory(factory); }
int CSolveBlockStatementList::factoryCount() { return palette->factoryCount(); }
ISolveBlockStatementFactory* CSolveBlockStatementList::factory(int index) { return palette->factory(index); }
QStringList CSolveBlockStatementList::statementNames() { return palette->statementNames(); }
QString CSolveBlockStatementList::currentStatement() { return palette->currentStatement(); }
ISolveBlockStatement* CSolveBlockStatementList::createStatement(QString name) { return palette->createStatement(name); }

void CSolveBlockStatementList::mousePressEvent(QMouseEvent* event)
{
    // The base class runs first so that the pressed row is already current when a drag starts or
    // currentStatement is asked.
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* row = itemAt(event->pos());
    qDebug() << "statement palette press at" << event->pos() << (row ? row->text(0) : QString());
    if (row && row->childCount() > 0)
        row->setExpanded(!row->isExpanded());
}

// Left empty because the delegate draws the open and closed indicator inside the group's button.
void CSolveBlockStatementList::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

void CSolveBlockStatementList::startDrag(Qt::DropActions)
{
    // A drop copies: the palette never loses a row.
    QTreeWidget::startDrag(Qt::CopyAction);
}

// Both pointers are borrowed: the previous delegate and the tree must outlive this object.
CSolveBlockStatementListDelegate::CSolveBlockStatementListDelegate(QAbstractItemDelegate* previous, QTreeWidget* tree,
                                                                   QObject* parent)
    : QItemDelegate(parent), previousDelegate(previous), treeWidget(tree)
{
}

static bool hasChildRows(const QModelIndex& index) { return index.model() && index.model()->rowCount(index) > 0; }

void CSolveBlockStatementListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    if (!hasChildRows(index)) {
        previousDelegate->paint(painter, option, index);
        return;
    }
    QStyle* style = treeWidget->style();
    QStyleOptionButton button;
    button.rect = option.rect;
    button.palette = option.palette;
    button.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal | QStyle::State_Active;
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, nullptr);
    // The 20 pixel indent leaves room for the indicator, which occupies 9 pixels starting 4 from
    // the left.
    painter->drawText(option.rect.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    QStyleOption branch;
    // Centres the 9 pixel indicator vertically: in a row 21 high it starts (21 - 9) / 2 = 6 pixels
    // down, leaving 6 below.
    branch.rect = QRect(option.rect.left() + 4, option.rect.top() + (option.rect.height() - 9) / 2, 9, 9);
    branch.palette = option.palette;
    branch.state = QStyle::State_Children;
    if (treeWidget->isExpanded(index))
        branch.state |= QStyle::State_Open;
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, treeWidget);
}

QSize CSolveBlockStatementListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!hasChildRows(index))
        return previousDelegate->sizeHint(option, index);
    // The extra 4 pixels each way make room for the button's bevel around the text.
    return QItemDelegate::sizeHint(option, index) + QSize(4, 4);
}
