// The allocation entry points: size and alignment rules, per-label accounting, reallocation,
// the out-of-memory option, operator new's label, the fixed label numbers and label checks on free.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/Tests/MemoryLogCapture.h"

TEST(Memory, AlignmentIsAtLeast16AndZeroSizeIsOne)
{
    const size_t alignments[] = {0, 1, 8, 16, 32, 64, 4096};
    for (size_t a : alignments)
    {
        SCOPED_TRACE(a);
        void* p = AllocateMemory(0, a, kMemDefault);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (a < 16 ? 16 : a), 0u);
        EXPECT_EQ(GetAllocatedSize(p), 1u);
        FreeMemory(p, kMemDefault);
    }
}

// Small blocks freed past the per-thread cache must not pile up in fast bins: merging those happens
// all at once in whichever thread frees a large block next (a frame spike on the main thread).
TEST(Memory, FreedSmallHeapBlocksLeaveNoFastBinChunks)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 512; ++i)
        blocks.push_back(AllocateMemory(24 + (i % 4) * 16, 16, kMemDefault));
    for (size_t i = 0; i < blocks.size(); i += 2) // every other block, so neighbours cannot merge
        FreeMemory(blocks[i], kMemDefault);
    EXPECT_EQ(mallinfo2().smblks, 0u);
    for (size_t i = 1; i < blocks.size(); i += 2)
        FreeMemory(blocks[i], kMemDefault);
}

TEST(Memory, PerLabelAccountingFollowsAllocationsAndFrees)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemGeometry);
    void* a = AllocateMemoryWithLabel(100, kMemGeometry, 16);
    void* b = AllocateMemory(28, 32, kMemGeometry);
    MemoryLabelStats during = GetMemoryLabelStats(kMemGeometry);
    EXPECT_EQ(during.allocatedBytes - before.allocatedBytes, 128);
    EXPECT_EQ(during.allocationCount - before.allocationCount, 2);
    EXPECT_EQ(GetAllocatedLabel(b), kMemGeometry);
    FreeMemory(a, kMemGeometry);
    FreeMemory(b, kMemGeometry);
    const MemoryLabelStats after = GetMemoryLabelStats(kMemGeometry);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
    EXPECT_GE(after.peakBytes, 128);
}

TEST(Memory, ReallocateKeepsContentsUpToTheSmallerSize)
{
    char* p = static_cast<char*>(AllocateMemory(8, 16, kMemDefault));
    for (int i = 0; i < 8; ++i)
        p[i] = char('a' + i);
    p = static_cast<char*>(ReallocateMemory(p, 64, 16, kMemDefault));
    EXPECT_EQ(std::string(p, 8), "abcdefgh");
    p = static_cast<char*>(ReallocateMemory(p, 3, 16, kMemDefault));
    EXPECT_EQ(std::string(p, 3), "abc");
    EXPECT_EQ(GetAllocatedSize(p), 3u);
    FreeMemory(p, kMemDefault);
    FreeMemory(nullptr, kMemDefault);
}

TEST(Memory, OutOfMemoryReturnsNullOnlyWhenAsked)
{
    EXPECT_EQ(AllocateMemory(SIZE_MAX - 8, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    EXPECT_DEATH(AllocateMemory(SIZE_MAX - 8, 16, kMemDefault), "Could not allocate memory");
}

TEST(Memory, OperatorNewUsesNewDeleteLabel)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemNewDelete);
    int* p = new int[10];
    EXPECT_EQ(GetAllocatedLabel(p), kMemNewDelete);
    EXPECT_EQ(GetMemoryLabelStats(kMemNewDelete).allocationCount, before.allocationCount + 1);
    delete[] p;
}

TEST(Memory, LabelNamesMatchTheirFixedNumbers)
{
    struct Case
    {
        MemLabelId label;
        UInt32 id;
        const char* name;
    };
    const Case cases[] = {
        {kMemTempAlloc, 1, "TempAlloc"}, {kMemTempJobAlloc, 2, "TempJobAlloc"},
        {kMemDefault, 6, "Default"},     {kMemNewDelete, 9, "NewDelete"},
        {kMemThread, 11, "Thread"},      {kMemPhysics2D, 39, "Physics2D"},
        {kMemString, 70, "String"},      {kMemDynamicArray, 72, "DynamicArray"},
        {kMemHashMap, 73, "HashMap"},    {kMemCrashReporter, 109, "CrashReporter"},
        {kMemCachingManager, 152, "CachingManager"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.label.identifier, c.id);
        EXPECT_STREQ(GetMemLabelName(c.label), c.name);
    }
    EXPECT_EQ(UInt32(kMemLabelCount), 153u);
}

TEST(Memory, ConcurrentAllocationKeepsTotalsExact)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemJobs);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 5000; ++i)
                {
                    void* p = AllocateMemory(size_t(i % 97 + 1), 16, kMemJobs);
                    FreeMemory(p, kMemJobs);
                }
            });
    for (std::thread& t : threads)
        t.join();
    const MemoryLabelStats after = GetMemoryLabelStats(kMemJobs);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
}

TEST(Memory, FreeWithAnotherLabelIsReportedAndStillFreesTheBlock)
{
    struct Case
    {
        MemLabelId allocated;
        MemLabelId freed;
        const char* message;
    };
    // The block goes back to the allocator its header names, whatever label the free gives.
    const Case cases[] = {
        {kMemGeometry, kMemDefault, "Memory: block allocated with label Geometry freed with label Default"},
        {kMemTempAlloc, kMemString, "Memory: block allocated with label TempAlloc freed with label String"},
        {kMemTempJobAlloc, kMemTempAlloc,
         "Memory: block allocated with label TempJobAlloc freed with label TempAlloc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const MemoryLabelStats before = GetMemoryLabelStats(c.allocated);
        void* p = AllocateMemory(40, 16, c.allocated);
        ScopedMemoryLogCapture capture;
        FreeMemory(p, c.freed);
        const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].mode, kMemoryLogError);
        EXPECT_EQ(GetMemoryLabelStats(c.allocated).allocationCount, before.allocationCount);
    }
}

TEST(Memory, PeakIsTheLabelHighWaterMarkWithinThePublishBoundPerThread)
{
    // Each case uses a label no other test touches, so its peak starts at 0.
    struct Case
    {
        MemLabelId label;
        int threadCount;
        bool concurrent; // true: all threads hold their blocks at once; false: one after another
        int blocksPerThread;
        size_t blockSize;
    };
    const Case cases[] = {
        // Blocks of at least the publish size are published one by one: the peak is exact.
        {kMemTexture, 1, false, 6, size_t(memory_internal::kPeakPublishBytes)},
        {kMemAudio, 4, true, 8, size_t(memory_internal::kPeakPublishBytes) * 2},
        // Small blocks: each thread may hold back less than the publish size.
        {kMemFont, 1, false, 1000, 100},
        {kMemVideo, 4, true, 1000, 100},
        // Threads taking turns: the high-water mark is one thread's holding, not the sum of them.
        {kMemImage, 4, false, 8, size_t(memory_internal::kPeakPublishBytes)},
        {kMemAnimation, 4, false, 1000, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(GetMemLabelName(c.label));
        const SInt64 perThread = SInt64(c.blocksPerThread) * SInt64(c.blockSize);
        const SInt64 truePeak = c.concurrent ? perThread * c.threadCount : perThread;
        const bool exact = SInt64(c.blockSize) >= memory_internal::kPeakPublishBytes;
        // All threads stay alive until the last is done, so each counts in a block of its own.
        // Concurrent: every thread allocates all its blocks, waits until all have, then frees.
        // Turns: thread t allocates and frees all its blocks while the others wait.
        std::atomic<int> holding{0};
        std::atomic<int> turn{0};
        std::atomic<int> done{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threadCount; ++t)
            threads.emplace_back(
                [&, t]
                {
                    while (!c.concurrent && turn.load() != t)
                        std::this_thread::yield();
                    std::vector<void*> blocks;
                    for (int i = 0; i < c.blocksPerThread; ++i)
                        blocks.push_back(AllocateMemory(c.blockSize, 16, c.label));
                    holding.fetch_add(1);
                    while (c.concurrent && holding.load() < c.threadCount)
                        std::this_thread::yield();
                    for (void* p : blocks)
                        FreeMemory(p, c.label);
                    turn.fetch_add(1);
                    done.fetch_add(1);
                    while (done.load() < c.threadCount)
                        std::this_thread::yield();
                });
        for (std::thread& t : threads)
            t.join();
        const MemoryLabelStats stats = GetMemoryLabelStats(c.label);
        EXPECT_EQ(stats.allocatedBytes, 0);
        EXPECT_EQ(stats.allocationCount, 0);
        if (exact)
            EXPECT_EQ(stats.peakBytes, truePeak);
        else
        {
            EXPECT_LE(stats.peakBytes, truePeak);
            EXPECT_GT(stats.peakBytes, truePeak - c.threadCount * memory_internal::kPeakPublishBytes);
        }
    }
}

TEST(Memory, PeakIsNeverBelowAReportedTotal)
{
    // 3 x 100 bytes stay unpublished in the thread's counters; the read itself must raise the peak.
    void* blocks[3];
    for (void*& p : blocks)
        p = AllocateMemory(100, 16, kMemTerrain);
    const MemoryLabelStats during = GetMemoryLabelStats(kMemTerrain);
    EXPECT_EQ(during.allocatedBytes, 300);
    EXPECT_EQ(during.peakBytes, 300);
    for (void* p : blocks)
        FreeMemory(p, kMemTerrain);
    EXPECT_EQ(GetMemoryLabelStats(kMemTerrain).peakBytes, 300);
}

TEST(Memory, FiguresOfEndedThreadsStayInTheSums)
{
    // A thread's counters outlive it (the next thread reuses them): its live blocks must still be
    // counted after it ends, and their free on another thread must bring the figures back exactly.
    std::vector<void*> leftOver;
    leftOver.reserve(3); // no NewDelete traffic between the total readings below
    const MemoryLabelStats before = GetMemoryLabelStats(kMemJobs);
    const SInt64 totalCountBefore = GetTotalAllocationCount();
    const SInt64 heapBefore = GetUsedHeapSize();
    for (int round = 0; round < 3; ++round)
        std::thread([&] { leftOver.push_back(AllocateMemory(1000, 16, kMemJobs)); }).join();
    const MemoryLabelStats held = GetMemoryLabelStats(kMemJobs);
    EXPECT_EQ(held.allocatedBytes - before.allocatedBytes, 3000);
    EXPECT_EQ(held.allocationCount - before.allocationCount, 3);
    EXPECT_EQ(GetTotalAllocationCount() - totalCountBefore, 3);
    EXPECT_GE(GetUsedHeapSize() - heapBefore, 3000);
    for (void* p : leftOver)
        FreeMemory(p, kMemJobs);
    const MemoryLabelStats after = GetMemoryLabelStats(kMemJobs);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
    EXPECT_EQ(GetTotalAllocationCount(), totalCountBefore);
    EXPECT_EQ(GetUsedHeapSize(), heapBefore);
}
