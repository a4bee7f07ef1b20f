// The job-group pool and the dependency graph shared by every queue. Each group's spin lock
// guards its dependents list and the version raise at completion, so "is the fence done" and "add
// me as a dependent" can never interleave with that group's completion (nor with its reuse).
// Threads with nothing to do sleep on a process-wide epoch; progress bumps it only when somebody
// sleeps, so the common path costs one shared load.
#include "Runtime/Core/Jobs/Internal/JobGroup.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

struct JobDependencyLink
{
    LockFreeStackNode poolLink; // first word: the link pool
    JobDependencyLink* next;    // in a group's dependents list (that group's lock)
    JobGroup* dependent;
};

namespace
{
const int kJobGroupsPerChunk = 64;
const int kJobLinksPerChunk = 256;

struct JobGraphState
{
    LockFreeStack freeGroups;
    LockFreeStack freeLinks;
    Mutex chunkMutex; // growth of the pools
    // Every chunk ever taken, linked through its first word. The pools' stacks hold tagged
    // pointers, so without this list the chunks would look unreferenced to leak checkers.
    void* chunks = nullptr; // chunkMutex
    alignas(64) std::atomic<UInt32> epoch{0};
    alignas(64) std::atomic<int> sleepers{0};
};

JobGraphState& JobGraph()
{
    // Never destroyed: fences may be read during static destruction.
    static JobGraphState* s_state = new JobGraphState();
    return *s_state;
}

// Pops a pooled record, growing the pool by a chunk of `count` records of `size` bytes.
void* JobGraph_PopOrGrow(LockFreeStack& pool, size_t size, int count, void (*construct)(void*))
{
    if (void* record = pool.Pop())
        return record;
    JobGraphState& graph = JobGraph();
    MutexLockGuard guard(graph.chunkMutex);
    if (void* record = pool.Pop())
        return record;
    const size_t kChunkHeader = 64; // keeps the records 64-byte aligned
    char* block = static_cast<char*>(AllocateMemory(kChunkHeader + size * size_t(count), 64, kMemJobs));
    *reinterpret_cast<void**>(block) = graph.chunks;
    graph.chunks = block;
    char* chunk = block + kChunkHeader;
    for (int i = 0; i < count; ++i)
        construct(chunk + size_t(i) * size);
    for (int i = 1; i < count; ++i)
        pool.Push(chunk + size_t(i) * size);
    return chunk;
}

void JobGraph_ConstructGroup(void* p)
{
    new (p) JobGroup();
}

void JobGraph_ConstructLink(void* p)
{
    new (p) JobDependencyLink();
}
} // namespace

JobGroup* JobGroup_Allocate(JobQueue* queue, const JobGroupDesc& desc)
{
    JobGroup* group = static_cast<JobGroup*>(JobGraph_PopOrGrow(
        JobGraph().freeGroups, sizeof(JobGroup), kJobGroupsPerChunk, &JobGraph_ConstructGroup));
    group->queue.store(queue, std::memory_order_relaxed);
    group->desc = desc;
    group->desc.pairs = nullptr;
    UInt32 count = desc.count;
    if (desc.single != nullptr)
        count = 1;
    else if (desc.forEach == nullptr && desc.pairs == nullptr)
        count = 0;
    group->desc.count = count;
    if (desc.pairs != nullptr && count > 0)
    {
        ParallelJobEntry* copy = static_cast<ParallelJobEntry*>(
            AllocateMemory(sizeof(ParallelJobEntry) * count, 16, kMemTempJobAlloc));
        std::memcpy(copy, desc.pairs, sizeof(ParallelJobEntry) * count);
        group->desc.pairs = copy;
    }
    group->nextIndex = 0;
    group->remaining.store(count, std::memory_order_relaxed);
    group->pendingDependencies.store(1, std::memory_order_relaxed);
    group->readyNext = nullptr;
    group->dependents = nullptr;
    return group;
}

bool JobGroup_IsFenceDone(const JobFence& fence)
{
    return fence.group == nullptr || fence.group->version.load(std::memory_order_acquire) != fence.version;
}

bool JobGroup_AddDependent(const JobFence& fence, JobGroup* dependent)
{
    if (JobGroup_IsFenceDone(fence))
        return false;
    JobDependencyLink* link = static_cast<JobDependencyLink*>(JobGraph_PopOrGrow(
        JobGraph().freeLinks, sizeof(JobDependencyLink), kJobLinksPerChunk, &JobGraph_ConstructLink));
    link->dependent = dependent;
    {
        SpinLockGuard guard(fence.group->lock);
        // Checked again under the lock: completion raises the version under it.
        if (fence.group->version.load(std::memory_order_relaxed) == fence.version)
        {
            dependent->pendingDependencies.fetch_add(1, std::memory_order_relaxed);
            link->next = fence.group->dependents;
            fence.group->dependents = link;
            return true;
        }
    }
    JobGraph().freeLinks.Push(link);
    return false;
}

void JobGroup_ReleaseDependency(JobGroup* group, bool wakeWorkers)
{
    if (group->pendingDependencies.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (group->desc.count == 0)
    {
        JobGroup_Complete(group);
        return;
    }
    group->queue.load(std::memory_order_relaxed)->EnqueueReadyGroup(group, wakeWorkers);
}

void JobGroup_RunIndices(JobGroup* group, UInt32 begin, UInt32 end)
{
    const JobGroupDesc& desc = group->desc;
    for (UInt32 index = begin; index < end; ++index)
    {
        if (desc.single != nullptr)
            desc.single(desc.data);
        else if (desc.forEach != nullptr)
            desc.forEach(desc.data, index);
        else
            desc.pairs[index].function(desc.pairs[index].data);
    }
    if (group->remaining.fetch_sub(end - begin, std::memory_order_acq_rel) == end - begin)
        JobGroup_Complete(group);
}

void JobGroup_Complete(JobGroup* group)
{
    if (group->desc.completion != nullptr)
        group->desc.completion(group->desc.data);
    if (group->desc.pairs != nullptr)
    {
        FreeMemory(const_cast<ParallelJobEntry*>(group->desc.pairs), kMemTempJobAlloc);
        group->desc.pairs = nullptr;
    }
    JobQueue* queue = group->queue.load(std::memory_order_relaxed);

    JobDependencyLink* links;
    {
        SpinLockGuard guard(group->lock);
        links = group->dependents;
        group->dependents = nullptr;
        group->version.fetch_add(1, std::memory_order_seq_cst);
    }
    // Dependents are queued before anyone is woken, so a woken waiter finds them.
    JobGraphState& graph = JobGraph();
    while (links != nullptr)
    {
        JobDependencyLink* next = links->next;
        JobGroup_ReleaseDependency(links->dependent, true);
        graph.freeLinks.Push(links);
        links = next;
    }
    queue->OnGroupFinished();
    graph.freeGroups.Push(group); // from here on the group may be in use again
    JobGroup_NotifyProgress();
}

void JobGroup_NotifyProgress()
{
    JobGraphState& graph = JobGraph();
    // Pairs with the fence in JobGroup_BeginSleep: either the sleeper's check sees the change
    // made before this call, or this load sees the sleeper.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (graph.sleepers.load(std::memory_order_relaxed) > 0)
    {
        graph.epoch.fetch_add(1, std::memory_order_seq_cst);
        graph.epoch.notify_all();
    }
}

int JobGroup_BeginSleep(UInt32* outEpoch)
{
    JobGraphState& graph = JobGraph();
    const int sleepers = graph.sleepers.fetch_add(1, std::memory_order_seq_cst);
    *outEpoch = graph.epoch.load(std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return sleepers;
}

void JobGroup_Sleep(UInt32 epoch)
{
    JobGraph().epoch.wait(epoch, std::memory_order_seq_cst);
}

void JobGroup_EndSleep()
{
    JobGraph().sleepers.fetch_sub(1, std::memory_order_seq_cst);
}
