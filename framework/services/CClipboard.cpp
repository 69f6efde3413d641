/*
 * Stores clipboard entries in one list per named context and shows the active context's list as
 * clickable icons. Calls without a context name work on the active one, and an empty active name
 * stands for the default context. Changes to the lists are announced with contextChanged() and a
 * switch with activeContextChanged(); the widget listens to both and rebuilds itself from the
 * store rather than being handed the data.
 */
#include "CClipboard.h"

CClipboard::CClipboard(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("IClipboard"));
    qRegisterMetaType<ClipboardData>("ClipboardData");
}

void CClipboard::addContext(const QString& contextName)
{
    // The empty name is reserved for the default context, so it is never registered and
    // contextNames() does not list it.
    if (contextName.isEmpty() || m_contexts.contains(contextName))
        return;
    m_contexts << contextName;
    m_entries.insert(contextName, {});
    emit contextChanged(contextName);
}

void CClipboard::removeContext(const QString& contextName)
{
    if (!m_contexts.removeOne(contextName))
        return;
    m_entries.remove(contextName);
    // The entries are already gone when the active name falls back to the default context, so a
    // receiver that reloads on this signal sees the final state.
    if (m_active == contextName) {
        m_active.clear();
        emit activeContextChanged(m_active);
    }
    emit contextChanged(contextName);
}

void CClipboard::setActiveContext(const QString& contextName)
{
    // Registers an unknown name first, since addData() drops entries for unregistered contexts. An
    // empty name passes through without effect here and then selects the default context.
    addContext(contextName);
    if (m_active == contextName)
        return;
    m_active = contextName;
    emit activeContextChanged(m_active);
}

void CClipboard::addData(const QString& contextName, const ClipboardData& data)
{
    // The default context (empty name) takes what comes while none is active.
    if (!contextName.isEmpty() && !m_contexts.contains(contextName))
        return;
    // operator[] creates the list on first use; the default context relies on this because
    // addContext() inserts none for it.
    QList<ClipboardData>& list = m_entries[contextName];
    list.prepend(data);
    while (list.size() > m_maximum)
        list.removeLast();
    emit contextChanged(contextName);
}

void CClipboard::addData(const ClipboardData& data)
{
    addData(m_active, data);
}

int CClipboard::dataCount(const QString& contextName) const
{
    return m_entries.value(contextName).size();
}

int CClipboard::dataCount() const
{
    return dataCount(m_active);
}

ClipboardData CClipboard::data(const QString& contextName, int index) const
{
    // Both value() calls fall back to defaults: an unknown context or an index out of range gives
    // a default-constructed entry, and nothing is inserted.
    return m_entries.value(contextName).value(index);
}

ClipboardData CClipboard::data(int index) const
{
    return data(m_active, index);
}

void CClipboard::removeData(int index)
{
    auto it = m_entries.find(m_active);
    if (it == m_entries.end() || index < 0 || index >= it->size())
        return;
    it->removeAt(index);
    emit contextChanged(m_active);
}

void CClipboard::clearData()
{
    auto it = m_entries.find(m_active);
    if (it == m_entries.end() || it->isEmpty())
        return;
    it->clear();
    emit contextChanged(m_active);
}

void CClipboard::setMaximumDataCount(int count)
{
    m_maximum = qMax(1, count);
    // The loop walks a copy of the names, so a receiver of contextChanged() may add or remove
    // contexts meanwhile.
    QStringList names = m_contexts;
    names.prepend(QString()); // the default context
    for (const QString& c : qAsConst(names)) {
        auto list = m_entries.find(c);
        if (list != m_entries.end() && list->size() > m_maximum) {
            // Lowering the limit from 20 to 5 with 8 entries stored erases indexes 5 to 7, the
            // three oldest.
            list->erase(list->begin() + m_maximum, list->end());
            emit contextChanged(c);
        }
    }
}

// ---------------------------------------------------------------------------

CClipboardWidget::CClipboardWidget(CClipboard* clipboard, QWidget* parent)
    : QListWidget(parent), m_clipboard(clipboard)
{
    setObjectName(QStringLiteral("clipboardWidget"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setIconSize(QSize(48, 48));
    setGridSize(QSize(110, 80));
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, &CClipboardWidget::onItemClicked);
    if (clipboard) {
        connect(clipboard, &CClipboard::contextChanged, this, &CClipboardWidget::onContextChanged);
        connect(clipboard, &CClipboard::activeContextChanged, this, &CClipboardWidget::reload);
    }
    reload();
}

void CClipboardWidget::reload()
{
    clear();
    m_context = m_clipboard ? m_clipboard->activeContext() : QString();
    if (!m_clipboard)
        return;
    const int count = m_clipboard->dataCount(m_context);
    for (int i = 0; i < count; ++i) {
        const ClipboardData entry = m_clipboard->data(m_context, i);
        QString text = entry.description;
        if (text.isEmpty())
            text = entry.data.toString().left(60).simplified();
        // Items are appended in list order, so row i shows entry i. A two-line description is
        // labelled with its first line; the tooltip has both.
        auto* item = new QListWidgetItem(entry.icon, text.section(QLatin1Char('\n'), 0, 0), this);
        item->setToolTip(entry.description);
    }
}

void CClipboardWidget::onContextChanged(const QString& context)
{
    if (context == m_context || (m_clipboard && context == m_clipboard->activeContext()))
        reload();
}

void CClipboardWidget::onItemClicked(QListWidgetItem* item)
{
    // The row serves directly as the index into the context recorded by the last reload().
    const int index = row(item);
    if (!m_clipboard || index < 0)
        return;
    emit dataClicked(m_context, m_clipboard->data(m_context, index), index);
}
