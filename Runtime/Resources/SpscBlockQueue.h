// SpscBlockQueue: an unbounded single-producer single-consumer queue of trivially copyable entries
// in a chain of ring blocks. The producer fills its block and, when it is full, appends a block of
// twice the capacity; the consumer drains blocks in order and frees each exhausted one at once.
// Each side writes only its own index (each on a cache line of its own) and reads the other's with
// an acquire load; a new block is published with a release store of the next pointer before use.
// Indices only grow; the slot of an index is the index modulo the block's capacity.
#pragma once
#include <atomic>
#include <type_traits>

#include "Runtime/Core/Memory/Memory.h"

template <class T>
class SpscBlockQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied as bytes");

public:
    SpscBlockQueue(size_t firstBlockCapacity, MemLabelId label, UInt64 maxTotalEntries)
        : m_MaxTotal(maxTotalEntries), m_Label(label), m_FirstCapacity(firstBlockCapacity)
    {
    }
    ~SpscBlockQueue() { Release(); }
    SpscBlockQueue(const SpscBlockQueue&) = delete;
    SpscBlockQueue& operator=(const SpscBlockQueue&) = delete;

    // Producer: up to count contiguous writable slots at *outSlots; fill them, then CommitWrite.
    // 0 when count is 0 or the maximum total is reached.
    size_t Reserve(size_t count, T** outSlots)
    {
        if (count == 0)
            return 0;
        if (m_Write == nullptr)
        {
            // The first block is created lazily by the producer; the consumer meets it through
            // m_First, published with a release store.
            Block* first = NewBlock(m_FirstCapacity);
            if (first == nullptr)
                return 0;
            m_Write = first;
            m_First.store(first, std::memory_order_release);
        }
        size_t run = WritableRun(*m_Write, count, outSlots);
        if (run != 0)
            return run;
        const UInt64 total = m_TotalCapacity.load(std::memory_order_relaxed);
        if (total >= m_MaxTotal)
            return 0;
        const UInt64 doubled = 2 * UInt64(m_Write->capacity);
        Block* next = NewBlock(static_cast<size_t>(doubled < m_MaxTotal ? doubled : m_MaxTotal));
        if (next == nullptr)
            return 0;
        m_Write->next.store(next, std::memory_order_release);
        m_Write = next;
        return WritableRun(*m_Write, count, outSlots);
    }
    void CommitWrite(size_t count)
    {
        if (count != 0)
            m_Write->writeIndex.fetch_add(count, std::memory_order_release);
    }

    // Producer: one entry; false when the maximum is reached.
    bool Push(const T& value)
    {
        T* slot = nullptr;
        if (Reserve(1, &slot) == 0)
            return false;
        *slot = value;
        CommitWrite(1);
        return true;
    }

    // Consumer: up to count contiguous readable slots at *outSlots; read them, then CommitRead.
    // Drained blocks behind which the producer has moved on are freed here.
    size_t Peek(size_t count, T** outSlots)
    {
        if (count == 0)
            return 0;
        if (m_Read == nullptr)
        {
            m_Read = m_First.load(std::memory_order_acquire);
            if (m_Read == nullptr)
                return 0;
        }
        for (;;)
        {
            const size_t run = ReadableRun(*m_Read, count, outSlots);
            if (run != 0)
                return run;
            Block* next = m_Read->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return 0;
            // The producer wrote its last entries of this block before it published next: look once
            // more before the block is given up.
            const size_t late = ReadableRun(*m_Read, count, outSlots);
            if (late != 0)
                return late;
            Block* drained = m_Read;
            m_Read = next;
            m_TotalCapacity.fetch_sub(drained->capacity, std::memory_order_relaxed);
            FreeMemory(drained, m_Label);
        }
    }
    void CommitRead(size_t count)
    {
        if (count != 0)
            m_Read->readIndex.fetch_add(count, std::memory_order_release);
    }

    // Consumer: true when nothing is readable now.
    bool IsEmpty()
    {
        T* slot = nullptr;
        return Peek(1, &slot) == 0;
    }

    // Frees every block. Neither side may use the queue meanwhile; it can be used again afterwards.
    void Release()
    {
        Block* block = m_Read != nullptr ? m_Read : m_First.load(std::memory_order_acquire);
        while (block != nullptr)
        {
            Block* next = block->next.load(std::memory_order_acquire);
            FreeMemory(block, m_Label);
            block = next;
        }
        m_Read = nullptr;
        m_Write = nullptr;
        m_First.store(nullptr, std::memory_order_relaxed);
        m_TotalCapacity.store(0, std::memory_order_relaxed);
    }

    // Entries the allocated blocks can hold.
    UInt64 GetTotalCapacity() const { return m_TotalCapacity.load(std::memory_order_relaxed); }

private:
    struct alignas(64) Block
    {
        std::atomic<UInt64> readIndex{0}; // written by the consumer only
        char padRead[64 - sizeof(std::atomic<UInt64>)];
        std::atomic<UInt64> writeIndex{0}; // written by the producer only
        char padWrite[64 - sizeof(std::atomic<UInt64>)];
        size_t capacity = 0;
        std::atomic<Block*> next{nullptr};

        T* Entries() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kEntriesOffset); }
    };
    static constexpr size_t kEntriesOffset =
        (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

    Block* NewBlock(size_t capacity)
    {
        if (capacity == 0)
            return nullptr;
        void* memory = AllocateMemory(kEntriesOffset + capacity * sizeof(T), 64, m_Label, 0, __FILE__, __LINE__);
        Block* block = new (memory) Block();
        block->capacity = capacity;
        m_TotalCapacity.fetch_add(capacity, std::memory_order_relaxed);
        return block;
    }
    // The run of slots from index (the next to write or read) that is contiguous in the block's
    // ring and within available entries (free ones for the producer, filled ones for the consumer).
    static size_t ContiguousRun(Block& block, UInt64 index, UInt64 available, size_t count, T** outSlots)
    {
        const UInt64 s = index % block.capacity;
        UInt64 run = block.capacity - s;
        if (available < run)
            run = available;
        if (count < run)
            run = count;
        *outSlots = block.Entries() + s;
        return static_cast<size_t>(run);
    }
    static size_t WritableRun(Block& block, size_t count, T** outSlots)
    {
        const UInt64 w = block.writeIndex.load(std::memory_order_relaxed);
        const UInt64 r = block.readIndex.load(std::memory_order_acquire);
        return ContiguousRun(block, w, block.capacity + r - w, count, outSlots);
    }
    static size_t ReadableRun(Block& block, size_t count, T** outSlots)
    {
        const UInt64 r = block.readIndex.load(std::memory_order_relaxed);
        const UInt64 w = block.writeIndex.load(std::memory_order_acquire);
        return ContiguousRun(block, r, w - r, count, outSlots);
    }

    UInt64 m_MaxTotal;
    MemLabelId m_Label;
    size_t m_FirstCapacity;
    Block* m_Read = nullptr;  // consumer's block
    Block* m_Write = nullptr; // producer's block
    std::atomic<Block*> m_First{nullptr};
    std::atomic<UInt64> m_TotalCapacity{0};
};
