#pragma once
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

namespace Zef
{
// Key-to-QVariant map whose copies share one set of entries: a write through one
// copy shows in all. Keys keep insertion order.
class DataStore
{
public:
    DataStore();

    QVariant& operator[](const QString& key);
    QVariant operator[](const QString& key) const { return value(key); }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    bool hasKey(const QString& key) const;
    bool removeKey(const QString& key);
    QStringList keys() const;
    int count() const;
    bool isEmpty() const { return count() == 0; }
    void clear();
    // A new store with its own copy of the entries.
    DataStore clone() const;
    bool sharesWith(const DataStore& other) const { return m_d == other.m_d; }

private:
    struct Data
    {
        QStringList keys;
        QHash<QString, QVariant> values;
    };
    QSharedPointer<Data> m_d;
};
} // namespace Zef

Q_DECLARE_METATYPE(Zef::DataStore)
