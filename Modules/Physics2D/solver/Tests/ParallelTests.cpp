// The job-parallel step on 1, 2 and 8 workers: with consistency sorting the contacts are created
// in the same order and the simulation is bit-identical for every worker count; batching follows
// the cost threshold; bullets, sleeping and sensors keep working. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <limits>
#include <string.h>
#include <vector>

#include "Modules/Physics2D/solver/Internal/b2IslandFlood.h"
#include "Modules/Physics2D/solver/Internal/b2IslandSearch.h"
#include "Modules/Physics2D/solver/Tests/SolverTestUtils.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace physics2d
{
namespace
{
class ParallelStep : public testing::Test
{
protected:
    void SetUp() override { m_saved = b2_jobOptions; }
    void TearDown() override
    {
        b2_jobOptions = m_saved;
        DestroyJobQueue();
    }
    void UseWorkers(int workers, bool sorting, int costThreshold = 100)
    {
        DestroyJobQueue();
        CreateJobQueue(workers);
        b2JobOptions options;
        options.useMultithreading = workers >= 0;
        options.useConsistencySorting = sorting;
        // Small per-job counts so a test-sized world is split into many jobs.
        options.m_NewContactsPerJob = 4;
        options.m_CollideContactsPerJob = 8;
        options.m_ClearFlagsPerJob = 8;
        options.m_ClearBodyForcesPerJob = 8;
        options.m_SyncDiscreteFixturesPerJob = 4;
        options.m_SyncContinuousFixturesPerJob = 2;
        options.m_FindNearestContactsPerJob = 2;
        options.m_UpdateTriggerContactsPerJob = 4;
        options.m_IslandSolverBodiesPerJob = 4;
        options.m_IslandSolverContactsPerJob = 4;
        options.m_IslandSolverCostThreshold = costThreshold;
        b2_jobOptions = options;
    }
    b2JobOptions m_saved;
};

// Mixed circles and boxes dropped on a ground with a sensor band across the pile.
void ParallelTests_BuildPile(b2World& world)
{
    TestMakeGround(world, 30.0f);
    b2BodyDef sd;
    sd.position.Set(0.0f, 2.0f);
    b2Body* sensorBody = world.CreateBody(&sd);
    TestAddSensorBox(sensorBody, 20.0f, 0.5f);
    for (int i = 0; i < 120; ++i)
    {
        b2Vec2 p(-10.0f + (float)(i % 20) * 1.05f, 1.0f + (float)(i / 20) * 1.1f);
        if ((i * 7) % 3 == 0)
            TestMakeCircle(world, p, 0.45f);
        else
            TestMakeBox(world, p, 0.45f);
    }
}

// A small fast circle with continuous collision.
b2Body* ParallelTests_MakeBullet(b2World& world, b2Vec2 position, b2Vec2 velocity)
{
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.bullet = true;
    bd.position = position;
    bd.linearVelocity = velocity;
    b2Body* shot = world.CreateBody(&bd);
    b2CircleShape circle;
    circle.m_radius = 0.1f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1.0f;
    shot->CreateFixture(&fd);
    return shot;
}

struct Snapshot
{
    std::vector<float> state;
    std::vector<const void*> contactOrder;
};

Snapshot ParallelTests_Snap(b2World& world, int steps)
{
    Snapshot snap;
    for (int i = 0; i < steps; ++i)
        world.Step(kDt, 8, 3);
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
    {
        snap.state.push_back(b->GetPosition().x);
        snap.state.push_back(b->GetPosition().y);
        snap.state.push_back(b->GetAngle());
        snap.state.push_back(b->GetLinearVelocity().x);
    }
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
    {
        snap.contactOrder.push_back(c->GetFixtureA());
        snap.contactOrder.push_back(c->GetFixtureB());
    }
    return snap;
}

TEST_F(ParallelStep, ConsistencySortingMakesWorkerCountIrrelevant)
{
    std::vector<Snapshot> snaps;
    std::vector<std::vector<int>> fixtureOrders;
    for (int workers : {1, 2, 8})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers, true);
        b2World world(b2Vec2(0.0f, -10.0f));
        world.SetAllowSleeping(false); // the sleep decision is taken per job range
        ParallelTests_BuildPile(world);
        Snapshot snap = ParallelTests_Snap(world, 90);
        // Fixtures are recreated per world: compare the creation order by body order instead.
        std::vector<const void*> bodyOrder;
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
            bodyOrder.push_back(b->GetFixtureList());
        std::vector<int> order;
        for (const void* f : snap.contactOrder)
        {
            for (size_t i = 0; i < bodyOrder.size(); ++i)
                if (bodyOrder[i] == f)
                    order.push_back((int)i);
        }
        EXPECT_GT(world.GetContactCount(), 100);
        fixtureOrders.push_back(order);
        snaps.push_back(snap);
    }
    for (size_t i = 1; i < snaps.size(); ++i)
    {
        EXPECT_EQ(fixtureOrders[i], fixtureOrders[0]) << "contact creation order differs";
        EXPECT_EQ(snaps[i].state, snaps[0].state) << "simulation differs";
    }
}

TEST_F(ParallelStep, OneIslandPerBatchMatchesTheSerialStep)
{
    std::vector<float> serialState;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 0)
        {
            UseWorkers(0, true);
            b2_jobOptions.useMultithreading = false;
        }
        else
        {
            UseWorkers(4, true, 1);
        }
        b2World world(b2Vec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        ParallelTests_BuildPile(world);
        Snapshot snap = ParallelTests_Snap(world, 60);
        if (pass == 0)
        {
            serialState = snap.state;
            continue;
        }
        ASSERT_EQ(snap.state.size(), serialState.size());
        for (size_t i = 0; i < serialState.size(); ++i)
            EXPECT_NEAR(snap.state[i], serialState[i], 1e-3f) << i;
    }
}

// Checks that every pre-solve report passes the manifold the contact held when the previous step
// ended (impulses included), or an empty one for a contact that starts touching.
class ParallelTests_OldManifoldListener : public b2ContactListener
{
public:
    void BeginContact(b2Contact* c) override { Forget(c); }
    void PreSolve(b2Contact* c, const b2Manifold* old) override
    {
        ++reports;
        const b2Manifold* expected = Find(c);
        if (expected == nullptr)
        {
            EXPECT_EQ(old->pointCount, 0);
            return;
        }
        ASSERT_EQ(old->pointCount, expected->pointCount);
        EXPECT_EQ(old->type, expected->type);
        for (int i = 0; i < old->pointCount; ++i)
        {
            EXPECT_EQ(old->points[i].id.key, expected->points[i].id.key);
            EXPECT_EQ(old->points[i].normalImpulse, expected->points[i].normalImpulse);
            EXPECT_EQ(old->points[i].tangentImpulse, expected->points[i].tangentImpulse);
            withImpulse += expected->points[i].normalImpulse > 0.0f ? 1 : 0;
        }
    }
    void SnapAfterStep(b2World& world)
    {
        ends.clear();
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            ends.push_back({c, *c->GetManifold()});
    }
    int reports = 0;
    int withImpulse = 0;

private:
    const b2Manifold* Find(const b2Contact* c) const
    {
        for (const auto& entry : ends)
            if (entry.first == c)
                return &entry.second;
        return nullptr;
    }
    void Forget(const b2Contact* c)
    {
        for (auto& entry : ends)
            if (entry.first == c)
                entry.first = nullptr;
    }
    std::vector<std::pair<const b2Contact*, b2Manifold>> ends;
};

TEST_F(ParallelStep, PreSolveReportsTheManifoldOfThePreviousStep)
{
    for (int workers : {-1, 1, 2})
    {
        SCOPED_TRACE(workers);
        UseWorkers(workers, true);
        b2World world(b2Vec2(0.0f, -10.0f));
        ParallelTests_OldManifoldListener listener;
        world.SetContactListener(&listener);
        dynamic_array<b2Body*> boxes;
        TestMakePyramid(world, 8, &boxes);
        for (int i = 0; i < 30; ++i)
        {
            world.Step(kDt, 8, 3);
            listener.SnapAfterStep(world);
        }
        EXPECT_GT(listener.reports, 30 * 40);
        EXPECT_GT(listener.withImpulse, 29 * 40); // warm-started points were seen
    }
}

TEST_F(ParallelStep, BatchesFollowTheCostThreshold)
{
    struct Case
    {
        int threshold;
        bool oneBatch;
    };
    const Case cases[] = {{1000000, true}, {1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        UseWorkers(2, false, c.threshold);
        b2World world(b2Vec2(0.0f, -10.0f));
        TestMakeGround(world);
        for (int i = 0; i < 10; ++i)
            TestMakeBox(world, b2Vec2(-18.0f + 4.0f * i, 0.5f)); // ten separate islands on one ground
        world.Step(kDt, 8, 3);
        world.Step(kDt, 8, 3);
        EXPECT_EQ(world.m_lastBatchCount, c.oneBatch ? 1 : 10);
        // The shared static ground is in every batch and never moves.
        EXPECT_EQ(world.GetStaticBodies()[0]->GetPosition().y, -0.5f);
    }
}

TEST_F(ParallelStep, PileSleepsAndBulletsStopWithEightWorkers)
{
    UseWorkers(8, true);
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        dynamic_array<b2Body*> boxes(kMemTempAlloc);
        TestMakePyramid(world, 12, &boxes);
        int steps = 0;
        while (TestCountAwake(world) > 0 && steps < 1200)
        {
            world.Step(kDt, 8, 3);
            ++steps;
        }
        EXPECT_EQ(TestCountAwake(world), 0);
        EXPECT_NEAR(boxes.back()->GetPosition().x, 0.0f, 0.05f);
    }
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        TestMakeBox(world, b2Vec2(10.0f, 0.0f), 0.05f, b2_staticBody);
        for (int i = 0; i < 20; ++i) // enough bullets to split the minimum search over jobs
            ParallelTests_MakeBullet(world, b2Vec2(0.0f, -5.0f + 0.5f * i), b2Vec2(300.0f, 0.0f));
        b2BodyDef wd;
        wd.position.Set(10.0f, 0.0f);
        b2Body* wall = world.CreateBody(&wd);
        b2PolygonShape wallShape;
        wallShape.SetAsBox(0.05f, 6.0f);
        b2FixtureDef wfd;
        wfd.shape = &wallShape;
        wall->CreateFixture(&wfd);
        for (int i = 0; i < 30; ++i)
            world.Step(kDt, 8, 3);
        for (b2Body* b : world.GetNonStaticBodies())
            EXPECT_LT(b->GetPosition().x, 10.0f);
    }
}
// A body whose state was broken from outside (a NaN velocity, an infinite pose written straight into
// its fields) is stopped and, with a broken pose, put back at the origin: whether the step runs
// serially or on jobs, nothing non-finite may reach its sweep or the broad phase's bounds.
TEST_F(ParallelStep, NonFiniteBodyIsStoppedAndResetByEveryExecutor)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        int workers; // -1: the serial step
        b2Vec2 velocity;
        b2Vec2 centre; // a finite centre keeps the pose
        bool poseBroken;
    } cases[] = {
        {"serial, velocity", -1, b2Vec2(nan, 0.0f), b2Vec2(3.0f, 0.6f), false},
        {"serial, pose", -1, b2Vec2(0.0f, 0.0f), b2Vec2(inf, 0.6f), true},
        {"jobs, velocity", 2, b2Vec2(nan, 0.0f), b2Vec2(3.0f, 0.6f), false},
        {"jobs, pose", 2, b2Vec2(0.0f, 0.0f), b2Vec2(inf, 0.6f), true},
        {"jobs, pose, one worker", 1, b2Vec2(0.0f, 0.0f), b2Vec2(nan, nan), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseWorkers(c.workers, true);
        b2World world(b2Vec2(0.0f, -10.0f));
        ParallelTests_BuildPile(world);
        b2Body* victim = TestMakeBox(world, b2Vec2(3.0f, 0.6f), 0.4f);
        victim->m_linearVelocity = c.velocity;
        victim->m_sweep.c = c.centre;
        ScopedLogCapture capture;
        for (int i = 0; i < 3; ++i)
            world.Step(kDt, 8, 3);
        EXPECT_TRUE(capture.Contains("non-finite"));
        EXPECT_TRUE(victim->m_sweep.c.IsValid() && victim->m_sweep.c0.IsValid());
        EXPECT_TRUE(b2IsValid(victim->m_sweep.a) && b2IsValid(victim->m_sweep.a0));
        if (c.poseBroken)
        {
            EXPECT_LT(victim->GetPosition().Length(), 1.0f) << "a broken pose restarts at the origin";
        }
        b2Fixture* f = victim->GetFixtureList();
        for (int i = 0; i < f->m_proxyCount; ++i)
        {
            const b2AABB& box = f->GetProxies()[i].aabb;
            EXPECT_TRUE(box.lowerBound.IsValid() && box.upperBound.IsValid());
        }
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
            EXPECT_TRUE(b->GetPosition().IsValid() && b2IsValid(b->GetAngle()));
    }
}

} // namespace
} // namespace physics2d

namespace physics2d
{
namespace
{
// A small deterministic generator for the random scenes.
struct ParallelTests_Random
{
    unsigned state;
    unsigned Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Below(int n) { return (int)(Next() % (unsigned)n); }
    float Range(float lo, float hi) { return lo + (hi - lo) * (float)(Next() & 0xFFFF) / 65535.0f; }
};

// Clusters of every kind the island rules distinguish, side by side on one ground: stacks and
// circle piles (some starting asleep), hinged chains (one hinged to a static post), kinematic
// platforms carrying boxes and touching a neighbour, a disabled body inside a pile, a box in the air,
// a dynamic sensor and a static sensor band across several clusters.
void ParallelTests_BuildRandomIslands(b2World& world, unsigned seed)
{
    ParallelTests_Random rng{seed};
    b2Body* ground = TestMakeGround(world, 80.0f);
    b2BodyDef sd;
    sd.position.Set(-20.0f, 3.0f);
    TestAddSensorBox(world.CreateBody(&sd), 15.0f, 1.0f);
    for (int c = 0; c < 16; ++c)
    {
        float x = -70.0f + 9.0f * (float)c;
        switch (rng.Below(6))
        {
        case 0:
        {
            int n = 1 + rng.Below(5);
            for (int i = 0; i < n; ++i)
            {
                b2Body* box = TestMakeBox(world, b2Vec2(x + rng.Range(-0.1f, 0.1f), 0.5f + 1.0f * (float)i), 0.5f);
                if (rng.Below(4) == 0)
                    box->SetAwake(false);
            }
            break;
        }
        case 1:
        {
            int n = 2 + rng.Below(5);
            for (int i = 0; i < n; ++i)
            {
                b2Body* ball = TestMakeCircle(world, b2Vec2(x + rng.Range(-1.0f, 1.0f), 0.5f + 0.9f * (float)i), 0.45f);
                if (i == 1 && rng.Below(2) == 0)
                    ball->SetActive(false);
            }
            break;
        }
        case 2:
        {
            b2Body* post = TestMakeBox(world, b2Vec2(x, 4.0f), 0.3f, b2_staticBody);
            b2Body* previous = rng.Below(2) == 0 ? post : nullptr;
            int n = 2 + rng.Below(4);
            for (int i = 0; i < n; ++i)
            {
                b2Body* link = TestMakeBox(world, b2Vec2(x + 0.8f * (float)(i + 1), 4.0f), 0.3f);
                if (previous)
                {
                    b2RevoluteJointDef def;
                    def.Initialize(previous, link, b2Vec2(x + 0.8f * (float)i + 0.4f, 4.0f));
                    world.CreateJoint(&def);
                }
                previous = link;
            }
            break;
        }
        case 3:
        {
            b2Body* platform = TestMakeBox(world, b2Vec2(x, 1.5f), 1.0f, b2_kinematicBody);
            platform->SetLinearVelocity(b2Vec2(rng.Range(-2.0f, 2.0f), 0.0f));
            int n = 1 + rng.Below(3);
            for (int i = 0; i < n; ++i)
                TestMakeBox(world, b2Vec2(x + rng.Range(-0.5f, 0.5f), 3.0f + 1.0f * (float)i), 0.4f);
            break;
        }
        case 4:
        {
            b2Body* box = TestMakeBox(world, b2Vec2(x, 6.0f + rng.Range(0.0f, 4.0f)), 0.5f);
            if (rng.Below(2) == 0)
                TestAddSensorBox(box, 1.5f, 1.5f);
            break;
        }
        default:
        {
            // A hinge to the ground itself: a joint link to a static body.
            b2Body* box = TestMakeBox(world, b2Vec2(x, 1.0f), 0.5f);
            b2RevoluteJointDef def;
            def.Initialize(ground, box, b2Vec2(x - 0.5f, 0.5f));
            world.CreateJoint(&def);
            TestMakeCircle(world, b2Vec2(x + 0.2f, 2.5f), 0.4f);
            break;
        }
        }
    }
}

// What the serial step's flood fill finds, island by island in seed order.
struct ParallelTests_FloodIsland
{
    int seed = 0;
    int bodies = 0;
    int contacts = 0;
    int joints = 0;
    int staticLinks = 0;
};

struct ParallelTests_CountingSink
{
    ParallelTests_FloodIsland* island;
    void AddStatic(b2Body*) { ++island->staticLinks; }
    void AddBody(b2Body*) { ++island->bodies; }
    void AddContact(b2Contact*) { ++island->contacts; }
    void AddJoint(b2Joint*) { ++island->joints; }
};

std::vector<ParallelTests_FloodIsland> ParallelTests_FloodAll(b2World& world)
{
    std::vector<ParallelTests_FloodIsland> islands;
    std::vector<b2Body*> stack(world.GetNonStaticBodies().size() + 1);
    const unsigned short seedMask = b2Body::e_islandFlag | b2Body::e_awakeFlag | b2Body::e_activeFlag;
    const unsigned short seedValue = b2Body::e_awakeFlag | b2Body::e_activeFlag;
    for (size_t i = 0; i < world.GetNonStaticBodies().size(); ++i)
    {
        b2Body* seed = world.GetNonStaticBodies()[i];
        if ((seed->m_flags & seedMask) != seedValue)
            continue;
        ParallelTests_FloodIsland island;
        island.seed = (int)i;
        ParallelTests_CountingSink sink{&island};
        b2FloodIsland(seed, stack.data(), sink);
        islands.push_back(island);
    }
    return islands;
}

// Per step: every body's pose, velocities and awake flag, bit for bit.
std::vector<float> ParallelTests_Trace(b2World& world, int steps)
{
    std::vector<float> trace;
    for (int s = 0; s < steps; ++s)
    {
        world.Step(kDt, 8, 3);
        for (b2Body* b : world.GetNonStaticBodies())
        {
            trace.insert(trace.end(), {b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                                       b->GetLinearVelocity().x, b->GetLinearVelocity().y,
                                       b->GetAngularVelocity(), b->IsAwake() ? 1.0f : 0.0f});
        }
    }
    return trace;
}

// Index of the first value that differs bit for bit (the size when none does).
size_t ParallelTests_FirstDifference(const std::vector<float>& expected, const std::vector<float>& actual)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (memcmp(&expected[i], &actual[i], sizeof(float)) != 0)
            return i;
    }
    return expected.size();
}
} // namespace

// The search lists the islands the flood fill finds, in the same order, with the members each walk
// adds; on random scenes at several moments (falling, settling, asleep, woken by a kick).
TEST_F(ParallelStep, IslandSearchListsTheFloodFillsIslands)
{
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        UseWorkers(seed % 2 == 0 ? 3 : 0, true);
        b2World world(b2Vec2(0.0f, -10.0f));
        ParallelTests_BuildRandomIslands(world, seed);
        int checked = 0;
        for (int step = 1; step <= 120; ++step)
        {
            world.Step(kDt, 8, 3);
            if (step == 90)
                world.GetNonStaticBodies()[seed % world.GetNonStaticBodies().size()]->SetAwake(true);
            if (step % 15 != 0)
                continue;
            b2IslandSearch search(&world);
            search.Run(); // clears the island flags the last step left for the flood fill below
            std::vector<ParallelTests_FloodIsland> expected = ParallelTests_FloodAll(world);
            ASSERT_EQ(search.GetIslandCount(), (int)expected.size()) << "step " << step;
            for (int k = 0; k < search.GetIslandCount(); ++k)
            {
                EXPECT_EQ(search.GetSeed(k), expected[k].seed) << "step " << step << " island " << k;
                EXPECT_EQ(search.GetBodyCount(k), expected[k].bodies) << "step " << step << " island " << k;
                EXPECT_EQ(search.GetContactCount(k), expected[k].contacts) << "step " << step << " island " << k;
                EXPECT_EQ(search.GetJointCount(k), expected[k].joints) << "step " << step << " island " << k;
                EXPECT_EQ(search.GetStaticLinkCount(k), expected[k].staticLinks)
                    << "step " << step << " island " << k;
            }
            checked += search.GetIslandCount();
        }
        EXPECT_GT(checked, 16) << "the scene must hold islands to compare";
    }
}

// With islands walked and solved on jobs, batched small or chained large, every body's state and
// awake flag equals the serial step's bit for bit after every step, whatever the worker count.
TEST_F(ParallelStep, RandomIslandsMatchTheSerialStepBitForBit)
{
    struct Case
    {
        int workers;
        int costThreshold;
        int perJob; // bodies and contacts per job: small values chain the larger islands
    } cases[] = {{1, 100, 4}, {4, 1, 4}, {4, 1000000, 4}, {8, 100, 1000}, {2, 1000000, 1000}};
    const int steps = 150;
    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        UseWorkers(-1, true);
        b2_jobOptions.useMultithreading = false;
        std::vector<float> serial;
        {
            b2World world(b2Vec2(0.0f, -10.0f));
            ParallelTests_BuildRandomIslands(world, seed);
            serial = ParallelTests_Trace(world, steps);
            // The scene must exercise the sleep rule: some body ends the run asleep.
            EXPECT_LT(TestCountAwake(world), (int)world.GetNonStaticBodies().size());
        }
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", workers " << c.workers << ", threshold "
                                            << c.costThreshold << ", per job " << c.perJob);
            UseWorkers(c.workers, true, c.costThreshold);
            b2_jobOptions.m_IslandSolverBodiesPerJob = c.perJob;
            b2_jobOptions.m_IslandSolverContactsPerJob = c.perJob;
            b2World world(b2Vec2(0.0f, -10.0f));
            ParallelTests_BuildRandomIslands(world, seed);
            std::vector<float> parallel = ParallelTests_Trace(world, steps);
            ASSERT_EQ(parallel.size(), serial.size());
            size_t firstDifference = ParallelTests_FirstDifference(serial, parallel);
            EXPECT_EQ(firstDifference, serial.size())
                << "first difference in step " << firstDifference / (serial.size() / steps);
        }
    }
}
} // namespace physics2d

namespace physics2d
{
namespace
{
// Pushes every dynamic body of a contact whenever it is about to be solved, in the discrete and the
// continuous phase alike: forces applied from inside the step that the step's end must clear.
class ParallelTests_PushingListener : public b2ContactListener
{
public:
    void PreSolve(b2Contact* c, const b2Manifold*) override
    {
        for (b2Body* body : {c->m_bodyA, c->m_bodyB})
        {
            if (body->GetType() == b2_dynamicBody)
                body->ApplyForce(b2Vec2(3.0f, 40.0f), body->GetWorldCenter() + b2Vec2(0.1f, 0.0f), false);
        }
        ++reports;
    }
    int reports = 0;
};

// The random islands with bullets dropped onto the ground at staggered heights, so that the
// continuous phase finds impacts (and calls the listener) on several steps.
void ParallelTests_BuildIslandsWithBullets(b2World& world, unsigned seed)
{
    ParallelTests_BuildRandomIslands(world, seed);
    for (int i = 0; i < 6; ++i)
        ParallelTests_MakeBullet(world, b2Vec2(-60.0f + 19.0f * (float)i, 4.0f + 3.0f * (float)i),
                                 b2Vec2(0.0f, -120.0f));
}

// Per step a force on every third body before stepping (inactive bodies too), plus the listener's
// pushes; halfway the inactive bodies are activated, so a force they kept would show.
std::vector<float> ParallelTests_PushedTrace(b2World& world, int steps)
{
    std::vector<float> trace;
    for (int s = 0; s < steps; ++s)
    {
        const dynamic_array<b2Body*>& bodies = world.GetNonStaticBodies();
        if (s == steps / 2)
        {
            for (b2Body* body : std::vector<b2Body*>(bodies.begin(), bodies.end()))
                body->SetActive(true);
        }
        for (size_t i = s % 3; i < bodies.size(); i += 3)
            bodies[i]->ApplyForce(b2Vec2(-5.0f, 20.0f), bodies[i]->GetWorldCenter(), false);
        std::vector<float> step = ParallelTests_Trace(world, 1);
        trace.insert(trace.end(), step.begin(), step.end());
    }
    return trace;
}
} // namespace

// Forces applied before the step and from the listener inside it (discrete and continuous phase)
// act for that step only, whichever executor clears them: small per-job counts chain the larger
// islands (the fixtures are synchronised by a pass of their own), large ones solve every island in
// its walk job (which synchronises the fixtures and clears the forces).
TEST_F(ParallelStep, ForcesFromInsideTheStepAreClearedLikeTheSerialStep)
{
    const int steps = 90;
    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        SCOPED_TRACE(seed);
        UseWorkers(-1, true);
        b2_jobOptions.useMultithreading = false;
        std::vector<float> serial;
        int serialReports = 0;
        {
            b2World world(b2Vec2(0.0f, -10.0f));
            ParallelTests_PushingListener listener;
            world.SetContactListener(&listener);
            ParallelTests_BuildIslandsWithBullets(world, seed);
            serial = ParallelTests_PushedTrace(world, steps);
            serialReports = listener.reports;
        }
        EXPECT_GT(serialReports, 0);
        for (int perJob : {4, 1000})
        {
            SCOPED_TRACE(perJob);
            UseWorkers(4, true);
            b2_jobOptions.m_IslandSolverBodiesPerJob = perJob;
            b2_jobOptions.m_IslandSolverContactsPerJob = perJob;
            b2World world(b2Vec2(0.0f, -10.0f));
            ParallelTests_PushingListener listener;
            world.SetContactListener(&listener);
            ParallelTests_BuildIslandsWithBullets(world, seed);
            std::vector<float> parallel = ParallelTests_PushedTrace(world, steps);
            EXPECT_EQ(listener.reports, serialReports);
            ASSERT_EQ(parallel.size(), serial.size());
            size_t firstDifference = ParallelTests_FirstDifference(serial, parallel);
            EXPECT_EQ(firstDifference, serial.size())
                << "first difference in step " << firstDifference / (serial.size() / steps);
        }
    }
}
} // namespace physics2d
