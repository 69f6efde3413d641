#pragma once
// The element explorer: every element type the dictionary knows as one tree (type
// rows, group rows, element rows with symbol icons) with a search line above it.
#include <IElementExplorer.h>

#include <QItemDelegate>
#include <QWidget>

class CElementExplorerData;
class ICircuitElementSymbolLoader;
class IElementDesc;
class IElementDescDict;
class IElementDescSnapshotReader;
class QTreeWidget;
class QTreeWidgetItem;
class TreeWidget;

class CElementExplorer : public QWidget, virtual public IElementExplorer
{
    Q_OBJECT
    Q_INTERFACES(IElementExplorer)

public:
    // Item types of the tree's rows.
    enum RowType
    {
        TypeRow = 10001,
        ElementRow = 10002,
        GroupRow = 10003
    };

    explicit CElementExplorer(QWidget* parent = nullptr);
    ~CElementExplorer() override;

    // Each setter that changes the pointer rebuilds the tree; none is owned.
    void setSnapshotReader(IElementDescSnapshotReader* reader);
    IElementDescSnapshotReader* snapshotReader() const;
    void setElementDescDict(IElementDescDict* dict);
    IElementDescDict* elementDescDict() const;
    void setSymbolLoader(ICircuitElementSymbolLoader* loader);
    ICircuitElementSymbolLoader* symbolLoader() const;

    // IContainer
    QObject* containerObject() override;

    // IElementExplorer
    QWidget* explorerWidget() override;
    QString elementMimeType() override;
    QString currentElementName() override;
    void setCurrentElementName(QString name) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void currentElementChanged(QString name);
    void elementClicked(QString name);
    void elementDoubleClicked(QString name);
    void elementRightClicked(QString name, QMenu* menu);

private slots:
    void on_txtLookFor_textEdited(const QString& text);
    void on_tbClear_clicked();
    void on_elementTree_currentItemChanged(QTreeWidgetItem* current);
    void on_elementTree_itemClicked(QTreeWidgetItem* row);
    void on_elementTree_itemDoubleClicked(QTreeWidgetItem* row);
    void refresh();
    void slotDescRegistered(IElementDesc* desc);
    void slotDescUnregistered(IElementDesc* desc);

private:
    CElementExplorerData* d;
};

// Paints type and group rows as header bars; element rows as the tree always did.
class CElementExplorerDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    CElementExplorerDelegate(QAbstractItemDelegate* defaultDelegate, TreeWidget* tree, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* m_defaultDelegate;
    TreeWidget* m_tree;
};
