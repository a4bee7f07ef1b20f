// dynamic_bitset: a growable array of bits in 64-bit words under a memory label. Bits past size()
// in the last word are kept zero, so counting and growing never see stale bits.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"

class dynamic_bitset
{
public:
    explicit dynamic_bitset(MemLabelId label = kMemDynamicArray) : m_Words(label) {}
    dynamic_bitset(size_t count, bool value, MemLabelId label = kMemDynamicArray) : m_Words(label)
    {
        resize(count, value);
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }

    // Resizes to `count` bits; bits added at the end take `value`, the others keep theirs.
    void resize(size_t count, bool value = false)
    {
        if (count > m_Size && value)
        {
            // Fill the tail of the current last word before new words arrive.
            const size_t partial = m_Size % kBits;
            if (partial != 0)
                m_Words[m_Size / kBits] |= ~UInt64(0) << partial;
        }
        m_Words.resize((count + kBits - 1) / kBits, value ? ~UInt64(0) : 0);
        m_Size = count;
        ClearUnusedBits();
    }
    void clear()
    {
        m_Words.clear();
        m_Size = 0;
    }

    bool test(size_t index) const
    {
        ENGINE_ASSERT(index < m_Size);
        return index < m_Size && (m_Words[index / kBits] >> (index % kBits)) & 1;
    }
    bool operator[](size_t index) const { return test(index); }
    void set(size_t index, bool value = true)
    {
        ENGINE_ASSERT(index < m_Size);
        if (index >= m_Size)
            return;
        const UInt64 bit = UInt64(1) << (index % kBits);
        if (value)
            m_Words[index / kBits] |= bit;
        else
            m_Words[index / kBits] &= ~bit;
    }
    void reset(size_t index) { set(index, false); }
    // Every bit to `value`.
    void set_all(bool value)
    {
        for (UInt64& word : m_Words)
            word = value ? ~UInt64(0) : 0;
        ClearUnusedBits();
    }

    size_t count() const
    {
        size_t total = 0;
        for (UInt64 word : m_Words)
            total += static_cast<size_t>(__builtin_popcountll(word));
        return total;
    }
    bool any() const { return count() != 0; }

    // Words, lowest bit first; for serialisation and bulk operations.
    const UInt64* words() const { return m_Words.data(); }
    size_t word_count() const { return m_Words.size(); }

private:
    static constexpr size_t kBits = 64;

    void ClearUnusedBits()
    {
        const size_t partial = m_Size % kBits;
        if (partial != 0)
            m_Words[m_Words.size() - 1] &= ~(~UInt64(0) << partial);
    }

    dynamic_array<UInt64> m_Words;
    size_t m_Size = 0;
};
