// Shared state of the memory manager's allocators. Every block handed out through AllocateMemory,
// whatever allocator serves it, carries the same 24-byte header just before the caller's pointer,
// so FreeMemory, ReallocateMemory and the size/label queries dispatch on the header's magic alone.
// Private to the memory module and its tests.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/Memory.h"

class StackAllocator;

namespace memory_internal
{
// Header magics: which allocator owns a live block, or that it was released.
const UInt32 kHeapMagic = 0x4B4D454Du;   // system heap; owner = the block malloc returned
const UInt32 kStackMagic = 0x4B4D5354u;  // a thread's stack allocator; owner = that StackAllocator
const UInt32 kLinearMagic = 0x4B4D4C4Eu; // a ThreadsafeLinearAllocator block; owner = that block
const UInt32 kFreedMagic = 0x46524545u;  // released, to catch double frees

struct BlockHeader
{
    void* owner;
    UInt64 size;  // bytes the caller asked for
    UInt32 label; // label index (identifier below kMemLabelMaxCount)
    UInt32 magic;
};
static_assert(sizeof(BlockHeader) == 24);

inline BlockHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                          sizeof(BlockHeader));
}

inline UInt32 LabelIndex(MemLabelId label)
{
    return label.identifier < kMemLabelMaxCount ? label.identifier : 0u;
}

inline size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Raises a size of 0 to 1 and an alignment to a power of two of at least 16.
void NormalizeRequest(size_t* size, size_t* alignment);

// Adds to a label's counters of live allocations; heapTaken is the change in bytes of live
// system-heap blocks (with their overhead), 0 for allocations inside allocator blocks. Counts into
// the calling thread's own counter block: no cache line shared with other threads on this path.
void Account(UInt32 labelIndex, SInt64 bytes, SInt64 count, SInt64 heapTaken);
// Bytes taken from the system for allocator blocks (stack blocks, linear blocks).
void AccountReserved(SInt64 reserved);
SInt64 GetBlockReserved();

// A thread adds its growth of a label's bytes to the label's shared published total, and raises
// the label's peak from it, once the growth not yet published reaches this many bytes (or when a
// free would take it below zero). Bounds the peak's lag per thread; see GetMemoryLabelStats.
// 16 KB: an alloc/free pair of up to 16 KB never touches the shared line.
inline constexpr SInt64 kPeakPublishBytes = 16 * 1024;

struct LabelFigures
{
    SInt64 bytes = 0;
    SInt64 count = 0;
    SInt64 heapTaken = 0;
};
// Sums of the per-thread counters of one label, or of all labels. Each counter is read once, one
// after another: exact when no other thread allocates or frees meanwhile.
LabelFigures SumLabel(UInt32 labelIndex);
LabelFigures SumAllLabels();
// Raises the label's peak to observedBytes if that is higher; returns the peak.
SInt64 RaiseLabelPeak(UInt32 labelIndex, SInt64 observedBytes);

// The plain system-heap path, without routing by label. Null only when options ask for it.
void* HeapAllocate(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file,
                   int line);
void HeapFree(void* block);

// The calling thread's stack allocator, null until the thread's first temporary allocation or
// ThreadInitialize. constinit: read without a TLS wrapper call on every temporary allocation.
extern constinit thread_local StackAllocator* t_threadTempStack;
// Creates the calling thread's stack allocator with the default size, then allocates from it.
void* ThreadTempAllocateSlow(size_t size, size_t alignment, MemLabelId label);
// Frees a block of another thread's stack allocator: marks it, and when that thread has ended,
// reclaims the stack and destroys it once nothing in it is live. Serialised with the owner's exit
// by the stack registry lock (such frees are rare: temporary memory normally stays on its thread).
void FreeOtherThreadTempBlock(StackAllocator* stack, void* block);
// Live bytes and count held by every thread's stack allocator.
void SumThreadTempUsage(SInt64* outBytes, SInt64* outCount);
void* LinearAllocate(MemLabelId label, size_t size, size_t alignment, UInt32 options, const char* file,
                     int line);
void LinearFree(void* block);
} // namespace memory_internal
