// Job counts and block ranges against hand-worked tables, on real main queues of each size.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobRanges.h"

namespace
{
struct SplitCase
{
    UInt64 n, minPerJob;
    int workers;
    int expectedJobs;
    std::vector<UInt64> expectedCounts; // block sizes in order
};
} // namespace

TEST(JobRanges, SplitRangeIntoJobsTable)
{
    const SplitCase cases[] = {
        {9, 1, 2, 6, {2, 2, 2, 2, 1}}, // 6 jobs of ceil(9/6) = 2 make only 5 blocks
        {9, 1, 0, 1, {9}},             // no workers: one job
        {0, 1, 2, 1, {0}},             // empty range: one empty block
        {0, 5, 0, 1, {0}},
        {100, 10, 2, 6, {17, 17, 17, 17, 17, 15}},
        {1000, 1, 8, 16, {63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 55}},
        {5, 10, 4, 1, {5}}, // fewer items than the minimum
        {17, 4, 1, 4, {5, 5, 5, 2}},
        {16, 0, 3, 8, {2, 2, 2, 2, 2, 2, 2, 2}}, // minimum 0 counts as 1
    };
    for (const SplitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " min " << c.minPerJob << " workers " << c.workers);
        CreateJobQueue(c.workers);
        EXPECT_EQ(CalculateJobCount(c.n, c.minPerJob), c.expectedJobs);
        BlockRange ranges[kMaxJobRanges];
        const int filled = SplitRangeIntoJobs(ranges, c.n, c.minPerJob);
        ASSERT_EQ(filled, int(c.expectedCounts.size()));
        UInt64 start = 0;
        for (int i = 0; i < filled; ++i)
        {
            EXPECT_EQ(ranges[i].start, start);
            EXPECT_EQ(ranges[i].count, c.expectedCounts[i]);
            EXPECT_EQ(ranges[i].total, UInt64(filled));
            start += ranges[i].count;
        }
        EXPECT_EQ(start, c.n);
        DestroyJobQueue();
    }
}

TEST(JobRanges, WorkerJobCountIsBetweenOneAndWorkers)
{
    struct Case
    {
        UInt64 n, minPerJob;
        int workers, expected;
    };
    const Case cases[] = {{100, 1, 2, 2}, {100, 1, 0, 1}, {0, 1, 3, 1}, {3, 1, 8, 3}, {1000, 1, 20, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.workers);
        CreateJobQueue(c.workers);
        EXPECT_EQ(CalculateWorkerJobCount(c.n, c.minPerJob), c.expected);
        DestroyJobQueue();
    }
}

TEST(JobRanges, FillBlockRangesClampsJobCount)
{
    BlockRange ranges[kMaxJobRanges];
    EXPECT_EQ(FillBlockRanges(ranges, 10, 4), 4); // 3, 3, 3, 1
    EXPECT_EQ(ranges[3].start, 9u);
    EXPECT_EQ(ranges[3].count, 1u);
    EXPECT_EQ(FillBlockRanges(ranges, 4, 16), 4); // never more blocks than items
    EXPECT_EQ(ranges[3].count, 1u);
}
