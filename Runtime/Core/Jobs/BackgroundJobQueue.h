// The queue for slow work that must not hold up the frame (freeing large records, file work):
// up to 16 "Background Job" threads of its own, no default fence.
#pragma once
#include "Runtime/Core/Jobs/JobTypes.h"

class BackgroundJobQueue
{
public:
    static const int kMaxWorkers = 16;

    // workerCount is clamped to 1..16.
    explicit BackgroundJobQueue(int workerCount);
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // fn(data) on a background worker, no fence.
    void ScheduleJob(JobFunc* fn, void* data);
    // fn(data) after the dependency (empty: at once); returns its fence. flags are accepted and
    // ignored (the queue has no default fence to drop).
    JobFence ScheduleJobDepends(JobFunc* fn, void* data, const JobFence& dependency,
                                int flags = kJobFlagNone);
    int GetWorkerCount() const;

private:
    JobQueue* m_Queue;
};

// The process-wide background queue, created on first use with min(processors, 16) workers.
BackgroundJobQueue& GetBackgroundJobQueue();
// Stops the process-wide queue after running what is queued (engine shutdown, tests).
void DestroyBackgroundJobQueue();
