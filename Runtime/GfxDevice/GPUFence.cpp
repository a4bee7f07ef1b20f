// The fence pool: a free stack of records and two pending stacks that polls swap between.
#include "Runtime/GfxDevice/GPUFence.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

struct GPUFencePool
{
    GPUFenceDeviceOps ops;
    LockFreeStack freeRecords;
    LockFreeStack pending[2];
    // Index of the pending stack that receives new fences; acquisitions on other threads read it.
    std::atomic<int> current;
    std::atomic<int> recordCount;
};

namespace
{
std::atomic<GPUFencePool*> s_gpuFencePool{nullptr};

GPUFence* NewGPUFenceRecord()
{
    GPUFence* fence = static_cast<GPUFence*>(KOVRA_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GPUFence), 16));
    fence->link.next = nullptr;
    fence->platformFence = nullptr;
    new (&fence->refCount) std::atomic<SInt32>(0);
    new (&fence->passedCount) std::atomic<SInt32>(1);
    return fence;
}

void FreeGPUFenceRecord(GPUFence* fence)
{
    KOVRA_FREE(kMemGfxDevice, fence);
}
} // namespace

GPUFencePool* CreateGPUFencePool(const GPUFenceDeviceOps& ops)
{
    if (GPUFencePool* existing = s_gpuFencePool.load(std::memory_order_acquire))
        return existing;
    GPUFencePool* pool = KOVRA_NEW(GPUFencePool, kMemGfxDevice)();
    pool->ops = ops;
    pool->current.store(0, std::memory_order_relaxed);
    pool->recordCount.store(kGPUFencePoolInitialRecords, std::memory_order_relaxed);
    for (int i = 0; i < kGPUFencePoolInitialRecords; ++i)
        pool->freeRecords.Push(NewGPUFenceRecord());
    s_gpuFencePool.store(pool, std::memory_order_release);
    return pool;
}

GPUFencePool* GetGPUFencePool()
{
    return s_gpuFencePool.load(std::memory_order_acquire);
}

void DestroyGPUFencePool()
{
    GPUFencePool* pool = s_gpuFencePool.exchange(nullptr, std::memory_order_acq_rel);
    if (pool == nullptr)
        return;
    // Pending records are not the pool's alone: drop its reference and free only those no user holds.
    for (LockFreeStack& pending : pool->pending)
    {
        while (GPUFence* fence = static_cast<GPUFence*>(pending.Pop()))
        {
            if (fence->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
                FreeGPUFenceRecord(fence);
        }
    }
    while (GPUFence* fence = static_cast<GPUFence*>(pool->freeRecords.Pop()))
        FreeGPUFenceRecord(fence);
    KOVRA_DELETE(pool, kMemGfxDevice);
}

GPUFence* AcquireGPUFence(GPUFencePool* pool, int callerReferences)
{
    if (pool == nullptr)
    {
        LOG_ERROR("AcquireGPUFence: no fence pool (the graphics device is not running)");
        return nullptr;
    }
    GPUFence* fence = static_cast<GPUFence*>(pool->freeRecords.Pop());
    if (fence == nullptr)
    {
        fence = NewGPUFenceRecord();
        pool->recordCount.fetch_add(1, std::memory_order_relaxed);
    }
    fence->refCount.fetch_add(1 + (callerReferences > 0 ? callerReferences : 0), std::memory_order_acq_rel);
    pool->pending[pool->current.load(std::memory_order_acquire)].Push(fence);
    return fence;
}

void AddGPUFenceReference(GPUFence* fence)
{
    if (fence != nullptr)
        fence->refCount.fetch_add(1, std::memory_order_acq_rel);
}

void ReleaseGPUFenceReference(GPUFence* fence)
{
    if (fence == nullptr || fence->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    GPUFencePool* pool = s_gpuFencePool.load(std::memory_order_acquire);
    if (pool == nullptr)
    {
        // The device and its pool are gone: the platform fence went with the device.
        FreeGPUFenceRecord(fence);
        return;
    }
    if (pool->ops.release != nullptr && fence->platformFence != nullptr)
        pool->ops.release(pool->ops.device, fence->platformFence);
    fence->platformFence = nullptr;
    fence->passedCount.store(1, std::memory_order_relaxed);
    pool->freeRecords.Push(fence);
}

void PollGPUFences(GPUFencePool* pool)
{
    if (pool == nullptr)
        return;
    const int current = pool->current.load(std::memory_order_relaxed);
    const int other = 1 - current;
    while (GPUFence* fence = static_cast<GPUFence*>(pool->pending[current].Pop()))
    {
        const bool passed =
            pool->ops.hasPassed == nullptr || pool->ops.hasPassed(pool->ops.device, fence->platformFence);
        if (passed)
        {
            fence->passedCount.fetch_add(1, std::memory_order_acq_rel);
            ReleaseGPUFenceReference(fence);
        }
        else
        {
            pool->pending[other].Push(fence);
        }
    }
    pool->current.store(other, std::memory_order_release);
}

int GetGPUFencePoolRecordCount(const GPUFencePool* pool)
{
    return pool != nullptr ? pool->recordCount.load(std::memory_order_relaxed) : 0;
}
