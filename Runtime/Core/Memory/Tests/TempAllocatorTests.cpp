// Temporary memory: scoped buffers, the per-thread stack allocators behind TempAlloc and the
// thread-safe linear allocators behind the job labels, including their use from many threads
// (these tests are the ones to run under -fsanitize=thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TempAllocation.h"
#include "Runtime/Core/Memory/Tests/MemoryLogCapture.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

namespace
{
// Runs fn on a fresh thread (whose temporary allocator state starts empty) and waits for it.
template <typename Fn>
void RunOnThread(Fn fn)
{
    std::thread thread(fn);
    thread.join();
}

struct Rng
{
    UInt32 state;
    UInt32 Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};
} // namespace

TEST(TempAllocationScope, BelowTwoThousandBytesStaysOnTheStack)
{
    struct Case
    {
        size_t size;
        bool heap;
    };
    const Case cases[] = {{0, false}, {1, false}, {1999, false}, {2000, true}, {5000, true}, {200000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const MemoryLabelStats before = GetMemoryLabelStats(kMemTempAlloc);
        {
            TempAllocationScope scope(c.size);
            ASSERT_NE(scope.GetData(), nullptr);
            EXPECT_EQ(scope.IsHeapAllocated(), c.heap);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(scope.GetData()) % 16, 0u);
            std::memset(scope.GetData(), 0x5A, c.size);
            const MemoryLabelStats during = GetMemoryLabelStats(kMemTempAlloc);
            EXPECT_EQ(during.allocationCount - before.allocationCount, c.heap ? 1 : 0);
            EXPECT_EQ(during.allocatedBytes - before.allocatedBytes, c.heap ? SInt64(c.size) : 0);
            if (c.heap)
            {
                EXPECT_EQ(GetAllocatedLabel(scope.GetData()), kMemTempAlloc);
                EXPECT_EQ(GetAllocatedSize(scope.GetData()), c.size);
            }
        }
        const MemoryLabelStats after = GetMemoryLabelStats(kMemTempAlloc);
        EXPECT_EQ(after.allocationCount, before.allocationCount);
        EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
    }
    // The caller's own alignment slack counts: 1985 + 15 reaches the threshold.
    TempBuffer slack(1985 + 15);
    EXPECT_TRUE(slack.IsHeapAllocated());
}

TEST(TempAllocation, TakesTheThreadStackWhenItFitsAndTheHeapOtherwise)
{
    RunOnThread(
        []
        {
            GetMemoryManager().ThreadInitialize(8192);
            EXPECT_EQ(GetMemoryManager().GetThreadTempAllocatorSize(), 8192u);
            const SInt64 heapBefore = GetUsedHeapSize();
            {
                TempAllocation small(1000, 64);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(small.GetData()) % 64, 0u);
                TempAllocation medium(5000);
                EXPECT_EQ(GetUsedHeapSize(), heapBefore); // both inside the 8 KB stack block
                TempAllocation large(4000);               // no room left: heap
                EXPECT_GE(GetUsedHeapSize(), heapBefore + 4000);
                EXPECT_EQ(GetAllocatedLabel(large.GetData()), kMemTempAlloc);
                EXPECT_EQ(GetAllocatedSize(medium.GetData()), 5000u);
            }
            EXPECT_EQ(GetUsedHeapSize(), heapBefore);
            EXPECT_EQ(GetMemoryManager().ThreadTempAllocatorMaintenance(), 0u);
            GetMemoryManager().ThreadCleanup();
        });
}

TEST(TempAllocation, ThreadWithoutStackAllocatorUsesTheHeap)
{
    RunOnThread(
        []
        {
            GetMemoryManager().ThreadInitialize(0);
            const SInt64 heapBefore = GetUsedHeapSize();
            void* p = AllocateMemory(64, 16, kMemTempAlloc);
            EXPECT_GE(GetUsedHeapSize(), heapBefore + 64);
            FreeMemory(p, kMemTempAlloc);
            EXPECT_EQ(GetUsedHeapSize(), heapBefore);
        });
}

TEST(TempAllocation, ReallocateMovesFromStackToHeapKeepingContents)
{
    RunOnThread(
        []
        {
            GetMemoryManager().ThreadInitialize(4096);
            char* p = static_cast<char*>(AllocateMemory(100, 16, kMemTempAlloc));
            for (int i = 0; i < 100; ++i)
                p[i] = char(i);
            p = static_cast<char*>(ReallocateMemory(p, 10000, 16, kMemTempAlloc));
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(p[i], char(i));
            p = static_cast<char*>(ReallocateMemory(p, 50, 16, kMemTempAlloc)); // back into the stack
            for (int i = 0; i < 50; ++i)
                ASSERT_EQ(p[i], char(i));
            FreeMemory(p, kMemTempAlloc);
            EXPECT_EQ(GetMemoryManager().ThreadTempAllocatorMaintenance(), 0u);
        });
}

TEST(StackAllocator, ReclaimsOutOfOrderFreesOnceTheTopIsFree)
{
    // Every order of freeing four blocks: after each free the top must sit at the end of the
    // highest block still live (or 0), and everything must be reclaimed at the end.
    int order[4] = {0, 1, 2, 3};
    do
    {
        StackAllocator stack(4096);
        void* blocks[4];
        size_t ends[4];
        for (int i = 0; i < 4; ++i)
        {
            blocks[i] = stack.Allocate(size_t(40 + i * 24), size_t(16) << i, kMemTempAlloc);
            ASSERT_NE(blocks[i], nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % (size_t(16) << i), 0u);
            ends[i] = stack.GetUsedBytes();
        }
        bool live[4] = {true, true, true, true};
        for (int k = 0; k < 4; ++k)
        {
            stack.Deallocate(blocks[order[k]]);
            live[order[k]] = false;
            int highest = -1;
            for (int i = 0; i < 4; ++i)
                if (live[i])
                    highest = i;
            EXPECT_EQ(stack.GetUsedBytes(), highest < 0 ? 0u : ends[highest])
                << "order " << order[0] << order[1] << order[2] << order[3] << " step " << k;
            EXPECT_EQ(stack.GetLiveCount(), highest + 1);
        }
        EXPECT_EQ(stack.GetLiveBytes(), 0);
    } while (std::next_permutation(order, order + 4));
}

TEST(StackAllocator, RefusesWhatDoesNotFit)
{
    struct Case
    {
        size_t capacity;
        size_t size;
        size_t alignment;
        bool fits;
    };
    const Case cases[] = {
        {1024, 1024 - StackAllocator::kAllocationOverhead, 16, true},
        {1024, 1024 - StackAllocator::kAllocationOverhead + 1, 16, false},
        {1024, 1000, 512, false}, // the alignment padding (at least 64 here) pushes it past the end
        {1024, 400, 512, true},
        {0, 1, 16, false},
        {1024, SIZE_MAX - 8, 16, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.size << " " << c.alignment);
        StackAllocator stack(c.capacity);
        void* p = stack.Allocate(c.size, c.alignment, kMemTempAlloc);
        EXPECT_EQ(p != nullptr, c.fits);
        if (p)
            stack.Deallocate(p);
        EXPECT_EQ(stack.GetUsedBytes(), 0u);
    }
}

TEST(TempAllocation, BlockFreedByAnotherThreadIsReclaimedByItsOwner)
{
    std::atomic<void*> handoff{nullptr};
    std::atomic<bool> freed{false};
    std::thread owner(
        [&]
        {
            GetMemoryManager().ThreadInitialize(4096);
            void* kept = AllocateMemory(64, 16, kMemTempAlloc);
            void* given = AllocateMemory(128, 16, kMemTempAlloc);
            std::memset(given, 1, 128);
            handoff.store(given, std::memory_order_release);
            while (!freed.load(std::memory_order_acquire))
                std::this_thread::yield();
            EXPECT_EQ(GetMemoryManager().ThreadTempAllocatorMaintenance(), 1u); // only "kept" is live
            FreeMemory(kept, kMemTempAlloc);
            EXPECT_EQ(GetMemoryManager().ThreadTempAllocatorMaintenance(), 0u);
        });
    void* block;
    while ((block = handoff.load(std::memory_order_acquire)) == nullptr)
        std::this_thread::yield();
    FreeMemory(block, kMemTempAlloc);
    freed.store(true, std::memory_order_release);
    owner.join();
}

TEST(TempAllocation, ThreadEndingWithLiveBlocksReportsAndKeepsThemValid)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemTempAlloc);
    ScopedMemoryLogCapture capture;
    char* leaked[2] = {nullptr, nullptr};
    RunOnThread(
        [&]
        {
            GetMemoryManager().ThreadInitialize(4096);
            leaked[0] = static_cast<char*>(AllocateMemory(32, 16, kMemTempAlloc));
            leaked[1] = static_cast<char*>(AllocateMemory(48, 16, kMemTempAlloc));
        });
    const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Thread temporary allocator released with 2 live allocations (80 bytes); "
                                  "its memory is kept until they are freed");
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, before.allocationCount + 2);
    std::memset(leaked[0], 7, 32); // still valid memory (checked by the address sanitizer build)
    std::memset(leaked[1], 7, 48);
    // Freed from this thread, out of order: the last free reclaims and destroys the orphaned stack.
    FreeMemory(leaked[0], kMemTempAlloc);
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, before.allocationCount + 2);
    const SInt64 reservedBefore = GetTotalReservedMemory();
    FreeMemory(leaked[1], kMemTempAlloc);
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, before.allocationCount);
    EXPECT_EQ(reservedBefore - GetTotalReservedMemory(), 4096); // the stack block went back
}

TEST(TempAllocation, FreesRacingWithTheOwnersExitAreAllReclaimed)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemTempAlloc);
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<void*> handoff[8] = {};
        std::thread owner(
            [&]
            {
                GetMemoryManager().ThreadInitialize(8192);
                for (std::atomic<void*>& slot : handoff)
                    slot.store(AllocateMemory(64, 16, kMemTempAlloc), std::memory_order_release);
            });
        std::thread freer(
            [&]
            {
                for (std::atomic<void*>& slot : handoff)
                {
                    void* block;
                    while ((block = slot.load(std::memory_order_acquire)) == nullptr)
                        std::this_thread::yield();
                    FreeMemory(block, kMemTempAlloc);
                }
            });
        {
            ScopedMemoryLogCapture quiet; // the owner may end first and report live blocks
            owner.join();
            freer.join();
        }
    }
    EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, before.allocationCount);
}

TEST(TempAllocation, ManyThreadsUseTheirOwnStacksConcurrently)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemTempAlloc);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [t, &failures]
            {
                GetMemoryManager().ThreadInitialize(t % 2 ? 16384 : 0x10000);
                Rng rng{UInt32(t * 7919 + 1)};
                for (int i = 0; i < 3000; ++i)
                {
                    const size_t size = 1 + rng.Next() % 6000;
                    TempAllocationScope outer(size);
                    TempAllocation inner(1 + rng.Next() % 3000);
                    std::memset(outer.GetData(), t, size);
                    std::memset(inner.GetData(), t + 100, inner.GetSize());
                    const unsigned char* o = outer.As<unsigned char>();
                    if (o[0] != t || o[size - 1] != t)
                        failures.fetch_add(1);
                    // Reading the figures while others allocate must be safe.
                    if (i % 500 == 0)
                        (void)GetMemoryLabelStats(kMemTempAlloc);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    const MemoryLabelStats after = GetMemoryLabelStats(kMemTempAlloc);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
}

TEST(ThreadsafeLinearAllocator, RewindsABlockWhenItsLastAllocationIsFreed)
{
    const MemLabelId label = CreateMemLabel("LinearRewindTest");
    ThreadsafeLinearAllocator linear(label, 64 * 1024, 2);
    const SInt64 reservedBefore = GetTotalReservedMemory();
    void* a = linear.Allocate(100, 16);
    void* b = linear.Allocate(200, 64);
    EXPECT_EQ(linear.GetBlockCount(), 1);
    EXPECT_EQ(GetTotalReservedMemory() - reservedBefore, 64 * 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_GT(b, a);
    EXPECT_EQ(GetMemoryLabelStats(label).allocatedBytes, 300);
    EXPECT_EQ(GetAllocatedLabel(b), label);
    linear.Deallocate(a);
    void* c = linear.Allocate(100, 16);
    EXPECT_GT(c, b); // b still live: no rewind
    linear.Deallocate(b);
    linear.Deallocate(c);
    EXPECT_EQ(linear.GetLiveBlockAllocationCount(), 0);
    EXPECT_EQ(linear.Allocate(100, 16), a); // every allocation freed: the block starts over
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 1);
    linear.Deallocate(a);
}

TEST(ThreadsafeLinearAllocator, OverflowsToTheHeapWhenBlocksRunOut)
{
    const MemLabelId label = CreateMemLabel("LinearOverflowTest");
    ThreadsafeLinearAllocator linear(label, 4096, 1);
    std::vector<void*> blocks;
    blocks.reserve(40); // before the heap figure is taken: the vector lives on the heap too
    const SInt64 heapBefore = GetUsedHeapSize();
    for (int i = 0; i < 40; ++i) // 40 x (100 + header) does not fit in 4 KB
        blocks.push_back(linear.Allocate(100, 16));
    EXPECT_EQ(linear.GetBlockCount(), 1);
    EXPECT_GT(GetUsedHeapSize(), heapBefore);
    EXPECT_LT(linear.GetLiveBlockAllocationCount(), 40);
    void* big = linear.Allocate(2048, 16); // over a quarter block: straight to the heap
    EXPECT_EQ(GetAllocatedLabel(big), label);
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 41);
    for (void* p : blocks)
        linear.Deallocate(p);
    FreeMemory(big, label); // the general free finds overflow blocks too
    EXPECT_EQ(GetUsedHeapSize(), heapBefore);
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0);
}

TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsNeverOverlap)
{
    const MemLabelId label = CreateMemLabel("LinearConcurrentTest");
    ThreadsafeLinearAllocator linear(label, 32 * 1024, 4);
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                Rng rng{UInt32(t * 104729 + 3)};
                struct Held
                {
                    unsigned char* p;
                    size_t size;
                    unsigned char tag;
                };
                std::vector<Held> held;
                for (int i = 0; i < 20000; ++i)
                {
                    const size_t size = 1 + rng.Next() % 512;
                    unsigned char* p =
                        static_cast<unsigned char*>(linear.Allocate(size, size_t(16) << (rng.Next() % 3)));
                    const unsigned char tag = static_cast<unsigned char>(t * 31 + i);
                    std::memset(p, tag, size);
                    held.push_back(Held{p, size, tag});
                    // Keep up to 24 live per thread; free a random one beyond that.
                    while (held.size() > 24 || (!held.empty() && rng.Next() % 4 == 0))
                    {
                        const size_t k = rng.Next() % held.size();
                        for (size_t j = 0; j < held[k].size; ++j)
                            if (held[k].p[j] != held[k].tag)
                            {
                                corrupted.fetch_add(1);
                                break;
                            }
                        linear.Deallocate(held[k].p);
                        held[k] = held.back();
                        held.pop_back();
                    }
                }
                for (const Held& h : held)
                    linear.Deallocate(h.p);
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(linear.GetLiveBlockAllocationCount(), 0);
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0);
    EXPECT_EQ(GetMemoryLabelStats(label).allocatedBytes, 0);
}

TEST(ThreadsafeLinearAllocator, JobLabelsRouteThroughAllocateMemoryAcrossThreads)
{
    // Producers allocate job data under the job labels, a consumer frees it: the frame pattern.
    const MemLabelId labels[] = {kMemTempJobAlloc, kMemTempBackgroundJobAlloc};
    for (MemLabelId label : labels)
    {
        SCOPED_TRACE(GetMemLabelName(label));
        const MemoryLabelStats before = GetMemoryLabelStats(label);
        const int kItems = 4000;
        std::vector<std::atomic<UInt32*>> slots(kItems * 2);
        std::vector<std::thread> producers;
        for (int t = 0; t < 2; ++t)
            producers.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kItems; ++i)
                    {
                        UInt32* data = static_cast<UInt32*>(AllocateMemory(48, 16, label));
                        for (int j = 0; j < 12; ++j)
                            data[j] = UInt32(t * kItems + i);
                        slots[size_t(t * kItems + i)].store(data, std::memory_order_release);
                    }
                });
        int bad = 0;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            UInt32* data;
            while ((data = slots[i].load(std::memory_order_acquire)) == nullptr)
                std::this_thread::yield();
            for (int j = 0; j < 12; ++j)
                bad += data[j] != UInt32(i);
            EXPECT_EQ(GetAllocatedLabel(data), label);
            FreeMemory(data, label);
        }
        for (std::thread& thread : producers)
            thread.join();
        EXPECT_EQ(bad, 0);
        const MemoryLabelStats after = GetMemoryLabelStats(label);
        EXPECT_EQ(after.allocationCount, before.allocationCount);
        EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
    }
}

TEST(MemoryManager, FiguresFollowAllocations)
{
    const MemLabelId label = CreateMemLabel("FiguresTest");
    MemoryManager& manager = GetMemoryManager();
    const SInt64 allocatedBefore = manager.GetTotalAllocatedMemory();
    const SInt64 heapBefore = manager.GetUsedHeapSize();
    void* p = AllocateMemory(100000, 64, label);
    EXPECT_EQ(manager.GetTotalAllocatedMemory() - allocatedBefore, 100000);
    EXPECT_GE(manager.GetUsedHeapSize() - heapBefore, 100000);
    EXPECT_LE(manager.GetUsedHeapSize() - heapBefore, 100000 + 64 + 24);
    EXPECT_GE(manager.GetTotalReservedMemory(), manager.GetTotalAllocatedMemory());
    EXPECT_EQ(manager.GetTotalUnusedReservedMemory(),
              manager.GetTotalReservedMemory() - manager.GetTotalAllocatedMemory());
    FreeMemory(p, label);
    EXPECT_EQ(manager.GetTotalAllocatedMemory(), allocatedBefore);
    EXPECT_EQ(manager.GetUsedHeapSize(), heapBefore);
}
