// The memory manager's entry points: labelled, aligned allocation with per-label accounting.
// Requests are routed by label: TempAlloc to the calling thread's stack allocator (heap when it
// does not fit), TempJobAlloc and TempBackgroundJobAlloc to their thread-safe linear allocators,
// everything else to the system heap. All blocks share one header (Internal/MemoryInternal.h), so
// a free finds its allocator without a lookup table.
#include "Runtime/Core/Memory/Memory.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"
#include "Runtime/Core/Memory/MemoryLog.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Platform/Console.h"

namespace
{
// The system heap keeps no fast bins. Their chunks are merged lazily, all of an arena's at once,
// by whichever thread next frees or asks for a large block in that arena: a main thread freeing a
// block the loading thread allocated paid for merging everything the loading thread had freed,
// several milliseconds inside one frame. The per-thread caches still serve small blocks quickly,
// and without fast bins every free merges its own chunk only.
[[maybe_unused]] const int s_HeapWithoutFastBins = mallopt(M_MXFAST, 0);

// Totals are sums taken when asked; the allocation path touches only per-label counters of the
// calling thread (MemoryAccounting.cpp).
memory_internal::LabelFigures Memory_SumLabels()
{
    memory_internal::LabelFigures totals = memory_internal::SumAllLabels();
    SInt64 stackBytes = 0, stackCount = 0;
    memory_internal::SumThreadTempUsage(&stackBytes, &stackCount);
    totals.bytes += stackBytes;
    totals.count += stackCount;
    return totals;
}

// malloc's blocks are aligned for max_align_t (16 bytes here), so up to that alignment the caller's
// bytes start exactly at the header size rounded up: 32 bytes instead of the general 24 + 15. The
// 7 bytes matter where they push a request over a malloc size class (1000 bytes: 1039 is past
// glibc's per-thread cache limit of 1032, 1032 is not).
inline size_t Memory_HeapOverhead(size_t alignment)
{
    if (alignment <= alignof(std::max_align_t))
        return memory_internal::AlignUp(sizeof(memory_internal::BlockHeader), alignment);
    return sizeof(memory_internal::BlockHeader) + alignment - 1;
}

[[noreturn]] void Memory_ReportBadFree(const void* block, const memory_internal::BlockHeader* header,
                                       MemLabelId label, const char* file, int line)
{
    char text[512];
    if (header->magic == memory_internal::kFreedMagic)
        std::snprintf(text, sizeof(text), "Memory: block %p freed twice (label %s) at %s:%d\n", block,
                      GetMemLabelName(label), file ? file : "?", line);
    else
        std::snprintf(text, sizeof(text),
                      "Memory: %p is not a block of the memory manager (label %s) at %s:%d\n", block,
                      GetMemLabelName(label), file ? file : "?", line);
    PlatformWriteConsoleError(text);
    std::abort();
}

void* Memory_Allocate(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file,
                      int line)
{
    memory_internal::NormalizeRequest(&size, &alignment);
    switch (label.identifier)
    {
    case kMemTempAllocId:
    {
        StackAllocator* stack = memory_internal::t_threadTempStack;
        void* block = stack ? stack->Allocate(size, alignment, label)
                            : memory_internal::ThreadTempAllocateSlow(size, alignment, label);
        if (block)
            return block;
        break; // the thread's stack is full: heap
    }
    case kMemTempJobAllocId:
    case kMemTempBackgroundJobAllocId:
        return memory_internal::LinearAllocate(label, size, alignment, options, file, line);
    default:
        break;
    }
    return memory_internal::HeapAllocate(size, alignment, label, options, file, line);
}

void Memory_Free(void* block, MemLabelId label, const char* file, int line)
{
    if (block == nullptr)
        return;
    memory_internal::BlockHeader* header = memory_internal::HeaderOf(block);
    const UInt32 magic = header->magic;
    if (magic != memory_internal::kHeapMagic && magic != memory_internal::kStackMagic &&
        magic != memory_internal::kLinearMagic)
        Memory_ReportBadFree(block, header, label, file, line);
    if (header->label != memory_internal::LabelIndex(label))
        MemoryLogFormat(
            kMemoryLogError, file, line, "Memory: block allocated with label %s freed with label %s",
            GetMemLabelName(MemLabelId(MemLabelIdentifier(header->label))), GetMemLabelName(label));
    if (magic == memory_internal::kStackMagic)
    {
        // Another thread's block is only marked; its owner reclaims it (or, when that thread has
        // ended, the free does).
        StackAllocator* stack = static_cast<StackAllocator*>(header->owner);
        if (stack == memory_internal::t_threadTempStack)
            stack->Deallocate(block);
        else
            memory_internal::FreeOtherThreadTempBlock(stack, block);
    }
    else if (magic == memory_internal::kLinearMagic)
        memory_internal::LinearFree(block);
    else
        memory_internal::HeapFree(block);
}
} // namespace

namespace memory_internal
{
void NormalizeRequest(size_t* size, size_t* alignment)
{
    if (*size == 0)
        *size = 1;
    size_t a = *alignment;
    if (a < kDefaultMemoryAlignment)
        a = kDefaultMemoryAlignment;
    // Alignments must be powers of two; anything else is rounded up to the next one.
    if ((a & (a - 1)) != 0)
    {
        size_t p = kDefaultMemoryAlignment;
        while (p < a)
            p <<= 1;
        a = p;
    }
    *alignment = a;
}

void* HeapAllocate(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file,
                   int line)
{
    const size_t overhead = Memory_HeapOverhead(alignment);
    void* system = size <= SIZE_MAX - overhead ? std::malloc(size + overhead) : nullptr;
    if (system == nullptr)
    {
        if (options & kAllocateOptionReturnNullIfOutOfMemory)
            return nullptr;
        ReportOutOfMemory(size, alignment, label, file, line);
    }
    const uintptr_t user = (reinterpret_cast<uintptr_t>(system) + sizeof(BlockHeader) + alignment - 1) &
                           ~(uintptr_t(alignment) - 1);
    BlockHeader* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    header->owner = system;
    header->size = size;
    header->label = LabelIndex(label);
    header->magic = kHeapMagic;
    // The reservation is counted from the system block's start to the end of the caller's bytes,
    // so the free can recompute it from the header alone.
    const SInt64 taken = SInt64(size + (user - reinterpret_cast<uintptr_t>(system)));
    Account(header->label, SInt64(size), 1, taken);
    return reinterpret_cast<void*>(user);
}

void HeapFree(void* block)
{
    BlockHeader* header = HeaderOf(block);
    const SInt64 size = SInt64(header->size);
    const SInt64 taken = size + (static_cast<char*>(block) - static_cast<char*>(header->owner));
    Account(header->label, -size, -1, -taken);
    header->magic = kFreedMagic;
    std::free(header->owner);
}
} // namespace memory_internal

void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file,
                     int line)
{
    return Memory_Allocate(size, alignment, label, options, file, line);
}

void* AllocateMemoryWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return Memory_Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateMemory(void* block, size_t newSize, size_t alignment, MemLabelId label, UInt32 options,
                       const char* file, int line)
{
    if (block == nullptr)
        return Memory_Allocate(newSize, alignment, label, options, file, line);
    if (newSize == 0)
    {
        Memory_Free(block, label, file, line);
        return nullptr;
    }
    void* fresh = Memory_Allocate(newSize, alignment, label, options, file, line);
    if (fresh == nullptr)
        return nullptr; // the old block stays valid, as with realloc
    const size_t oldSize = size_t(memory_internal::HeaderOf(block)->size);
    std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
    Memory_Free(block, label, file, line);
    return fresh;
}

void FreeMemory(void* block, MemLabelId label, const char* file, int line)
{
    Memory_Free(block, label, file, line);
}

void FreeMemoryNoThrow(void* block, MemLabelId label, const char* file, int line)
{
    Memory_Free(block, label, file, line);
}

size_t GetAllocatedSize(const void* block)
{
    return block ? size_t(memory_internal::HeaderOf(block)->size) : 0;
}

MemLabelId GetAllocatedLabel(const void* block)
{
    return block ? MemLabelId(MemLabelIdentifier(memory_internal::HeaderOf(block)->label)) : MemLabelId();
}

MemoryLabelStats GetMemoryLabelStats(MemLabelId label)
{
    const UInt32 labelIndex = memory_internal::LabelIndex(label);
    const memory_internal::LabelFigures figures = memory_internal::SumLabel(labelIndex);
    MemoryLabelStats stats;
    stats.allocatedBytes = figures.bytes;
    stats.allocationCount = figures.count;
    if (label.identifier == kMemTempAllocId)
    {
        // Thread stack allocations are counted by their threads, not in the label counters.
        SInt64 stackBytes = 0, stackCount = 0;
        memory_internal::SumThreadTempUsage(&stackBytes, &stackCount);
        stats.allocatedBytes += stackBytes;
        stats.allocationCount += stackCount;
    }
    // The peak also takes every total a reader sees, so it is never below an allocatedBytes that
    // was reported, even for growth still unpublished in the threads' counters.
    stats.peakBytes = memory_internal::RaiseLabelPeak(labelIndex, stats.allocatedBytes);
    return stats;
}

SInt64 GetTotalAllocatedMemory()
{
    return Memory_SumLabels().bytes;
}

SInt64 GetTotalReservedMemory()
{
    return memory_internal::SumAllLabels().heapTaken + memory_internal::GetBlockReserved();
}

SInt64 GetTotalUnusedReservedMemory()
{
    const memory_internal::LabelFigures totals = Memory_SumLabels();
    const SInt64 unused = totals.heapTaken + memory_internal::GetBlockReserved() - totals.bytes;
    return unused > 0 ? unused : 0;
}

SInt64 GetUsedHeapSize()
{
    return memory_internal::SumAllLabels().heapTaken;
}

SInt64 GetTotalAllocationCount()
{
    return Memory_SumLabels().count;
}

void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, const char* file, int line)
{
    // No allocation from here on: the report is formatted on the stack.
    char text[512];
    std::snprintf(text, sizeof(text),
                  "Could not allocate memory: System out of memory!\n"
                  "Trying to allocate: %zuB with %zu alignment. MemoryLabel: %s\n"
                  "Allocation happened at: Line:%d in %s\n",
                  size, alignment, GetMemLabelName(label), line, file ? file : "");
    PlatformWriteConsoleError(text);
    std::abort();
}

// Global operator new and delete go through the memory manager under "NewDelete", 16-byte aligned.
// A zero-size request counts as 4 bytes.
void* operator new(size_t size)
{
    return Memory_Allocate(size == 0 ? 4 : size, kDefaultMemoryAlignment, kMemNewDelete, 0, nullptr, 0);
}
void* operator new[](size_t size)
{
    return Memory_Allocate(size == 0 ? 4 : size, kDefaultMemoryAlignment, kMemNewDelete, 0, nullptr, 0);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Memory_Allocate(size == 0 ? 4 : size, kDefaultMemoryAlignment, kMemNewDelete,
                           kAllocateOptionReturnNullIfOutOfMemory, nullptr, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Memory_Allocate(size == 0 ? 4 : size, kDefaultMemoryAlignment, kMemNewDelete,
                           kAllocateOptionReturnNullIfOutOfMemory, nullptr, 0);
}
void* operator new(size_t size, std::align_val_t align)
{
    return Memory_Allocate(size == 0 ? 4 : size, size_t(align), kMemNewDelete, 0, nullptr, 0);
}
void* operator new[](size_t size, std::align_val_t align)
{
    return Memory_Allocate(size == 0 ? 4 : size, size_t(align), kMemNewDelete, 0, nullptr, 0);
}
void operator delete(void* p) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete[](void* p) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete(void* p, size_t) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete[](void* p, size_t) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    Memory_Free(p, kMemNewDelete, nullptr, 0);
}
