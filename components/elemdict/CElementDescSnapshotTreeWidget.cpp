/*
 * Fills a tree from a snapshot reader and resolves a double-clicked row to a description. Setting
 * another reader runs refresh(), which copies the snapshots into rows, so the tree shows the index
 * as it was at that moment. A double click passes the name in the row to the dictionary behind the
 * reader, and the outcome goes to the log.
 */
#include "CElementDescSnapshotTreeWidget.h"

#include "CElementDescDictComponent.h"

#include <IElementDescDict.h>

#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtDebug>

void Ui_CElementDescSnapshotTreeWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("CElementDescSnapshotTreeWidget"));
    widget->resize(325, 505);
    widget->setWindowTitle(QStringLiteral("Element Desc Snapshot Tree"));
    vboxLayout = new QVBoxLayout(widget);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(2);
    vboxLayout->setContentsMargins(2, 2, 2, 2);
    treeWidget = new QTreeWidget(widget);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setColumnCount(1);
    treeWidget->setHeaderLabels({QStringLiteral("1")});
    vboxLayout->addWidget(treeWidget);
    // Connects on_treeWidget_itemDoubleClicked through the object name "treeWidget", so that name
    // must be set before this call and must match the slot's name.
    QMetaObject::connectSlotsByName(widget);
}

CElementDescSnapshotTreeWidget::CElementDescSnapshotTreeWidget(QWidget* parent)
    : QWidget(parent)
{
    m_ui.setupUi(this);
}

CElementDescSnapshotTreeWidget::~CElementDescSnapshotTreeWidget() = default;

void CElementDescSnapshotTreeWidget::setSnapshotReader(IElementDescSnapshotReader* reader)
{
    if (reader == m_reader)
        return;
    m_reader = reader;
    refresh();
}

IElementDescSnapshotReader* CElementDescSnapshotTreeWidget::snapshotReader() const
{
    return m_reader;
}

QTreeWidget* CElementDescSnapshotTreeWidget::treeWidget() const
{
    return m_ui.treeWidget;
}

void CElementDescSnapshotTreeWidget::refresh()
{
    m_ui.treeWidget->clear();
    if (!m_reader)
        return;
    const int count = m_reader->snapshotCount();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const SElementDescSnapshot s = m_reader->snapshot(i);
        // The name makes the top row; file, start and end become its children in this order.
        auto* row = new QTreeWidgetItem(QStringList(s.name));
        new QTreeWidgetItem(row, QStringList(s.fileName));
        new QTreeWidgetItem(row, QStringList(QString::number(s.startPos)));
        new QTreeWidgetItem(row, QStringList(QString::number(s.endPos)));
        rows.append(row);
    }
    // Handed over in one call, so the view is not updated for each row.
    m_ui.treeWidget->addTopLevelItems(rows);
}

void CElementDescSnapshotTreeWidget::on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The click may have hit a detail row; the name stands in the top row above it.
    while (item->parent())
        item = item->parent();
    const QString name = item->text(0);

    // The dictionary that owns the index shown, else the component of this process.
    IElementDescDict* dict = nullptr;
    if (m_reader)
        dict = qobject_cast<IElementDescDict*>(m_reader->containerObject());
    if (!dict)
        dict = CElementDescDictComponent::instance();
    IElementDesc* desc = dict ? dict->desc(name) : nullptr;
    if (!desc) {
        qWarning("Parser is faulty");
        return;
    }
    // The temporary byte array lives until the call returns, long enough for %s.
    qWarning("Desc Name = %s", desc->name().toLocal8Bit().constData());
}
