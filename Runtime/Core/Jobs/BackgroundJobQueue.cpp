// BackgroundJobQueue over a JobQueue of its own. Its workers run at below-normal priority so the
// frame's workers win the processor when both have work.
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include <unistd.h>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
Mutex& BackgroundJobQueue_Mutex()
{
    static Mutex* s_mutex = new Mutex();
    return *s_mutex;
}
BackgroundJobQueue* s_backgroundJobQueue = nullptr;
} // namespace

BackgroundJobQueue::BackgroundJobQueue(int workerCount)
{
    if (workerCount < 1)
        workerCount = 1;
    if (workerCount > kMaxWorkers)
        workerCount = kMaxWorkers;
    m_Queue = KOVRA_NEW(JobQueue, kMemJobQueue)(workerCount, kDefaultThreadTempAllocatorSize, -1,
                                                kBelowNormalPriority, "BackgroundJobQueue", "Background Job");
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    KOVRA_DELETE(m_Queue, kMemJobQueue);
}

void BackgroundJobQueue::ScheduleJob(JobFunc* fn, void* data)
{
    ScheduleJobDepends(fn, data, JobFence());
}

JobFence BackgroundJobQueue::ScheduleJobDepends(JobFunc* fn, void* data, const JobFence& dependency, int)
{
    ENGINE_ASSERT(fn != nullptr);
    JobGroupDesc desc;
    desc.single = fn;
    desc.data = data;
    return m_Queue->ScheduleGroup(desc, &dependency, dependency.IsSet() ? 1 : 0, false);
}

int BackgroundJobQueue::GetWorkerCount() const
{
    return m_Queue->GetWorkerCount();
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    MutexLockGuard guard(BackgroundJobQueue_Mutex());
    if (s_backgroundJobQueue == nullptr)
    {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        s_backgroundJobQueue =
            KOVRA_NEW(BackgroundJobQueue, kMemJobQueue)(processors > 0 ? int(processors) : 1);
    }
    return *s_backgroundJobQueue;
}

void DestroyBackgroundJobQueue()
{
    MutexLockGuard guard(BackgroundJobQueue_Mutex());
    KOVRA_DELETE(s_backgroundJobQueue, kMemJobQueue);
    s_backgroundJobQueue = nullptr;
}
