// Block header: {cost in bytes including the header, freed flag}. When a block does not fit before
// the end of the buffer, the remainder becomes padding (a header already marked freed, or a gap
// under 8 bytes that the reclaim skips), and the block goes to offset 0 if the head has moved far
// enough. m_Used tells a full ring (tail == head) from an empty one.
#include "Runtime/Core/Memory/RingBufferAllocator.h"

#include <atomic>

#include "Runtime/Core/Memory/Memory.h"

namespace
{
struct RingBlockHeader
{
    UInt32 cost;
    UInt32 freed; // accessed atomically: Free may run on another thread
};
static_assert(sizeof(RingBlockHeader) == RingBufferAllocator::kBlockHeaderSize);

inline RingBlockHeader* Ring_HeaderAt(char* buffer, size_t offset)
{
    return reinterpret_cast<RingBlockHeader*>(buffer + offset);
}
} // namespace

bool RingBufferAllocator::Create(size_t size, MemLabelId label)
{
    Destroy();
    size = (size + 3) & ~size_t(3);
    if (size > 0xFFFFFFF0u)
        size = 0xFFFFFFF0u; // costs are kept in 32 bits
    m_Label = label;
    m_Buffer = static_cast<char*>(
        AllocateMemory(size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    m_Size = m_Buffer ? size : 0;
    m_Head = m_Tail = m_Used = 0;
    return m_Buffer != nullptr;
}

void RingBufferAllocator::Destroy()
{
    FreeMemory(m_Buffer, m_Label);
    m_Buffer = nullptr;
    m_Size = m_Head = m_Tail = m_Used = 0;
}

void RingBufferAllocator::Reclaim()
{
    while (m_Used > 0)
    {
        const size_t toEnd = m_Size - m_Head;
        if (toEnd < kBlockHeaderSize)
        {
            // A gap too small for a header is wrap padding.
            m_Used -= toEnd;
            m_Head = 0;
            continue;
        }
        RingBlockHeader* header = Ring_HeaderAt(m_Buffer, m_Head);
        if (std::atomic_ref<UInt32>(header->freed).load(std::memory_order_acquire) == 0)
            break;
        m_Head += header->cost;
        m_Used -= header->cost;
        if (m_Head == m_Size)
            m_Head = 0;
    }
    if (m_Used == 0)
        m_Head = m_Tail = 0; // an empty ring starts over, for the most contiguous room
}

void* RingBufferAllocator::Allocate(size_t size)
{
    if (m_Buffer == nullptr || size > m_Size)
        return nullptr;
    const size_t cost = ((size + 3) & ~size_t(3)) + kBlockHeaderSize;
    if (cost > m_Size)
        return nullptr;
    Reclaim();
    size_t offset;
    if (m_Used == 0 || m_Tail > m_Head)
    {
        // Live blocks (if any) lie in [head, tail): room after the tail, else at the start.
        if (m_Size - m_Tail >= cost)
            offset = m_Tail;
        else if (m_Head >= cost)
        {
            const size_t padding = m_Size - m_Tail;
            if (padding >= kBlockHeaderSize)
            {
                RingBlockHeader* pad = Ring_HeaderAt(m_Buffer, m_Tail);
                pad->cost = UInt32(padding);
                std::atomic_ref<UInt32>(pad->freed).store(1, std::memory_order_relaxed);
            }
            m_Used += padding;
            offset = 0;
        }
        else
            return nullptr;
    }
    else
    {
        // Wrapped: the only room is between the tail and the head.
        if (m_Head - m_Tail < cost)
            return nullptr;
        offset = m_Tail;
    }
    RingBlockHeader* header = Ring_HeaderAt(m_Buffer, offset);
    header->cost = UInt32(cost);
    std::atomic_ref<UInt32>(header->freed).store(0, std::memory_order_relaxed);
    m_Tail = offset + cost;
    if (m_Tail == m_Size)
        m_Tail = 0;
    m_Used += cost;
    return m_Buffer + offset + kBlockHeaderSize;
}

void RingBufferAllocator::Free(void* block)
{
    if (block == nullptr)
        return;
    RingBlockHeader* header =
        reinterpret_cast<RingBlockHeader*>(static_cast<char*>(block) - kBlockHeaderSize);
    std::atomic_ref<UInt32>(header->freed).store(1, std::memory_order_release);
}

bool RingBufferAllocator::IsEmpty()
{
    Reclaim();
    return m_Used == 0;
}
