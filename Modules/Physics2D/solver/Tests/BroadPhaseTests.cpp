// Dynamic tree and broad-phase: structural invariants under random churn, queries and ray casts
// against brute force, the fat-box rules and the move buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Modules/Physics2D/solver/Internal/b2BroadPhase.h"

namespace physics2d
{
namespace
{
struct PairCollector
{
    void AddPair(void* a, void* b)
    {
        int ia = (int)(intptr_t)a, ib = (int)(intptr_t)b;
        pairs.push_back({std::min(ia, ib), std::max(ia, ib)});
    }
    std::vector<std::pair<int, int>> pairs;
};

struct QueryCollector
{
    bool QueryCallback(int proxyId)
    {
        hits.insert(proxyId);
        return true;
    }
    std::set<int> hits;
};

b2AABB MakeBox(float x, float y, float w, float h)
{
    return b2AABB{b2Vec2(x, y), b2Vec2(x + w, y + h)};
}

TEST(DynamicTree, RandomChurnKeepsInvariantsAndMatchesBruteForce)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    std::uniform_real_distribution<float> step(-2.0f, 2.0f);
    b2BroadPhase broadPhase;
    struct Live
    {
        int proxyId;
        int key;
    };
    std::vector<Live> live;
    int nextKey = 1;

    for (int round = 0; round < 60; ++round)
    {
        for (int i = 0; i < 40; ++i)
        {
            int action = (int)(rng() % 3);
            if (action == 0 || live.size() < 20)
            {
                int key = nextKey++;
                int id = broadPhase.CreateProxy(MakeBox(pos(rng), pos(rng), size(rng), size(rng)),
                                                (void*)(intptr_t)key);
                live.push_back({id, key});
            }
            else if (action == 1)
            {
                size_t index = rng() % live.size();
                broadPhase.DestroyProxy(live[index].proxyId);
                live[index] = live.back();
                live.pop_back();
            }
            else
            {
                const Live& l = live[rng() % live.size()];
                b2AABB fat = broadPhase.GetFatAABB(l.proxyId);
                b2Vec2 d(step(rng), step(rng));
                b2AABB moved{fat.lowerBound + b2Vec2(0.1f, 0.1f) + d,
                             fat.upperBound - b2Vec2(0.1f, 0.1f) + d};
                if (moved.IsValid())
                    broadPhase.MoveProxy(l.proxyId, moved, d);
            }
        }
        const b2DynamicTree& tree = broadPhase.GetTree();
        ASSERT_TRUE(tree.Validate());
        ASSERT_LE(tree.GetMaxBalance(), 2);
        ASSERT_EQ(broadPhase.GetProxyCount(), (int)live.size());

        // Every moved proxy against every live proxy: exactly the overlapping pairs, each once.
        std::set<int> moved(broadPhase.GetMoveBuffer(),
                            broadPhase.GetMoveBuffer() + broadPhase.GetMoveCount());
        std::set<std::pair<int, int>> expected;
        for (const Live& a : live)
        {
            if (!moved.count(a.proxyId))
                continue;
            for (const Live& b : live)
            {
                if (a.proxyId != b.proxyId &&
                    b2TestOverlap(broadPhase.GetFatAABB(a.proxyId), broadPhase.GetFatAABB(b.proxyId)))
                    expected.insert({std::min(a.key, b.key), std::max(a.key, b.key)});
            }
        }
        PairCollector collector;
        broadPhase.UpdatePairs(&collector);
        std::set<std::pair<int, int>> reported(collector.pairs.begin(), collector.pairs.end());
        EXPECT_EQ(reported.size(), collector.pairs.size()) << "a pair was reported twice";
        EXPECT_EQ(reported, expected);
        EXPECT_EQ(broadPhase.GetMoveCount(), 0);

        // A box query finds exactly the brute-force overlaps.
        b2AABB query = MakeBox(pos(rng), pos(rng), 20.0f, 20.0f);
        QueryCollector q;
        broadPhase.Query(&q, query);
        std::set<int> brute;
        for (const Live& l : live)
            if (b2TestOverlap(broadPhase.GetFatAABB(l.proxyId), query))
                brute.insert(l.proxyId);
        EXPECT_EQ(q.hits, brute);
    }
}

TEST(DynamicTree, FatBoxFollowsDisplacementAndTouchingBoxesPair)
{
    b2DynamicTree tree;
    int id = tree.CreateProxy(MakeBox(0, 0, 1, 1), nullptr);
    EXPECT_NEAR(tree.GetFatAABB(id).lowerBound.x, -0.1f, 1e-6f);
    EXPECT_FALSE(tree.MoveProxy(id, MakeBox(0.05f, 0.05f, 1, 1), b2Vec2(0.05f, 0.05f))); // still inside
    EXPECT_TRUE(tree.MoveProxy(id, MakeBox(3, -1, 1, 1), b2Vec2(3.0f, -1.0f)));
    const b2AABB& fat = tree.GetFatAABB(id);
    EXPECT_NEAR(fat.upperBound.x, 4.0f + 0.1f + 6.0f, 1e-5f); // stretched 2x the displacement ahead
    EXPECT_NEAR(fat.lowerBound.y, -1.0f - 0.1f - 2.0f, 1e-5f);
    EXPECT_NEAR(fat.lowerBound.x, 3.0f - 0.1f, 1e-5f);

    // Proxies whose fat boxes only share an edge still pair; two new proxies pair once.
    b2BroadPhase broadPhase;
    broadPhase.CreateProxy(MakeBox(0, 0, 1, 1), (void*)1);
    broadPhase.CreateProxy(MakeBox(1.2f, 0, 1, 1), (void*)2);
    PairCollector collector;
    broadPhase.UpdatePairs(&collector);
    ASSERT_EQ(collector.pairs.size(), 1u);
}

TEST(BroadPhase, DestroyRemovesEveryMoveBufferEntry)
{
    b2BroadPhase broadPhase;
    int a = broadPhase.CreateProxy(MakeBox(0, 0, 1, 1), (void*)1);
    int b = broadPhase.CreateProxy(MakeBox(5, 5, 1, 1), (void*)2);
    broadPhase.TouchProxy(a);
    broadPhase.TouchProxy(b);
    broadPhase.TouchProxy(a);
    ASSERT_EQ(broadPhase.GetMoveCount(), 5);
    broadPhase.DestroyProxy(a);
    EXPECT_EQ(broadPhase.GetMoveCount(), 2);
    for (int i = 0; i < broadPhase.GetMoveCount(); ++i)
        EXPECT_EQ(broadPhase.GetMoveBuffer()[i], b);
}

struct RayCollector
{
    float RayCastCallback(const b2RayCastInput& input, int proxyId)
    {
        hits.insert(proxyId);
        return input.maxFraction; // keep going
    }
    std::set<int> hits;
};

TEST(DynamicTree, RayCastVisitsEveryBoxTheRayCrosses)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
    b2DynamicTree tree;
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(tree.CreateProxy(MakeBox(pos(rng), pos(rng), 1.0f, 1.0f), nullptr));
    b2RayCastInput input{b2Vec2(-25, -10), b2Vec2(25, 12), 1.0f};
    RayCollector collector;
    tree.RayCast(&collector, input);
    // Brute force: slab test of the segment against each fat box.
    for (int id : ids)
    {
        const b2AABB& box = tree.GetFatAABB(id);
        float tmin = 0.0f, tmax = 1.0f;
        b2Vec2 d = input.p2 - input.p1;
        bool hit = true;
        for (int axis = 0; axis < 2 && hit; ++axis)
        {
            float p = axis ? input.p1.y : input.p1.x, dd = axis ? d.y : d.x;
            float lo = axis ? box.lowerBound.y : box.lowerBound.x,
                  hi = axis ? box.upperBound.y : box.upperBound.x;
            float t1 = (lo - p) / dd, t2 = (hi - p) / dd;
            tmin = std::max(tmin, std::min(t1, t2));
            tmax = std::min(tmax, std::max(t1, t2));
            hit = tmin <= tmax;
        }
        if (hit)
        {
            EXPECT_TRUE(collector.hits.count(id)) << "missed box " << id;
        }
    }
}
} // namespace
} // namespace physics2d
