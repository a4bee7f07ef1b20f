// JobQueue: the ready list, the worker loop, inline execution and the main queue's lifetime.
// Workers sleep on one semaphore; a worker registers as a sleeper under the queue mutex before
// it waits, and enqueuers signal only registered sleepers, so no wake-up is lost or wasted.
#include "Runtime/Core/Jobs/JobQueue.h"

#include <unistd.h>

#include <cstring>

#include "Runtime/Core/Jobs/Internal/JobGroup.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
const int kMaxDefaultJobWorkers = 16;
const int kJobQueuePausesPerLoop = 32;
const UInt32 kJobQueueMaxIndicesPerClaim = 32;

JobQueue* s_mainJobQueue = nullptr; // created and destroyed by the main thread at start/stop

JobQueue& JobQueue_InlineQueue()
{
    // Never destroyed: jobs may be scheduled from static destructors.
    static JobQueue* s_inlineQueue =
        new JobQueue(0, kDefaultThreadTempAllocatorSize, -1, kNormalPriority, "Inline", "");
    return *s_inlineQueue;
}
} // namespace

JobQueue::JobQueue(int workerCount, UInt32 tempAllocSize, int processor, ThreadPriority priority,
                   const char* threadName, const char* workerName)
{
    ENGINE_ASSERT(workerCount >= 0);
    std::strncpy(m_Name, threadName != nullptr ? threadName : "", sizeof(m_Name) - 1);
    m_Name[sizeof(m_Name) - 1] = '\0';
    m_WorkerCount = workerCount > 0 ? workerCount : 0;
    if (m_WorkerCount == 0)
        return;
    m_Workers =
        static_cast<Thread*>(AllocateMemory(sizeof(Thread) * m_WorkerCount, alignof(Thread), kMemJobQueue));
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Thread* worker = new (&m_Workers[i]) Thread();
        worker->SetName(workerName);
        worker->SetTempAllocatorSize(tempAllocSize);
        worker->SetPriority(priority);
        if (!worker->Run(&JobQueue::WorkerMain, this, 0, processor))
            LOG_ERROR("Job queue '%s': worker %d of %d did not start", m_Name, i + 1, m_WorkerCount);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownJoin);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    FreeMemory(m_Workers, kMemJobQueue);
    m_Workers = nullptr;
    // Groups still waiting on other queues' fences get their turn here.
    while (m_OutstandingGroups.load(std::memory_order_acquire) > 0)
    {
        if (ExecuteOneJob())
            continue;
        JobGroup_SleepUntilProgress(
            [this] { return m_OutstandingGroups.load(std::memory_order_acquire) == 0 || HasReadyWork(); });
    }
}

void* JobQueue::WorkerMain(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    for (;;)
    {
        if (ExecuteOneJob())
            continue;
        // Look again for a while before paying for a sleep and a wake-up. Pausing, not yielding:
        // a yield is a system call, and idle workers yielding in a loop took most of the
        // processor time in the 10k-empty-jobs benchmark.
        const int loops = m_LoopsBeforeIdle.load(std::memory_order_relaxed);
        bool found = false;
        for (int i = 0; i < loops && !found; ++i)
        {
            for (int p = 0; p < kJobQueuePausesPerLoop; ++p)
                SpinLock_Pause();
            found = m_HasReadyWork.load(std::memory_order_relaxed);
        }
        if (found)
            continue;
        m_ReadyLock.Lock();
        if (m_ReadyHead != nullptr)
        {
            m_ReadyLock.Unlock();
            continue;
        }
        if (m_Quit)
        {
            m_ReadyLock.Unlock();
            return;
        }
        ++m_Sleepers;
        m_ReadyLock.Unlock();
        m_WorkSemaphore.Wait();
    }
}

JobFence JobQueue::ScheduleGroup(const JobGroupDesc& desc, const JobFence* dependencies, int dependencyCount,
                                 bool useDefaultFence, bool wakeWorkers)
{
    JobFence defaultFence;
    if (useDefaultFence)
        defaultFence = GetDefaultFence();

    JobGroup* group = JobGroup_Allocate(this, desc);
    JobFence fence;
    fence.group = group;
    fence.version = group->version.load(std::memory_order_relaxed);
    m_OutstandingGroups.fetch_add(1, std::memory_order_relaxed);

    if (m_WorkerCount == 0)
    {
        // Inline: everything it depends on is finished first (other queues' work is helped along),
        // then all indices run here, in order.
        SyncFence(defaultFence);
        for (int i = 0; i < dependencyCount; ++i)
            SyncFence(dependencies[i]);
        group->pendingDependencies.store(0, std::memory_order_relaxed);
        const UInt32 count = group->desc.count;
        if (count == 0)
            JobGroup_Complete(group);
        if (count > 0)
            JobGroup_RunIndices(group, 0, count);
        return fence;
    }

    JobGroup_AddDependent(defaultFence, group);
    for (int i = 0; i < dependencyCount; ++i)
        JobGroup_AddDependent(dependencies[i], group);
    // Drops the scheduling hold; with every dependency already done the group is queued now.
    JobGroup_ReleaseDependency(group, wakeWorkers);
    return fence;
}

void JobQueue::EnqueueReadyGroup(JobGroup* group, bool wakeWorkers)
{
    int wake = 0;
    {
        SpinLockGuard guard(m_ReadyLock);
        group->readyNext = nullptr;
        if (m_ReadyTail != nullptr)
            m_ReadyTail->readyNext = group;
        else
            m_ReadyHead = group;
        m_ReadyTail = group;
        m_HasReadyWork.store(true, std::memory_order_relaxed);
        if (wakeWorkers)
        {
            const int wanted = group->desc.count < UInt32(m_Sleepers) ? int(group->desc.count) : m_Sleepers;
            m_Sleepers -= wanted;
            wake = wanted;
        }
    }
    for (int i = 0; i < wake; ++i)
        m_WorkSemaphore.Signal();
    // Threads sleeping in a fence wait may help with the new work.
    JobGroup_NotifyProgress();
}

void JobQueue::WakeWorkers(int count)
{
    int wake = 0;
    {
        SpinLockGuard guard(m_ReadyLock);
        wake = count < m_Sleepers ? count : m_Sleepers;
        m_Sleepers -= wake;
    }
    for (int i = 0; i < wake; ++i)
        m_WorkSemaphore.Signal();
}

bool JobQueue::ExecuteOneJob()
{
    JobGroup* group;
    UInt32 begin, end;
    {
        SpinLockGuard guard(m_ReadyLock);
        group = m_ReadyHead;
        if (group == nullptr)
            return false;
        // Large groups are handed out a few indices at a time: one claim per index made every
        // thread queue up on this lock in the 10k-index benchmark. A claim stays small enough
        // that every worker still gets a share.
        begin = group->nextIndex;
        const UInt32 left = group->desc.count - begin;
        UInt32 take = left / UInt32(2 * (m_WorkerCount + 1));
        take = take < 1 ? 1 : (take > kJobQueueMaxIndicesPerClaim ? kJobQueueMaxIndicesPerClaim : take);
        end = begin + take;
        group->nextIndex = end;
        if (group->nextIndex >= group->desc.count)
        {
            m_ReadyHead = group->readyNext;
            if (m_ReadyHead == nullptr)
            {
                m_ReadyTail = nullptr;
                m_HasReadyWork.store(false, std::memory_order_relaxed);
            }
        }
    }
    JobGroup_RunIndices(group, begin, end);
    return true;
}

void JobQueue::SetDefaultFence(const JobFence& fence)
{
    SpinLockGuard guard(m_DefaultFenceLock);
    m_DefaultFence = fence;
}

JobFence JobQueue::GetDefaultFence()
{
    SpinLockGuard guard(m_DefaultFenceLock);
    return m_DefaultFence;
}

void JobQueue::SetWorkerPriority(ThreadPriority priority)
{
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

void JobQueue::Shutdown(ShutdownMode mode)
{
    int wake = 0;
    {
        SpinLockGuard guard(m_ReadyLock);
        m_Quit = true;
        wake = m_Sleepers;
        m_Sleepers = 0;
    }
    for (int i = 0; i < wake; ++i)
        m_WorkSemaphore.Signal();
    if (mode == kShutdownJoin)
    {
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].Join(true);
    }
}

void CreateJobQueue(int workerCount)
{
    ENGINE_ASSERT(s_mainJobQueue == nullptr);
    if (s_mainJobQueue != nullptr)
        return;
    s_mainJobQueue = KOVRA_NEW(JobQueue, kMemJobQueue)(workerCount, kDefaultThreadTempAllocatorSize, -1,
                                                       kNormalPriority, "JobQueue", "Worker");
}

void DestroyJobQueue()
{
    KOVRA_DELETE(s_mainJobQueue, kMemJobQueue);
    s_mainJobQueue = nullptr;
}

JobQueue& GetJobQueue()
{
    return s_mainJobQueue != nullptr ? *s_mainJobQueue : JobQueue_InlineQueue();
}

int GetJobWorkerCount()
{
    return s_mainJobQueue != nullptr ? s_mainJobQueue->GetWorkerCount() : 0;
}

int GetDefaultJobWorkerCount()
{
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const long workers = processors > 1 ? processors - 1 : 0;
    return workers > kMaxDefaultJobWorkers ? kMaxDefaultJobWorkers : int(workers);
}
