// JobBatch: scheduling with a deferred worker wake-up.
#include "Runtime/Core/Jobs/JobBatch.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"

JobBatch::JobBatch(int flags, int kickAfter, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : &GetJobQueue())
{
    if ((flags & kJobFlagNoDefaultDependency) == 0)
        m_DefaultDependency = m_Queue->GetDefaultFence();
    if (kickAfter == kKickAfterWorkerCount)
        kickAfter = m_Queue->GetWorkerCount() > 1 ? m_Queue->GetWorkerCount() : 1;
    ENGINE_ASSERT(kickAfter == kKickNever || kickAfter > 0);
    m_KickAfter = kickAfter;
}

JobBatch::~JobBatch()
{
    KickJobs();
}

void JobBatch::ScheduleJobAfter(JobFence& fence, JobFunc* fn, void* data, const JobFence& dependency)
{
    ENGINE_ASSERT(fn != nullptr);
    JobGroupDesc desc;
    desc.single = fn;
    desc.data = data;
    const JobFence dependencyCopy = dependency.IsSet() ? dependency : m_DefaultDependency;
    if (fence.IsSet())
        WaitForFence(fence);
    fence = m_Queue->ScheduleGroup(desc, &dependencyCopy, 1, false, false);
    AddPending(1);
}

void JobBatch::ScheduleParallelJob(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                                   JobFunc* completion, const JobFence& dependency)
{
    ENGINE_ASSERT(fn != nullptr);
    JobGroupDesc desc;
    desc.forEach = fn;
    desc.data = data;
    desc.count = count;
    desc.completion = completion;
    const JobFence dependencyCopy = dependency.IsSet() ? dependency : m_DefaultDependency;
    if (fence.IsSet())
        WaitForFence(fence);
    fence = m_Queue->ScheduleGroup(desc, &dependencyCopy, 1, false, false);
    AddPending(count);
}

void JobBatch::CombineFences(JobFence& fence, const JobFence* fences, int count)
{
    ENGINE_ASSERT(fences != nullptr || count == 0);
    if (fence.IsSet())
        WaitForFence(fence);
    fence = m_Queue->ScheduleGroup(JobGroupDesc(), fences, count, false, false);
}

void JobBatch::AddPending(UInt32 jobs)
{
    ++m_PendingCount;
    m_PendingJobs += jobs;
    if (m_KickAfter != kKickNever && m_PendingCount >= m_KickAfter)
        KickJobs();
}

void JobBatch::KickJobs()
{
    if (m_PendingJobs > 0)
        m_Queue->WakeWorkers(m_PendingJobs > 0x7FFFFFFF ? 0x7FFFFFFF : int(m_PendingJobs));
    m_PendingCount = 0;
    m_PendingJobs = 0;
}
