// The memory manager's allocation API. Every engine allocation goes through here with a label and
// an alignment; the manager keeps per-label byte and allocation counts. Running out of memory is
// fatal (a report, then abort) unless the caller passes kAllocateOptionReturnNullIfOutOfMemory.
// The label picks the allocator: TempAlloc the calling thread's stack allocator (the heap when it
// is full), TempJobAlloc / TempBackgroundJobAlloc the job linear allocators, others the heap.
// Thread-safe: any thread may allocate and free.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

enum AllocateOptions : UInt32
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};

inline constexpr size_t kDefaultMemoryAlignment = 16;

// size 0 is treated as 1; the alignment is raised to at least 16. Never null without the option.
void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, UInt32 options = kAllocateOptionNone,
                     const char* file = nullptr, int line = 0);
// The same call with the label before the alignment. Never null.
void* AllocateMemoryWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file = nullptr,
                              int line = 0);
// Keeps the contents up to the smaller size. A null block allocates; newSize 0 frees and returns null.
void* ReallocateMemory(void* block, size_t newSize, size_t alignment, MemLabelId label,
                       UInt32 options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
// Null is a no-op. The label must be the allocating label (checked: a mismatch is reported).
void FreeMemory(void* block, MemLabelId label, const char* file = nullptr, int line = 0);
// The same, for clean-up while unwinding or undoing a failed construction.
void FreeMemoryNoThrow(void* block, MemLabelId label, const char* file = nullptr, int line = 0);

// Size the caller asked for when the block was allocated (0 for null).
size_t GetAllocatedSize(const void* block);
// Label the block was allocated under (kMemLabelNoneId for null).
MemLabelId GetAllocatedLabel(const void* block);

// Accounting, per label and in total. Counts are of live allocations and requested bytes. Each
// thread counts in counters of its own and the figures are sums taken when asked: exact when no
// other thread allocates or frees meanwhile, otherwise a mix of values from during the call.
struct MemoryLabelStats
{
    SInt64 allocatedBytes = 0;
    SInt64 allocationCount = 0;
    // The label's high-water mark of allocatedBytes as the manager saw it: the largest of the
    // totals the threads published (each thread publishes its growth every 16 KB, and every
    // allocation of 16 KB or more at once) and of the allocatedBytes every reader was given.
    // Never below a reported allocatedBytes, and below the true mark by less than 16 KB per
    // thread that allocated under the label. Never above the true mark, except by what a reader's
    // mixed sum (see above) overstates while other threads move the label's bytes.
    SInt64 peakBytes = 0;
};
MemoryLabelStats GetMemoryLabelStats(MemLabelId label);
SInt64 GetTotalAllocatedMemory();      // live bytes over all labels and allocators
SInt64 GetTotalReservedMemory();       // bytes taken from the system: heap blocks with their headers,
                                       // thread stack blocks and linear allocator blocks
SInt64 GetTotalUnusedReservedMemory(); // reserved minus allocated (never below 0)
SInt64 GetUsedHeapSize();              // bytes of live system-heap blocks, headers included
SInt64 GetTotalAllocationCount();      // live allocations over all labels

// Reports the fatal out-of-memory condition and aborts. Used by allocators built on top.
[[noreturn]] void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, const char* file,
                                    int line);

#define KOVRA_MALLOC(label, size)                                                                            \
    AllocateMemory((size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define KOVRA_MALLOC_ALIGNED(label, size, align)                                                             \
    AllocateMemory((size), (align), (label), 0, __FILE__, __LINE__)
#define KOVRA_MALLOC_NULL(label, size)                                                                       \
    AllocateMemory((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory,         \
                   __FILE__, __LINE__)
#define KOVRA_REALLOC(label, ptr, size)                                                                      \
    ReallocateMemory((ptr), (size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define KOVRA_FREE(label, ptr) FreeMemory((ptr), (label), __FILE__, __LINE__)

// Placement construction under a label: T* p = KOVRA_NEW(T, kMemDefault)(args...); KOVRA_DELETE(p,
// kMemDefault);
#include <new>
template <typename T>
void KovraDeleteObject(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeMemory(object, label);
}
#define KOVRA_NEW(T, label)                                                                                  \
    new (AllocateMemory(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, (label), 0, __FILE__, __LINE__)) T
#define KOVRA_DELETE(ptr, label) KovraDeleteObject((ptr), (label))
