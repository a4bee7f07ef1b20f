// A batch of job groups scheduled in a row from one thread. Each group is queued as it is
// scheduled (so a thread waiting on one of its fences can always run it), but sleeping workers
// are only woken when the batch kicks: when kickAfter groups are pending, on KickJobs, and when
// the batch is destroyed. kickAfter -1 never kicks on its own; -2 means the worker count (>= 1).
#pragma once
#include "Runtime/Core/Jobs/JobTypes.h"

class JobBatch
{
public:
    static const int kKickNever = -1;
    static const int kKickAfterWorkerCount = -2;

    // Unless flags has kJobFlagNoDefaultDependency, work starts from the queue's default fence.
    // The queue defaults to the main job queue.
    explicit JobBatch(int flags = kJobFlagNone, int kickAfter = kKickAfterWorkerCount,
                      JobQueue* queue = nullptr);
    ~JobBatch();
    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    // fn(data) after the dependency (empty: the batch's default dependency).
    void ScheduleJobAfter(JobFence& fence, JobFunc* fn, void* data, const JobFence& dependency);
    // fn(data, i) for i in [0, count), then completion(data), after the dependency.
    void ScheduleParallelJob(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                             JobFunc* completion, const JobFence& dependency);
    // One fence that completes when all the given fences have.
    void CombineFences(JobFence& fence, const JobFence* fences, int count);
    // Wakes workers for everything pending and starts counting again.
    void KickJobs();

    int GetPendingCount() const { return m_PendingCount; }
    int GetKickAfter() const { return m_KickAfter; }

private:
    void AddPending(UInt32 jobs);

    JobQueue* m_Queue;
    JobFence m_DefaultDependency;
    int m_KickAfter;
    int m_PendingCount = 0;   // groups scheduled since the last kick
    UInt32 m_PendingJobs = 0; // their indices: how many workers are worth waking
};
