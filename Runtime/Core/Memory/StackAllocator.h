// A thread's temporary allocator: one block used last-in-first-out. Allocating bumps the top;
// freeing the newest block moves the top back over it and over every block below it that was
// already freed, so blocks freed out of order (or from another thread) are reclaimed as soon as
// everything above them is gone. Only the owning thread allocates and reclaims; any thread may
// mark a block freed. Blocks carry the memory manager's common header, so FreeMemory finds them.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/MemoryLabels.h"

class StackAllocator
{
public:
    // Takes blockSize bytes (rounded up to 64) from the system; 0 takes nothing and never fits.
    explicit StackAllocator(size_t blockSize);
    // Per-allocation overhead before alignment padding: link record plus the common header.
    static const size_t kAllocationOverhead = 32;
    ~StackAllocator();
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // Owner thread. Null when the block has no room left (the caller falls back to the heap).
    void* Allocate(size_t size, size_t alignment, MemLabelId label);
    // Owner thread: frees block and reclaims whatever is freed at the top.
    void Deallocate(void* block);
    // Any thread: marks block freed; the owner reclaims it at its next free or maintenance.
    static void MarkFreed(void* block);
    // Set when the owning thread ended with blocks still live; from then on the free of its last
    // block destroys it (see the memory manager, which serialises this under its registry lock).
    void SetOrphaned() { m_Orphaned.store(true, std::memory_order_relaxed); }
    bool IsOrphaned() const { return m_Orphaned.load(std::memory_order_relaxed); }
    // Owner thread (or, for an orphan, whoever holds the registry lock): reclaims freed blocks at
    // the top; returns the number of blocks still live.
    size_t Reclaim();

    size_t GetCapacity() const { return m_Capacity; }
    size_t GetUsedBytes() const { return m_Top; } // owner thread
    // Readable from any thread: allocations not yet reclaimed and their requested bytes.
    SInt64 GetLiveBytes() const { return m_LiveBytes.load(std::memory_order_relaxed); }
    SInt64 GetLiveCount() const { return m_LiveCount.load(std::memory_order_relaxed); }

private:
    void PopFreed();

    char* m_Block;
    size_t m_Capacity; // below 2 GB: offsets are kept in 32 bits
    size_t m_Top;      // first free byte
    UInt32 m_Last;     // offset of the newest allocation's bytes, 0 = none
    // Written by the owner only (plain stores), read by statistics on other threads.
    std::atomic<SInt64> m_LiveBytes{0};
    std::atomic<SInt64> m_LiveCount{0};
    std::atomic<bool> m_Orphaned{false};
};
