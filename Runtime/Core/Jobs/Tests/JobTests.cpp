// The job system on 0 (inline), 1 and 4 workers: as many jobs at once as there are workers, every
// index once, completions once and last, dependencies and the default fence, fence clearing and
// recycling, batches, and waits made from inside jobs. Data written by one job and read by the next
// is deliberately unsynchronised, so the thread sanitizer run checks the dependency edges too.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Jobs/Tests/JobTestUtils.h"

class JobSystem : public testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateJobQueue(GetParam()); }
    void TearDown() override { DestroyJobQueue(); }
    bool HasWorkers() const { return GetParam() > 0; }
};

INSTANTIATE_TEST_SUITE_P(Workers, JobSystem, testing::Values(0, 1, 4));

namespace
{
struct ParallelRecord
{
    std::vector<int> hits;
    std::atomic<int> completions{0};
    bool allHitAtCompletion = false;
};

void JobTests_Hit(void* data, unsigned index)
{
    static_cast<ParallelRecord*>(data)->hits[index] += 1; // one writer per index
}

void JobTests_Completion(void* data)
{
    ParallelRecord* record = static_cast<ParallelRecord*>(data);
    bool all = true;
    for (int h : record->hits)
        all = all && h == 1;
    record->allHitAtCompletion = all;
    record->completions.fetch_add(1);
}

void JobTests_Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}
} // namespace

namespace
{
struct ConcurrencyProbe
{
    static constexpr int kMaxJobs = 32;
    std::atomic<int> claimed{0};
    std::atomic<int> arrived{0}; // counts threads[] entries written
    std::atomic<bool> open{false};
    pthread_t threads[kMaxJobs] = {};
};

// Records the running thread, then holds until the test opens the gate: every job held at once
// occupies one thread, so the arrivals count the threads really running jobs side by side.
void JobTests_ArriveAndHold(void* data)
{
    ConcurrencyProbe* probe = static_cast<ConcurrencyProbe*>(data);
    probe->threads[probe->claimed.fetch_add(1) % ConcurrencyProbe::kMaxJobs] = pthread_self();
    probe->arrived.fetch_add(1);
    while (!probe->open.load())
        std::this_thread::yield();
}
} // namespace

TEST_P(JobSystem, AsManyJobsRunAtOnceAsThereAreWorkers)
{
    const int workers = GetJobWorkerCount();
    // One job more than there are workers: the extra one must wait for a free worker.
    const int jobCount = workers + 1;
    ASSERT_LE(jobCount, ConcurrencyProbe::kMaxJobs);
    ConcurrencyProbe probe;
    probe.open = !HasWorkers(); // inline, a held job would hold the scheduling thread itself
    std::vector<JobFence> fences(jobCount);
    for (int i = 0; i < jobCount; ++i)
    {
        ScheduleJob(fences[i], &JobTests_ArriveAndHold, &probe, kJobFlagNoDefaultDependency);
        if (!HasWorkers())
        {
            // Inline: the job ran on this thread before the schedule call returned.
            EXPECT_EQ(probe.arrived.load(), i + 1);
            EXPECT_TRUE(pthread_equal(probe.threads[i], pthread_self()));
        }
    }
    EXPECT_EQ(workers, GetParam());
    if (HasWorkers())
    {
        // Polling, not waiting on a fence: a waiting thread would run the extra job itself. No
        // ASSERT until the gate is open, or the held jobs would hang the queue's shutdown.
        EXPECT_TRUE(JobTests_WaitUntil([&] { return probe.arrived.load() >= workers; }, 5.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int heldAtOnce = probe.arrived.load();
        EXPECT_EQ(heldAtOnce, workers); // no thread beyond the workers took the extra job
        for (int i = 0; i < heldAtOnce; ++i)
        {
            EXPECT_FALSE(pthread_equal(probe.threads[i], pthread_self())) << i;
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(pthread_equal(probe.threads[i], probe.threads[j])) << i << " and " << j;
        }
        probe.open = true;
    }
    WaitForFences(fences.data(), jobCount);
    EXPECT_EQ(probe.arrived.load(), jobCount);
}

TEST_P(JobSystem, ParallelJobRunsEachIndexOnceThenCompletionOnce)
{
    const UInt32 counts[] = {0, 1, 7, 1000};
    for (UInt32 count : counts)
    {
        SCOPED_TRACE(count);
        ParallelRecord record;
        record.hits.assign(count, 0);
        JobFence fence;
        ScheduleParallelJob(fence, &JobTests_Hit, &record, count, &JobTests_Completion);
        EXPECT_TRUE(fence.IsSet());
        WaitForFence(fence);
        EXPECT_FALSE(fence.IsSet()); // cleared
        EXPECT_EQ(record.completions.load(), 1);
        EXPECT_TRUE(record.allHitAtCompletion);
    }
}

TEST_P(JobSystem, PairsAndCombineVariants)
{
    std::atomic<int> counters[5] = {};
    ParallelJobEntry pairs[5];
    for (int i = 0; i < 5; ++i)
        pairs[i] = {&JobTests_Increment, &counters[i]};
    JobFence fence;
    ScheduleParallelJobs(fence, pairs, 5);
    pairs[0].data = nullptr; // the queue keeps its own copy
    WaitForFence(fence);
    for (std::atomic<int>& c : counters)
        EXPECT_EQ(c.load(), 1);

    ParallelRecord record;
    record.hits.assign(64, 0);
    ScheduleParallelJobWithCombine(fence, &JobTests_Hit, &record, 64, &JobTests_Completion);
    WaitForFence(fence);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_TRUE(record.allHitAtCompletion);
}

namespace
{
struct ChainStep
{
    std::vector<int>* log; // appended without a lock: only dependencies order the writers
    int value;
};

void JobTests_Append(void* data)
{
    ChainStep* step = static_cast<ChainStep*>(data);
    step->log->push_back(step->value);
}
} // namespace

TEST_P(JobSystem, DependencyChainsRunInOrder)
{
    const int kSteps = 200;
    std::vector<int> log;
    std::vector<ChainStep> steps(kSteps);
    std::vector<JobFence> fences(kSteps);
    for (int i = 0; i < kSteps; ++i)
    {
        steps[i] = {&log, i};
        ScheduleJobAfter(fences[i], &JobTests_Append, &steps[i], i > 0 ? fences[i - 1] : JobFence());
    }
    WaitForFences(fences.data(), kSteps);
    for (const JobFence& f : fences)
        EXPECT_FALSE(f.IsSet());
    ASSERT_EQ(int(log.size()), kSteps);
    for (int i = 0; i < kSteps; ++i)
        EXPECT_EQ(log[i], i);
}

TEST_P(JobSystem, WaitClearsSyncKeepsAndScheduleWaitsForHeldWork)
{
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, &JobTests_Increment, &counter);
    SyncFence(fence);
    EXPECT_TRUE(fence.IsSet());
    EXPECT_TRUE(IsJobFenceDone(fence));
    EXPECT_EQ(counter.load(), 1);
    WaitForFence(fence);
    EXPECT_FALSE(fence.IsSet());
    EXPECT_TRUE(IsJobFenceDone(fence)); // an empty fence is done
    WaitForFence(fence);                // and returns at once

    if (!HasWorkers())
        return;
    // The fence holds work still running: scheduling onto it first waits for that work.
    JobTests_Gate gate;
    ScheduleJob(fence, &JobTests_Gate::Hold, &gate);
    ASSERT_TRUE(JobTests_WaitUntil([&] { return gate.reached.load(); }));
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gate.open = true;
        });
    ScheduleJob(fence, &JobTests_Increment, &counter);
    EXPECT_TRUE(gate.passed.load());
    opener.join();
    WaitForFence(fence);
    EXPECT_EQ(counter.load(), 2);
}

TEST_P(JobSystem, StaleFenceOfRecycledGroupReadsDone)
{
    std::atomic<int> counter{0};
    JobFence stale;
    ScheduleJob(stale, &JobTests_Increment, &counter);
    SyncFence(stale);
    // Keep scheduling, holding every group, until the pool hands the stale fence's group out again.
    JobTests_Gate gate;
    std::vector<JobFence> held(1000);
    int reusedIndex = -1;
    for (int i = 0; i < int(held.size()) && reusedIndex < 0; ++i)
    {
        if (HasWorkers())
            ScheduleJob(held[i], &JobTests_Gate::Hold, &gate);
        else
            ScheduleJob(held[i], &JobTests_Increment, &counter);
        if (held[i].group == stale.group)
            reusedIndex = i;
    }
    ASSERT_GE(reusedIndex, 0);
    const JobFence reused = held[reusedIndex];
    EXPECT_NE(reused.version, stale.version);
    EXPECT_TRUE(IsJobFenceDone(stale));
    SyncFence(stale); // returns although the group is busy again
    if (HasWorkers())
    {
        EXPECT_FALSE(IsJobFenceDone(reused)); // held at the gate
    }
    gate.open = true;
    WaitForFences(held.data(), int(held.size()));
    EXPECT_TRUE(IsJobFenceDone(reused));
    EXPECT_TRUE(IsJobFenceDone(stale));
}

namespace
{
struct OrderProbe
{
    JobTests_Gate* gate;
    bool gatePassedWhenRun = false;
    std::atomic<bool> ran{false};
};

void JobTests_Probe(void* data)
{
    OrderProbe* probe = static_cast<OrderProbe*>(data);
    probe->gatePassedWhenRun = probe->gate->passed.load();
    probe->ran = true;
}
} // namespace

TEST_P(JobSystem, DefaultFenceIsRespectedUnlessFlagTwo)
{
    JobTests_Gate gate;
    gate.open = !HasWorkers(); // inline: the gate job would hold the scheduling thread itself
    JobFence gateFence;
    ScheduleJob(gateFence, &JobTests_Gate::Hold, &gate, kJobFlagNoDefaultDependency);
    // The gate job must be on a worker before the test thread helps, or the helper would take it.
    if (HasWorkers())
    {
        ASSERT_TRUE(JobTests_WaitUntil([&] { return gate.reached.load(); }));
    }
    GetJobQueue().SetDefaultFence(gateFence);

    OrderProbe free{&gate}, bound{&gate}, boundAfter{&gate};
    JobFence freeFence, boundFence, boundAfterFence;
    ScheduleJob(freeFence, &JobTests_Probe, &free, kJobFlagNoDefaultDependency);
    ScheduleJob(boundFence, &JobTests_Probe, &bound);
    ScheduleJobAfter(boundAfterFence, &JobTests_Probe, &boundAfter, JobFence()); // empty: the default
    WaitForFence(freeFence); // must not need the gate (with 1 worker the waiter runs it)
    EXPECT_TRUE(free.ran.load());
    if (HasWorkers())
    {
        EXPECT_FALSE(free.gatePassedWhenRun);
        EXPECT_FALSE(bound.ran.load());
        EXPECT_FALSE(boundAfter.ran.load());
    }
    gate.open = true;
    WaitForFence(boundFence);
    WaitForFence(boundAfterFence);
    EXPECT_TRUE(bound.gatePassedWhenRun);
    EXPECT_TRUE(boundAfter.gatePassedWhenRun);
    GetJobQueue().SetDefaultFence(JobFence());
    WaitForFence(gateFence);
}

namespace
{
struct NestedData
{
    std::atomic<int> inner{0};
};

void JobTests_InnerHit(void* data, unsigned)
{
    static_cast<NestedData*>(data)->inner.fetch_add(1);
}

void JobTests_OuterWaits(void* data, unsigned)
{
    // A job that schedules more work and waits for it: with every worker doing this, only the
    // waiters' helping keeps the system moving.
    JobFence fence;
    ScheduleParallelJob(fence, &JobTests_InnerHit, data, 8, nullptr, kJobFlagNoDefaultDependency);
    WaitForFence(fence);
}
} // namespace

TEST_P(JobSystem, JobsWaitingOnJobsDoNotDeadlock)
{
    NestedData data;
    JobFence fence;
    ScheduleParallelJob(fence, &JobTests_OuterWaits, &data, 16);
    WaitForFence(fence);
    EXPECT_EQ(data.inner.load(), 16 * 8);
}

TEST_P(JobSystem, BatchKickCountsAndDestructorKick)
{
    {
        JobBatch batch(kJobFlagNone, JobBatch::kKickAfterWorkerCount);
        EXPECT_EQ(batch.GetKickAfter(), GetParam() > 1 ? GetParam() : 1);
    }
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(8);
    {
        JobBatch batch(kJobFlagNone, 3);
        batch.ScheduleJobAfter(fences[0], &JobTests_Increment, &counter, JobFence());
        batch.ScheduleJobAfter(fences[1], &JobTests_Increment, &counter, fences[0]);
        EXPECT_EQ(batch.GetPendingCount(), 2);
        batch.ScheduleJobAfter(fences[2], &JobTests_Increment, &counter, JobFence());
        EXPECT_EQ(batch.GetPendingCount(), 0); // kicked at 3
    }
    {
        JobBatch batch(kJobFlagNone, JobBatch::kKickNever);
        for (int i = 3; i < 8; ++i)
            batch.ScheduleJobAfter(fences[i], &JobTests_Increment, &counter, JobFence());
        EXPECT_EQ(batch.GetPendingCount(), 5);
        // Destruction kicks: the workers must pick the jobs up without a helping waiter.
    }
    ASSERT_TRUE(JobTests_WaitUntil(
        [&]
        {
            for (const JobFence& f : fences)
                if (!IsJobFenceDone(f))
                    return false;
            return true;
        }));
    EXPECT_EQ(counter.load(), 8);
}

TEST_P(JobSystem, BatchCombinedFenceCoversEveryGroup)
{
    ParallelRecord records[3];
    JobFence fences[3];
    JobFence combined;
    {
        JobBatch batch(kJobFlagNone, JobBatch::kKickNever);
        for (int i = 0; i < 3; ++i)
        {
            records[i].hits.assign(50, 0);
            batch.ScheduleParallelJob(fences[i], &JobTests_Hit, &records[i], 50, &JobTests_Completion,
                                      JobFence());
        }
        batch.CombineFences(combined, fences, 3);
        batch.KickJobs();
    }
    WaitForFence(combined);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(IsJobFenceDone(fences[i]));
        EXPECT_EQ(records[i].completions.load(), 1);
    }
}

namespace
{
struct StressNode
{
    std::atomic<bool> done{false};
    StressNode* dependency = nullptr;
    std::atomic<bool>* violated = nullptr;
    long payload = 0; // written by this job, read by its dependents without a lock
};

void JobTests_StressStep(void* data)
{
    StressNode* node = static_cast<StressNode*>(data);
    if (node->dependency != nullptr)
    {
        if (!node->dependency->done.load())
            *node->violated = true;
        node->payload = node->dependency->payload + 1;
    }
    else
    {
        node->payload = 1;
    }
    node->done = true;
}

void JobTests_StressParallel(void* data, unsigned)
{
    JobTests_StressStep(data);
}
} // namespace

TEST_P(JobSystem, RandomDependencyStress)
{
    const int kNodes = 3000;
    std::mt19937 rng(1234u + unsigned(GetParam()));
    std::vector<StressNode> nodes(kNodes);
    std::vector<JobFence> fences(kNodes);
    std::atomic<bool> violated{false};
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i].violated = &violated;
        const int dep = i > 0 && rng() % 4 != 0 ? int(rng() % unsigned(i)) : -1;
        nodes[i].dependency = dep >= 0 ? &nodes[dep] : nullptr;
        const JobFence depFence = dep >= 0 ? fences[dep] : JobFence();
        if (rng() % 3 == 0)
            ScheduleParallelJobAfter(fences[i], &JobTests_StressParallel, &nodes[i], 1, depFence);
        else
            ScheduleJobAfter(fences[i], &JobTests_StressStep, &nodes[i], depFence);
        // Waiting on random earlier work from the scheduling thread mixes helping into the run.
        if (rng() % 50 == 0)
            SyncFence(fences[rng() % unsigned(i + 1)]);
    }
    WaitForFences(fences.data(), kNodes);
    EXPECT_FALSE(violated.load());
    int notDone = 0;
    for (StressNode& n : nodes)
        notDone += n.done.load() ? 0 : 1;
    EXPECT_EQ(notDone, 0);
}

TEST_P(JobSystem, WorkersAreNamedWorker)
{
    if (!HasWorkers())
        return;
    struct NameProbe
    {
        char name[32] = {};
        std::atomic<bool> ran{false};
    } probe;
    JobFence fence;
    ScheduleJob(
        fence,
        [](void* data)
        {
            NameProbe* p = static_cast<NameProbe*>(data);
            pthread_getname_np(pthread_self(), p->name, sizeof(p->name));
            p->ran = true;
        },
        &probe);
    ASSERT_TRUE(JobTests_WaitUntil([&] { return IsJobFenceDone(fence); })); // no helping: a worker ran it
    EXPECT_STREQ(probe.name, "Worker");
    WaitForFence(fence);
}

TEST(JobQueue, ExecuteOneJobRunsQueuedWorkOnCaller)
{
    JobQueue queue(1);
    JobTests_Gate gate;
    JobGroupDesc hold;
    hold.single = &JobTests_Gate::Hold;
    hold.data = &gate;
    JobFence holdFence = queue.ScheduleGroup(hold, nullptr, 0, false);
    ASSERT_TRUE(JobTests_WaitUntil([&] { return gate.reached.load(); })); // the only worker is busy

    EXPECT_FALSE(queue.ExecuteOneJob());
    std::atomic<int> counter{0};
    JobGroupDesc inc;
    inc.single = &JobTests_Increment;
    inc.data = &counter;
    JobFence incFence = queue.ScheduleGroup(inc, nullptr, 0, false);
    EXPECT_TRUE(queue.ExecuteOneJob());
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(IsJobFenceDone(incFence));
    EXPECT_FALSE(queue.ExecuteOneJob());
    gate.open = true;
    WaitForFence(holdFence);
}

TEST(JobQueue, DestructionRunsWorkStillWaitingOnAnotherQueue)
{
    JobQueue other(1);
    JobTests_Gate gate;
    JobGroupDesc hold;
    hold.single = &JobTests_Gate::Hold;
    hold.data = &gate;
    JobFence holdFence = other.ScheduleGroup(hold, nullptr, 0, false);
    ASSERT_TRUE(JobTests_WaitUntil([&] { return gate.reached.load(); }));

    std::atomic<int> counter{0};
    JobQueue* queue = new JobQueue(2);
    JobGroupDesc inc;
    inc.forEach = [](void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
    inc.data = &counter;
    inc.count = 10;
    JobFence incFence = queue->ScheduleGroup(inc, &holdFence, 1, false);
    queue->SetWorkerPriority(kBelowNormalPriority);
    queue->Shutdown(JobQueue::kShutdownRequest);
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gate.open = true;
        });
    delete queue; // the workers may be gone before the gate opens: the destructor runs the rest
    opener.join();
    EXPECT_EQ(counter.load(), 10);
    EXPECT_TRUE(IsJobFenceDone(incFence));
    WaitForFence(holdFence);
}
