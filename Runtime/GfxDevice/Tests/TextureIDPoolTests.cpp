#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Core/Tests/FreshProcessCheck.h"

TEST(TextureIDPool, ReuseWaitsUntilMoreThan1024ReleasesAreQueued)
{
    TextureIDPool pool(11, 1024);
    std::vector<TextureID> ids;
    for (int i = 0; i < 2000; ++i)
        ids.push_back(pool.Create());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(ids[i], 11u + i);
    for (TextureID id : ids)
        pool.Release(id);
    pool.Release(0); // ignored

    // 2000 wait: the oldest 976 come back in release order, then new numbers follow.
    for (int i = 0; i < 976; ++i)
        ASSERT_EQ(pool.Create(), 11u + i) << i;
    EXPECT_EQ(pool.Create(), 2011u);
    EXPECT_EQ(pool.Create(), 2012u);
}

TEST(TextureIDPool, FewerThanTheDelayOfReleasesNeverReuse)
{
    TextureIDPool pool(11, 1024);
    std::vector<TextureID> ids;
    for (int i = 0; i < 1024; ++i)
        ids.push_back(pool.Create());
    for (TextureID id : ids)
        pool.Release(id);
    EXPECT_EQ(pool.Create(), 11u + 1024); // 1024 waiting is not more than 1024
    pool.Release(11u + 1024); // 1025 wait now, so 11 would come back next...
    pool.ClearQueue();
    // ...but the cleared queue's indices never come back.
    EXPECT_EQ(pool.Create(), 11u + 1025);
}

TEST(TextureIDPool, ProcessPoolStartsAboveTenAndDoesNotReuseAtOnce)
{
    const TextureID id = CreateTextureID();
    EXPECT_GE(id, 11u);
    ReleaseTextureID(id);
    EXPECT_NE(CreateTextureID(), id);
}

TEST(TextureIDPool, TwoThreadsGetDistinctIDs)
{
    std::vector<TextureID> a(10000), b(10000);
    std::thread ta([&] {
        for (TextureID& id : a)
            id = CreateTextureID();
    });
    std::thread tb([&] {
        for (TextureID& id : b)
            id = CreateTextureID();
    });
    ta.join();
    tb.join();
    std::unordered_set<TextureID> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 20000u);
    EXPECT_EQ(all.count(0), 0u);
}

TEST(TextureIDPool, ComputeBufferIDsCountUpFromOne)
{
    // The counter is never reset (an ID is never reused), so its start shows only in a new process.
    ExpectInFreshProcess(
        [] {
            const UInt32 first = CreateComputeBufferID();
            std::fprintf(stderr, "ids %u %u\n", first, CreateComputeBufferID());
        },
        "ids 1 2\n");
    const UInt32 next = CreateComputeBufferID();
    EXPECT_GE(next, 1u);
    EXPECT_EQ(CreateComputeBufferID(), next + 1);
}
