#pragma once
// A map from pointers to small values in one open-addressed array, as FlatPointerSet:
// for the look-ups of tens of thousands of items that group operations on a large
// drawing make. The null pointer is never a key.
#include "FlatPointerSet.h"

#include <utility>

template <typename K, typename V>
class FlatPointerMap
{
public:
    explicit FlatPointerMap(int expected = 0)
    {
        std::size_t capacity = 16;
        while (capacity < std::size_t(expected) * 2)
            capacity *= 2;
        rehash(capacity);
    }
    // The value of the key, or null when it is not held.
    const V* find(const K* key) const
    {
        if (!key)
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = flatPointerSlot(key, mask);; i = (i + 1) & mask) {
            if (m_slots[i].first == key)
                return &m_slots[i].second;
            if (!m_slots[i].first)
                return nullptr;
        }
    }
    // True when the key was not held before; a held key keeps its value.
    bool insert(const K* key, const V& value)
    {
        if (!key)
            return false;
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(m_slots.size() * 2);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = flatPointerSlot(key, mask);; i = (i + 1) & mask) {
            if (m_slots[i].first == key)
                return false;
            if (!m_slots[i].first) {
                m_slots[i] = {key, value};
                ++m_size;
                return true;
            }
        }
    }
    int size() const { return int(m_size); }

private:
    void rehash(std::size_t capacity)
    {
        std::vector<std::pair<const K*, V>> old(capacity, {nullptr, V()});
        old.swap(m_slots);
        m_size = 0;
        for (const auto& slot : old)
            if (slot.first)
                insert(slot.first, slot.second);
    }

    std::vector<std::pair<const K*, V>> m_slots;
    std::size_t m_size = 0;
};
