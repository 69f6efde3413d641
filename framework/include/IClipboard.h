#pragma once
// The framework clipboard: named contexts (one per editor kind), each with its
// own list of entries, newest first (index 0). Entries go to the active context;
// while none is active, to the default context, whose name is empty and which
// contextNames() does not list.
#include "IContainer.h"
#include <QIcon>
#include <QMetaObject>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <functional>

struct ClipboardData
{
    QIcon icon;
    QVariant data;
    QString description;

    ClipboardData() = default;
    ClipboardData(const QIcon& icon_, const QVariant& data_, const QString& description_)
        : icon(icon_), data(data_), description(description_)
    {
    }
    ClipboardData(const QVariant& data_, const QIcon& icon_, const QString& description_)
        : icon(icon_), data(data_), description(description_)
    {
    }
    QString text() const { return description; }
    bool isNull() const { return data.isNull() && description.isEmpty(); }
};

Q_DECLARE_METATYPE(ClipboardData)

class IClipboard : virtual public IContainer
{
public:
    virtual void addContext(const QString& contextName) = 0;
    virtual void removeContext(const QString& contextName) = 0;
    virtual QStringList contextNames() const = 0;
    virtual QString activeContext() const = 0;
    // Makes the context active (adding it when unknown).
    virtual void setActiveContext(const QString& contextName) = 0;
    // Adds an entry at index 0 of the active context (the default one when none is).
    virtual void addData(const ClipboardData& data) = 0;
    // Entries of the active context.
    virtual int dataCount() const = 0;
    // The entry at an index of the active context; an empty entry out of range.
    virtual ClipboardData data(int index) const = 0;
    virtual void removeData(int index) = 0;
    virtual void clearData() = 0;
    // The same for a named context (an unknown name takes nothing).
    virtual void addData(const QString& contextName, const ClipboardData& data) = 0;
    virtual int dataCount(const QString& contextName) const = 0;
    virtual ClipboardData data(const QString& contextName, int index) const = 0;
    // The most entries a context keeps (older ones are dropped).
    virtual int maximumDataCount() const = 0;
    virtual void setMaximumDataCount(int count) = 0;
    // Calls back with the context's name after entries of a context changed, while the
    // receiver lives (the container object's signal contextChanged(QString)).
    virtual QMetaObject::Connection onContextChanged(QObject* receiver,
                                                     std::function<void(const QString&)> call) = 0;
    // Signal of the container object: activeContextChanged(QString contextName).
};

// The dock widget listing the active context's entries with their icons. Its
// container object emits dataClicked(QString context, ClipboardData entry, int index)
// when the user clicks an entry.
class IClipboardWidget : virtual public IContainer
{
public:
    virtual IClipboard* clipboard() const = 0;
    // The context shown now (the clipboard's active context).
    virtual QString shownContext() const = 0;
};

Q_DECLARE_INTERFACE(IClipboard, "com.halvorix.IClipboard/1.0")
Q_DECLARE_INTERFACE(IClipboardWidget, "com.halvorix.IClipboardWidget/1.0")
