// Jobs on a transform hierarchy: the main thread's reads and writes through Transform, and the change
// dispatch's collection, wait for the job whose fence the hierarchy holds; the no-sync access does not.
// The jobs block on semaphores the test releases, so each check runs while the job is still pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Threads/Semaphore.h"

namespace
{
// Writes a local position into the arrays once released, marking like any pose write.
struct FenceTestJob
{
    TransformAccess access;
    Vector3f position;
    PlatformSemaphore started;
    PlatformSemaphore release;
    std::atomic<bool> wrote{false};

    static void Run(void* data)
    {
        FenceTestJob& job = *static_cast<FenceTestJob*>(data);
        job.started.Signal();
        job.release.Wait();
        TransformHierarchy& h = *job.access.hierarchy;
        SetLocalTRSInHierarchy(h, job.access.index, job.position, h.localRotations[job.access.index],
                               h.localScales[job.access.index], 0);
        job.wrote.store(true);
    }
};

// Schedules the job on the transform's hierarchy and returns once a worker runs it (blocked).
void FenceTest_Start(FenceTestJob& job, Transform& t, const Vector3f& position)
{
    job.access = t.GetTransformAccessNoSync();
    job.position = position;
    JobFence fence;
    ScheduleJob(fence, &FenceTestJob::Run, &job);
    SetTransformHierarchyFence(*job.access.hierarchy, fence);
    job.started.Wait();
}

// Releases the job from another thread a little later, while the main thread is (with a correct
// sync) already waiting inside the call under test. The delay only makes a missing sync visible.
std::thread FenceTest_ReleaseLater(FenceTestJob& job)
{
    return std::thread(
        [&job]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            job.release.Signal();
        });
}

class TransformJobFence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Blocked jobs need workers: inline jobs would block the test itself.
        if (GetJobWorkerCount() == 0)
        {
            CreateJobQueue(2);
            m_OwnsQueue = true;
        }
        m_Root = CreateGameObject("root");
        m_Child = CreateGameObject("child");
        m_Root->GetTransformPtr()->SetLocalPosition(Vector3f(10, 0, 0));
        m_Child->GetTransformPtr()->SetParent(m_Root->GetTransformPtr(), false);
        m_Child->GetTransformPtr()->SetLocalPosition(Vector3f(1, 0, 0));
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Root);
        if (m_OwnsQueue)
            DestroyJobQueue();
    }
    Transform& Child() { return *m_Child->GetTransformPtr(); }

    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    bool m_OwnsQueue = false;
};
} // namespace

TEST_F(TransformJobFence, MainThreadAccessWaitsForTheJob)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemHandle system = d.RegisterSystem("fence", kTransformChangePosition);
    d.SetSystemInterested(Child(), system, true);
    dynamic_array<Transform*> changed(kMemTempAlloc);
    const Vector3f jobValue(5, 6, 7);
    struct Case
    {
        const char* name;
        // Runs the access under test and answers whether it saw (or kept) the job's work.
        std::function<bool(Transform&)> access;
    };
    const Case cases[] = {
        {"GetLocalPosition", [&](Transform& t) { return t.GetLocalPosition() == jobValue; }},
        {"GetPosition", [&](Transform& t) { return t.GetPosition() == jobValue + Vector3f(10, 0, 0); }},
        {"GetTransformAccess",
         [&](Transform& t)
         {
             const TransformAccess a = t.GetTransformAccess();
             return a.hierarchy->localPositions[a.index] == jobValue;
         }},
        // A write must land after the job's, not be overwritten by it.
        {"SetLocalPosition",
         [&](Transform& t)
         {
             t.SetLocalPosition(Vector3f(-1, -2, -3));
             return t.GetLocalPosition() == Vector3f(-1, -2, -3);
         }},
        // The job marked from a worker; collecting waits for it and finds the mark.
        {"GetChangedTransforms",
         [&](Transform& t)
         {
             changed.clear();
             d.GetChangedTransforms(system, changed);
             return changed.size() == 1 && changed[0] == &t;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        changed.clear();
        Child().SetLocalPosition(Vector3f(1, 0, 0));
        d.GetChangedTransforms(system, changed); // drained: the hierarchy leaves the queue
        ASSERT_LT(Child().GetTransformAccessNoSync().hierarchy->dispatchQueueIndex, 0);

        FenceTestJob job;
        FenceTest_Start(job, Child(), jobValue);
        std::thread releaser = FenceTest_ReleaseLater(job);
        EXPECT_TRUE(c.access(Child()));
        EXPECT_TRUE(job.wrote.load());
        EXPECT_FALSE(Child().GetTransformAccessNoSync().hierarchy->fence.IsSet());
        releaser.join();
    }
    d.UnregisterSystem(system);
}

TEST_F(TransformJobFence, AFenceSetOverAnotherCoversBothJobs)
{
    // The later job finishes first; the earlier one still writes. Syncing must wait for both.
    FenceTestJob early;
    FenceTestJob late;
    FenceTest_Start(early, Child(), Vector3f(3, 3, 3));
    late.access = Child().GetTransformAccessNoSync();
    late.position = Vector3f(3, 3, 3); // same value: the two jobs agree on what they write
    late.release.Signal();
    JobFence lateFence;
    ScheduleJob(lateFence, &FenceTestJob::Run, &late);
    SyncFence(lateFence);
    SetTransformHierarchyFence(*late.access.hierarchy, lateFence);
    std::thread releaser = FenceTest_ReleaseLater(early);
    Child().GetLocalScale();
    EXPECT_TRUE(early.wrote.load());
    releaser.join();
}

TEST_F(TransformJobFence, NoSyncAccessDoesNotWait)
{
    FenceTestJob job;
    const TransformAccess before = Child().GetTransformAccessNoSync();
    FenceTest_Start(job, Child(), Vector3f(5, 6, 7));
    // The job is blocked until released below, so a waiting call would never return here.
    const TransformAccess a = Child().GetTransformAccessNoSync();
    EXPECT_EQ(a.hierarchy, before.hierarchy);
    EXPECT_EQ(a.index, before.index);
    EXPECT_FALSE(job.wrote.load());
    EXPECT_TRUE(a.hierarchy->fence.IsSet());
    job.release.Signal();
    EXPECT_EQ(Child().GetLocalPosition(), Vector3f(5, 6, 7));
    EXPECT_TRUE(job.wrote.load());
}
