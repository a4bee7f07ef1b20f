// State word of a block: bump offset in the high 32 bits, live allocation count in the low 32.
// Allocation is a compare-and-swap that advances the offset and adds one; a free subtracts one
// and, when that was the last live allocation, stores 0 (offset rewound) in the same swap. Any
// thread may allocate into any block it read as current, even after the current block moved on:
// the swap alone decides, so a stale pointer to the current block is harmless.
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include <cstdlib>
#include <new>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"
#include "Runtime/Core/Memory/MemoryLog.h"

struct ThreadsafeLinearAllocator::Block
{
    char* memory;
    ThreadsafeLinearAllocator* owner;
    std::atomic<UInt64> state{0};
};

namespace
{
const size_t kLinearBlockAlignment = 64;
const size_t kLinearMaxBlockSize = size_t(1) << 31;
const int kLinearAllocateAttempts = 8;

inline UInt64 Linear_Pack(UInt64 offset, UInt64 count)
{
    return (offset << 32) | count;
}
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(MemLabelId label, size_t blockSize, int maxBlocks)
    : m_Label(label), m_BlockSize(0),
      m_MaxBlocks(maxBlocks < 0 ? 0 : (maxBlocks > kMaxBlocks ? kMaxBlocks : maxBlocks))
{
    if (blockSize > kLinearMaxBlockSize)
        blockSize = kLinearMaxBlockSize;
    m_BlockSize = memory_internal::AlignUp(blockSize, kLinearBlockAlignment);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    const SInt64 live = GetLiveBlockAllocationCount();
    if (live != 0)
        MEMORY_LOG_ERROR("%s linear allocator destroyed with %lld live allocations", GetMemLabelName(m_Label),
                         static_cast<long long>(live));
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        memory_internal::AccountReserved(-SInt64(m_BlockSize));
        std::free(m_Blocks[i]->memory);
        m_Blocks[i]->~Block();
        std::free(m_Blocks[i]);
    }
}

SInt64 ThreadsafeLinearAllocator::GetLiveBlockAllocationCount() const
{
    SInt64 live = 0;
    const int count = m_BlockCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        live += SInt64(m_Blocks[i]->state.load(std::memory_order_relaxed) & 0xFFFFFFFFu);
    return live;
}

bool ThreadsafeLinearAllocator::AdvanceBlock(int fullBlock)
{
    std::lock_guard<std::mutex> lock(m_BlockMutex);
    const int current = m_Current.load(std::memory_order_acquire);
    if (current != fullBlock)
        return true; // another thread already moved on; retry there
    const int count = m_BlockCount.load(std::memory_order_relaxed);
    // Reuse a block whose allocations have all been freed (its state is back to 0).
    for (int i = 0; i < count; ++i)
    {
        if (i != fullBlock && m_Blocks[i]->state.load(std::memory_order_acquire) == 0)
        {
            m_Current.store(i, std::memory_order_release);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    Block* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    char* memory = static_cast<char*>(std::aligned_alloc(kLinearBlockAlignment, m_BlockSize));
    if (block == nullptr || memory == nullptr)
    {
        std::free(block);
        std::free(memory);
        return false;
    }
    new (block) Block();
    block->memory = memory;
    block->owner = this;
    memory_internal::AccountReserved(SInt64(m_BlockSize));
    m_Blocks[count] = block;
    m_BlockCount.store(count + 1, std::memory_order_release);
    m_Current.store(count, std::memory_order_release);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment, UInt32 options, const char* file,
                                          int line)
{
    memory_internal::NormalizeRequest(&size, &alignment);
    const UInt32 labelIndex = memory_internal::LabelIndex(m_Label);
    // Requests that would take a large share of a block, or need more than the block's own
    // alignment, go straight to the heap rather than waste a block.
    if (size <= m_BlockSize / 4 && alignment <= kLinearBlockAlignment)
    {
        for (int attempt = 0; attempt < kLinearAllocateAttempts; ++attempt)
        {
            const int current = m_Current.load(std::memory_order_acquire);
            if (current < 0)
            {
                if (!AdvanceBlock(current))
                    break;
                continue;
            }
            Block* block = m_Blocks[current];
            UInt64 state = block->state.load(std::memory_order_relaxed);
            for (;;)
            {
                const size_t offset = size_t(state >> 32);
                const size_t user =
                    memory_internal::AlignUp(offset + sizeof(memory_internal::BlockHeader), alignment);
                if (user + size > m_BlockSize)
                    break;
                if (block->state.compare_exchange_weak(state,
                                                       Linear_Pack(user + size, (state & 0xFFFFFFFFu) + 1),
                                                       std::memory_order_acq_rel, std::memory_order_relaxed))
                {
                    memory_internal::BlockHeader* header = memory_internal::HeaderOf(block->memory + user);
                    header->owner = block;
                    header->size = size;
                    header->label = labelIndex;
                    header->magic = memory_internal::kLinearMagic;
                    memory_internal::Account(labelIndex, SInt64(size), 1, 0);
                    return block->memory + user;
                }
            }
            if (!AdvanceBlock(current))
                break;
        }
    }
    return memory_internal::HeapAllocate(size, alignment, m_Label, options, file, line);
}

void ThreadsafeLinearAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    memory_internal::BlockHeader* header = memory_internal::HeaderOf(pointer);
    if (header->magic != memory_internal::kLinearMagic)
    {
        memory_internal::HeapFree(pointer);
        return;
    }
    Block* block = static_cast<Block*>(header->owner);
    memory_internal::Account(header->label, -SInt64(header->size), -1, 0);
    header->magic = memory_internal::kFreedMagic;
    UInt64 state = block->state.load(std::memory_order_relaxed);
    for (;;)
    {
        const UInt64 count = state & 0xFFFFFFFFu;
        const UInt64 next = count <= 1 ? 0 : state - 1;
        if (block->state.compare_exchange_weak(state, next, std::memory_order_acq_rel,
                                               std::memory_order_relaxed))
            break;
    }
}

void memory_internal::LinearFree(void* pointer)
{
    const ThreadsafeLinearAllocator::Block* block =
        static_cast<const ThreadsafeLinearAllocator::Block*>(memory_internal::HeaderOf(pointer)->owner);
    block->owner->Deallocate(pointer);
}
