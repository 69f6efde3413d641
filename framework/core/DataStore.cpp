/*
 * Keeps string-keyed variants twice, values for lookup and keys for insertion order, and every
 * change here updates both so that count and keys agree with hasKey.
 */
#include <Zef/DataStore.h>

namespace Zef
{

DataStore::DataStore()
    : m_d(new Data)
{ }

// Reading a missing key through this adds it with an invalid QVariant; value() does not.
QVariant& DataStore::operator[](const QString& key)
{
    auto it = m_d->values.find(key);
    if (it == m_d->values.end()) {
        m_d->keys << key;
        it = m_d->values.insert(key, QVariant());
    }
    return it.value();
}

QVariant DataStore::value(const QString& key, const QVariant& defaultValue) const
{
    return m_d->values.value(key, defaultValue);
}

void DataStore::setValue(const QString& key, const QVariant& value)
{
    (*this)[key] = value;
}

bool DataStore::hasKey(const QString& key) const
{
    return m_d->values.contains(key);
}

bool DataStore::removeKey(const QString& key)
{
    if (!m_d->values.remove(key))
        return false;
    m_d->keys.removeOne(key);
    return true;
}

QStringList DataStore::keys() const
{
    return m_d->keys;
}

int DataStore::count() const
{
    return m_d->keys.size();
}

void DataStore::clear()
{
    m_d->keys.clear();
    m_d->values.clear();
}

DataStore DataStore::clone() const
{
    // The contents are copied, so later changes to either store leave the other alone.
    DataStore copy;
    *copy.m_d = *m_d;
    return copy;
}

} // namespace Zef
