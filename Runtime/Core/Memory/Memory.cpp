// The memory manager: labelled, aligned allocation over the system heap with per-label accounting.
// Each block carries a small header just before the caller's pointer, so frees and reallocations
// know the block's size, label and the system block to release without a lookup table.
#include "Runtime/Core/Memory/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Core/Platform/Console.h"

namespace
{
const UInt32 kBlockMagic = 0x4B4D454Du; // marks a live block
const UInt32 kFreedMagic = 0x46524545u; // marks a released block, to catch double frees

struct BlockHeader
{
    void* systemBlock;
    UInt64 size;
    UInt32 label;
    UInt32 magic;
};
static_assert(sizeof(BlockHeader) == 24);

struct LabelCounters
{
    std::atomic<SInt64> bytes{0};
    std::atomic<SInt64> count{0};
    std::atomic<SInt64> peak{0};
};

// Constant-initialised, so allocations made by other static constructors are counted correctly.
LabelCounters s_labelCounters[kMemLabelMaxCount];
std::atomic<SInt64> s_totalBytes{0};
std::atomic<SInt64> s_totalReserved{0};
std::atomic<SInt64> s_totalCount{0};

const char* const s_fixedLabelNames[kMemLabelCount] = {
    "None",
#define KOVRA_MEM_LABEL(id, name) #name,
#include "Runtime/Core/Memory/MemoryLabels.def"
#undef KOVRA_MEM_LABEL
};

inline UInt32 Memory_LabelIndex(MemLabelId label)
{
    return label.identifier < kMemLabelMaxCount ? label.identifier : 0u;
}

inline size_t Memory_Overhead(size_t alignment) { return sizeof(BlockHeader) + alignment - 1; }

void Memory_Account(UInt32 labelIndex, SInt64 bytes, SInt64 count, SInt64 reserved)
{
    LabelCounters& c = s_labelCounters[labelIndex];
    SInt64 now = c.bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    c.count.fetch_add(count, std::memory_order_relaxed);
    SInt64 peak = c.peak.load(std::memory_order_relaxed);
    while (now > peak && !c.peak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
    {
    }
    s_totalBytes.fetch_add(bytes, std::memory_order_relaxed);
    s_totalCount.fetch_add(count, std::memory_order_relaxed);
    s_totalReserved.fetch_add(reserved, std::memory_order_relaxed);
}

inline BlockHeader* Memory_HeaderOf(const void* block)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(BlockHeader));
}

void Memory_ReportBadFree(const void* block, const BlockHeader* header, MemLabelId label, const char* file, int line)
{
    char text[512];
    if (header->magic == kFreedMagic)
        std::snprintf(text, sizeof(text), "Memory: block %p freed twice (label %s) at %s:%d\n", block,
                      GetMemLabelName(label), file ? file : "?", line);
    else
        std::snprintf(text, sizeof(text), "Memory: %p is not a block of the memory manager (label %s) at %s:%d\n",
                      block, GetMemLabelName(label), file ? file : "?", line);
    PlatformWriteConsoleError(text);
    std::abort();
}

void* Memory_Allocate(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (alignment < kDefaultMemoryAlignment)
        alignment = kDefaultMemoryAlignment;
    // Alignments must be powers of two; anything else is rounded up to the next one.
    if ((alignment & (alignment - 1)) != 0)
    {
        size_t a = kDefaultMemoryAlignment;
        while (a < alignment)
            a <<= 1;
        alignment = a;
    }
    const size_t overhead = Memory_Overhead(alignment);
    void* system = size <= SIZE_MAX - overhead ? std::malloc(size + overhead) : nullptr;
    if (system == nullptr)
    {
        if (options & kAllocateOptionReturnNullIfOutOfMemory)
            return nullptr;
        ReportOutOfMemory(size, alignment, label, file, line);
    }
    uintptr_t user = (reinterpret_cast<uintptr_t>(system) + sizeof(BlockHeader) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    BlockHeader* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    header->systemBlock = system;
    header->size = size;
    header->label = Memory_LabelIndex(label);
    header->magic = kBlockMagic;
    Memory_Account(header->label, SInt64(size), 1, SInt64(size + overhead));
    return reinterpret_cast<void*>(user);
}

void Memory_Free(void* block, MemLabelId label, const char* file, int line)
{
    if (block == nullptr)
        return;
    BlockHeader* header = Memory_HeaderOf(block);
    if (header->magic != kBlockMagic)
        Memory_ReportBadFree(block, header, label, file, line);
    if (header->label != Memory_LabelIndex(label))
    {
        char text[512];
        std::snprintf(text, sizeof(text), "Memory: block allocated with label %s freed with label %s at %s:%d\n",
                      GetMemLabelName(MemLabelId(MemLabelIdentifier(header->label))), GetMemLabelName(label),
                      file ? file : "?", line);
        PlatformWriteConsoleError(text);
    }
    const SInt64 reserved = SInt64(header->size) + (static_cast<char*>(block) - static_cast<char*>(header->systemBlock));
    Memory_Account(header->label, -SInt64(header->size), -1, -reserved);
    header->magic = kFreedMagic;
    std::free(header->systemBlock);
}
} // namespace

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier < kMemLabelCount)
        return s_fixedLabelNames[label.identifier];
    return "Unknown";
}

void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, UInt32 options, const char* file, int line)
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
    const size_t oldSize = Memory_HeaderOf(block)->size;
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
    return block ? size_t(Memory_HeaderOf(block)->size) : 0;
}

MemLabelId GetAllocatedLabel(const void* block)
{
    return block ? MemLabelId(MemLabelIdentifier(Memory_HeaderOf(block)->label)) : MemLabelId();
}

MemoryLabelStats GetMemoryLabelStats(MemLabelId label)
{
    const LabelCounters& c = s_labelCounters[Memory_LabelIndex(label)];
    MemoryLabelStats stats;
    stats.allocatedBytes = c.bytes.load(std::memory_order_relaxed);
    stats.allocationCount = c.count.load(std::memory_order_relaxed);
    stats.peakBytes = c.peak.load(std::memory_order_relaxed);
    return stats;
}

SInt64 GetTotalAllocatedMemory() { return s_totalBytes.load(std::memory_order_relaxed); }
SInt64 GetTotalReservedMemory() { return s_totalReserved.load(std::memory_order_relaxed); }
SInt64 GetTotalAllocationCount() { return s_totalCount.load(std::memory_order_relaxed); }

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
void operator delete(void* p) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete[](void* p) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete(void* p, size_t) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete[](void* p, size_t) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete(void* p, std::align_val_t) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete[](void* p, std::align_val_t) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Memory_Free(p, kMemNewDelete, nullptr, 0); }
