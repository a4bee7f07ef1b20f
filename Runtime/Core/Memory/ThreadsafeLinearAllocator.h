// Frame-bounded scratch memory for jobs (labels TempJobAlloc and TempBackgroundJobAlloc): a set
// of blocks, each bump-allocated by any thread without a lock. A block's bump offset and its live
// allocation count share one atomic word, so the free that brings the count to zero also rewinds
// the block in the same step, and a block is never rewound under a live allocation. When every
// block is full and no more may be added, requests overflow to the system heap under the same
// label; a free reads the block header and returns the memory to its block or to the heap.
#pragma once
#include <atomic>
#include <mutex>

#include "Runtime/Core/Memory/MemoryLabels.h"

class ThreadsafeLinearAllocator
{
public:
    static const int kMaxBlocks = 32;

    // Blocks of blockSize bytes (rounded up to 64, at most 2 GB) are taken on demand, at most maxBlocks.
    ThreadsafeLinearAllocator(MemLabelId label, size_t blockSize, int maxBlocks);
    // Frees the blocks. Allocations still live in them are reported (they would dangle).
    ~ThreadsafeLinearAllocator();
    ThreadsafeLinearAllocator(const ThreadsafeLinearAllocator&) = delete;
    ThreadsafeLinearAllocator& operator=(const ThreadsafeLinearAllocator&) = delete;

    // Any thread. Null only when it overflows to the heap, the heap is exhausted and options ask
    // for null; otherwise exhaustion is the fatal out-of-memory report.
    void* Allocate(size_t size, size_t alignment, UInt32 options = 0, const char* file = nullptr,
                   int line = 0);
    // Any thread; null does nothing. The block must come from this allocator or its overflow.
    void Deallocate(void* block);

    MemLabelId GetLabel() const { return m_Label; }
    size_t GetBlockSize() const { return m_BlockSize; }
    int GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    // Live allocations inside the blocks (overflow allocations are counted by the heap).
    SInt64 GetLiveBlockAllocationCount() const;

    struct Block;

private:
    bool AdvanceBlock(int fullBlock);

    MemLabelId m_Label;
    size_t m_BlockSize;
    int m_MaxBlocks;
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_Current{-1};
    Block* m_Blocks[kMaxBlocks] = {};
    std::mutex m_BlockMutex; // serialises adding blocks and moving the current block
};
