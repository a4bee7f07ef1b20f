// Job counts and block ranges. An empty range still yields one (empty) job and block: callers
// index ranges[0] and divide by the count without a special case.
#include "Runtime/Core/Jobs/JobRanges.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Log.h"

int CalculateJobCount(UInt64 itemCount, UInt64 minPerJob)
{
    const int workers = GetJobWorkerCount();
    if (workers == 0)
        return 1;
    if (minPerJob == 0)
        minPerJob = 1;
    UInt64 jobs = (itemCount + minPerJob - 1) / minPerJob;
    const UInt64 workerCap = UInt64(workers) * 2 + 2;
    if (jobs > workerCap)
        jobs = workerCap;
    if (jobs > UInt64(kMaxJobRanges))
        jobs = kMaxJobRanges;
    return jobs == 0 ? 1 : int(jobs);
}

int CalculateWorkerJobCount(UInt64 itemCount, UInt64 minPerJob)
{
    int jobs = CalculateJobCount(itemCount, minPerJob);
    const int workers = GetJobWorkerCount();
    if (jobs > workers)
        jobs = workers;
    return jobs < 1 ? 1 : jobs;
}

int FillBlockRanges(BlockRange* ranges, UInt64 itemCount, int jobCount)
{
    ENGINE_ASSERT(ranges != nullptr);
    ENGINE_ASSERT(jobCount >= 1 && jobCount <= kMaxJobRanges);
    if (jobCount < 1)
        jobCount = 1;
    if (jobCount > kMaxJobRanges)
        jobCount = kMaxJobRanges;
    if (itemCount == 0)
    {
        ranges[0] = {0, 0, 1};
        return 1;
    }
    const UInt64 perBlock = (itemCount + UInt64(jobCount) - 1) / UInt64(jobCount);
    const int blocks = int((itemCount + perBlock - 1) / perBlock);
    for (int i = 0; i < blocks; ++i)
    {
        const UInt64 start = UInt64(i) * perBlock;
        ranges[i].start = start;
        ranges[i].count = itemCount - start < perBlock ? itemCount - start : perBlock;
        ranges[i].total = UInt64(blocks);
    }
    return blocks;
}

int SplitRangeIntoJobs(BlockRange* ranges, UInt64 itemCount, UInt64 minPerJob)
{
    return FillBlockRanges(ranges, itemCount, CalculateJobCount(itemCount, minPerJob));
}
