// Scheduling on the main job queue and waiting for fences. Every schedule call stores the new
// work's fence in the caller's fence; when that fence still holds unfinished work it is waited for
// first, so no work is silently lost track of. Unless kJobFlagNoDefaultDependency is given (or a
// dependency is named), new work runs after the queue's default fence.
// With no worker threads (GetJobWorkerCount() == 0) the work runs inline before the call returns.
#pragma once
#include "Runtime/Core/Jobs/JobTypes.h"

// fn(data) as one job.
void ScheduleJob(JobFence& fence, JobFunc* fn, void* data, int flags = kJobFlagNone);
// fn(data) after the dependency; an empty dependency means the default fence (unless flag 2).
void ScheduleJobAfter(JobFence& fence, JobFunc* fn, void* data, const JobFence& dependency,
                      int flags = kJobFlagNone);
// fn(data) with no fence to wait on.
void ScheduleJobForget(JobFunc* fn, void* data, int flags = kJobFlagNone);

// fn(data, i) for i in [0, count) as one group; completion(data) once after the last index.
void ScheduleParallelJob(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                         JobFunc* completion = nullptr, int flags = kJobFlagNone);
// The same after a dependency (empty: the default fence unless flag 2).
void ScheduleParallelJobAfter(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                              const JobFence& dependency, JobFunc* completion = nullptr,
                              int flags = kJobFlagNone);
// pairs[i].function(pairs[i].data) for i in [0, count) as one group; the pairs are copied.
void ScheduleParallelJobs(JobFence& fence, const ParallelJobEntry* pairs, UInt32 count,
                          int flags = kJobFlagNone);
// fn(data, i) over count items, then combine(data) once after all of them.
void ScheduleParallelJobWithCombine(JobFence& fence, JobForEachFunc* fn, void* data, UInt32 count,
                                    JobFunc* combine);

// True for an empty fence or finished work.
bool IsJobFenceDone(const JobFence& fence);
// Waits until the work is done, running queued jobs meanwhile, then clears the fence.
void WaitForFence(JobFence& fence);
// Waits the same way but leaves the fence set.
void SyncFence(const JobFence& fence);
// Waits for every fence and clears them all.
void WaitForFences(JobFence* fences, int count);
