// The main-queue scheduling calls and the fence waits. A waiting thread runs jobs of the queue
// that owns the fence's work; when there is nothing to run it sleeps until some work completes
// (or new work arrives) anywhere and looks again.
#include "Runtime/Core/Jobs/Jobs.h"

#include "Runtime/Core/Jobs/Internal/JobGroup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Log.h"

namespace
{
const int kJobsIdleLooksBeforeSleep = 64;
const int kJobsPausesPerLook = 32;

void Jobs_Schedule(JobFence& fence, const JobGroupDesc& desc, const JobFence& dependency, int flags)
{
    if (fence.IsSet())
        WaitForFence(fence);
    // A named dependency replaces the default fence; an empty one means the default fence.
    const bool useDefault = !dependency.IsSet() && (flags & kJobFlagNoDefaultDependency) == 0;
    fence = GetJobQueue().ScheduleGroup(desc, &dependency, dependency.IsSet() ? 1 : 0, useDefault);
}
} // namespace

void ScheduleJob(JobFence& fence, JobFunc* fn, void* data, int flags)
{
    ENGINE_ASSERT(fn != nullptr);
    JobGroupDesc desc;
    desc.single = fn;
    desc.data = data;
    Jobs_Schedule(fence, desc, JobFence(), flags);
}

void ScheduleJobAfter(JobFence& fence, JobFunc* fn, void* data, const JobFence& dependency, int flags)
{
    ENGINE_ASSERT(fn != nullptr);
    JobGroupDesc desc;
    desc.single = fn;
    desc.data = data;
    // Copied: the dependency may be the output fence itself.
    const JobFence dependencyCopy = dependency;
    Jobs_Schedule(fence, desc, dependencyCopy, flags);
}

void ScheduleJobForget(JobFunc* fn, void* data, int flags)
{
    JobFence fence;
    ScheduleJob(fence, fn, data, flags);
}

void ScheduleParallelJob(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count, JobFunc* completion,
                         int flags)
{
    ScheduleParallelJobAfter(fence, fn, data, count, JobFence(), completion, flags);
}

void ScheduleParallelJobAfter(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                              const JobFence& dependency, JobFunc* completion, int flags)
{
    ENGINE_ASSERT(fn != nullptr);
    JobGroupDesc desc;
    desc.forEach = fn;
    desc.data = data;
    desc.count = count;
    desc.completion = completion;
    const JobFence dependencyCopy = dependency;
    Jobs_Schedule(fence, desc, dependencyCopy, flags);
}

void ScheduleParallelJobs(JobFence& fence, const ParallelJobEntry* pairs, UInt32 count, int flags)
{
    ENGINE_ASSERT(pairs != nullptr || count == 0);
    JobGroupDesc desc;
    desc.pairs = pairs;
    desc.count = count;
    Jobs_Schedule(fence, desc, JobFence(), flags);
}

void ScheduleParallelJobWithCombine(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                                    JobFunc* combine)
{
    ScheduleParallelJobAfter(fence, fn, data, count, JobFence(), combine, kJobFlagNone);
}

bool IsJobFenceDone(const JobFence& fence)
{
    return JobGroup_IsFenceDone(fence);
}

void SyncFence(const JobFence& fence)
{
    // Short waits are common (the work is already running): look a few times before sleeping.
    int idleLooks = 0;
    while (!JobGroup_IsFenceDone(fence))
    {
        // The group may have been recycled meanwhile; then this helps the wrong queue once and
        // the version check ends the loop.
        JobQueue* queue = fence.group->queue.load(std::memory_order_relaxed);
        if (queue != nullptr && queue->ExecuteOneJob())
            continue;
        if (++idleLooks < kJobsIdleLooksBeforeSleep)
        {
            for (int p = 0; p < kJobsPausesPerLook; ++p)
                SpinLock_Pause();
            continue;
        }
        idleLooks = 0;
        JobGroup_SleepUntilProgress(
            [&] { return JobGroup_IsFenceDone(fence) || (queue != nullptr && queue->HasReadyWork()); });
    }
}

void WaitForFence(JobFence& fence)
{
    SyncFence(fence);
    fence.Clear();
}

void WaitForFences(JobFence* fences, int count)
{
    for (int i = 0; i < count; ++i)
        WaitForFence(fences[i]);
}
