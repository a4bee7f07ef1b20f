// The background queue: its own named workers, fences, and dependencies on main-queue work.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Jobs/Tests/JobTestUtils.h"

namespace
{
struct BackgroundProbe
{
    char name[32] = {};
    JobTests_Gate* gate = nullptr;
    bool gatePassed = false;
    std::atomic<int> runs{0};
};

void BackgroundTests_Probe(void* data)
{
    BackgroundProbe* probe = static_cast<BackgroundProbe*>(data);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    if (probe->gate != nullptr)
        probe->gatePassed = probe->gate->passed.load();
    probe->runs.fetch_add(1);
}
} // namespace

TEST(BackgroundJobQueue, WorkerCountIsClampedAndThreadsNamed)
{
    EXPECT_EQ(BackgroundJobQueue(0).GetWorkerCount(), 1);
    EXPECT_EQ(BackgroundJobQueue(40).GetWorkerCount(), 16);
    BackgroundJobQueue queue(2);
    BackgroundProbe probe;
    queue.ScheduleJob(&BackgroundTests_Probe, &probe);
    ASSERT_TRUE(JobTests_WaitUntil([&] { return probe.runs.load() == 1; }));
    EXPECT_STREQ(probe.name, "Background Job");
}

TEST(BackgroundJobQueue, DependsOnMainQueueFence)
{
    CreateJobQueue(2);
    JobTests_Gate gate;
    JobFence mainFence;
    ScheduleJob(mainFence, &JobTests_Gate::Hold, &gate);
    ASSERT_TRUE(JobTests_WaitUntil([&] { return gate.reached.load(); }));

    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    EXPECT_GE(queue.GetWorkerCount(), 1);
    EXPECT_LE(queue.GetWorkerCount(), 16);
    BackgroundProbe probe;
    probe.gate = &gate;
    JobFence fence = queue.ScheduleJobDepends(&BackgroundTests_Probe, &probe, mainFence);
    EXPECT_FALSE(IsJobFenceDone(fence));
    gate.open = true;
    WaitForFence(fence);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_TRUE(probe.gatePassed);
    EXPECT_TRUE(IsJobFenceDone(mainFence));

    JobFence none = queue.ScheduleJobDepends(&BackgroundTests_Probe, &probe, JobFence());
    WaitForFence(none);
    EXPECT_EQ(probe.runs.load(), 2);
    DestroyBackgroundJobQueue();
    DestroyJobQueue();
}
