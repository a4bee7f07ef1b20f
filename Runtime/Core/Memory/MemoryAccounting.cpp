// Per-label accounting of live allocations: bytes, count, peak, and the bytes of live system-heap
// blocks. Called by every allocator on each allocation and free, from any thread, so the common
// path writes only memory private to the calling thread: each thread counts into its own counter
// block and readers sum the blocks. Invariant: the sum over all blocks is the exact live figure of
// each label; no update is ever moved between blocks or dropped, including at thread exit.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"

namespace
{
// One label's counters inside one thread's block. The three figures are written only by the
// block's current owner (a relaxed load and store, no read-modify-write) and read by any thread
// through std::atomic_ref; plain fields keep the block trivially constructible, so a new block is
// zero pages from calloc and only the labels a thread uses ever become resident.
struct AccountingSlot
{
    SInt64 bytes;
    SInt64 count;
    SInt64 heapTaken;   // bytes of live system-heap blocks, headers and alignment included
    SInt64 unpublished; // owner only: bytes counted here but not yet in the label's published
                        // total, kept in [0, kPeakPublishBytes)
};
static_assert(sizeof(AccountingSlot) == 32);

// 128 KB of address space per block. A block belongs to one thread at a time; when the thread ends
// the block goes on the free list with its values and the next new thread continues counting in
// it, so per-thread figures never have to be folded anywhere.
struct CounterBlock
{
    AccountingSlot slots[kMemLabelMaxCount];
    CounterBlock* nextAll;  // set before the block is published on s_allBlocks, then never changed
    CounterBlock* nextFree; // guarded by s_blockMutex
};

// The label's published total and its peak: the only shared lines, written when a thread publishes
// (every kPeakPublishBytes of growth, or when its unpublished part would go below zero) and when a
// reader raises the peak to the total it summed.
struct LabelPeak
{
    std::atomic<SInt64> published{0};
    std::atomic<SInt64> peak{0};
};
LabelPeak s_labelPeaks[kMemLabelMaxCount];

// Used by threads that can no longer own a block (their thread-exit clean-up has already run, e.g.
// frees from static destructors after the main thread's clean-up), with atomic adds and every
// change published at once. All state here is constant-initialised, so allocations made by other
// static constructors are counted correctly.
CounterBlock s_sharedBlock;
std::atomic<SInt64> s_blockReserved{0}; // allocator blocks (thread stacks, linear blocks)

std::mutex s_blockMutex;
std::atomic<CounterBlock*> s_allBlocks{&s_sharedBlock}; // pushed under s_blockMutex, read lock-free
CounterBlock* s_freeBlocks = nullptr;                   // guarded by s_blockMutex

constinit thread_local CounterBlock* t_counterBlock = nullptr;
constinit thread_local bool t_counterBlockReleased = false;

// Its destructor runs when the thread ends and hands the thread's block to the free list.
struct CounterBlockReleaser
{
    bool armed = false;
    ~CounterBlockReleaser()
    {
        t_counterBlockReleased = true;
        CounterBlock* block = t_counterBlock;
        t_counterBlock = nullptr;
        if (!armed || block == nullptr)
            return;
        std::lock_guard<std::mutex> lock(s_blockMutex);
        block->nextFree = s_freeBlocks;
        s_freeBlocks = block;
    }
};
thread_local CounterBlockReleaser t_counterBlockReleaser;

inline SInt64 Accounting_Load(const SInt64& field)
{
    return std::atomic_ref<SInt64>(const_cast<SInt64&>(field)).load(std::memory_order_relaxed);
}

// Only the owner writes, so load + store is exact and compiles to plain moves.
inline void Accounting_OwnerAdd(SInt64& field, SInt64 delta)
{
    std::atomic_ref<SInt64> ref(field);
    ref.store(ref.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

inline void Accounting_SharedAdd(SInt64& field, SInt64 delta)
{
    std::atomic_ref<SInt64>(field).fetch_add(delta, std::memory_order_relaxed);
}

inline void Accounting_RaisePeak(std::atomic<SInt64>& peak, SInt64 value)
{
    SInt64 seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

inline void Accounting_Publish(UInt32 labelIndex, SInt64 delta)
{
    LabelPeak& p = s_labelPeaks[labelIndex];
    const SInt64 total = p.published.fetch_add(delta, std::memory_order_relaxed) + delta;
    if (delta > 0)
        Accounting_RaisePeak(p.peak, total);
}

// Null when the thread's clean-up has run or no memory is left: the caller then uses the shared
// block.
CounterBlock* Accounting_AcquireBlock()
{
    if (t_counterBlockReleased)
        return nullptr;
    CounterBlock* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_blockMutex);
        block = s_freeBlocks;
        if (block)
            s_freeBlocks = block->nextFree;
    }
    if (block == nullptr)
    {
        // calloc, not the memory manager: the block is the accounting's own bookkeeping.
        void* memory = std::calloc(1, sizeof(CounterBlock));
        if (memory == nullptr)
            return nullptr;
        block = new (memory) CounterBlock;
        std::lock_guard<std::mutex> lock(s_blockMutex);
        block->nextAll = s_allBlocks.load(std::memory_order_relaxed);
        s_allBlocks.store(block, std::memory_order_release);
    }
    t_counterBlock = block;
    t_counterBlockReleaser.armed = true;
    return block;
}

void Accounting_AddShared(UInt32 labelIndex, SInt64 bytes, SInt64 count, SInt64 heapTaken)
{
    AccountingSlot& slot = s_sharedBlock.slots[labelIndex];
    Accounting_SharedAdd(slot.bytes, bytes);
    Accounting_SharedAdd(slot.count, count);
    if (heapTaken)
        Accounting_SharedAdd(slot.heapTaken, heapTaken);
    Accounting_Publish(labelIndex, bytes);
}

} // namespace

namespace memory_internal
{
void Account(UInt32 labelIndex, SInt64 bytes, SInt64 count, SInt64 heapTaken)
{
    CounterBlock* block = t_counterBlock;
    if (block == nullptr && (block = Accounting_AcquireBlock()) == nullptr)
    {
        Accounting_AddShared(labelIndex, bytes, count, heapTaken);
        return;
    }
    AccountingSlot& slot = block->slots[labelIndex];
    Accounting_OwnerAdd(slot.bytes, bytes);
    Accounting_OwnerAdd(slot.count, count);
    if (heapTaken)
        Accounting_OwnerAdd(slot.heapTaken, heapTaken);
    // The unpublished part never goes below zero, so the published total never counts bytes that
    // are not live; it is at most kPeakPublishBytes - 1 per thread behind the exact total.
    const SInt64 pending = slot.unpublished + bytes;
    if (pending < 0 || pending >= kPeakPublishBytes)
    {
        Accounting_Publish(labelIndex, pending);
        slot.unpublished = 0;
    }
    else
        slot.unpublished = pending;
}

void AccountReserved(SInt64 reserved)
{
    s_blockReserved.fetch_add(reserved, std::memory_order_relaxed);
}

LabelFigures SumLabel(UInt32 labelIndex)
{
    LabelFigures figures;
    for (const CounterBlock* block = s_allBlocks.load(std::memory_order_acquire); block;
         block = block->nextAll)
    {
        const AccountingSlot& slot = block->slots[labelIndex];
        figures.bytes += Accounting_Load(slot.bytes);
        figures.count += Accounting_Load(slot.count);
        figures.heapTaken += Accounting_Load(slot.heapTaken);
    }
    return figures;
}

LabelFigures SumAllLabels()
{
    LabelFigures figures;
    for (const CounterBlock* block = s_allBlocks.load(std::memory_order_acquire); block;
         block = block->nextAll)
    {
        for (const AccountingSlot& slot : block->slots)
        {
            figures.bytes += Accounting_Load(slot.bytes);
            figures.count += Accounting_Load(slot.count);
            figures.heapTaken += Accounting_Load(slot.heapTaken);
        }
    }
    return figures;
}

SInt64 RaiseLabelPeak(UInt32 labelIndex, SInt64 observedBytes)
{
    std::atomic<SInt64>& peak = s_labelPeaks[labelIndex].peak;
    Accounting_RaisePeak(peak, observedBytes);
    return peak.load(std::memory_order_relaxed);
}

SInt64 GetBlockReserved()
{
    return s_blockReserved.load(std::memory_order_relaxed);
}
} // namespace memory_internal
