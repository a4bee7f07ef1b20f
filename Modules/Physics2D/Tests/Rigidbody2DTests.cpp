// The rigid body component: its stored values and their repairs, the property and force table with
// its static-body refusals, moves within one step, and the position constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CircleCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestScene.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
const float kRigidbody2DTests_NaN = std::numeric_limits<float>::quiet_NaN();

struct Rigidbody2DTests_Stored
{
    int version = 4;
    int bodyType = 0;
    float mass = 1.0f;
    int sleepingMode = 1;
    int interpolate = 0;
    int collisionDetection = 0;
    float gravityScale = 1.0f;
    float linearDrag = 0.0f;
    bool writeIsKinematic = false;
    bool isKinematic = false;
    bool writeFixedAngle = false;
    bool fixedAngle = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (writeIsKinematic)
            transfer.Transfer(isKinematic, "m_IsKinematic");
        else
            transfer.Transfer(bodyType, "m_BodyType");
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(linearDrag, "m_LinearDrag");
        transfer.Transfer(gravityScale, "m_GravityScale");
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Transfer(sleepingMode, "m_SleepingMode");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
        if (writeFixedAngle)
            transfer.Transfer(fixedAngle, "m_FixedAngle");
    }
};

Rigidbody2D* Rigidbody2DTests_Load(Rigidbody2DTests_Stored& stored)
{
    Rigidbody2D* rb = CreateObjectFromCode<Rigidbody2D>();
    Physics2DTests_SafeLoad(stored, *rb, "Rigidbody2D");
    return rb;
}
} // namespace

typedef Physics2DSceneTest Rigidbody2DTest;

TEST_F(Rigidbody2DTest, StoredValuesAreRepaired)
{
    Rigidbody2DTests_Stored stored;
    stored.bodyType = 3;
    stored.sleepingMode = 7;
    stored.mass = 0.0f;
    stored.interpolate = -1;
    stored.collisionDetection = 2;
    stored.gravityScale = 5e6f;
    stored.linearDrag = kRigidbody2DTests_NaN;
    Rigidbody2D* rb = Rigidbody2DTests_Load(stored);
    EXPECT_EQ(rb->GetBodyType(), RigidbodyType2D::Dynamic);
    EXPECT_EQ(rb->GetSleepMode(), RigidbodySleepMode2D::StartAwake);
    EXPECT_EQ(rb->GetMass(), 0.0001f);
    EXPECT_EQ(rb->GetInterpolation(), RigidbodyInterpolation2D::None);
    EXPECT_EQ(rb->GetCollisionDetectionMode(), 0);
    EXPECT_EQ(rb->GetGravityScale(), 1e6f);
    EXPECT_EQ(rb->GetLinearDrag(), 0.0f);
    DestroySingleObject(rb);
}

TEST_F(Rigidbody2DTest, OlderVersionsConvertTheirFlags)
{
    const struct
    {
        int version;
        bool writeIsKinematic, isKinematic, writeFixedAngle, fixedAngle;
        RigidbodyType2D type;
        int constraints;
    } cases[] = {
        {1, true, false, true, true, RigidbodyType2D::Dynamic, kFreezeRotation},
        {1, true, true, true, false, RigidbodyType2D::Kinematic, 0},
        {3, true, true, false, false, RigidbodyType2D::Kinematic, 0},
        {4, false, false, false, false, RigidbodyType2D::Dynamic, 0},
    };
    for (const auto& c : cases)
    {
        Rigidbody2DTests_Stored stored;
        stored.version = c.version;
        stored.writeIsKinematic = c.writeIsKinematic;
        stored.isKinematic = c.isKinematic;
        stored.writeFixedAngle = c.writeFixedAngle;
        stored.fixedAngle = c.fixedAngle;
        Rigidbody2D* rb = Rigidbody2DTests_Load(stored);
        EXPECT_EQ(rb->GetBodyType(), c.type) << c.version;
        EXPECT_EQ(rb->GetConstraints(), c.constraints) << c.version;
        DestroySingleObject(rb);
    }
}

TEST_F(Rigidbody2DTest, BodyStartsAtTheTransformPose)
{
    GameObject& go = MakeObject("turned", Vector3f(3, -2, 5));
    // A rotation stored with negative w is the same turn as its negation.
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    go.GetTransformPtr()->SetRotation(Quaternionf(-q.x, -q.y, -q.z, -q.w));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    ASSERT_NE(rb.GetBody(), nullptr);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().y, -2.0f);
    EXPECT_NEAR(rb.GetBody()->GetAngle(), 0.5f, 1e-5f);
    EXPECT_NEAR(rb.GetRotation(), 0.5f * 57.29578f, 1e-3f);
    EXPECT_EQ(rb.GetBody()->GetType(), physics2d::b2_dynamicBody);

    go.SetActive(false);
    EXPECT_EQ(rb.GetBody(), nullptr);
    EXPECT_EQ(World().GetBodyCount(), 1);
    go.SetActive(true);
    EXPECT_NE(rb.GetBody(), nullptr);
}

TEST_F(Rigidbody2DTest, PropertyTableAndItsStaticBodyRefusals)
{
    GameObject& go = MakeObject("body");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);

    rb.SetMass(0.0f);
    EXPECT_EQ(rb.GetMass(), 0.0001f);
    rb.SetMass(3.0f);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetMass(), 3.0f);
    rb.SetUseAutoMass(true);
    {
        ScopedLogCapture log;
        rb.SetMass(5.0f);
        EXPECT_TRUE(log.Contains("Mass cannot be set on the rigid-body when it is using auto-mass."));
    }
    EXPECT_NEAR(rb.GetMass(), 3.14159265f * 0.25f, 1e-4f); // the circle's area times density 1

    rb.SetVelocity(Vector2f(1, 2));
    EXPECT_EQ(rb.GetVelocity(), Vector2f(1, 2));
    rb.SetVelocity(Vector2f(kRigidbody2DTests_NaN, 2));
    EXPECT_TRUE(std::isfinite(rb.GetBody()->GetLinearVelocity().x));
    rb.SetAngularVelocity(90.0f);
    EXPECT_NEAR(rb.GetAngularVelocity(), 90.0f, 1e-3f);
    rb.SetGravityScale(kRigidbody2DTests_NaN);
    EXPECT_EQ(rb.GetGravityScale(), 1.0f);

    rb.SetBodyType(RigidbodyType2D::Static);
    EXPECT_EQ(rb.GetBody()->GetType(), physics2d::b2_staticBody);
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0, 0));
    EXPECT_EQ(rb.GetAngularVelocity(), 0.0f);
    const struct
    {
        const char* message;
        void (*call)(Rigidbody2D&);
    } refusals[] = {
        {"Cannot use 'velocity' on a static body.", [](Rigidbody2D& r) { r.SetVelocity(Vector2f(1, 0)); }},
        {"Cannot use 'angularVelocity' on a static body.",
         [](Rigidbody2D& r) { r.SetAngularVelocity(10.0f); }},
        {"Cannot use 'MovePosition' on a static body.",
         [](Rigidbody2D& r) { r.MovePosition(Vector2f(1, 0)); }},
        {"Cannot use 'MoveRotation' on a static body.", [](Rigidbody2D& r) { r.MoveRotation(10.0f); }},
    };
    for (const auto& r : refusals)
    {
        ScopedLogCapture log;
        r.call(rb);
        EXPECT_EQ(log.Count(), 1u) << r.message;
        EXPECT_TRUE(log.Contains(r.message));
        EXPECT_EQ(log.Records()[0].instanceID, rb.GetInstanceID());
        EXPECT_EQ(rb.GetBody()->GetLinearVelocity().LengthSquared(), 0.0f) << r.message;
        EXPECT_EQ(rb.GetBody()->GetPosition().x, 0.0f) << r.message;
    }
}

TEST_F(Rigidbody2DTest, ForcesAndImpulsesReachOnlyDynamicBodies)
{
    GameObject& go = MakeObject("pushed");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<BoxCollider2D>(go);
    rb.SetMass(2.0f);
    rb.SetSleeping(true);
    rb.AddForce(Vector2f(4, 0), ForceMode2D::Impulse);
    EXPECT_FALSE(rb.IsSleeping());
    EXPECT_FLOAT_EQ(rb.GetVelocity().x, 2.0f);
    rb.AddForceAtPosition(Vector2f(0, 2), Vector2f(1, 0), ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(rb.GetVelocity().y, 1.0f);
    EXPECT_GT(rb.GetAngularVelocity(), 0.0f); // pushed up on its right side: turns counter-clockwise
    rb.AddForce(Vector2f(10, 0), ForceMode2D::Force);
    EXPECT_FLOAT_EQ(rb.GetBody()->m_force.x, 10.0f);
    rb.AddTorque(kRigidbody2DTests_NaN, ForceMode2D::Force);
    EXPECT_TRUE(std::isfinite(rb.GetBody()->m_torque));

    rb.SetBodyType(RigidbodyType2D::Kinematic);
    const Vector2f before = rb.GetVelocity();
    rb.AddForce(Vector2f(100, 0), ForceMode2D::Impulse);
    EXPECT_EQ(rb.GetVelocity(), before);
}

TEST_F(Rigidbody2DTest, MovePositionReachesTheTargetInOneStepAndRestoresTheVelocity)
{
    GameObject& go = MakeObject("mover");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    rb.SetGravityScale(0.0f);
    rb.SetVelocity(Vector2f(0.5f, 0.0f));
    rb.MovePosition(Vector2f(10, 10));
    rb.MovePosition(Vector2f(1, 2)); // the second target wins; the first call's saved velocity stays
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0.5f, 0.0f));
    rb.SetAngularVelocity(90.0f);
    rb.MoveRotation(45.0f);
    EXPECT_NEAR(rb.GetAngularVelocity(), 90.0f, 1e-3f); // the saved value while the move is pending
    ASSERT_TRUE(Step());
    EXPECT_NEAR(rb.GetBody()->GetPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(rb.GetBody()->GetPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(rb.GetRotation(), 45.0f, 1e-2f);
    EXPECT_NEAR(rb.GetVelocity().x, 0.5f, 1e-6f);
    EXPECT_NEAR(rb.GetVelocity().y, 0.0f, 1e-6f);
    EXPECT_NEAR(rb.GetAngularVelocity(), 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rb.GetBody()->m_linearDamping, rb.GetLinearDrag());
    EXPECT_FLOAT_EQ(rb.GetBody()->m_angularDamping, rb.GetAngularDrag());
    // After the step the body turns at 90 degrees per second again.
    ASSERT_TRUE(Step());
    EXPECT_NEAR(rb.GetRotation(), 45.0f + 90.0f * 0.02f * (1.0f - 0.02f * 0.05f), 0.05f);
}

TEST_F(Rigidbody2DTest, ConstraintsFreezeAxesWithJointsToTheGround)
{
    GameObject& go = MakeObject("pinned", Vector3f(2, 0, 0));
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<BoxCollider2D>(go);
    rb.SetBodyType(RigidbodyType2D::Static);
    {
        ScopedLogCapture log;
        rb.SetConstraints(kFreezePositionX);
        EXPECT_TRUE(log.Contains("Cannot use 'constraints' on a static body."));
    }
    EXPECT_EQ(rb.GetConstraints(), kFreezePositionX);
    EXPECT_EQ(rb.GetConstraintJointX(), nullptr);
    EXPECT_EQ(World().GetJointCount(), 0);

    rb.SetBodyType(RigidbodyType2D::Dynamic);
    ASSERT_NE(rb.GetConstraintJointX(), nullptr);
    EXPECT_EQ(rb.GetConstraintJointY(), nullptr);
    EXPECT_EQ(rb.GetConstraintJointX()->GetType(), physics2d::e_wheelJoint);

    // Pushed sideways and falling: x stays, y falls.
    rb.SetVelocity(Vector2f(5, 0));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(Step());
    EXPECT_NEAR(rb.GetBody()->GetPosition().x, 2.0f, 0.01f);
    EXPECT_LT(rb.GetBody()->GetPosition().y, -0.5f);

    rb.SetConstraints(kFreezePositionX | kFreezePositionY | kFreezeRotation);
    EXPECT_NE(rb.GetConstraintJointY(), nullptr);
    EXPECT_EQ(World().GetJointCount(), 2);
    const float y = rb.GetBody()->GetPosition().y;
    rb.SetVelocity(Vector2f(0, 0));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(Step());
    EXPECT_NEAR(rb.GetBody()->GetPosition().y, y, 0.01f);
    EXPECT_EQ(rb.GetBody()->m_invI, 0.0f);

    rb.SetConstraints(0);
    EXPECT_EQ(World().GetJointCount(), 0);
    DestroyObjectImmediate(&rb);
    EXPECT_EQ(World().GetJointCount(), 0);
}

TEST_F(Rigidbody2DTest, SleepModesAndSimulatedState)
{
    GameObject& go = MakeObject("sleeper");
    Rigidbody2D& rb = Add<Rigidbody2D>(go);
    Add<CircleCollider2D>(go);
    rb.SetSleepMode(RigidbodySleepMode2D::StartAsleep);
    EXPECT_TRUE(rb.IsSleeping());
    rb.SetSleepMode(RigidbodySleepMode2D::NeverSleep);
    EXPECT_FALSE(rb.IsSleeping());
    EXPECT_EQ(rb.GetBody()->m_flags & physics2d::b2Body::e_autoSleepFlag, 0);

    rb.SetSimulated(false);
    EXPECT_FALSE(rb.GetBody()->IsActive());
    go.GetTransformPtr()->SetPosition(Vector3f(4, 4, 0));
    rb.SetSimulated(true);
    EXPECT_TRUE(rb.GetBody()->IsActive());
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, 4.0f);
}
