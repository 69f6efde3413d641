/*
 * Shows library entries and registered subcircuits in a searchable tree of type rows, optional
 * group rows and element rows, and reports clicks on elements as signals. refresh() builds the
 * rows from the snapshot reader and the dictionary; the register and unregister slots then add or
 * remove single subcircuit rows. Searching hides and shows rows without rebuilding them. Icons are
 * fetched while rows are painted, through the shared CElementExplorerData, so the rows must go
 * before that object does. A new reader, dictionary or symbol loader rebuilds the tree, and the
 * last two also empty the icon cache.
 */
#include "CElementExplorer.h"

#include "TreeWidget.h"
#include "ui_CElementExplorer.h"

#include <ICircuitElement.h>
#include <ICircuitSolver.h>
#include <IElementDesc.h>
#include <IElementDescDict.h>
#include <Zef/Prompts.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace
{
// slotDescUnregistered() looks for the type row with this text, while addSubcircuitRow() takes the
// type from the last part of the name, so subcircuit names have to end in this word, as in
// "amp.subckt".
const QString SubcircuitType = QStringLiteral("subckt");
// The group with this text is kept last below its type; see parentFor().
const QString OthersGroup = QStringLiteral("others");
const QSize RowSizeHint(20, 20);
const QSize IconPixmapSize(50, 50);

// A service held by the explorer: gone with its object, never dangling.
template <typename T>
class Service
{
public:
    // The guard turns null when the object behind the interface is destroyed, and the interface
    // pointer is then no longer handed out.
    T* get() const { return m_guard ? m_iface : nullptr; }
    // Compares with the living service only, so a new service that happens to sit at the address
    // of a destroyed one is still taken as new.
    bool is(T* other) const { return get() == other; }
    void set(T* iface)
    {
        m_iface = iface;
        // A service without a container object cannot be watched, and get() answers null for it.
        m_guard = iface ? iface->containerObject() : nullptr;
    }

private:
    T* m_iface = nullptr;
    QPointer<QObject> m_guard;
};

// "npn.bjt" gives npn and bjt. Text without a usable part comes back whole, so the list is never
// empty and callers may use first() and last() directly.
QStringList nameParts(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        parts << text;
    return parts;
}

// Both tests accept null, so the slots can pass on a missing row unchecked.
bool isElementRow(const QTreeWidgetItem* row) { return row && row->type() == CElementExplorer::ElementRow; }
bool isGroupRow(const QTreeWidgetItem* row) { return row && row->type() == CElementExplorer::GroupRow; }

// Touches the view only when the state really changes, which matters when a search runs over many
// rows at each key stroke.
void setRowHidden(QTreeWidgetItem* row, bool hidden)
{
    if (row->isHidden() != hidden)
        row->setHidden(hidden);
}

QTreeWidgetItem* childByText(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0, n = parent->childCount(); i < n; ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}
} // namespace

class CElementExplorerData
{
public:
    Ui_CElementExplorer ui;
    Service<IElementDescSnapshotReader> snapshotReader;
    Service<IElementDescDict> dict;
    Service<ICircuitElementSymbolLoader> symbolLoader;

    // Icons of library rows by complete element name, made when a row is first
    // painted; a null icon records that none can be had. Kept until the dictionary
    // or the symbol loader changes.
    QHash<QString, QIcon> icons;

    // While the tree is rebuilt: type rows by text, group rows by type row and text.
    struct Index
    {
        // The pointers are good only during the rebuild that made them; rows may be deleted later
        // without the index knowing.
        QHash<QString, QTreeWidgetItem*> types;
        // Keyed by type row first, because the same group text can occur below several types.
        QHash<QTreeWidgetItem*, QHash<QString, QTreeWidgetItem*>> groups;
    };

    // The row an element row goes under, made as needed below root (the tree's
    // invisible root, or a detached one while the tree is rebuilt).
    QTreeWidgetItem* parentFor(QTreeWidgetItem* root, const QString& name, const QString& group,
                               Index* index = nullptr);
    // Shows the direct children of row (all of them, or the element rows whose
    // text contains text, ignoring case), then shows row exactly when one is shown.
    void filterItems(QTreeWidgetItem* row, const QString& text, bool showAll);
    // A current row the search hid (itself or a row above it) is current no more.
    void forgetHiddenCurrent();
    QIcon libraryIcon(const QString& completeName);
    QTreeWidgetItem* addSubcircuitRow(QTreeWidgetItem* root, IElementDesc* desc, Index* index = nullptr);
    QTreeWidgetItem* findTypeRow(const QString& type) const;
};

namespace
{
// A library element row: its icon is asked for only when the view shows the row;
// every one answers the same size hint.
class LibraryElementRow : public QTreeWidgetItem
{
public:
    LibraryElementRow(QTreeWidgetItem* parent, CElementExplorerData* data)
        : QTreeWidgetItem(parent, CElementExplorer::ElementRow), m_data(data)
    {
    }

    // Calling text(0) in here does not recurse endlessly: it asks for the display role, which
    // falls through to the base class.
    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DecorationRole) {
            const QIcon icon = m_data->libraryIcon(text(0));
            // A null icon is answered as no value, so the view sees no decoration.
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        if (column == 0 && role == Qt::SizeHintRole)
            return RowSizeHint;
        return QTreeWidgetItem::data(column, role);
    }

private:
    // Not owned; it has to outlive the row.
    CElementExplorerData* m_data;
};

// A subcircuit row: its icon is the description's own picture as it is when the row is
// painted, made again when that picture is another (a reloaded file), never before.
class SubcircuitRow : public QTreeWidgetItem
{
public:
    SubcircuitRow(QTreeWidgetItem* parent, IElementDesc* desc)
        : QTreeWidgetItem(parent, CElementExplorer::ElementRow), m_desc(desc)
    {
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DecorationRole) {
            ICircuitElementSymbol* symbol = nullptr;
            // Asked for at each paint instead of being kept, so the row follows a description
            // whose symbol has changed.
            m_desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), reinterpret_cast<void**>(&symbol));
            const QPixmap picture = symbol ? symbol->pixmap() : QPixmap();
            // The cache key identifies the content of a pixmap, so an equal key means that the
            // icon made before can be used again.
            if (!m_made || picture.cacheKey() != m_pictureKey) {
                m_made = true;
                m_pictureKey = picture.cacheKey();
                m_icon = picture.isNull() ? QIcon() : QIcon(picture);
            }
            return m_icon.isNull() ? QVariant() : QVariant(m_icon);
        }
        // A description that cannot be used says why.
        if (column == 0 && role == Qt::ToolTipRole) {
            const QVariant tip = m_desc->dataStore().value(QStringLiteral("ToolTip"));
            if (tip.isValid())
                return tip;
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    // Not owned and read at each paint, so the row must be removed when the description is
    // unregistered.
    IElementDesc* m_desc;
    // Mutable because data() is const; these members only remember the last icon made.
    mutable bool m_made = false;
    mutable qint64 m_pictureKey = 0;
    mutable QIcon m_icon;
};
} // namespace

// Without a group the element goes straight below its type, the last part of the name: "r1.ece"
// goes below ece. With a group, the last part of the group is the type and the first the group
// row: "npn.bjt" gives type bjt with group npn. The index replaces the search by text and must be
// passed for every row of a rebuild or for none.
QTreeWidgetItem* CElementExplorerData::parentFor(
    QTreeWidgetItem* root, const QString& name, const QString& group, Index* index)
{
    auto typeRow = [&](const QString& type, bool* made) {
        QTreeWidgetItem* row = index ? index->types.value(type) : childByText(root, type);
        *made = !row;
        if (!row) {
            row = new QTreeWidgetItem(root, CElementExplorer::TypeRow);
            row->setText(0, type);
            if (index)
                index->types.insert(type, row);
        }
        return row;
    };
    bool made = false;
    if (group.isEmpty())
        return typeRow(nameParts(name).last(), &made);

    const QStringList parts = nameParts(group);
    const QString groupName = parts.first();
    QTreeWidgetItem* type = typeRow(parts.last(), &made);
    // A type row made just now has no groups yet, so the lookup is skipped.
    QTreeWidgetItem* row = made ? nullptr
        : index                 ? index->groups.value(type).value(groupName)
                                : childByText(type, groupName);
    if (row)
        return row;
    // Made without a parent, since its position below the type is chosen first.
    row = new QTreeWidgetItem(CElementExplorer::GroupRow);
    row->setText(0, groupName);
    const int n = type->childCount();
    // A new group goes before a last row named "others", which therefore stays last whatever order
    // the groups arrive in.
    if (n > 0 && type->child(n - 1)->text(0) == OthersGroup)
        type->insertChild(n - 1, row);
    else
        type->addChild(row);
    if (index)
        index->groups[type].insert(groupName, row);
    return row;
}

void CElementExplorerData::forgetHiddenCurrent()
{
    QTreeWidget* tree = ui.elementTree;
    for (QTreeWidgetItem* row = tree->currentItem(); row; row = row->parent())
        if (row->isHidden()) {
            // This makes the tree report a null current row, which
            // on_elementTree_currentItemChanged() ignores.
            tree->setCurrentItem(nullptr);
            return;
        }
}

void CElementExplorerData::filterItems(QTreeWidgetItem* row, const QString& text, bool showAll)
{
    const int n = row->childCount();
    auto shown = [&](QTreeWidgetItem* child) {
        // Unless all are shown, group rows count as not matching, so a search must not use this on
        // a type row that has groups.
        return showAll || (isElementRow(child) && child->text(0).contains(text, Qt::CaseInsensitive));
    };
    int first = 0;
    while (first < n && !shown(row->child(first)))
        ++first;
    // Also true for a row without children, which is hidden even when all are to be shown.
    if (first == n) {
        // Nothing of it shows: the row alone is hidden (what lies below a hidden row
        // is not seen, and is set afresh when the row shows again).
        setRowHidden(row, true);
        return;
    }
    for (int i = 0; i < n; ++i)
        setRowHidden(row->child(i), i != first && !shown(row->child(i)));
    setRowHidden(row, false);
}

QIcon CElementExplorerData::libraryIcon(const QString& completeName)
{
    IElementDescDict* dictionary = dict.get();
    ICircuitElementSymbolLoader* loader = symbolLoader.get();
    // Not recorded in the cache, because the answer can change once both services are there.
    if (!dictionary || !loader)
        return QIcon();
    // Looked up before the dictionary is asked, since desc() may have to parse the entry.
    auto it = icons.constFind(completeName);
    if (it != icons.constEnd())
        return it.value();

    QPixmap picture;
    if (IElementDesc* desc = dictionary->desc(completeName)) {
        // These two types take the application's window icon and need no symbol.
        if (desc->type() == 5 || desc->type() == 6) {
            picture = QApplication::windowIcon().pixmap(IconPixmapSize, QIcon::Normal, QIcon::Off);
        } else if (ICircuitElementSymbol* symbol = loader->symbol(desc)) {
            QSvgRenderer* renderer = symbol->svgRenderer();
            // The pixmap is used only when there is no renderer at all. A renderer with an empty
            // default size gives no picture, and a null icon is recorded.
            if (renderer && !renderer->defaultSize().isEmpty()) {
                picture = QPixmap(renderer->defaultSize());
                // A new pixmap has undefined content, so it is filled before the drawing is laid
                // over it.
                picture.fill(Qt::white);
                QPainter painter(&picture);
                renderer->render(&painter);
            } else if (!renderer) {
                picture = symbol->pixmap();
            }
            // The symbol is released here, after the picture is taken, because the renderer was
            // obtained from it.
            symbol->destroySelf();
        }
    }
    QIcon icon;
    // The picture is fitted into the square without distortion: 200 x 100 becomes 50 x 25.
    if (!picture.isNull())
        icon = QIcon(picture.scaled(IconPixmapSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icons.insert(completeName, icon);
    return icon;
}

QTreeWidgetItem* CElementExplorerData::addSubcircuitRow(QTreeWidgetItem* root, IElementDesc* desc, Index* index)
{
    const QString name = desc->name();
    auto* row = new SubcircuitRow(parentFor(root, name, QString(), index), desc);
    row->setText(0, name);
    row->setData(0, Qt::SizeHintRole, RowSizeHint);
    // slotDescUnregistered() finds the row by this pointer, not by its text, so equal names cannot
    // be mixed up.
    row->setData(0, Qt::UserRole, QVariant::fromValue(desc));
    return row;
}

QTreeWidgetItem* CElementExplorerData::findTypeRow(const QString& type) const
{
    QTreeWidget* tree = ui.elementTree;
    for (int i = 0, n = tree->topLevelItemCount(); i < n; ++i)
        if (tree->topLevelItem(i)->text(0) == type)
            return tree->topLevelItem(i);
    return nullptr;
}

CElementExplorer::CElementExplorer(QWidget* parent) : QWidget(parent), d(new CElementExplorerData)
{
    // Makes the pointer type known by name, which queued connections need to carry it.
    qRegisterMetaType<IElementDesc*>("IElementDesc*");
    // Creates the child widgets that all the lines below use. The on_... slots are connected by
    // object name, so renaming a widget or a slot unlinks them without a compile error.
    d->ui.setupUi(this);
    d->ui.tbClear->setToolTip(tr("Clear the search"));
    d->ui.elementTree->header()->hide();
    // Fetched before it is replaced: the new delegate passes element rows on to it.
    QAbstractItemDelegate* defaultDelegate = d->ui.elementTree->itemDelegate();
    d->ui.elementTree->setItemDelegate(new CElementExplorerDelegate(defaultDelegate, d->ui.elementTree, this));
    d->ui.elementTree->installEventFilter(this);
}

CElementExplorer::~CElementExplorer()
{
    // Rows ask the private data for their icons: they go first.
    d->ui.elementTree->clear();
    delete d;
}

void CElementExplorer::setSnapshotReader(IElementDescSnapshotReader* reader)
{
    if (d->snapshotReader.is(reader))
        return;
    d->snapshotReader.set(reader);
    refresh();
}

IElementDescSnapshotReader* CElementExplorer::snapshotReader() const { return d->snapshotReader.get(); }

void CElementExplorer::setElementDescDict(IElementDescDict* dict)
{
    if (d->dict.is(dict))
        return;
    d->dict.set(dict);
    // Cached icons were made from the old dictionary's descriptions and must go before the rows
    // ask again.
    d->icons.clear();
    refresh();
    if (!dict)
        return;
    QObject* object = dict->containerObject();
    // Only a dictionary with the extended interface is expected to have the two signals. They are
    // connected by text because the interface pointer alone does not offer them.
    if (object && qobject_cast<IElementDescDictExt*>(object)) {
        connect(object, SIGNAL(descRegistered(IElementDesc*)), this, SLOT(slotDescRegistered(IElementDesc*)));
        connect(object, SIGNAL(descUnregistered(IElementDesc*)), this, SLOT(slotDescUnregistered(IElementDesc*)));
    }
}

IElementDescDict* CElementExplorer::elementDescDict() const { return d->dict.get(); }

void CElementExplorer::setSymbolLoader(ICircuitElementSymbolLoader* loader)
{
    if (d->symbolLoader.is(loader))
        return;
    d->symbolLoader.set(loader);
    d->icons.clear();
    refresh();
}

ICircuitElementSymbolLoader* CElementExplorer::symbolLoader() const { return d->symbolLoader.get(); }

QObject* CElementExplorer::containerObject() { return this; }
QWidget* CElementExplorer::explorerWidget() { return d->ui.elementTree; }
QString CElementExplorer::elementMimeType() { return QStringLiteral("TarvelGUI/Element"); }

QString CElementExplorer::currentElementName()
{
    QTreeWidgetItem* row = d->ui.elementTree->currentItem();
    return isElementRow(row) ? row->text(0) : QString();
}

// Works by filtering: the name is treated like typed search text, so part of a name is enough and
// an empty one clears the search.
void CElementExplorer::setCurrentElementName(QString name) { on_txtLookFor_textEdited(name); }

void CElementExplorer::refresh()
{
    TreeWidget* tree = d->ui.elementTree;
    tree->clear();
    IElementDescSnapshotReader* reader = d->snapshotReader.get();
    // Without a reader the tree stays empty, subcircuits included.
    if (!reader)
        return;

    // Built apart from the tree and handed to it at once.
    QTreeWidgetItem root;
    CElementExplorerData::Index index;
    for (int i = 0, n = reader->snapshotCount(); i < n; ++i) {
        const SElementDescSnapshot s = reader->snapshot(i);
        auto* row = new LibraryElementRow(d->parentFor(&root, s.name, s.group, &index), d);
        row->setText(0, s.name);
    }
    if (IElementDescDict* dict = d->dict.get()) {
        for (int i = 0, n = dict->descCount(); i < n; ++i) {
            IElementDesc* desc = dict->desc(i);
            if (desc && desc->type() == 5)
                d->addSubcircuitRow(&root, desc, &index);
        }
    }
    // takeChildren() hands the rows over to the tree; otherwise the local root would delete them
    // at the end of this function.
    tree->addTopLevelItems(root.takeChildren());
    tree->resizeColumnToContents(0);
}

void CElementExplorer::slotDescRegistered(IElementDesc* desc)
{
    if (!desc || desc->type() != 5)
        return;
    // Shown whatever the search: its type row too, should the search have hidden it.
    QTreeWidgetItem* row = d->addSubcircuitRow(d->ui.elementTree->invisibleRootItem(), desc);
    QTreeWidgetItem* type = row->parent();
    if (type->isHidden()) {
        // Hidden by the search: none of its other rows matched.
        for (int i = 0, n = type->childCount(); i < n; ++i)
            setRowHidden(type->child(i), type->child(i) != row);
        type->setHidden(false);
        d->forgetHiddenCurrent();
    }
}

void CElementExplorer::slotDescUnregistered(IElementDesc* desc)
{
    if (!desc)
        return;
    // Looked up, not made: no empty type row appears.
    QTreeWidgetItem* type = d->findTypeRow(SubcircuitType);
    if (!type)
        return;
    for (int i = 0, n = type->childCount(); i < n; ++i) {
        QTreeWidgetItem* row = type->child(i);
        const QVariant value = row->data(0, Qt::UserRole);
        // Library rows can stand below the same type and carry no description, so the kind of
        // value is tested first. The description itself is only compared by address, not read.
        if (value.userType() == qMetaTypeId<IElementDesc*>() && value.value<IElementDesc*>() == desc) {
            delete row;
            // An empty type row is removed too. The loop must end here, as its row count no longer
            // holds.
            if (type->childCount() == 0)
                delete type;
            return;
        }
    }
}

void CElementExplorer::on_txtLookFor_textEdited(const QString& text)
{
    if (text.isEmpty()) {
        on_tbClear_clicked();
        return;
    }
    QTreeWidget* tree = d->ui.elementTree;
    for (int t = 0, types = tree->topLevelItemCount(); t < types; ++t) {
        QTreeWidgetItem* type = tree->topLevelItem(t);
        bool hasGroups = false;
        for (int i = 0, n = type->childCount(); i < n; ++i) {
            QTreeWidgetItem* child = type->child(i);
            if (isGroupRow(child)) {
                hasGroups = true;
                d->filterItems(child, text, false);
                if (child->childCount() > 0)
                    child->setExpanded(true);
            }
        }
        // Without groups the type row is filtered as a whole and hidden if nothing matches. With
        // groups its own hidden state is left alone and only the rows below it change.
        if (!hasGroups) {
            d->filterItems(type, text, false);
        } else {
            // Element rows beside group rows (a library type named like the
            // subcircuit row) are filtered as element rows.
            for (int i = 0, n = type->childCount(); i < n; ++i)
                if (isElementRow(type->child(i)))
                    setRowHidden(type->child(i), !type->child(i)->text(0).contains(text, Qt::CaseInsensitive));
        }
        if (type->childCount() > 0)
            type->setExpanded(true);
    }
    // Done after all types are filtered, since only then is it settled which rows are hidden.
    d->forgetHiddenCurrent();
}

void CElementExplorer::on_tbClear_clicked()
{
    QTreeWidget* tree = d->ui.elementTree;
    for (int t = 0, types = tree->topLevelItemCount(); t < types; ++t) {
        QTreeWidgetItem* type = tree->topLevelItem(t);
        type->setExpanded(false);
        // Shows the direct children, group rows included; the elements inside each group need a
        // pass of their own below.
        d->filterItems(type, QString(), true);
        for (int i = 0, n = type->childCount(); i < n; ++i) {
            QTreeWidgetItem* child = type->child(i);
            if (isGroupRow(child)) {
                d->filterItems(child, QString(), true);
                child->setExpanded(false);
            }
        }
    }
}

void CElementExplorer::on_elementTree_currentItemChanged(QTreeWidgetItem* current)
{
    if (isElementRow(current))
        emit currentElementChanged(current->text(0));
}

void CElementExplorer::on_elementTree_itemClicked(QTreeWidgetItem* row)
{
    if (!row)
        return;
    if (isElementRow(row))
        emit elementClicked(row->text(0));
    else
        row->setExpanded(!row->isExpanded());
}

void CElementExplorer::on_elementTree_itemDoubleClicked(QTreeWidgetItem* row)
{
    if (isElementRow(row))
        emit elementDoubleClicked(row->text(0));
}

bool CElementExplorer::eventFilter(QObject* watched, QEvent* event)
{
    TreeWidget* tree = d->ui.elementTree;
    if (watched != tree || event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // The event position is relative to the tree, while itemAt() expects viewport coordinates.
    QTreeWidgetItem* row = tree->itemAt(tree->viewport()->mapFrom(tree, menuEvent->pos()));
    // Reported as handled, so a click beside the elements opens no menu at all.
    if (!isElementRow(row))
        return true;
    QMenu menu;
    // Receivers add their actions during the emit. The menu is a local object, so they must be
    // connected directly and must not keep the pointer. If nobody adds an action, no menu opens.
    emit elementRightClicked(row->text(0), &menu);
    if (!menu.actions().isEmpty())
        Zef::Prompts::execMenu(&menu, QCursor::pos());
    return true;
}

// The default delegate is only borrowed; this class does not delete it.
CElementExplorerDelegate::CElementExplorerDelegate(
    QAbstractItemDelegate* defaultDelegate, TreeWidget* tree, QObject* parent)
    : QItemDelegate(parent), m_defaultDelegate(defaultDelegate), m_tree(tree)
{
}

void CElementExplorerDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeWidgetItem* row = index.isValid() ? m_tree->rowFor(index) : nullptr;
    // Element rows keep the usual look; type and group rows are drawn below as a raised bar with a
    // branch mark and text.
    if (!row || isElementRow(row)) {
        m_defaultDelegate->paint(painter, option, index);
        return;
    }
    QStyle* style = m_tree->style();

    QStyleOptionButton bar;
    bar.rect = option.rect;
    bar.palette = option.palette;
    bar.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal | QStyle::State_Active;
    style->drawControl(QStyle::CE_PushButtonBevel, &bar, painter, nullptr);

    // The text starts 20 pixels in, which leaves room for the mark at pixels 4 to 12.
    style->drawItemText(painter, option.rect.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        option.palette, true, row->text(0));

    QStyleOption branch(1);
    branch.palette = option.palette;
    branch.state = QStyle::State_Children;
    // The open state makes the style draw the mark of an expanded row.
    if (m_tree->isExpanded(index))
        branch.state |= QStyle::State_Open;
    const QRect r = option.rect;
    // Centres the 9 pixel mark: in a row 20 high starting at 0, bottom() is 19, so the mark begins
    // at (19 - 8) / 2 = 5 and ends at 13.
    branch.rect = QRect(r.left() + 4, r.top() + (r.bottom() - r.top() - 8) / 2, 9, 9);
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, m_tree);
}

QSize CElementExplorerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only top-level rows, the types, get 4 extra pixels each way: a hint of 60 x 16 becomes 64 x
    // 20. Group rows look alike but keep the default size.
    if (index.isValid() && !index.parent().isValid())
        return QItemDelegate::sizeHint(option, index) + QSize(4, 4);
    return m_defaultDelegate->sizeHint(option, index);
}
