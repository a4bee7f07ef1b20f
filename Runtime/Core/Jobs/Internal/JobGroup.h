// A job group as the queues see it. Groups come from a process-wide pool and are never freed, so
// a fence may read its group's version at any time, long after the work is done; the version is
// only ever raised (once per completed use), which is what makes stale fences read as done.
#pragma once
#include <atomic>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/Core/Threads/SpinLock.h"

struct JobDependencyLink;

struct JobGroup
{
    LockFreeStackNode poolLink;            // first word: the pool's free list
    std::atomic<UInt32> version{1};        // raised when the work completes
    std::atomic<JobQueue*> queue{nullptr}; // read by waiters of possibly stale fences

    JobGroupDesc desc;                       // pairs points at the group's own copy
    UInt32 nextIndex = 0;                    // next index to hand out (queue mutex)
    std::atomic<UInt32> remaining{0};        // indices not yet finished
    std::atomic<int> pendingDependencies{0}; // unfinished fences + one while being scheduled
    JobGroup* readyNext = nullptr;           // ready list of the queue (queue mutex)
    SpinLock lock;                           // guards dependents and the version raise
    JobDependencyLink* dependents = nullptr; // groups waiting for this one
};

// Pool and dependency graph (JobGroup.cpp).
JobGroup* JobGroup_Allocate(JobQueue* queue, const JobGroupDesc& desc);
// Registers `dependent` to be released when the fence's work completes. False when it already has.
bool JobGroup_AddDependent(const JobFence& fence, JobGroup* dependent);
// Drops one pending dependency; the last one hands the group to its queue.
void JobGroup_ReleaseDependency(JobGroup* group, bool wakeWorkers);
// Runs indices [begin, end) of the group and completes the group when they were the last.
void JobGroup_RunIndices(JobGroup* group, UInt32 begin, UInt32 end);
// Runs the completion, marks the fence done, releases dependents, returns the group to the pool.
void JobGroup_Complete(JobGroup* group);
bool JobGroup_IsFenceDone(const JobFence& fence);
// Sleeps until some group completes or work is queued anywhere, unless `ready` already answers
// true once the caller is registered as a sleeper (so a change cannot slip in unnoticed).
template <class ReadyCheck>
void JobGroup_SleepUntilProgress(ReadyCheck ready);
// Wakes threads sleeping in JobGroup_SleepUntilProgress (cheap when none is).
void JobGroup_NotifyProgress();

// Sleeper registration behind JobGroup_SleepUntilProgress.
int JobGroup_BeginSleep(UInt32* outEpoch);
void JobGroup_Sleep(UInt32 epoch);
void JobGroup_EndSleep();

template <class ReadyCheck>
void JobGroup_SleepUntilProgress(ReadyCheck ready)
{
    UInt32 epoch;
    JobGroup_BeginSleep(&epoch);
    if (!ready())
        JobGroup_Sleep(epoch);
    JobGroup_EndSleep();
}
