// The declaration cache in both storage modes, growth of the lock-free table under readers and
// two writers, and the MRU caches' eviction order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Internal/GfxDoubleCacheTable.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
VertexChannelsInfo VdLayout(UInt32 seed)
{
    VertexChannelsInfo layout{};
    // Position: stream 0; texcoord: a varying offset and dimension so every seed differs.
    layout.channels[0] = {0, 0, 1, 3};
    layout.channels[4] = {static_cast<UInt8>(seed % 4), static_cast<UInt8>(seed & 0xFF),
                          static_cast<UInt8>((seed >> 8) & 0xFF), 2};
    return layout;
}

class VdCountingCache : public VertexDeclarationCache
{
public:
    explicit VdCountingCache(int mode, bool returnNull = false) : VertexDeclarationCache(mode), m_ReturnNull(returnNull) {}
    ~VdCountingCache() override { Clear(); }

    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        ++created;
        return m_ReturnNull ? nullptr : new VertexDeclaration(channels);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++destroyed;
        delete declaration;
    }

private:
    bool m_ReturnNull;
};

// Collects the deferred frees instead of running them at a frame's end.
struct VdDeferredFrees
{
    static std::vector<std::pair<void (*)(void*), void*>>& List()
    {
        static std::vector<std::pair<void (*)(void*), void*>> list;
        return list;
    }
    static void Queue(void (*run)(void*), void* data) { List().push_back({run, data}); }
    static void RunAll()
    {
        for (auto& entry : List())
            entry.first(entry.second);
        List().clear();
    }
};
} // namespace

TEST(VertexDeclarationCache, ModeIsLockFreeOnlyWhenAnotherThreadIssuesDeviceCalls)
{
    const struct
    {
        int mode;
        bool lockFree;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}, {-1, false}};
    for (const auto& c : cases)
    {
        VdCountingCache cache(c.mode);
        EXPECT_EQ(c.lockFree, cache.IsLockFree()) << "mode " << c.mode;
    }
}

class VertexDeclarationCacheModes : public ::testing::TestWithParam<int>
{
};

TEST_P(VertexDeclarationCacheModes, CreatesOncePerLayoutAndAgainAfterClear)
{
    VdCountingCache cache(GetParam());
    VertexChannelsInfo a = VdLayout(1);
    VertexChannelsInfo b = a;
    b.channels[4].dimension = 3;

    VertexDeclaration* first = cache.GetVertexDeclaration(a);
    EXPECT_EQ(first, cache.GetVertexDeclaration(a));
    VertexDeclaration* other = cache.GetVertexDeclaration(b);
    EXPECT_NE(first, other);
    EXPECT_EQ(2, cache.created.load());
    EXPECT_EQ(other, cache.GetVertexDeclaration(b));

    cache.Clear();
    EXPECT_EQ(2, cache.destroyed.load());
    cache.GetVertexDeclaration(a);
    EXPECT_EQ(3, cache.created.load());
}

TEST_P(VertexDeclarationCacheModes, ManyLayoutsStayDistinctAndRetrievable)
{
    VdCountingCache cache(GetParam());
    std::vector<VertexDeclaration*> first;
    for (UInt32 i = 0; i < 300; ++i)
        first.push_back(cache.GetVertexDeclaration(VdLayout(i)));
    for (UInt32 i = 0; i < 300; ++i)
        ASSERT_EQ(first[i], cache.GetVertexDeclaration(VdLayout(i))) << i;
    EXPECT_EQ(300, cache.created.load());
}

TEST_P(VertexDeclarationCacheModes, NullDeclarationIsStoredAndNotCreatedAgain)
{
    VdCountingCache cache(GetParam(), true);
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(VdLayout(7)));
    EXPECT_EQ(nullptr, cache.GetVertexDeclaration(VdLayout(7)));
    EXPECT_EQ(1, cache.created.load());
}

INSTANTIATE_TEST_SUITE_P(MapAndLockFree, VertexDeclarationCacheModes, ::testing::Values(0, 2));

TEST(VertexDeclaration, StreamFlagsFollowThePresentChannels)
{
    const struct
    {
        const char* name;
        VertexChannelInfo channels[3]; // placed at channels 0, 3 and 13
        UInt8 expected[4];
    } cases[] = {
        {"all on stream 2", {{2, 0, 1, 3}, {2, 12, 1, 3}, {2, 24, 2, 4}}, {0, 0, 1, 0}},
        {"streams 0 and 3", {{0, 0, 1, 3}, {3, 0, 1, 2}, {}}, {1, 0, 0, 1}},
        {"no channels", {{}, {}, {}}, {0, 0, 0, 0}},
        // A channel at offset 0 with format 0 on stream 0 is present when its dimension is set.
        {"stream 0 by dimension only", {{0, 0, 0, 1}, {}, {}}, {1, 0, 0, 0}},
        {"stream index out of range", {{9, 0, 1, 3}, {1, 0, 1, 3}, {}}, {0, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        VertexChannelsInfo layout{};
        layout.channels[0] = c.channels[0];
        layout.channels[3] = c.channels[1];
        layout.channels[13] = c.channels[2];
        VertexDeclaration declaration(layout);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(c.expected[s], declaration.GetStreamUsedFlags()[s]) << c.name << " stream " << s;
    }
}

TEST(VertexDeclarationCache, GrowthRetiresTheOldTableWhichStaysReadableUntilFreed)
{
    SetGfxDeferredFreeQueue(&VdDeferredFrees::Queue);
    {
        VdCountingCache cache(2);
        const GfxDoubleCacheTable* initial = VertexDeclarationCacheInternals::PublishedTable(cache);
        ASSERT_EQ(kGfxDoubleCacheMinBuckets, initial->bucketCount);

        std::vector<VertexDeclaration*> declarations;
        for (UInt32 i = 0; i < kGfxDoubleCacheMinBuckets / 2; ++i)
            declarations.push_back(cache.GetVertexDeclaration(VdLayout(i)));
        EXPECT_EQ(initial, VertexDeclarationCacheInternals::PublishedTable(cache));
        EXPECT_TRUE(VdDeferredFrees::List().empty());

        // One more element than half the buckets: a new table is published, the old one retired.
        declarations.push_back(cache.GetVertexDeclaration(VdLayout(100)));
        const GfxDoubleCacheTable* grown = VertexDeclarationCacheInternals::PublishedTable(cache);
        EXPECT_NE(initial, grown);
        EXPECT_EQ(2 * kGfxDoubleCacheMinBuckets, grown->bucketCount);
        ASSERT_EQ(1u, VdDeferredFrees::List().size());
        EXPECT_EQ(initial, VdDeferredFrees::List()[0].second);

        // A reader that loaded the old pointer before the growth still finds what it held.
        for (UInt32 i = 0; i < kGfxDoubleCacheMinBuckets / 2; ++i)
        {
            const GfxDoubleCacheBucket* bucket = FindGfxDoubleCacheBucket(*initial, VdLayout(i));
            ASSERT_NE(nullptr, bucket);
            EXPECT_EQ(declarations[i], bucket->value.load());
        }
        EXPECT_EQ(nullptr, FindGfxDoubleCacheBucket(*initial, VdLayout(100)));
        for (UInt32 i = 0; i < kGfxDoubleCacheMinBuckets / 2; ++i)
            EXPECT_EQ(declarations[i], cache.GetVertexDeclaration(VdLayout(i)));
        EXPECT_EQ(declarations.back(), cache.GetVertexDeclaration(VdLayout(100)));
        EXPECT_EQ(17, cache.created.load());
        VdDeferredFrees::RunAll();
    }
    SetGfxDeferredFreeQueue(nullptr);
}

TEST(VertexDeclarationCache, TwoThreadsAskingForTheSameNewLayoutsCreateEachOnce)
{
    VdCountingCache cache(2);
    constexpr UInt32 kLayouts = 500;
    std::vector<VertexDeclaration*> seen[2];
    std::atomic<bool> go{false};
    auto worker = [&](int index) {
        while (!go.load())
        {
        }
        for (UInt32 i = 0; i < kLayouts; ++i)
            seen[index].push_back(cache.GetVertexDeclaration(VdLayout(i)));
    };
    std::thread a(worker, 0), b(worker, 1);
    go.store(true);
    a.join();
    b.join();
    EXPECT_EQ(static_cast<int>(kLayouts), cache.created.load());
    EXPECT_EQ(seen[0], seen[1]);
    for (VertexDeclaration* declaration : seen[0])
        EXPECT_NE(nullptr, declaration);
}

namespace
{
struct VdMruDevice
{
    std::vector<VertexChannelsInfo> asked;
    std::vector<VertexDeclaration*> made;
    static VertexDeclaration* Lookup(void* device, const VertexChannelsInfo& channels)
    {
        auto* self = static_cast<VdMruDevice*>(device);
        self->asked.push_back(channels);
        self->made.push_back(reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(0x1000 + 16 * self->made.size())));
        return self->made.back();
    }
};
} // namespace

TEST(VertexDeclarationMRU, EvictsTheLeastRecentlyUsedLayout)
{
    // Each step asks for layout `ask` and says whether the device is consulted.
    const struct
    {
        const char* name;
        std::vector<std::pair<UInt32, bool>> steps;
    } cases[] = {
        {"fifth layout evicts the first", {{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {1, true}}},
        {"a hit moves the first to the front so the second goes",
         {{1, true}, {2, true}, {3, true}, {4, true}, {1, false}, {5, true}, {1, false}, {3, false}, {4, false},
          {2, true}}},
        {"repeats of one layout hit", {{1, true}, {1, false}, {1, false}}},
    };
    for (const auto& c : cases)
    {
        VertexDeclarationMRU mru;
        ResetVertexDeclarationMRU(mru);
        VdMruDevice device;
        std::vector<VertexDeclaration*> lastFor(10, nullptr);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto [ask, expectDevice] = c.steps[i];
            const size_t before = device.asked.size();
            VertexDeclaration* declaration = LookupVertexDeclaration(mru, &device, &VdMruDevice::Lookup, VdLayout(ask));
            EXPECT_EQ(expectDevice, device.asked.size() != before) << c.name << " step " << i;
            if (!expectDevice)
            {
                EXPECT_EQ(lastFor[ask], declaration) << c.name << " step " << i;
            }
            else
            {
                EXPECT_TRUE(device.asked.back() == VdLayout(ask)) << c.name << " step " << i;
            }
            lastFor[ask] = declaration;
        }
    }
}
