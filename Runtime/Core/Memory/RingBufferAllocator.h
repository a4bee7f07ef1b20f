// A ring of variable-size blocks reclaimed in allocation order: a block's memory becomes reusable
// only once it and every older block are freed. Each block costs its size rounded up to 4 plus an
// 8-byte header (blocks are 4-byte aligned). Allocate, IsEmpty and Destroy belong to one owner
// thread; Free may be called from any thread (it only marks the block).
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class RingBufferAllocator
{
public:
    static const size_t kBlockHeaderSize = 8;

    RingBufferAllocator() = default;
    ~RingBufferAllocator() { Destroy(); }
    RingBufferAllocator(const RingBufferAllocator&) = delete;
    RingBufferAllocator& operator=(const RingBufferAllocator&) = delete;

    // Takes size bytes rounded up to a multiple of 4, 16-byte aligned, under label. False (and an
    // empty ring) when memory is exhausted. A second Create replaces the ring (must be empty).
    bool Create(size_t size, MemLabelId label);
    void Destroy();

    // A block of size bytes, or null when there is no contiguous room after reclaiming freed blocks.
    void* Allocate(size_t size);
    // Null does nothing.
    void Free(void* block);
    // True when every block has been freed (reclaims them first).
    bool IsEmpty();
    size_t GetSize() const { return m_Size; }
    size_t GetUsedBytes() const { return m_Used; } // owner thread; freed blocks count until reclaimed

private:
    void Reclaim();

    char* m_Buffer = nullptr;
    size_t m_Size = 0;
    size_t m_Head = 0; // offset of the oldest block not yet reclaimed
    size_t m_Tail = 0; // offset where the next block goes
    size_t m_Used = 0; // bytes between head and tail, wrap padding included
    MemLabelId m_Label;
};
