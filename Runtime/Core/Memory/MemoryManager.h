// The memory manager's per-thread and frame-level services: each thread's temporary (stack)
// allocator, its size, the maintenance that reclaims a thread's released temporary blocks, and the
// figures scripts read. Thread start-up code calls ThreadInitialize with the thread's
// temporary-allocator size; a thread that never does gets kDefaultThreadTempAllocatorSize on its
// first temporary allocation.
#pragma once
#include "Runtime/Core/Memory/Memory.h"

class ThreadsafeLinearAllocator;

inline constexpr size_t kDefaultThreadTempAllocatorSize = 0x10000;

class MemoryManager
{
public:
    // Gives the calling thread a stack allocator of tempAllocatorSize bytes (0 = none: every
    // temporary allocation of the thread then comes from the heap). When the thread already has
    // one with live allocations, that one stays and the call reports it.
    void ThreadInitialize(size_t tempAllocatorSize);
    // Releases the calling thread's stack allocator; live allocations keep it alive (reported).
    void ThreadCleanup();
    // Per-thread maintenance: reclaims the calling thread's temporary blocks that were freed out of
    // order or from other threads. Returns the number still live. Safe on any thread.
    size_t ThreadTempAllocatorMaintenance();
    // Capacity of the calling thread's stack allocator (0 when it has none yet).
    size_t GetThreadTempAllocatorSize() const;

    // The allocators behind the job temporary labels.
    ThreadsafeLinearAllocator& GetTempJobAllocator();
    ThreadsafeLinearAllocator& GetTempBackgroundJobAllocator();

    // Figures for scripts and reports (see Memory.h for each definition).
    SInt64 GetUsedHeapSize() const { return ::GetUsedHeapSize(); }
    SInt64 GetTotalAllocatedMemory() const { return ::GetTotalAllocatedMemory(); }
    SInt64 GetTotalReservedMemory() const { return ::GetTotalReservedMemory(); }
    SInt64 GetTotalUnusedReservedMemory() const { return ::GetTotalUnusedReservedMemory(); }
};

MemoryManager& GetMemoryManager();
