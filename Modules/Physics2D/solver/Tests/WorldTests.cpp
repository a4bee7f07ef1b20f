// World-level behaviour: resting and stacking, sleeping, bullets and tunnelling, restitution,
// sensors, body arrays, the zero step, bad input, and that a warm step allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/Tests/SolverTestUtils.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"

namespace physics2d
{
namespace
{
TEST(World, BoxRestsOnGroundWithoutDrift)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    TestMakeGround(world);
    b2Body* box = TestMakeBox(world, b2Vec2(0.0f, 2.0f));
    for (int i = 0; i < 180; ++i)
        world.Step(kDt, 8, 3);
    // Resting height: half extent plus the contact skins of both polygons, within the slop.
    EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.03f);
    EXPECT_NEAR(box->GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-3f);
    EXPECT_FALSE(box->IsAwake());
}

TEST(World, Pyramid20ComesToRestAndSleeps)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    dynamic_array<b2Body*> boxes(kMemTempAlloc);
    TestMakePyramid(world, 20, &boxes);
    ASSERT_EQ(boxes.size(), 210u);
    b2Vec2 topStart = boxes.back()->GetPosition();
    int steps = 0;
    while (TestCountAwake(world) > 0 && steps < 1200)
    {
        world.Step(kDt, 8, 3);
        ++steps;
    }
    EXPECT_EQ(TestCountAwake(world), 0) << "still awake after " << steps << " steps";
    // The pyramid stands: the top box sank only by the settling of 20 rows of contacts.
    b2Vec2 topEnd = boxes.back()->GetPosition();
    EXPECT_NEAR(topEnd.x, topStart.x, 0.05f);
    EXPECT_NEAR(topEnd.y, topStart.y, 0.5f);
    for (b2Body* b : boxes)
        EXPECT_LT(std::fabs(b->GetAngle()), 0.05f);
}

struct TunnelCase
{
    bool bullet;
    bool expectStopped;
};

TEST(World, BulletsStopAtThinWallNonBulletsTunnel)
{
    const TunnelCase cases[] = {{true, true}, {false, false}};
    for (const TunnelCase& tc : cases)
    {
        SCOPED_TRACE(tc.bullet ? "bullet" : "non-bullet");
        b2World world(b2Vec2(0.0f, 0.0f));
        b2BodyDef wd;
        wd.position.Set(10.0f, 0.0f);
        b2Body* wall = world.CreateBody(&wd);
        b2PolygonShape wallShape;
        wallShape.SetAsBox(0.05f, 5.0f);
        b2FixtureDef wfd;
        wfd.shape = &wallShape;
        wall->CreateFixture(&wfd);

        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(0.0f, 0.0f);
        bd.bullet = tc.bullet;
        bd.linearVelocity.Set(300.0f, 0.0f); // 5 units per step against a 0.1 wall
        b2Body* shot = world.CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(0.1f, 0.1f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.density = 1.0f;
        shot->CreateFixture(&fd);
        for (int i = 0; i < 30; ++i)
            world.Step(kDt, 8, 3);
        if (tc.expectStopped)
            EXPECT_LT(shot->GetPosition().x, 10.0f);
        else
            EXPECT_GT(shot->GetPosition().x, 10.0f);
    }
}

TEST(World, RestitutionNeedsApproachAboveThreshold)
{
    struct Case
    {
        float speed;
        bool bounces;
    };
    const Case cases[] = {{0.9f, false}, {5.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        b2World world(b2Vec2(0.0f, 0.0f));
        TestMakeGround(world);
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(0.0f, 0.5f + 2.0f * b2_polygonRadius + c.speed / 60.0f);
        bd.linearVelocity.Set(0.0f, -c.speed);
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.density = 1.0f;
        fd.restitution = 0.5f;
        body->CreateFixture(&fd);
        float maxUp = -1.0f;
        for (int i = 0; i < 10; ++i)
        {
            world.Step(kDt, 8, 3);
            maxUp = b2Max(maxUp, body->GetLinearVelocity().y);
        }
        if (c.bounces)
            EXPECT_NEAR(maxUp, 0.5f * c.speed, 0.2f * c.speed);
        else
            EXPECT_LT(maxUp, 0.05f);
    }
}

class RecordingListener : public b2ContactListener
{
public:
    void BeginContact(b2Contact*) override { ++begins; }
    void EndContact(b2Contact*) override { ++ends; }
    void PreSolve(b2Contact*, const b2Manifold*) override { ++preSolves; }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++postSolves; }
    int begins = 0, ends = 0, preSolves = 0, postSolves = 0;
};

TEST(World, ZeroStepCollidesButDoesNotSolve)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    TestMakeGround(world);
    b2Body* box = TestMakeBox(world, b2Vec2(0.0f, 0.5f));
    box->ApplyForce(b2Vec2(5.0f, 0.0f), box->GetWorldCenter(), true);
    world.Step(0.0f, 8, 3);
    EXPECT_EQ(listener.begins, 1);     // new contact found and collided
    EXPECT_EQ(listener.postSolves, 0); // nothing solved
    EXPECT_EQ(box->GetPosition().y, 0.5f);
    EXPECT_EQ(box->m_force.x, 0.0f);  // forces still cleared
    EXPECT_EQ(world.m_inv_dt0, 0.0f); // the previous step rate is kept

    // Negative and non-finite steps are treated as zero, with a warning.
    ScopedLogCapture capture;
    world.Step(std::numeric_limits<float>::quiet_NaN(), 8, 3);
    world.Step(-1.0f, 8, 3);
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(capture.Contains("step time"));
    EXPECT_EQ(box->GetPosition().y, 0.5f);
}

TEST(World, StartAsleepBodyIsNotWokenByEarlyContacts)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* mover = TestMakeBox(world, b2Vec2(0.0f, 0.0f));
    mover->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.awake = false;
    bd.position.Set(0.9f, 0.0f);
    b2Body* sleeper = world.CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    sleeper->CreateFixture(&fd);
    EXPECT_FALSE(sleeper->IsAwake());
    world.m_flags |= b2World::e_newFixture;
    world.m_parts->contactManager.FindNewContacts(); // contact made before the discrete phase
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_FALSE(sleeper->IsAwake());
    world.Step(kDt, 8, 3);
    world.Step(kDt, 8, 3); // after a discrete phase the touching contact wakes it
    EXPECT_TRUE(sleeper->IsAwake());
}

TEST(World, StaticBodiesAreNeverAwakeAndSensorsWakeByRule)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* ground = TestMakeGround(world);
    ground->SetAwake(true);
    EXPECT_FALSE(ground->IsAwake());

    // A static sensor wakes a sleeping body when their contact is created; a moving sensor does not.
    struct Case
    {
        b2BodyType sensorType;
        bool wakes;
    };
    const Case cases[] = {{b2_staticBody, true}, {b2_dynamicBody, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sensorType);
        b2World w(b2Vec2(0.0f, 0.0f));
        b2BodyDef sd;
        sd.type = c.sensorType;
        b2Body* sensorBody = w.CreateBody(&sd);
        b2CircleShape circle;
        circle.m_radius = 1.0f;
        b2FixtureDef sfd;
        sfd.shape = &circle;
        sfd.isSensor = true;
        sfd.density = 5.0f;
        sensorBody->CreateFixture(&sfd);
        if (c.sensorType == b2_dynamicBody)
        {
            EXPECT_EQ(sensorBody->GetMass(), 1.0f); // a sensor adds no mass, even with a density
        }
        b2Body* other = TestMakeBox(w, b2Vec2(0.5f, 0.0f));
        other->SetAwake(false);
        sensorBody->SetAwake(false);
        w.m_parts->contactManager.FindNewContacts();
        EXPECT_EQ(w.GetContactCount(), 1);
        EXPECT_EQ(other->IsAwake(), c.wakes);
    }
}

TEST(World, BodyArraysFollowTypeChangesAndDestruction)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2Body* s0 = TestMakeBox(world, b2Vec2(0, 0), 0.5f, b2_staticBody);
    b2Body* s1 = TestMakeBox(world, b2Vec2(5, 0), 0.5f, b2_staticBody);
    b2Body* s2 = TestMakeBox(world, b2Vec2(10, 0), 0.5f, b2_staticBody);
    b2Body* k = TestMakeBox(world, b2Vec2(0, 5), 0.5f, b2_kinematicBody);
    ASSERT_EQ(world.GetStaticBodies().size(), 3u);
    world.DestroyBody(s0);
    ASSERT_EQ(world.GetStaticBodies().size(), 2u);
    EXPECT_EQ(world.GetStaticBodies()[0], s2);
    EXPECT_EQ(s2->GetArrayIndex(), 0);
    EXPECT_EQ(s1->GetArrayIndex(), 1);

    k->SetType(b2_dynamicBody);
    EXPECT_EQ(world.GetNonStaticBodies().size(), 1u);
    EXPECT_GT(k->GetMass(), 0.0f);
    s1->SetType(b2_dynamicBody);
    EXPECT_EQ(world.GetStaticBodies().size(), 1u);
    EXPECT_EQ(world.GetNonStaticBodies().size(), 2u);
    EXPECT_EQ(world.GetNonStaticBodies()[s1->GetArrayIndex()], s1);
    k->SetType(b2_staticBody);
    EXPECT_EQ(world.GetStaticBodies()[k->GetArrayIndex()], k);
    EXPECT_FALSE(k->IsAwake());
    EXPECT_EQ(k->GetLinearVelocity().y, 0.0f);
}

TEST(World, KinematicPairsTouchButNeverShareAnIsland)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* a = TestMakeBox(world, b2Vec2(0, 0), 0.5f, b2_kinematicBody);
    b2Body* b = TestMakeBox(world, b2Vec2(0.9f, 0), 0.5f, b2_kinematicBody);
    a->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    b->SetLinearVelocity(b2Vec2(-1.0f, 0.0f));
    world.Step(kDt, 8, 3);
    world.Step(kDt, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    EXPECT_TRUE(world.GetContactList()->IsTouching());
    // Not solved: the kinematic bodies pass through each other at their set speeds.
    EXPECT_EQ(a->GetLinearVelocity().x, 1.0f);
    EXPECT_EQ(b->GetLinearVelocity().x, -1.0f);
}

// A moving dynamic sensor touching a resting box does not join the box's island: the box falls
// asleep while the sensor keeps moving across it.
TEST(World, SensorContactsNeverJoinAnIsland)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    TestMakeGround(world);
    b2Body* box = TestMakeBox(world, b2Vec2(0.0f, 0.5f), 0.5f);
    b2BodyDef sd;
    sd.type = b2_dynamicBody;
    sd.position.Set(-0.2f, 1.0f);
    sd.gravityScale = 0.0f;
    sd.linearVelocity.Set(0.1f, 0.0f);
    b2Body* sensor = world.CreateBody(&sd);
    TestAddSensorBox(sensor, 2.0f, 2.0f);
    for (int i = 0; i < 120; ++i)
        world.Step(kDt, 8, 3);
    int touchingSensorContacts = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
    {
        bool sensorPair = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
        touchingSensorContacts += (sensorPair && c->IsTouching()) ? 1 : 0;
    }
    EXPECT_EQ(touchingSensorContacts, 2); // the box and the ground are inside the zone
    EXPECT_TRUE(sensor->IsAwake());
    EXPECT_FALSE(box->IsAwake());
}

TEST(World, BadInputIsRejectedOrClampedWithAMessage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    b2World world(b2Vec2(0.0f, -10.0f));
    TestMakeGround(world);
    ScopedLogCapture capture;

    b2BodyDef bad;
    bad.type = b2_dynamicBody;
    bad.position.Set(nan, 0.0f);
    EXPECT_EQ(world.CreateBody(&bad), nullptr);
    EXPECT_TRUE(capture.Contains("non-finite position"));

    b2BodyDef fastDef;
    fastDef.type = b2_dynamicBody;
    fastDef.linearVelocity.Set(inf, 0.0f);
    b2Body* fast = world.CreateBody(&fastDef);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->GetLinearVelocity().x, 0.0f);

    b2Body* body = TestMakeBox(world, b2Vec2(0, 3));
    EXPECT_FALSE(body->SetLinearVelocity(b2Vec2(nan, 0)));
    EXPECT_FALSE(body->SetAngularVelocity(inf));
    body->SetTransform(b2Vec2(inf, 0), 0.0f);
    EXPECT_EQ(body->GetPosition().x, 0.0f);

    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = -3.0f;
    capture.Clear();
    b2Fixture* negative = fast->CreateFixture(&fd);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->GetDensity(), 0.0f);
    EXPECT_TRUE(capture.Contains("density"));
    EXPECT_EQ(fast->GetMass(), 1.0f); // no positive density: unit mass

    b2CircleShape broken;
    broken.m_radius = nan;
    fd.shape = &broken;
    fd.density = 1.0f;
    EXPECT_EQ(body->CreateFixture(&fd), nullptr);

    // Values written straight into a body are caught by the step instead of spreading NaN.
    body->m_linearVelocity.Set(nan, nan);
    b2Body* other = TestMakeBox(world, b2Vec2(5, 3));
    other->m_sweep.c.Set(inf, 0.0f);
    capture.Clear();
    for (int i = 0; i < 5; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_TRUE(body->GetPosition().IsValid());
    EXPECT_TRUE(other->GetPosition().IsValid());
    EXPECT_TRUE(capture.Contains("non-finite"));
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        EXPECT_TRUE(b->GetPosition().IsValid() && b2IsValid(b->GetAngle()));
}

TEST(World, WarmStepAllocatesNothingFromTheHeap)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    TestMakeGround(world, 60.0f);
    for (int i = 0; i < 60; ++i)
    {
        if (i % 2)
            TestMakeBox(world, b2Vec2(-15.0f + (i % 10) * 3.0f, 1.0f + (i / 10) * 1.2f), 0.4f);
        else
            TestMakeCircle(world, b2Vec2(-15.0f + (i % 10) * 3.0f, 1.0f + (i / 10) * 1.2f), 0.4f);
    }
    world.SetAllowSleeping(false); // keep every phase busy
    for (int i = 0; i < 120; ++i)
        world.Step(kDt, 8, 3);

    const long long callsBefore = b2GetAllocCallCount();
    const SInt64 liveBefore = GetTotalAllocationCount();
    const MemoryLabelStats physicsBefore = GetMemoryLabelStats(kMemPhysics2D);
    for (int i = 0; i < 60; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_EQ(b2GetAllocCallCount(), callsBefore);
    EXPECT_EQ(GetTotalAllocationCount(), liveBefore);
    const MemoryLabelStats physicsAfter = GetMemoryLabelStats(kMemPhysics2D);
    EXPECT_EQ(physicsAfter.allocationCount, physicsBefore.allocationCount);
    EXPECT_EQ(physicsAfter.peakBytes, physicsBefore.peakBytes);
}
} // namespace
} // namespace physics2d

namespace physics2d
{
namespace
{
class ClosestRay : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override
    {
        fixture = f;
        point = p;
        normal = n;
        ++reports;
        return fraction; // clip the ray: only closer hits follow
    }
    b2Fixture* fixture = nullptr;
    b2Vec2 point = b2Vec2(0, 0), normal = b2Vec2(0, 0);
    int reports = 0;
};

class CollectAll : public b2QueryCallback
{
public:
    bool ReportFixture(b2Fixture*) override
    {
        ++count;
        return count < stopAfter;
    }
    int count = 0;
    int stopAfter = 1000;
};

TEST(World, RayCastFindsTheClosestFixtureAndQueriesStopOnRequest)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* nearBox = TestMakeBox(world, b2Vec2(3.0f, 0.0f), 0.5f, b2_staticBody);
    TestMakeBox(world, b2Vec2(6.0f, 0.0f), 0.5f, b2_staticBody);
    TestMakeCircle(world, b2Vec2(9.0f, 0.0f), 0.5f, b2_staticBody);
    ClosestRay ray;
    world.RayCast(&ray, b2Vec2(0.0f, 0.0f), b2Vec2(12.0f, 0.0f));
    ASSERT_NE(ray.fixture, nullptr);
    EXPECT_EQ(ray.fixture->GetBody(), nearBox);
    EXPECT_NEAR(ray.point.x, 2.5f, 1e-4f); // thin polygons are cast without their skin
    EXPECT_NEAR(ray.normal.x, -1.0f, 1e-5f);

    CollectAll all;
    world.QueryAABB(&all, b2AABB{b2Vec2(2.0f, -1.0f), b2Vec2(10.0f, 1.0f)});
    EXPECT_EQ(all.count, 3);
    CollectAll first;
    first.stopAfter = 1;
    world.QueryAABB(&first, b2AABB{b2Vec2(2.0f, -1.0f), b2Vec2(10.0f, 1.0f)});
    EXPECT_EQ(first.count, 1);
}
} // namespace
} // namespace physics2d
