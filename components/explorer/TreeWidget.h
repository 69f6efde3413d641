#pragma once
// The explorer's tree: draws nothing in the indentation of a row (no branch lines,
// no expand arrows; the header bars carry their own indicator).
#include <QTreeWidget>

class TreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TreeWidget(QWidget* parent = nullptr) : QTreeWidget(parent) {}

    QTreeWidgetItem* rowFor(const QModelIndex& index) const { return itemFromIndex(index); }

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};
