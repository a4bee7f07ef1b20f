// Transforms and bodies in step both ways: simulation results written back by depth, user moves
// teleporting bodies, collider rebuilds on real transform changes only, and pose interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"

typedef Physics2DSceneTest Physics2DTransformSyncTest;

TEST_F(Physics2DTransformSyncTest, AFallingBodyMovesItsTransformAndLandsOnTheGround)
{
    GameObject& floor = MakeObject("floor", Vector3f(0, -1, 0));
    BoxCollider2D& floorBox = Add<BoxCollider2D>(floor);
    floorBox.SetSize(Vector2f(20, 1));
    GameObject& ball = MakeObject("ball", Vector3f(0, 5, 3));
    Rigidbody2D& rb = Add<Rigidbody2D>(ball);
    Add<CircleCollider2D>(ball);

    float lastY = 5.0f;
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(Step());
        const Vector3f p = ball.GetTransformPtr()->GetPosition();
        EXPECT_LT(p.y, lastY);
        EXPECT_FLOAT_EQ(p.y, rb.GetBody()->GetPosition().y);
        EXPECT_FLOAT_EQ(p.z, 3.0f); // depth in the scene is kept
        lastY = p.y;
    }
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Step());
    // Resting on the floor's top (y = -0.5) with its radius of 0.5.
    EXPECT_NEAR(ball.GetTransformPtr()->GetPosition().y, 0.0f, 0.05f);
}

TEST_F(Physics2DTransformSyncTest, MovingTheTransformTeleportsTheBody)
{
    GameObject& go = MakeObject("moved");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    rb.SetGravityScale(0.0f);
    rb.SetSleeping(true);
    go.GetTransformPtr()->SetPosition(Vector3f(7, 8, 0));
    go.GetTransformPtr()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.0f));
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, 0.0f); // not before a sync
    m_Manager.SyncTransforms();
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().y, 8.0f);
    EXPECT_NEAR(rb.GetBody()->GetAngle(), 1.0f, 1e-5f);
    EXPECT_FALSE(rb.IsSleeping()); // a teleport wakes it

    // A simulation syncs first; the manager's own write-back is not read back as a move.
    go.GetTransformPtr()->SetPosition(Vector3f(-1, 0, 0));
    ASSERT_TRUE(Step());
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, -1.0f);
    rb.SetVelocity(Vector2f(10, 0));
    ASSERT_TRUE(Step());
    const float x = rb.GetBody()->GetPosition().x;
    m_Manager.SyncTransforms();
    EXPECT_EQ(rb.GetBody()->GetPosition().x, x);
}

TEST_F(Physics2DTransformSyncTest, ParentsAreWrittenBeforeChildrenAndKinematicChildrenFollowAwakeParents)
{
    GameObject& parent = MakeObject("cart", Vector3f(0, 10, 0));
    Rigidbody2D& parentBody = Add<Rigidbody2D>(parent);
    Add<BoxCollider2D>(parent);
    GameObject& child = MakeObject("passenger", Vector3f(0, 11, 0), &parent);
    Rigidbody2D& childBody = Add<Rigidbody2D>(child);
    childBody.SetBodyType(RigidbodyType2D::Kinematic);
    Add<CircleCollider2D>(child);
    EXPECT_EQ(childBody.GetParentRigidbody(), &parentBody);
    EXPECT_EQ(childBody.GetDepth(), 1);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Step());
    // The parent fell; the kinematic child, carried by its awake parent, followed its Transform.
    const float parentY = parent.GetTransformPtr()->GetPosition().y;
    EXPECT_LT(parentY, 10.0f);
    EXPECT_NEAR(child.GetTransformPtr()->GetPosition().y, parentY + 1.0f, 1e-4f);
    EXPECT_NEAR(childBody.GetBody()->GetPosition().y, parentY + 1.0f, 0.02f);

    // Under a sleeping parent the child's Transform follows its own body instead.
    parentBody.SetSleeping(true);
    parentBody.SetSleepMode(RigidbodySleepMode2D::StartAwake);
    childBody.SetVelocity(Vector2f(1, 0));
    ASSERT_TRUE(Step());
    EXPECT_NEAR(child.GetTransformPtr()->GetPosition().x, childBody.GetBody()->GetPosition().x, 1e-5f);
    EXPECT_GT(child.GetTransformPtr()->GetPosition().x, 0.0f);
}

TEST_F(Physics2DTransformSyncTest, ASleepingBodyLeavesItsTransformAlone)
{
    GameObject& go = MakeObject("asleep", Vector3f(0, 3, 0));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    rb.SetSleeping(true);
    rb.GetBody()->SetTransform(physics2d::b2Vec2(9, 9), 0.0f); // moved behind the Transform's back
    ASSERT_TRUE(Step());
    EXPECT_FLOAT_EQ(go.GetTransformPtr()->GetPosition().x, 0.0f);
    rb.SetSleeping(false);
    ASSERT_TRUE(Step());
    EXPECT_NEAR(go.GetTransformPtr()->GetPosition().x, 9.0f, 1e-4f);
}

TEST_F(Physics2DTransformSyncTest, NonFiniteBodyPoseNeverReachesTheTransform)
{
    GameObject& go = MakeObject("broken", Vector3f(1, 1, 0));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    // Setters refuse non-finite poses, so break the body's state directly, as a runaway solve would.
    physics2d::b2Body* body = rb.GetBody();
    body->m_sweep.a = body->m_sweep.a0 = std::nanf("");
    body->m_sweep.c.x = body->m_sweep.c0.x = std::numeric_limits<float>::infinity();
    body->SynchronizeTransform();
    {
        ScopedLogCapture log;
        ASSERT_TRUE(Step());
    }
    const Vector3f p = go.GetTransformPtr()->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(IsFinite(go.GetTransformPtr()->GetRotation()));
    EXPECT_TRUE(std::isfinite(body->GetAngle()));
}

TEST_F(Physics2DTransformSyncTest, ColliderTransformChangesRebuildOnlyWhenTheShapeMoves)
{
    GameObject& holder = MakeObject("holder");
    Rigidbody2D& rb = Add<Rigidbody2D>(holder);
    rb.SetBodyType(RigidbodyType2D::Kinematic);
    GameObject& part = MakeObject("part", Vector3f(1, 0, 0), &holder);
    CircleCollider2D& circle = Add<CircleCollider2D>(part);
    ASSERT_EQ(circle.GetFixtures().size(), 1u);

    // A change below 1e-5 in every matrix element keeps the shapes (a rebuild would wake the body).
    rb.SetSleeping(true);
    part.GetTransformPtr()->SetLocalPosition(Vector3f(1.000001f, 0, 0));
    m_Manager.SyncTransforms();
    EXPECT_TRUE(rb.IsSleeping());
    // A real move of the part relative to its body rebuilds the shape there.
    part.GetTransformPtr()->SetLocalPosition(Vector3f(2, 0, 0));
    m_Manager.SyncTransforms();
    EXPECT_FALSE(rb.IsSleeping());
    const auto* shape = static_cast<const physics2d::b2CircleShape*>(circle.GetFixtures()[0]->GetShape());
    EXPECT_NEAR(shape->m_p.x, 2.0f, 1e-5f);
    // Moving the whole body moves no shape relative to it: no rebuild.
    rb.SetSleeping(true);
    holder.GetTransformPtr()->SetPosition(Vector3f(0, 5, 0));
    m_Manager.SyncTransforms();
    EXPECT_NEAR(static_cast<const physics2d::b2CircleShape*>(circle.GetFixtures()[0]->GetShape())->m_p.x,
                2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().y, 5.0f);
}

TEST_F(Physics2DTransformSyncTest, InterpolationBlendsTheLastTwoSimulatedPoses)
{
    GameObject& go = MakeObject("smooth");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    rb.SetGravityScale(0.0f);
    rb.SetInterpolation(RigidbodyInterpolation2D::Interpolate);
    rb.SetVelocity(Vector2f(10, 0));
    ASSERT_TRUE(Step()); // builds the interpolation list
    ASSERT_TRUE(Step());
    ASSERT_EQ(Scene().GetInterpolationPoses().size(), 1u);
    const float previous = rb.GetPoses().m_PreviousPose.position.x;
    const float current = rb.GetPoses().m_SimulationPose.position.x;
    EXPECT_NEAR(current - previous, 0.2f, 1e-4f);

    m_Manager.InterpolatePoses(m_Time + 0.01); // half a step after the last simulation
    EXPECT_NEAR(go.GetTransformPtr()->GetPosition().x, 0.5f * (previous + current), 1e-4f);
    // The interpolation's own write is not taken for a user move, nor is a write within 0.0001 of it.
    m_Manager.SyncTransforms();
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, current);
    go.GetTransformPtr()->SetPosition(go.GetTransformPtr()->GetPosition() + Vector3f(0.00005f, 0, 0));
    m_Manager.SyncTransforms();
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, current);

    // Extrapolation runs ahead along the velocity.
    rb.SetInterpolation(RigidbodyInterpolation2D::Extrapolate);
    ASSERT_TRUE(Step());
    const float simulated = rb.GetBody()->GetPosition().x;
    m_Manager.InterpolatePoses(m_Time + 0.01);
    EXPECT_NEAR(go.GetTransformPtr()->GetPosition().x, simulated + 0.1f, 1e-4f);
}

TEST_F(Physics2DTransformSyncTest, OwnPoseWritesReachOtherSystemsButNotTheManagersSync)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    TransformChangeSystemHandle listener =
        dispatch.RegisterSystem("Physics2DTests.Listener", kTransformChangePosition);
    ASSERT_GE(listener, 0);
    GameObject& parent = MakeObject("parent");
    Rigidbody2D& rb = Add<Rigidbody2D>(parent);
    Add<CircleCollider2D>(parent);
    rb.SetInterpolation(RigidbodyInterpolation2D::Interpolate);
    // A collider on a child goes with the body: its transform is carried by the parent's writes.
    GameObject& child = MakeObject("child", Vector3f(0, 0, 0), &parent);
    Add<BoxCollider2D>(child);
    for (GameObject* go : {&parent, &child})
        dispatch.SetSystemInterested(*go->GetTransformPtr(), listener, true);
    const UInt64 own = m_Manager.GetOwnTransformChangeSystems();
    ASSERT_NE(own, 0u);
    ASSERT_EQ(own & (UInt64(1) << listener), 0u);

    ASSERT_TRUE(Step()); // builds the interpolation list
    for (const bool interpolation : {false, true})
    {
        SCOPED_TRACE(interpolation ? "interpolation" : "step");
        dispatch.ClearChangesForSystems(own | (UInt64(1) << listener));
        const float before = parent.GetTransformPtr()->GetPosition().y;
        if (interpolation)
            m_Manager.InterpolatePoses(m_Time + 0.01);
        else
            ASSERT_TRUE(Step());
        ASSERT_NE(parent.GetTransformPtr()->GetPosition().y, before); // falling: the write happened
        dynamic_array<Transform*> changed(kMemTempAlloc);
        dynamic_array<UInt64> systems(kMemTempAlloc);
        EXPECT_EQ(dispatch.GetChangedTransformsForSystems(own, changed, systems), 0u);
        changed.clear();
        dispatch.GetChangedTransforms(listener, changed);
        EXPECT_EQ(changed.size(), 2u);
        EXPECT_NE(std::find(changed.begin(), changed.end(), child.GetTransformPtr()), changed.end());
    }
    // A move by anyone else still reaches the manager.
    child.GetTransformPtr()->SetLocalPosition(Vector3f(0, 1, 0));
    dynamic_array<Transform*> changed(kMemTempAlloc);
    dynamic_array<UInt64> systems(kMemTempAlloc);
    EXPECT_EQ(dispatch.GetChangedTransformsForSystems(own, changed, systems), 1u);
    dispatch.UnregisterSystem(listener);
}

TEST_F(Physics2DTransformSyncTest, FixedUpdateFollowsTheAutomaticSimulationSwitch)
{
    Physics2DTests_InstalledSettings installed;
    m_Manager.SetGravity(Vector2f(0.0f, -10.0f));
    m_Manager.SetFixedTimeStep(0.05f);
    GameObject& go = MakeObject("faller", Vector3f(0, 5, 0));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);

    installed.settings->SetAutoSimulation(false);
    go.GetTransformPtr()->SetPosition(Vector3f(1, 5, 0));
    EXPECT_TRUE(m_Manager.FixedUpdate(1.0));
    EXPECT_EQ(rb.GetBody()->GetPosition().x, 0.0f); // not even synced
    EXPECT_EQ(Scene().GetLastSimulationStep(), 0.0f);

    installed.settings->SetAutoSimulation(true);
    EXPECT_TRUE(m_Manager.FixedUpdate(1.05));
    EXPECT_EQ(rb.GetBody()->GetPosition().x, 1.0f);
    EXPECT_LT(go.GetTransformPtr()->GetPosition().y, 5.0f);
    EXPECT_EQ(Scene().GetLastSimulationStep(), 0.05f);
    EXPECT_EQ(Scene().GetLastSimulationTime(), 1.05);
}

TEST_F(Physics2DTransformSyncTest, ReadsSyncMovedTransformsOnlyWhenTheSettingsAsk)
{
    Physics2DTests_InstalledSettings installed;
    GameObject& go = MakeObject("read");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    installed.settings->SetAutoSyncTransforms(false);
    go.GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(rb.GetPosition().x, 0.0f);
    installed.settings->SetAutoSyncTransforms(true);
    EXPECT_EQ(rb.GetPosition().x, 3.0f);
}

// The write-back keeps what the body does not own (depth, tilt about X and Y) as the Transform has
// it at that step, also after an ancestor without a body moved or tilted the Transform in between.
TEST_F(Physics2DTransformSyncTest, WriteBackKeepsTheTiltAndDepthAnAncestorGaveSinceTheLastStep)
{
    GameObject& holder = MakeObject("holder", Vector3f(0, 0, 2));
    GameObject& go = MakeObject("spinning", Vector3f(1, 0, 2), &holder);
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    rb.SetGravityScale(0.0f);
    rb.SetVelocity(Vector2f(1.0f, 0.0f));
    rb.SetAngularVelocity(90.0f);
    struct Case
    {
        float tiltX; // radians about the world X axis given to the holder
        float depth; // the holder's z
    };
    const Case cases[] = {{0.0f, 2.0f}, {0.5f, 2.0f}, {0.5f, -4.0f}, {-1.0f, 6.0f}, {0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        holder.GetTransformPtr()->SetPositionAndRotation(Vector3f(0, 0, c.depth),
                                                         AxisAngleToQuaternion(Vector3f(1, 0, 0), c.tiltX));
        const Transform& t = *go.GetTransformPtr();
        const float depthBefore = t.GetPosition().z;
        Quaternionf before = t.GetRotation();
        if (before.w < 0.0f)
            before = -before;
        ASSERT_TRUE(Step());
        EXPECT_NEAR(t.GetPosition().x, rb.GetBody()->GetPosition().x, 1e-4f);
        EXPECT_NEAR(t.GetPosition().y, rb.GetBody()->GetPosition().y, 1e-4f);
        EXPECT_NEAR(t.GetPosition().z, depthBefore, 1e-4f) << c.tiltX << " " << c.depth;
        // The rotation the holder left is turned about world Z until its angle about Z is the body's.
        const float turn = rb.GetBody()->GetAngle() - 2.0f * std::atan2(before.z, before.w);
        const Quaternionf expected = AxisAngleToQuaternion(Vector3f(0, 0, 1), turn) * before;
        EXPECT_NEAR(std::fabs(Dot(t.GetRotation(), expected)), 1.0f, 1e-5f) << c.tiltX << " " << c.depth;
    }
}

// Interpolation and the previous-pose copy split into jobs on worker threads give every Transform the
// pose the single pass gives it, bit for bit, for interpolated and extrapolated bodies alike.
TEST_F(Physics2DTransformSyncTest, InterpolationJobsGiveThePosesTheSinglePassGives)
{
    Physics2DTests_InstalledSettings installed;
    installed.settings->GetJobOptionsForEdit().m_InterpolationPosesPerJob = 7;
    auto run = [this]() {
        m_Manager.RecreateEmptyWorlds();
        std::vector<GameObject*> objects;
        for (int i = 0; i < 120; ++i)
        {
            GameObject& go = MakeObject("moving", Vector3f(3.0f * (i % 12), 3.0f * (i / 12), 0.5f));
            Rigidbody2D& rb = Add<Rigidbody2D>(go);
            Add<CircleCollider2D>(go);
            rb.SetInterpolation(i % 3 == 0 ? RigidbodyInterpolation2D::Extrapolate
                                           : (i % 3 == 1 ? RigidbodyInterpolation2D::Interpolate
                                                         : RigidbodyInterpolation2D::None));
            rb.SetVelocity(Vector2f(0.1f * (i % 7), -0.2f * (i % 5)));
            rb.SetAngularVelocity(30.0f * (i % 4));
            objects.push_back(&go);
        }
        std::vector<std::string> poses;
        for (int step = 0; step < 4; ++step)
        {
            EXPECT_TRUE(Step());
            for (double part : {0.25, 0.5, 0.75})
            {
                m_Manager.InterpolatePoses(m_Time + part * 0.02);
                for (GameObject* go : objects)
                {
                    const Vector3f p = go->GetTransformPtr()->GetPosition();
                    const Quaternionf q = go->GetTransformPtr()->GetRotation();
                    char buffer[128];
                    std::snprintf(buffer, sizeof(buffer), "%a %a %a %a %a", p.x, p.y, p.z, q.z, q.w);
                    poses.push_back(buffer);
                }
            }
        }
        for (GameObject* go : objects)
            DestroyObjectImmediate(go);
        return poses;
    };
    const std::vector<std::string> single = run();
    CreateJobQueue(3);
    const std::vector<std::string> jobbed = run();
    DestroyJobQueue();
    ASSERT_EQ(single.size(), 120u * 12u);
    // From the second step on (the first builds the list) the poses move between frames, the
    // extrapolated first body's among them.
    const size_t lastStep = 120u * 3u * 3u;
    EXPECT_NE(single[lastStep], single[lastStep + 120u]);
    EXPECT_NE(single[lastStep + 1u], single[lastStep + 121u]);
    EXPECT_EQ(jobbed, single);
}
