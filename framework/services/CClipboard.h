/*
 * Declares a clipboard store and a list widget that displays it, each a QObject that also
 * implements an abstract interface. The store keeps its entries by context name, and its
 * index-based calls work on the active context. The widget refers to the store without owning it
 * and remembers which context it last displayed, so that a click is reported against what the user
 * saw.
 */
#pragma once
#include "IClipboard.h"
#include <QHash>
#include <QListWidget>
#include <QPointer>

// The framework clipboard: entries per context, newest first.
class CClipboard : public QObject, public IClipboard
{
    Q_OBJECT
    Q_INTERFACES(IClipboard)

public:
    explicit CClipboard(QObject* parent = nullptr);
    QObject* containerObject() override { return this; }

    void addContext(const QString& contextName) override;
    void removeContext(const QString& contextName) override;
    QStringList contextNames() const override { return m_contexts; }
    QString activeContext() const override { return m_active; }
    void setActiveContext(const QString& contextName) override;
    void addData(const ClipboardData& data) override;
    int dataCount() const override;
    ClipboardData data(int index) const override;
    void removeData(int index) override;
    void clearData() override;
    void addData(const QString& contextName, const ClipboardData& data) override;
    int dataCount(const QString& contextName) const override;
    ClipboardData data(const QString& contextName, int index) const override;
    int maximumDataCount() const override { return m_maximum; }
    void setMaximumDataCount(int count) override;
    // Lets a caller that knows just the interface subscribe to the signal. The receiver is the
    // connection's context object, so Qt drops the connection when the receiver is destroyed.
    QMetaObject::Connection onContextChanged(QObject* receiver, std::function<void(const QString&)> call) override
    {
        return connect(this, &CClipboard::contextChanged, receiver, std::move(call));
    }

signals:
    void contextChanged(const QString& contextName);
    void activeContextChanged(const QString& contextName);

private:
    QStringList m_contexts;
    // Empty means the default context, which can have a list in m_entries but has no name in
    // m_contexts.
    QString m_active;
    QHash<QString, QList<ClipboardData>> m_entries;
    // The limit applies to each context's list separately, not to their sum.
    int m_maximum = 20;
};

// Lists the active context's entries; a click emits dataClicked().
class CClipboardWidget : public QListWidget, public IClipboardWidget
{
    Q_OBJECT
    Q_INTERFACES(IClipboardWidget)

public:
    explicit CClipboardWidget(CClipboard* clipboard, QWidget* parent = nullptr);
    QObject* containerObject() override { return this; }
    IClipboard* clipboard() const override { return m_clipboard.data(); }
    QString shownContext() const override { return m_context; }

signals:
    void dataClicked(const QString& context, const ClipboardData& data, int index);

private slots:
    void reload();
    void onContextChanged(const QString& context);
    void onItemClicked(QListWidgetItem* item);

private:
    // Becomes null when the clipboard is destroyed first; the widget's methods test it before use.
    QPointer<CClipboard> m_clipboard;
    QString m_context;
};
