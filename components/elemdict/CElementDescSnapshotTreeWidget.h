#pragma once
// A diagnostic view of the snapshot index: one row per library entry with its file
// and byte range; a double click loads that description through the dictionary.
#include <QWidget>

class IElementDescSnapshotReader;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

class Ui_CElementDescSnapshotTreeWidget
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QTreeWidget* treeWidget = nullptr;

    void setupUi(QWidget* widget);
};

class CElementDescSnapshotTreeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CElementDescSnapshotTreeWidget(QWidget* parent = nullptr);
    ~CElementDescSnapshotTreeWidget() override;

    void setSnapshotReader(IElementDescSnapshotReader* reader);
    IElementDescSnapshotReader* snapshotReader() const;

    QTreeWidget* treeWidget() const;

protected slots:
    void refresh();
    void on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item);

private:
    IElementDescSnapshotReader* m_reader = nullptr;
    Ui_CElementDescSnapshotTreeWidget m_ui;
};
