// Splitting an index range into jobs for the worker threads: how many jobs are worth it, and the
// equal consecutive blocks they take. The job count never exceeds kMaxJobRanges, so callers keep
// the ranges in a fixed array.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

inline constexpr int kMaxJobRanges = 16;

struct BlockRange
{
    UInt64 start; // first index
    UInt64 count; // indices in this block
    UInt64 total; // number of blocks filled
};

// min(ceil(n / minPerJob), 2 * workers + 2, 16), at least 1; 1 without worker threads.
int CalculateJobCount(UInt64 itemCount, UInt64 minPerJob);
// CalculateJobCount, then at most the worker count and at least 1.
int CalculateWorkerJobCount(UInt64 itemCount, UInt64 minPerJob);
// Blocks of ceil(n / jobCount) items in order, the last taking the rest; returns how many blocks
// that makes (ceil(n / perBlock), which can be fewer than jobCount). n = 0 gives one empty block.
int FillBlockRanges(BlockRange* ranges, UInt64 itemCount, int jobCount);
// FillBlockRanges with CalculateJobCount's job count. ranges holds kMaxJobRanges entries.
int SplitRangeIntoJobs(BlockRange* ranges, UInt64 itemCount, UInt64 minPerJob);
