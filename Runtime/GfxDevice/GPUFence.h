// Pooled GPU fences: a fence marks a point in the GPU's work that other work (an async-compute
// queue) can wait for. Records are reference counted and shared by the main thread, the render
// thread and the device; the pool keeps the pending ones and polls the device to learn which have
// passed. Acquire and release may run on several threads at once (lock-free stacks); polls run on
// one thread at a time.
#pragma once
#include <atomic>

#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Threads/LockFreeStack.h"

struct GPUFence
{
    LockFreeStackNode link;          // first word: the stacks link records through it
    void* platformFence;             // the device's fence object; null until a device fills it
    std::atomic<SInt32> refCount;
    std::atomic<SInt32> passedCount; // 1 for a new record, +1 for every poll that finds it passed
};

// The real device's fence operations. A null function means the device has no fence support:
// every fence has passed and there is nothing to release.
struct GPUFenceDeviceOps
{
    void* device = nullptr;
    bool (*hasPassed)(void* device, void* platformFence) = nullptr;
    void (*release)(void* device, void* platformFence) = nullptr;
};

struct GPUFencePool;

inline constexpr int kGPUFencePoolInitialRecords = 32;

// Creates the process-wide pool (nothing when it exists) with 32 free records.
GPUFencePool* CreateGPUFencePool(const GPUFenceDeviceOps& ops);
// Frees the pool and its free records. Fences still pending lose the pool's reference; those no
// one else holds are freed now, the others when their last holder releases them.
void DestroyGPUFencePool();
GPUFencePool* GetGPUFencePool();

// A pending fence with one reference owned by the pool's pending list, plus `callerReferences` for
// the caller. A caller that keeps the fence while another thread may poll must take its reference
// here: once the fence is on the pending list a poll may recycle it before a later
// AddGPUFenceReference. Null without a pool.
GPUFence* AcquireGPUFence(GPUFencePool* pool, int callerReferences = 0);
// Users that keep a fence take a reference and give it back with ReleaseGPUFenceReference.
void AddGPUFenceReference(GPUFence* fence);
void ReleaseGPUFenceReference(GPUFence* fence);
// Looks at every pending fence once (newest first): passed ones lose the pool's reference, the
// others wait for the next poll.
void PollGPUFences(GPUFencePool* pool);

// Records the pool has allocated beyond the initial ones and still owns (diagnostics).
int GetGPUFencePoolRecordCount(const GPUFencePool* pool);
