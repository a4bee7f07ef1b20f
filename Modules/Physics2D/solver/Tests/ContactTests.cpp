// Contact life cycle through the world: listener reports (touching and trigger), filtering and
// refiltering, persistent disabling, the per-step motion clamps and the owner seam for mass.
#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Physics2D/solver/Tests/SolverTestUtils.h"

namespace physics2d
{
namespace
{
class CountingListener : public b2ContactListener
{
public:
    void BeginContact(b2Contact* c) override
    {
        ++begins;
        sensorBegins += (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) ? 1 : 0;
    }
    void EndContact(b2Contact* c) override
    {
        ++ends;
        sensorEnds += (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) ? 1 : 0;
    }
    void PreSolve(b2Contact* c, const b2Manifold*) override
    {
        if (disableAll)
            c->m_flags = (c->m_flags | b2Contact::e_persistentDisableFlag) & ~b2Contact::e_enabledFlag;
    }
    int begins = 0, ends = 0, sensorBegins = 0, sensorEnds = 0;
    bool disableAll = false;
};

TEST(Contacts, TriggerReportsUseTheMovedPositions)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    CountingListener listener;
    world.SetContactListener(&listener);
    b2BodyDef sd;
    b2Body* trigger = world.CreateBody(&sd);
    TestAddSensorBox(trigger, 1.0f, 1.0f);
    b2Body* mover = TestMakeCircle(world, b2Vec2(-3.0f, 0.0f), 0.25f);
    mover->SetLinearVelocity(b2Vec2(6.0f, 0.0f)); // 0.1 per step: crosses the zone in ~25 steps
    for (int i = 0; i < 90; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_EQ(listener.sensorBegins, 1);
    EXPECT_EQ(listener.sensorEnds, 1);
    EXPECT_NEAR(mover->GetLinearVelocity().x, 6.0f, 1e-4f); // sensors do not push
}

TEST(Contacts, RefilteringDestroysRejectedContactsAndReportsTheirEnd)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    CountingListener listener;
    world.SetContactListener(&listener);
    TestMakeGround(world);
    b2Body* box = TestMakeBox(world, b2Vec2(0.0f, 0.5f));
    world.Step(kDt, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    ASSERT_EQ(listener.begins, 1);
    b2Filter filter;
    filter.maskBits = 0; // collides with nothing
    box->GetFixtureList()->SetFilterData(filter);
    world.Step(kDt, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.ends, 1);
    for (int i = 0; i < 30; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_LT(box->GetPosition().y, 0.0f); // falls through the ground now

    // Equal positive groups always collide, equal negative groups never do.
    b2Filter a, b;
    a.groupIndex = b.groupIndex = -2;
    b2Fixture* fa = box->GetFixtureList();
    fa->m_filter = a;
    b2ContactFilter defaultFilter;
    b2Fixture* fb = world.GetStaticBodies()[0]->GetFixtureList();
    fb->m_filter = b;
    EXPECT_FALSE(defaultFilter.ShouldCollide(fa, fb));
    fa->m_filter.groupIndex = fb->m_filter.groupIndex = 3;
    fa->m_filter.maskBits = 0;
    EXPECT_TRUE(defaultFilter.ShouldCollide(fa, fb));
}

TEST(Contacts, PersistentDisableKeepsAContactUnsolvedAcrossUpdates)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    CountingListener listener;
    listener.disableAll = true;
    world.SetContactListener(&listener);
    TestMakeGround(world);
    b2Body* box = TestMakeBox(world, b2Vec2(0.0f, 0.6f));
    for (int i = 0; i < 30; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_LT(box->GetPosition().y, 0.0f); // never held up
    // Clearing both flags and enabling the contact makes it solvable again.
    listener.disableAll = false;
    b2World world2(b2Vec2(0.0f, -10.0f));
    world2.SetContactListener(&listener);
    TestMakeGround(world2);
    b2Body* box2 = TestMakeBox(world2, b2Vec2(0.0f, 0.5f));
    world2.Step(kDt, 8, 3);
    b2Contact* c = world2.GetContactList();
    ASSERT_NE(c, nullptr);
    c->m_flags = (c->m_flags | b2Contact::e_persistentDisableFlag) & ~b2Contact::e_enabledFlag;
    world2.Step(kDt, 8, 3);
    EXPECT_FALSE(c->IsEnabled());
    c->m_flags = (c->m_flags & ~b2Contact::e_persistentDisableFlag) | b2Contact::e_enabledFlag;
    for (int i = 0; i < 30; ++i)
        world2.Step(kDt, 8, 3);
    EXPECT_NEAR(box2->GetPosition().y, 0.5f, 0.05f);
}

TEST(Contacts, MotionPerStepIsClampedAndVelocityScaled)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* spinner = TestMakeBox(world, b2Vec2(0.0f, 0.0f));
    spinner->SetAngularVelocity(7.0f * 60.0f); // 7 rad in one step against the 2 pi limit
    b2Body* runner = TestMakeBox(world, b2Vec2(10.0f, 0.0f));
    runner->SetLinearVelocity(b2Vec2(200.0f * 60.0f, 0.0f)); // 200 units in one step against 100
    world.Step(kDt, 8, 3);
    EXPECT_NEAR(spinner->GetAngle(), 2.0f * b2_pi, 1e-3f);
    EXPECT_NEAR(spinner->GetAngularVelocity(), 7.0f * 60.0f * (2.0f * b2_pi / 7.0f), 1e-2f);
    EXPECT_NEAR(runner->GetPosition().x, 110.0f, 1e-2f);
    EXPECT_NEAR(runner->GetLinearVelocity().x, 100.0f * 60.0f, 1e-1f);
}

class TestOwner : public b2BodyOwner
{
public:
    bool GetUseAutoMass() const override { return useAutoMass; }
    float GetMass() const override { return mass; }
    void SetMass(float m) override { mass = m; }
    void UpdateConstraints(b2Body* body) override
    {
        ++updates;
        if (freezeRotation)
            body->SetFixedRotation(true);
    }
    bool useAutoMass = true;
    float mass = 1.0f;
    int updates = 0;
    bool freezeRotation = false;
};

TEST(Contacts, OwnerDecidesTheMass)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    struct Case
    {
        bool autoMass;
        float ownerMass;
        float density;
        float expectedMass;
    };
    const Case cases[] = {
        {true, 0.0f, 2.0f, 2.0f},     // automatic: density times area (1 x 1 box)
        {true, 0.0f, 1e-9f, 0.0001f}, // clamped to the automatic-mass range
        {false, 5.0f, 2.0f, 5.0f},    // the owner's mass, inertia scaled with it
        {false, 3.0f, 0.0f, 3.0f},    // no density: unit mass before the owner replaces it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ownerMass);
        TestOwner owner;
        owner.useAutoMass = c.autoMass;
        owner.mass = c.ownerMass;
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.owner = &owner;
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.density = c.density;
        body->CreateFixture(&fd);
        body->ResetMassData();
        EXPECT_NEAR(body->GetMass(), c.expectedMass, 1e-6f * c.expectedMass + 1e-9f);
        if (c.autoMass)
        {
            EXPECT_EQ(owner.mass, body->GetMass());
        }
        if (c.density > 0.0f && c.expectedMass > 0.001f)
        {
            EXPECT_NEAR(body->GetInertia(), c.expectedMass / 6.0f, 1e-4f); // m (w^2 + h^2) / 12
        }
        EXPECT_GT(owner.updates, 0);
    }
    TestOwner frozen;
    frozen.freezeRotation = true;
    frozen.mass = 2.0f;
    frozen.useAutoMass = false;
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.owner = &frozen;
    b2Body* body = world.CreateBody(&bd);
    body->ResetMassData();
    EXPECT_EQ(body->m_invI, 0.0f);
    EXPECT_EQ(body->GetMass(), 2.0f);
}

TEST(Contacts, DestroyingABodyRemovesItsJointsAndContacts)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    CountingListener listener;
    world.SetContactListener(&listener);
    b2Body* ground = TestMakeGround(world);
    b2Body* a = TestMakeBox(world, b2Vec2(0.0f, 0.5f));
    b2Body* b = TestMakeBox(world, b2Vec2(0.0f, 1.5f));
    b2RevoluteJointDef jd;
    jd.Initialize(a, b, b2Vec2(0.0f, 1.0f));
    world.CreateJoint(&jd);
    for (int i = 0; i < 10; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_EQ(world.GetContactCount(), 1); // a on the ground; a-b is jointed and does not collide
    world.DestroyBody(a);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(b->GetJointList(), nullptr);
    EXPECT_EQ(ground->GetContactList(), nullptr);
    for (int i = 0; i < 60; ++i)
        world.Step(kDt, 8, 3);
    EXPECT_NEAR(b->GetPosition().y, 0.5f, 0.05f); // b fell onto the ground
}

// Contacts per fixture-child pair, and whether any pair has two.
int ContactTests_CountContactsCheckingPairs(b2World& world, bool* duplicate)
{
    int count = 0;
    *duplicate = false;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
    {
        ++count;
        for (b2Contact* d = c->GetNext(); d; d = d->GetNext())
        {
            bool same = c->GetFixtureA() == d->GetFixtureA() && c->GetFixtureB() == d->GetFixtureB() &&
                        c->GetChildIndexA() == d->GetChildIndexA() &&
                        c->GetChildIndexB() == d->GetChildIndexB();
            bool swapped = c->GetFixtureA() == d->GetFixtureB() && c->GetFixtureB() == d->GetFixtureA() &&
                           c->GetChildIndexA() == d->GetChildIndexB() &&
                           c->GetChildIndexB() == d->GetChildIndexA();
            *duplicate = *duplicate || same || swapped;
        }
    }
    return count;
}

// A box over three chain children has one contact per child; the pairs found again when the box
// is touched keep their contacts, and a pair whose contact went away (fixture replaced, its pool
// memory reused; body deactivated) gets exactly one new contact when it overlaps again.
TEST(Contacts, EachOverlappingFixtureChildPairHasExactlyOneContact)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef cd;
    b2Body* ground = world.CreateBody(&cd);
    const b2Vec2 vertices[4] = {b2Vec2(-1.0f, 0.0f), b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f),
                                b2Vec2(2.0f, 0.0f)};
    b2ChainShape chain;
    chain.CreateChain(vertices, 4);
    b2FixtureDef chainDef;
    chainDef.shape = &chain;
    ground->CreateFixture(&chainDef);
    // Spans x 0.1..0.9: its fat box reaches every child's fat box (margins 0.1 each).
    b2Body* box = TestMakeBox(world, b2Vec2(0.5f, 0.3f), 0.4f);

    bool duplicate = true;
    auto stepAndCount = [&](int steps)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(kDt, 8, 3);
        return ContactTests_CountContactsCheckingPairs(world, &duplicate);
    };
    EXPECT_EQ(stepAndCount(1), 3);
    EXPECT_FALSE(duplicate);

    box->SetTransform(box->GetPosition(), 0.0f); // every pair of the box is found again
    EXPECT_EQ(stepAndCount(2), 3);
    EXPECT_FALSE(duplicate);

    b2PolygonShape shape;
    shape.SetAsBox(0.4f, 0.4f);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    box->DestroyFixture(box->GetFixtureList());
    EXPECT_EQ(world.GetContactCount(), 0);
    box->CreateFixture(&fd);
    EXPECT_EQ(stepAndCount(1), 3);
    EXPECT_FALSE(duplicate);

    box->SetActive(false);
    EXPECT_EQ(stepAndCount(1), 0);
    box->SetActive(true);
    EXPECT_EQ(stepAndCount(1), 3);
    EXPECT_FALSE(duplicate);

    // The proxies made on reactivation are the ones the new contacts test: moved apart, they end.
    box->SetTransform(b2Vec2(0.5f, 10.0f), 0.0f);
    EXPECT_EQ(stepAndCount(1), 0);
}
} // namespace
} // namespace physics2d
