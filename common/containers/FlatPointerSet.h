#pragma once
// A set of pointers in one open-addressed array: an insert or a look-up costs a few
// probes and no allocation of its own, for the sets of tens of thousands of items that
// group operations on a large drawing build. The null pointer is never held.
#include <cstdint>
#include <vector>

// The slot of a pointer in a table of mask + 1 slots (a power of two).
inline std::size_t flatPointerSlot(const void* p, std::size_t mask)
{
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(p);
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return std::size_t(h >> 32) & mask;
}

template <typename T>
class FlatPointerSet
{
public:
    explicit FlatPointerSet(int expected = 0) { reserve(expected); }

    // Room for this many entries without growing.
    void reserve(int expected)
    {
        std::size_t capacity = 16;
        while (capacity < std::size_t(expected) * 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }
    bool contains(const T* p) const
    {
        if (!p || m_slots.empty())
            return false;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slot(p, mask);; i = (i + 1) & mask) {
            if (m_slots[i] == p)
                return true;
            if (!m_slots[i])
                return false;
        }
    }
    // True when the pointer was not held before.
    bool insert(const T* p)
    {
        if (!p)
            return false;
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slot(p, mask);; i = (i + 1) & mask) {
            if (m_slots[i] == p)
                return false;
            if (!m_slots[i]) {
                m_slots[i] = p;
                ++m_size;
                return true;
            }
        }
    }
    int size() const { return int(m_size); }
    bool isEmpty() const { return m_size == 0; }

private:
    static std::size_t slot(const T* p, std::size_t mask) { return flatPointerSlot(p, mask); }
    void rehash(std::size_t capacity)
    {
        std::vector<const T*> old(capacity, nullptr);
        old.swap(m_slots);
        m_size = 0;
        for (const T* p : old)
            if (p)
                insert(p);
    }

    std::vector<const T*> m_slots;
    std::size_t m_size = 0;
};
