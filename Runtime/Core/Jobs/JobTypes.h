// Small types shared by every job API: job functions, the fence handle and the schedule flags.
// A fence names one job group and the version the group had when the work was scheduled; the
// group's version moves on when the work completes, so a fence whose group has since been
// recycled for other work still reads as done.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct JobGroup;
class JobQueue;

typedef void JobFunc(void* data);
typedef void JobForEachFunc(void* data, unsigned index);

struct JobFence
{
    JobGroup* group = nullptr; // null: nothing to wait for
    UInt32 version = 0;

    JobFence() = default;
    bool IsSet() const { return group != nullptr; }
    // Drops the handle (the work itself is not affected).
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
};

enum JobFlags : int
{
    kJobFlagNone = 0,
    // Accepted for compatibility: this queue always submits at once.
    kJobFlagSubmitImmediately = 1,
    // Do not run after the queue's default fence.
    kJobFlagNoDefaultDependency = 2,
};

// One (function, data) pair of ScheduleParallelJobs.
struct ParallelJobEntry
{
    JobFunc* function;
    void* data;
};
