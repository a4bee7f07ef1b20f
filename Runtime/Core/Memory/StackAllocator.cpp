// Layout of one allocation inside the block:
//   [old top][padding][link 8][BlockHeader 24][caller's bytes, aligned]
// The link record keeps the top before the allocation and the previous allocation's offset, so
// popping restores both. Freed is the common header's magic turned to kFreedMagic; it is read and
// written atomically because another thread may free a block while the owner reclaims.
#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstdlib>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"

namespace
{
const size_t kStackBlockAlignment = 64;
const size_t kStackMaxCapacity = size_t(1) << 31;

struct StackLink
{
    UInt32 previousTop;
    UInt32 previousLast;
};
static_assert(sizeof(StackLink) + sizeof(memory_internal::BlockHeader) ==
              StackAllocator::kAllocationOverhead);

inline StackLink* Stack_LinkOf(char* base, UInt32 offset)
{
    return reinterpret_cast<StackLink*>(base + offset - StackAllocator::kAllocationOverhead);
}

inline bool Stack_IsFreed(memory_internal::BlockHeader* header)
{
    return std::atomic_ref<UInt32>(header->magic).load(std::memory_order_acquire) ==
           memory_internal::kFreedMagic;
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize) : m_Block(nullptr), m_Capacity(0), m_Top(0), m_Last(0)
{
    if (blockSize == 0)
        return;
    if (blockSize > kStackMaxCapacity)
        blockSize = kStackMaxCapacity;
    const size_t capacity = memory_internal::AlignUp(blockSize, kStackBlockAlignment);
    m_Block = static_cast<char*>(std::aligned_alloc(kStackBlockAlignment, capacity));
    if (m_Block == nullptr)
        return; // no block: every request falls back to the heap
    m_Capacity = capacity;
    memory_internal::AccountReserved(SInt64(capacity));
}

StackAllocator::~StackAllocator()
{
    if (m_Block)
    {
        memory_internal::AccountReserved(-SInt64(m_Capacity));
        std::free(m_Block);
    }
}

void* StackAllocator::Allocate(size_t size, size_t alignment, MemLabelId label)
{
    // Members are read into locals first: the header stores below go through char-derived
    // pointers the compiler must assume alias them, and re-reading each after every store showed
    // up on bench_memory.
    char* const block = m_Block;
    const size_t capacity = m_Capacity;
    const size_t top = m_Top;
    if (size > capacity)
        return nullptr;
    // Aligned as an address, not as an offset: the block itself is only 64-byte aligned.
    const uintptr_t base = reinterpret_cast<uintptr_t>(block);
    const size_t user = size_t(memory_internal::AlignUp(base + top + kAllocationOverhead, alignment) - base);
    if (user + size > capacity)
        return nullptr;
    const SInt64 liveBytes = m_LiveBytes.load(std::memory_order_relaxed) + SInt64(size);
    const SInt64 liveCount = m_LiveCount.load(std::memory_order_relaxed) + 1;
    const UInt32 last = m_Last;
    m_Last = UInt32(user);
    m_Top = user + size;
    StackLink* link = Stack_LinkOf(block, UInt32(user));
    link->previousTop = UInt32(top);
    link->previousLast = last;
    memory_internal::BlockHeader* header = memory_internal::HeaderOf(block + user);
    header->owner = this;
    header->size = size;
    header->label = memory_internal::LabelIndex(label);
    std::atomic_ref<UInt32>(header->magic).store(memory_internal::kStackMagic, std::memory_order_relaxed);
    m_LiveBytes.store(liveBytes, std::memory_order_relaxed);
    m_LiveCount.store(liveCount, std::memory_order_relaxed);
    return block + user;
}

void StackAllocator::MarkFreed(void* block)
{
    std::atomic_ref<UInt32>(memory_internal::HeaderOf(block)->magic)
        .store(memory_internal::kFreedMagic, std::memory_order_release);
}

void StackAllocator::Deallocate(void* block)
{
    char* const base = m_Block;
    const UInt32 last = m_Last;
    if (static_cast<char*>(block) != base + last)
    {
        MarkFreed(block); // out of order: reclaimed when the blocks above it go
        return;
    }
    // The newest block: pop it directly, then any freed blocks it was covering.
    memory_internal::BlockHeader* header = memory_internal::HeaderOf(block);
    const StackLink* link = Stack_LinkOf(base, last);
    const UInt32 previousTop = link->previousTop;
    const UInt32 previousLast = link->previousLast;
    const SInt64 size = SInt64(header->size);
    std::atomic_ref<UInt32>(header->magic).store(memory_internal::kFreedMagic, std::memory_order_relaxed);
    m_Top = previousTop;
    m_Last = previousLast;
    m_LiveBytes.store(m_LiveBytes.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
    m_LiveCount.store(m_LiveCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    if (previousLast != 0 && Stack_IsFreed(memory_internal::HeaderOf(base + previousLast)))
        PopFreed();
}

void StackAllocator::PopFreed()
{
    SInt64 bytes = m_LiveBytes.load(std::memory_order_relaxed);
    SInt64 count = m_LiveCount.load(std::memory_order_relaxed);
    while (m_Last != 0)
    {
        memory_internal::BlockHeader* header = memory_internal::HeaderOf(m_Block + m_Last);
        if (!Stack_IsFreed(header))
            break;
        bytes -= SInt64(header->size);
        count -= 1;
        const StackLink* link = Stack_LinkOf(m_Block, m_Last);
        m_Top = link->previousTop;
        m_Last = link->previousLast;
    }
    m_LiveBytes.store(bytes, std::memory_order_relaxed);
    m_LiveCount.store(count, std::memory_order_relaxed);
}

size_t StackAllocator::Reclaim()
{
    PopFreed();
    return size_t(m_LiveCount.load(std::memory_order_relaxed));
}
