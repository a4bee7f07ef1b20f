// Pool, page, ring-buffer and multi-array allocators, the index allocators and run-time labels.
// Each test allocates under its own run-time label, so label figures isolate what it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/IndexAllocator.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MultiArrayAllocator.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Memory/PoolAllocator.h"
#include "Runtime/Core/Memory/RingBufferAllocator.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryLogCapture.h"
#include "Runtime/Core/Memory/VersionedIndexAllocator.h"

namespace
{
bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
} // namespace

TEST(PoolAllocator, ConstructionNormalisesSizesAndTakesNoMemory)
{
    struct Case
    {
        size_t block, chunk, align;
        size_t wantBlock, wantChunk, wantPerChunk;
    };
    const Case cases[] = {
        {3, 0, 4, 8, 4096, 512}, // block raised to 8, chunk to one page
        {24, 100, 8, 24, 4096, 170},
        {100, 5000, 16, 112, 8192, 73}, // block rounded to its alignment; chunk to 4096s
        {5000, 100, 8, 5000, 8192, 1},  // a chunk always holds a block
        {64, 4096, 64, 64, 4096, 64},
    };
    const MemLabelId label = CreateMemLabel("PoolConstructionTest");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.block << "/" << c.chunk << "/" << c.align);
        PoolAllocator pool(label, "test", c.block, c.chunk, c.align);
        EXPECT_EQ(pool.GetBlockSize(), c.wantBlock);
        EXPECT_EQ(pool.GetChunkSize(), c.wantChunk);
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.wantPerChunk);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0);
        void* block = pool.Allocate();
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, c.align));
        EXPECT_EQ(pool.GetChunkCount(), 1u);
    }
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0); // chunks and chunk lists freed
}

TEST(PoolAllocator, OversizeRequestLogsAndReturnsNull)
{
    const MemLabelId label = CreateMemLabel("PoolOversizeTest");
    PoolAllocator pool(label, "oversize", 24, 4096, 8);
    ScopedMemoryLogCapture capture;
    EXPECT_EQ(pool.Allocate(25), nullptr);
    void* fits = pool.Allocate(24);
    EXPECT_NE(fits, nullptr);
    const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "requested larger amount than block size! requested: 25, blocksize: 24");
    EXPECT_EQ(records[0].mode, kMemoryLogError);
    pool.Deallocate(fits);
}

TEST(PoolAllocator, BlocksAreDistinctReusedLastFirstAndFreeAllKeepsPoolUsable)
{
    const MemLabelId label = CreateMemLabel("PoolFreeAllTest");
    PoolAllocator pool(label, "freeall", 32, 4096, 16);
    const size_t count = pool.GetBlocksPerChunk() * 2 + 3; // forces three chunks
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<char*> blocks;
        for (size_t i = 0; i < count; ++i)
        {
            char* block = static_cast<char*>(pool.Allocate(32));
            ASSERT_NE(block, nullptr);
            std::memset(block, int(i & 0xFF), 32);
            blocks.push_back(block);
        }
        EXPECT_EQ(pool.GetChunkCount(), 3u);
        std::vector<char*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(blocks[i][31], char(i & 0xFF)) << "block " << i << " was overwritten";
        pool.Deallocate(blocks[5]);
        pool.Deallocate(blocks[9]);
        EXPECT_EQ(pool.Allocate(32), blocks[9]);
        EXPECT_EQ(pool.Allocate(32), blocks[5]);
        pool.Deallocate(nullptr);
        pool.FreeAllChunks();
        EXPECT_EQ(pool.GetChunkCount(), 0u);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 1); // only the chunk list remains
    }
}

TEST(PoolAllocator, WithoutGrowFlagOneChunkIsTheLimit)
{
    const MemLabelId label = CreateMemLabel("PoolNoGrowTest");
    PoolAllocator pool(label, "nogrow", 1024, 4096, 16, false);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.Deallocate(blocks[2]);
    EXPECT_EQ(pool.Allocate(), blocks[2]);
}

TEST(PoolAllocator, RegisteredPoolsAreVisitedUntilDestroyed)
{
    const MemLabelId label = CreateMemLabel("PoolRegistryTest");
    auto countNamed = [](const char* name)
    {
        struct Search
        {
            const char* name;
            int found;
        } search{name, 0};
        VisitRegisteredPoolAllocators(
            [](PoolAllocator* pool, void* user)
            {
                Search* s = static_cast<Search*>(user);
                s->found += std::strcmp(pool->GetName(), s->name) == 0;
            },
            &search);
        return search.found;
    };
    PoolAllocator kept(label, "registry-kept", 16, 4096, 16);
    RegisterPoolAllocator(&kept);
    {
        PoolAllocator temporary(label, "registry-temporary", 16, 4096, 16);
        RegisterPoolAllocator(&temporary);
        EXPECT_EQ(countNamed("registry-temporary"), 1);
        EXPECT_EQ(countNamed("registry-kept"), 1);
    }
    EXPECT_EQ(countNamed("registry-temporary"), 0);
    EXPECT_EQ(countNamed("registry-kept"), 1);
}

TEST(PageBumpAllocator, RoundsToEightAndTakesPagesOfAtLeast32K)
{
    struct Step
    {
        size_t request;
        bool newPage;
        UInt32 wantUsed;
        UInt32 wantPageSize;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"rounding",
         {{1, true, 8, 32768}, {8, false, 16, 32768}, {9, false, 32, 32768}, {0, false, 32, 32768}}},
        {"exact fill", {{32760, true, 32760, 32768}, {8, false, 32768, 32768}, {1, true, 8, 32768}}},
        {"overflow", {{32760, true, 32760, 32768}, {16, true, 16, 32768}}},
        {"oversize", {{40000, true, 40000, 40000}, {1, true, 8, 32768}}},
        {"oversize rounded", {{40001, true, 40008, 40008}}},
    };
    const MemLabelId label = CreateMemLabel("PageBumpTest");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PageAllocator pages("Bump", label);
        PageBumpAllocator bump(pages);
        size_t pageCount = 0;
        for (const Step& step : c.steps)
        {
            char* pageBefore = bump.page;
            const UInt32 usedBefore = bump.used;
            char* p = static_cast<char*>(bump.Allocate(step.request));
            ASSERT_NE(p, nullptr);
            pageCount += step.newPage;
            EXPECT_EQ(bump.page != pageBefore, step.newPage) << "request " << step.request;
            EXPECT_EQ(p, bump.page + (step.newPage ? 0 : usedBefore));
            EXPECT_EQ(bump.used, step.wantUsed);
            EXPECT_EQ(bump.pageSize, step.wantPageSize);
            EXPECT_TRUE(IsAligned(p, 8));
            EXPECT_EQ(pages.GetPageCount(), pageCount);
        }
        pages.Reset();
        EXPECT_EQ(pages.GetPageCount(), 0u);
        EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 1); // the page table only
    }
}

TEST(PageAllocator, RefusesPastMaximumPagesWithOneMessage)
{
    const MemLabelId label = CreateMemLabel("PageLimitTest");
    PageAllocator pages("Render", label);
    for (size_t i = 0; i < kPageAllocatorMaxPages; ++i)
        ASSERT_NE(pages.AllocatePage(0), nullptr) << i;
    ScopedMemoryLogCapture capture;
    PageBumpAllocator bump(pages);
    EXPECT_EQ(pages.AllocatePage(32768), nullptr);
    EXPECT_EQ(bump.Allocate(16), nullptr);
    std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Render Page Allocator out of memory. Maximum allowed memory: 256.0 MB");
    pages.Reset();
    EXPECT_NE(bump.Allocate(16), nullptr);
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 2); // page table + one page
}

TEST(RingBufferAllocator, NullWithoutContiguousRoomAndReclaimsInOrder)
{
    const MemLabelId label = CreateMemLabel("RingTest");
    RingBufferAllocator ring;
    ASSERT_TRUE(ring.Create(61, label));
    EXPECT_EQ(ring.GetSize(), 64u);
    // Costs: 20 -> 28, 12 -> 20, 4 -> 12, 1 -> 12 (size rounded to 4, plus the 8-byte header).
    char* a = static_cast<char*>(ring.Allocate(20));
    char* b = static_cast<char*>(ring.Allocate(12));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b - a, 28);
    EXPECT_EQ(ring.Allocate(17), nullptr); // 16 bytes left at the end, nothing at the start
    ring.Free(b);
    EXPECT_EQ(ring.Allocate(17), nullptr); // b is freed but a, older, still holds the ring
    EXPECT_FALSE(ring.IsEmpty());
    ring.Free(a);
    char* c = static_cast<char*>(ring.Allocate(17)); // everything reclaimed: starts over at 0
    EXPECT_EQ(c, a);
    char* d = static_cast<char*>(ring.Allocate(20)); // 28 + 28 = 56 of 64
    EXPECT_EQ(d - c, 28);
    ring.Free(c);
    // d lives in [28, 56): the 8 bytes at the end are too small; c's 28 bytes at the start fit.
    char* e = static_cast<char*>(ring.Allocate(20));
    EXPECT_EQ(e, a);
    EXPECT_EQ(ring.Allocate(1), nullptr); // e [0, 28) and d [28, 56): the ring is full
    ring.Free(e);
    EXPECT_EQ(ring.Allocate(1), nullptr); // e is newer than d: not reclaimed before d
    ring.Free(d);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.Allocate(56), a);
    ring.Destroy();
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0);
}

TEST(RingBufferAllocator, RandomTrafficNeverOverlapsLiveBlocks)
{
    const MemLabelId label = CreateMemLabel("RingRandomTest");
    RingBufferAllocator ring;
    ASSERT_TRUE(ring.Create(4096, label));
    struct Live
    {
        unsigned char* p;
        size_t size;
        unsigned char tag;
    };
    std::vector<Live> live;
    UInt32 seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    size_t nulls = 0;
    for (int i = 0; i < 20000; ++i)
    {
        if (!live.empty() && next() % 3 == 0)
        {
            // Free a random live block (not necessarily the oldest).
            const size_t k = next() % live.size();
            for (size_t j = 0; j < live[k].size; ++j)
                ASSERT_EQ(live[k].p[j], live[k].tag) << "block overwritten";
            ring.Free(live[k].p);
            live.erase(live.begin() + std::ptrdiff_t(k));
            continue;
        }
        const size_t size = 1 + next() % 300;
        unsigned char* p = static_cast<unsigned char*>(ring.Allocate(size));
        if (p == nullptr)
        {
            ++nulls;
            continue;
        }
        ASSERT_TRUE(IsAligned(p, 4));
        const unsigned char tag = static_cast<unsigned char>(i);
        std::memset(p, tag, size);
        live.push_back(Live{p, size, tag});
    }
    EXPECT_GT(nulls, 0u); // the ring did run full
    for (const Live& l : live)
        ring.Free(l.p);
    EXPECT_TRUE(ring.IsEmpty());
}

TEST(MultiArrayAllocator, AlignsEachArrayAndFillsParentSlots)
{
    struct Header
    {
        float* bounds;
        UInt32* results;
        int lightCount;
    };
    const MemLabelId label = CreateMemLabel("MultiArrayTest");
    Header* header = nullptr;
    char* bytes = nullptr;
    double* doubles = nullptr;
    void* empty = nullptr;
    MultiArrayAllocator layout;
    const int headerEntry =
        layout.AddArray(reinterpret_cast<void**>(&header), sizeof(Header), 1, alignof(Header));
    EXPECT_EQ(layout.AddArray(reinterpret_cast<void**>(&bytes), MultiArrayAllocator::kNoParent, 1, 3, 1), 1);
    layout.AddArray(MultiArrayAllocator::SlotOffset(offsetof(Header, bounds)), headerEntry, sizeof(float) * 4,
                    5, 64);
    layout.AddArray(reinterpret_cast<void**>(&doubles), sizeof(double), 7, 8);
    layout.AddArray(&empty, 16, 0, 16);
    layout.AddArray(MultiArrayAllocator::SlotOffset(offsetof(Header, results)), headerEntry, sizeof(UInt32),
                    9, 4);
    // header 24 at 0; bytes 3 at 24; bounds 80 at 64; doubles 56 at 144; empty at 208; results 36 at 208.
    EXPECT_EQ(layout.GetSize(), 244u);
    {
        ScopedMemoryLogCapture capture;
        EXPECT_EQ(layout.AddArray(MultiArrayAllocator::SlotOffset(0), 9, 4, 1, 4), -1);
        const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, "MultiArrayAllocator: parent entry 9 is not an earlier array");
    }
    char* block = static_cast<char*>(layout.Commit(label));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 64));
    EXPECT_EQ(GetAllocatedSize(block), 244u);
    EXPECT_EQ(reinterpret_cast<char*>(header), block);
    EXPECT_EQ(bytes, block + 24);
    EXPECT_EQ(reinterpret_cast<char*>(header->bounds), block + 64);
    EXPECT_TRUE(IsAligned(header->bounds, 64));
    EXPECT_EQ(reinterpret_cast<char*>(doubles), block + 144);
    EXPECT_EQ(static_cast<char*>(empty), block + 208);
    EXPECT_EQ(reinterpret_cast<char*>(header->results), block + 208);
    EXPECT_EQ(layout.GetSize(), 0u); // committed: the layout starts over
    FreeMemory(block, label);
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0);
}

TEST(VersionedIndexAllocator, HandsOutTheExactSequence)
{
    const MemLabelId label = CreateMemLabel("VersionedIndexTest");
    VersionedIndexAllocator ids(label);
    EXPECT_EQ(ids.GetEntryCount(), 1u);
    EXPECT_EQ(ids.GetEntry(0), 0xFFFFFFu);
    EXPECT_EQ(ids.GetFreeListHead(), 1u);
    struct Step
    {
        char op;
        UInt32 arg;
        UInt32 want;
        UInt32 wantHead;
    };
    const Step steps[] = {
        {'a', 0, 0x01000001, 2}, {'a', 0, 0x01000002, 3}, {'a', 0, 0x01000003, 4},
        {'r', 0x01000002, 0, 2}, {'r', 0x01000001, 0, 1}, // free list: 1 -> 2 -> 4
        {'a', 0, 0x02000001, 2}, {'a', 0, 0x02000002, 4}, // last released, first reused
        {'a', 0, 0x01000004, 5}, {'r', 3, 0, 3},          // a bare index releases too
        {'a', 0, 0x02000003, 5},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.op << " " << std::hex << s.arg);
        if (s.op == 'a')
            EXPECT_EQ(ids.Allocate(), s.want);
        else
            ids.Release(s.arg);
        EXPECT_EQ(ids.GetFreeListHead(), s.wantHead);
    }
    EXPECT_EQ(ids.GetSlotCount(), 4u);
}

TEST(VersionedIndexAllocator, RefusesIdsThatAreNotLive)
{
    const MemLabelId label = CreateMemLabel("VersionedIndexRefuseTest");
    VersionedIndexAllocator ids(label);
    const UInt32 first = ids.Allocate();
    ids.Release(first);
    const UInt32 second = ids.Allocate();
    ASSERT_EQ(second & 0xFFFFFF, first & 0xFFFFFF);
    const UInt32 bad[] = {0, first /* stale version */, 0x01000009 /* never created */};
    ScopedMemoryLogCapture capture;
    for (UInt32 id : bad)
        ids.Release(id);
    ids.Release(second);
    ids.Release(second); // second time: already free
    const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].message, "VersionedIndexAllocator: releasing id 0x01000001 that is not live");
    EXPECT_EQ(ids.GetFreeListHead(), 1u);
    EXPECT_EQ(ids.Allocate(), 0x03000001u);
    EXPECT_EQ(ids.Allocate(), 0x01000002u);
}

TEST(IndexAllocator, ReusesAReleasedIndexOnlyAfterTheDelay)
{
    struct Case
    {
        UInt32 delay;
        std::vector<UInt32> release;
        std::vector<UInt32> want;
    };
    // Five indices 0..4 are handed out first; then the listed ones are released in order and
    // as many allocations are made as there are expected results.
    const Case cases[] = {
        {0, {3, 1}, {3, 1, 5}},    {1, {3, 1}, {3, 5, 6}}, // 3 waits until more than one index waits
        {2, {1, 3, 0}, {1, 5, 6}}, {2, {4}, {5, 6, 7}},    {5, {0, 1, 2, 3, 4}, {5, 6}},
    };
    const MemLabelId label = CreateMemLabel("IndexAllocatorTest");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        IndexAllocator indices(c.delay, label);
        for (UInt32 i = 0; i < 5; ++i)
            ASSERT_EQ(indices.Allocate(), i);
        for (UInt32 r : c.release)
        {
            indices.Release(r);
            EXPECT_FALSE(indices.IsUsed(r));
        }
        for (UInt32 w : c.want)
        {
            EXPECT_EQ(indices.Allocate(), w);
            EXPECT_TRUE(indices.IsUsed(w));
        }
    }
    EXPECT_EQ(GetMemoryLabelStats(label).allocationCount, 0);
}

TEST(IndexAllocator, RefusesDoubleReleaseAndClearQueueDropsWaitingIndices)
{
    const MemLabelId label = CreateMemLabel("IndexAllocatorClearTest");
    IndexAllocator indices(0, label);
    for (int i = 0; i < 40; ++i) // past one bit-set word and one queue growth
        indices.Allocate();
    for (UInt32 i = 0; i < 20; ++i)
        indices.Release(i);
    ScopedMemoryLogCapture capture;
    indices.Release(7);
    indices.Release(40);
    const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "IndexAllocator: releasing index 7 that is not in use");
    EXPECT_EQ(indices.GetQueuedCount(), 20u);
    EXPECT_EQ(indices.Allocate(), 0u); // FIFO: the first released comes back first
    indices.ClearQueue();
    EXPECT_EQ(indices.GetQueuedCount(), 0u);
    EXPECT_EQ(indices.Allocate(), 40u);
    EXPECT_EQ(indices.GetCount(), 41u);
}

TEST(MemoryLabels, RuntimeLabelsGetNamesAndStayWithin12Bits)
{
    const MemLabelId a = CreateMemLabel("RuntimeLabelA");
    const MemLabelId b = CreateMemLabel(nullptr);
    const std::string longName(100, 'x');
    const MemLabelId c = CreateMemLabel(longName.c_str());
    EXPECT_GE(a.identifier, UInt32(kMemLabelFirstDynamic));
    EXPECT_EQ(b.identifier, a.identifier + 1);
    EXPECT_STREQ(GetMemLabelName(a), "RuntimeLabelA");
    EXPECT_STREQ(GetMemLabelName(b), "");
    EXPECT_EQ(std::string(GetMemLabelName(c)), longName.substr(0, 63));
    EXPECT_STREQ(GetMemLabelName(MemLabelId(MemLabelIdentifier(4095))), "Unknown");
    void* p = AllocateMemory(10, 16, a);
    EXPECT_EQ(GetAllocatedLabel(p), a);
    EXPECT_EQ(GetMemoryLabelStats(a).allocatedBytes, 10);
    FreeMemory(p, a);
}

TEST(MemoryLabels, ExhaustionAnswersDefaultWithAnError)
{
    // In a child process: it uses up every run-time identifier.
    EXPECT_EXIT(
        {
            ScopedMemoryLogCapture capture;
            MemLabelId last;
            int created = 0;
            while ((last = CreateMemLabel("filler")) != kMemDefault)
            {
                if (last.identifier >= kMemLabelMaxCount)
                    std::exit(2);
                ++created;
            }
            const std::vector<ScopedMemoryLogCapture::Record> records = capture.Take();
            const bool ok = records.size() == 1 && records[0].message ==
                                                       "Cannot create memory label 'filler': all 4096 "
                                                       "label identifiers are in use; using Default";
            std::exit(ok && created > 3000 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryLabels, FormatMemoryBytesBoundaries)
{
    struct Case
    {
        SInt64 bytes;
        const char* want;
    };
    const Case cases[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {0x7FFFF, "512.0 KB"},
        {0x80000, "0.5 MB"},
        {0x1FFFFFFF, "512.0 MB"},
        {0x20000000, "0.50 GB"},
        {4294967295LL, "4.00 GB"},
        {SInt64(8192) * 32768, "256.0 MB"},
    };
    for (const Case& c : cases)
    {
        char text[32];
        FormatMemoryBytes(c.bytes, text, sizeof(text));
        EXPECT_STREQ(text, c.want) << c.bytes;
    }
}

TEST(STLAllocator, NodeContainerIsAccountedUnderItsLabel)
{
    typedef core::stl_allocator<std::pair<const int, double>, kMemSerializationId> Allocator;
    const MemoryLabelStats before = GetMemoryLabelStats(kMemSerialization);
    {
        std::map<int, double, std::less<int>, Allocator> map;
        for (int i = 0; i < 3; ++i)
            map[i] = i * 0.5;
        const MemoryLabelStats during = GetMemoryLabelStats(kMemSerialization);
        EXPECT_EQ(during.allocationCount - before.allocationCount, 3);
        EXPECT_GE(during.allocatedBytes - before.allocatedBytes, static_cast<SInt64>(3 * sizeof(double)));
    }
    const MemoryLabelStats after = GetMemoryLabelStats(kMemSerialization);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
}
