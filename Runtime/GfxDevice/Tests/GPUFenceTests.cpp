// The fence pool: record reuse, pending lists across polls, references held by users, growth past
// the initial records and what the pool frees at shutdown.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GPUFence.h"

namespace
{
struct FenceTestDevice
{
    int passedUpTo = 0; // platform fences are small integers; those <= passedUpTo have passed
    std::vector<uintptr_t> released;

    static bool HasPassed(void* device, void* platformFence)
    {
        return reinterpret_cast<uintptr_t>(platformFence) <= static_cast<uintptr_t>(static_cast<FenceTestDevice*>(device)->passedUpTo);
    }
    static void Release(void* device, void* platformFence)
    {
        static_cast<FenceTestDevice*>(device)->released.push_back(reinterpret_cast<uintptr_t>(platformFence));
    }
    GPUFenceDeviceOps Ops() { return {this, &HasPassed, &Release}; }
};

class GPUFencePoolTest : public ::testing::Test
{
protected:
    void TearDown() override { DestroyGPUFencePool(); }
};
} // namespace

TEST_F(GPUFencePoolTest, WithoutDeviceFencesOnePollReturnsTheRecord)
{
    GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps{});
    GPUFence* fence = AcquireGPUFence(pool);
    ASSERT_NE(nullptr, fence);
    EXPECT_EQ(1, fence->refCount.load());
    PollGPUFences(pool);
    EXPECT_EQ(0, fence->refCount.load());
    // The free stack is last-in first-out: the returned record is handed out next.
    EXPECT_EQ(fence, AcquireGPUFence(pool));
    EXPECT_EQ(kGPUFencePoolInitialRecords, GetGPUFencePoolRecordCount(pool));
}

TEST_F(GPUFencePoolTest, AFenceHeldByAUserSurvivesThePoll)
{
    GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps{});
    GPUFence* fence = AcquireGPUFence(pool, 1); // a command buffer keeps it
    EXPECT_EQ(2, fence->refCount.load());
    PollGPUFences(pool);
    EXPECT_EQ(2, fence->passedCount.load());
    EXPECT_EQ(1, fence->refCount.load());
    GPUFence* other = AcquireGPUFence(pool);
    EXPECT_NE(fence, other);
    ReleaseGPUFenceReference(fence); // the buffer is cleared
    EXPECT_EQ(fence, AcquireGPUFence(pool));
    // A reused record starts over as a new one would.
    EXPECT_EQ(1, fence->passedCount.load());
}

TEST_F(GPUFencePoolTest, AcquiringBeyondTheInitialRecordsAllocatesMore)
{
    GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps{});
    std::vector<GPUFence*> fences;
    for (int i = 0; i < kGPUFencePoolInitialRecords + 1; ++i)
        fences.push_back(AcquireGPUFence(pool));
    EXPECT_EQ(kGPUFencePoolInitialRecords + 1, GetGPUFencePoolRecordCount(pool));
    PollGPUFences(pool);
    for (int i = 0; i < kGPUFencePoolInitialRecords + 1; ++i)
        AcquireGPUFence(pool);
    EXPECT_EQ(kGPUFencePoolInitialRecords + 1, GetGPUFencePoolRecordCount(pool));
}

TEST_F(GPUFencePoolTest, UnpassedFencesWaitForALaterPollAndReleaseTheirPlatformFence)
{
    FenceTestDevice device;
    GPUFencePool* pool = CreateGPUFencePool(device.Ops());
    GPUFence* fences[3];
    for (int i = 0; i < 3; ++i)
    {
        fences[i] = AcquireGPUFence(pool);
        fences[i]->platformFence = reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1));
    }
    device.passedUpTo = 1;
    PollGPUFences(pool);
    EXPECT_EQ(std::vector<uintptr_t>{1}, device.released);
    EXPECT_EQ(nullptr, fences[0]->platformFence);
    EXPECT_EQ(1, fences[1]->refCount.load());
    EXPECT_EQ(1, fences[1]->passedCount.load());

    // A fence acquired between polls goes to the list the next poll reads too.
    GPUFence* late = AcquireGPUFence(pool);
    late->platformFence = reinterpret_cast<void*>(static_cast<uintptr_t>(9));
    PollGPUFences(pool);
    EXPECT_EQ(std::vector<uintptr_t>{1}, device.released);
    // Each poll reverses the survivors (one stack popped onto the other): 3 comes before 2 now.
    device.passedUpTo = 3;
    PollGPUFences(pool);
    EXPECT_EQ((std::vector<uintptr_t>{1, 3, 2}), device.released);
    device.passedUpTo = 9;
    PollGPUFences(pool);
    EXPECT_EQ((std::vector<uintptr_t>{1, 3, 2, 9}), device.released);
}

TEST_F(GPUFencePoolTest, ShutdownFreesEveryRecordNoUserHolds)
{
    const SInt64 before = GetMemoryLabelStats(kMemGfxDevice).allocationCount;
    GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps{});
    std::vector<GPUFence*> fences;
    for (int i = 0; i < 40; ++i)
        fences.push_back(AcquireGPUFence(pool));
    AddGPUFenceReference(fences[5]);  // pending and held
    PollGPUFences(pool);
    AcquireGPUFence(pool);            // pending, the pool's reference only
    DestroyGPUFencePool();
    EXPECT_EQ(nullptr, GetGPUFencePool());
    EXPECT_EQ(before + 1, GetMemoryLabelStats(kMemGfxDevice).allocationCount);
    ReleaseGPUFenceReference(fences[5]); // the last holder frees it
    EXPECT_EQ(before, GetMemoryLabelStats(kMemGfxDevice).allocationCount);
}

TEST_F(GPUFencePoolTest, AcquireAndReleaseFromAnotherThreadWhilePolling)
{
    GPUFencePool* pool = CreateGPUFencePool(GPUFenceDeviceOps{});
    std::atomic<bool> done{false};
    std::thread user([&] {
        for (int i = 0; i < 2000; ++i)
        {
            // The caller's reference comes with the fence: a poll may run right after the push.
            GPUFence* fence = AcquireGPUFence(pool, 1);
            ReleaseGPUFenceReference(fence);
        }
        done.store(true);
    });
    while (!done.load())
        PollGPUFences(pool);
    user.join();
    // A fence pushed while a poll swapped the lists lands on the list the poll after next reads:
    // two polls look at both lists.
    PollGPUFences(pool);
    PollGPUFences(pool);
    // Every fence went back: the next acquisitions need no new record.
    const int records = GetGPUFencePoolRecordCount(pool);
    std::vector<GPUFence*> all;
    for (int i = 0; i < records; ++i)
        all.push_back(AcquireGPUFence(pool));
    EXPECT_EQ(records, GetGPUFencePoolRecordCount(pool));
    for (GPUFence* fence : all)
        EXPECT_EQ(1, fence->refCount.load());
}
