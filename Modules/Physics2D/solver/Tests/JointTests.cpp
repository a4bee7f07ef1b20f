// One behavioural test per joint type: each keeps its constraint while gravity or a drive works
// against it. Plus the factory's refusal of the gear joint and the limit-state rules, the revolute
// and prismatic motors against a load, and reaction forces checked against hand-worked statics.
#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Physics2D/solver/Internal/b2TimeStep.h"
#include "Modules/Physics2D/solver/Tests/SolverTestUtils.h"

namespace physics2d
{
namespace
{
struct JointWorld
{
    JointWorld() : world(b2Vec2(0.0f, -10.0f))
    {
        b2BodyDef bd;
        ground = world.CreateBody(&bd);
    }
    b2Body* Box(b2Vec2 p, float half = 0.25f)
    {
        b2Body* b = TestMakeBox(world, p, half);
        return b;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(kDt, 8, 3);
    }
    b2World world;
    b2Body* ground;
};

TEST(Joints, FactoryRefusesGearAndUnknownTypes)
{
    JointWorld w;
    b2Body* b = w.Box(b2Vec2(0, 0));
    b2JointDef def;
    def.bodyA = w.ground;
    def.bodyB = b;
    def.type = e_gearJoint;
    EXPECT_EQ(w.world.CreateJoint(&def), nullptr);
    def.type = (b2JointType)42;
    EXPECT_EQ(w.world.CreateJoint(&def), nullptr);
    EXPECT_EQ(w.world.GetJointCount(), 0);
}

TEST(Joints, RevolutePendulumKeepsItsLengthAndLimitHolds)
{
    JointWorld w;
    b2Body* bob = w.Box(b2Vec2(3, 5));
    b2RevoluteJointDef rd;
    rd.Initialize(w.ground, bob, b2Vec2(0, 5));
    w.world.CreateJoint(&rd);
    float maxError = 0.0f;
    float lowest = 5.0f;
    for (int i = 0; i < 240; ++i)
    {
        w.Run(1);
        maxError = b2Max(maxError, std::fabs(b2Distance(bob->GetPosition(), b2Vec2(0, 5)) - 3.0f));
        lowest = b2Min(lowest, bob->GetPosition().y);
    }
    EXPECT_LT(maxError, 0.02f);
    EXPECT_NEAR(lowest, 2.0f, 0.05f); // it swung through the bottom of the circle

    // With a limit of [-0.5, 0.5] rad the arm stops near the limit instead of swinging down.
    JointWorld w2;
    b2Body* arm = w2.Box(b2Vec2(3, 5));
    b2RevoluteJointDef limited;
    limited.Initialize(w2.ground, arm, b2Vec2(0, 5));
    limited.enableLimit = true;
    limited.lowerAngle = -0.5f;
    limited.upperAngle = 0.5f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(w2.world.CreateJoint(&limited));
    w2.Run(120);
    EXPECT_NEAR(joint->GetJointAngle(), -0.5f, 0.05f);
    EXPECT_EQ(joint->GetLimitState(), e_atLowerLimit);
    EXPECT_GT(joint->GetLimitImpulse(), 0.0f);
}

TEST(Joints, PrismaticWithEqualLimitsHoldsItsTranslation)
{
    JointWorld w;
    b2Body* slider = w.Box(b2Vec2(1.0f, 0.0f));
    b2PrismaticJointDef pd;
    pd.Initialize(w.ground, slider, b2Vec2(0, 0), b2Vec2(0, 1)); // vertical axis through the origin
    pd.localAnchorA.Set(1.0f, 0.0f);
    pd.localAnchorB.Set(0.0f, 0.0f);
    pd.enableLimit = true;
    pd.lowerTranslation = 1.0f;
    pd.upperTranslation = 1.0f; // equal limits: fixed at 1 along the axis
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(w.world.CreateJoint(&pd));
    w.Run(120);
    EXPECT_EQ(joint->GetLimitState(), e_equalLimits);
    EXPECT_NEAR(joint->GetJointTranslation(), 1.0f, 0.01f);
    EXPECT_NEAR(slider->GetPosition().x, 1.0f, 0.01f);
    EXPECT_NEAR(slider->GetAngle(), 0.0f, 0.01f);

    // Without the limit the body slides down the axis but never off it.
    JointWorld w2;
    b2Body* free = w2.Box(b2Vec2(1.0f, 0.0f));
    b2PrismaticJointDef fd;
    fd.Initialize(w2.ground, free, b2Vec2(1, 0), b2Vec2(0, 1));
    w2.world.CreateJoint(&fd);
    w2.Run(60);
    EXPECT_LT(free->GetPosition().y, -4.0f);
    EXPECT_NEAR(free->GetPosition().x, 1.0f, 0.01f);
}

TEST(Joints, DistanceJointRigidAndSoft)
{
    JointWorld w;
    b2Body* b = w.Box(b2Vec2(2, 0));
    b2DistanceJointDef dd;
    dd.Initialize(w.ground, b, b2Vec2(0, 0), b2Vec2(2, 0));
    w.world.CreateJoint(&dd);
    w.Run(120);
    EXPECT_NEAR(b2Distance(b->GetPosition(), b2Vec2(0, 0)), 2.0f, 0.02f);

    // A soft joint reports its position as solved at once and stretches under load.
    JointWorld w2;
    b2Body* s = w2.Box(b2Vec2(0, -2));
    b2DistanceJointDef sd;
    sd.Initialize(w2.ground, s, b2Vec2(0, 0), b2Vec2(0, -2));
    sd.frequencyHz = 1.0f;
    sd.dampingRatio = 0.5f;
    b2Joint* soft = w2.world.CreateJoint(&sd);
    b2Position positions[2] = {{b2Vec2(0, 0), 0}, {b2Vec2(0, -3), 0}};
    b2Velocity velocities[2] = {{b2Vec2(0, 0), 0}, {b2Vec2(0, 0), 0}};
    soft->m_islandIndexA = 0;
    soft->m_islandIndexB = 1;
    b2SolverData data{b2TimeStep{kDt, 60.0f, 1.0f, 8, 3, true}, positions, velocities};
    EXPECT_TRUE(soft->SolvePositionConstraints(data));
    w2.Run(180);
    EXPECT_LT(s->GetPosition().y, -2.05f);
}

TEST(Joints, PulleyKeepsTheRopeLength)
{
    JointWorld w;
    b2Body* a = w.Box(b2Vec2(-2, 0));
    b2Body* b = w.Box(b2Vec2(2, 0), 0.35f); // heavier side
    b2PulleyJointDef pd;
    pd.bodyA = a;
    pd.bodyB = b;
    pd.groundAnchorA.Set(-2, 5);
    pd.groundAnchorB.Set(2, 5);
    pd.localAnchorA.Set(0, 0);
    pd.localAnchorB.Set(0, 0);
    pd.lengthA = 5.0f;
    pd.lengthB = 5.0f;
    pd.ratio = 1.0f;
    w.world.CreateJoint(&pd);
    w.Run(60);
    float lengthA = b2Distance(a->GetPosition(), b2Vec2(-2, 5));
    float lengthB = b2Distance(b->GetPosition(), b2Vec2(2, 5));
    EXPECT_NEAR(lengthA + lengthB, 10.0f, 0.05f);
    EXPECT_LT(b->GetPosition().y, -0.5f); // the heavy side went down
    EXPECT_GT(a->GetPosition().y, 0.5f);  // and pulled the light side up
}

TEST(Joints, MouseJointPullsTowardTheTargetEvenWithZeroFrequency)
{
    JointWorld w;
    w.world.SetGravity(b2Vec2(0, 0));
    b2Body* b = w.Box(b2Vec2(0, 0));
    b2MouseJointDef md;
    md.bodyA = w.ground;
    md.bodyB = b;
    md.target.Set(3, 0);
    md.maxForce = 1000.0f * b->GetMass();
    md.frequencyHz = 5.0f;
    w.world.CreateJoint(&md);
    w.Run(120);
    EXPECT_NEAR(b->GetPosition().x, 3.0f, 0.05f);

    JointWorld w2;
    w2.world.SetGravity(b2Vec2(0, 0));
    b2Body* slow = w2.Box(b2Vec2(0, 0));
    md.bodyA = w2.ground;
    md.bodyB = slow;
    md.frequencyHz = 0.0f; // raised to a tiny positive stiffness, never a division by zero
    w2.world.CreateJoint(&md);
    w2.Run(10);
    EXPECT_TRUE(slow->GetPosition().IsValid());
    EXPECT_GT(slow->GetPosition().x, 0.0f);
}

TEST(Joints, WheelJointKeepsTheWheelOnItsAxisAndDrivesIt)
{
    JointWorld w;
    TestMakeGround(w.world);
    b2Body* chassis = w.Box(b2Vec2(0, 2), 0.5f);
    b2Body* wheel = TestMakeCircle(w.world, b2Vec2(0, 1.0f), 0.4f);
    b2WheelJointDef wd;
    wd.Initialize(chassis, wheel, wheel->GetPosition(), b2Vec2(0, 1));
    wd.enableMotor = true;
    wd.motorSpeed = -10.0f;
    wd.maxMotorTorque = 50.0f;
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(w.world.CreateJoint(&wd));
    w.Run(120);
    b2Vec2 offset = chassis->GetLocalPoint(wheel->GetPosition());
    EXPECT_NEAR(offset.x, 0.0f, 0.02f);      // stays on the suspension axis
    EXPECT_GT(wheel->GetPosition().x, 0.3f); // the motor rolled the car forward
    EXPECT_LT(wheel->GetAngularVelocity(), -1.0f);
    EXPECT_NE(joint->m_motorImpulse, 0.0f);

    // Neither spring nor motor: impulses restart from zero every step.
    JointWorld w2;
    b2Body* body = w2.Box(b2Vec2(0, 2));
    b2Body* other = w2.Box(b2Vec2(0, 1));
    b2WheelJointDef plain;
    plain.Initialize(body, other, other->GetPosition(), b2Vec2(0, 1));
    plain.frequencyHz = 0.0f;
    b2WheelJoint* plainJoint = static_cast<b2WheelJoint*>(w2.world.CreateJoint(&plain));
    plainJoint->m_impulse = 123.0f;
    b2Position positions[2] = {{body->GetWorldCenter(), 0}, {other->GetWorldCenter(), 0}};
    b2Velocity velocities[2] = {{b2Vec2(0, 0), 0}, {b2Vec2(0, 0), 0}};
    plainJoint->m_islandIndexA = 0;
    plainJoint->m_islandIndexB = 1;
    b2SolverData data{b2TimeStep{kDt, 60.0f, 1.0f, 8, 3, true}, positions, velocities};
    plainJoint->InitVelocityConstraints(data);
    EXPECT_EQ(plainJoint->m_impulse, 0.0f);
    EXPECT_EQ(velocities[1].v.x, 0.0f);
}

TEST(Joints, WeldJointHoldsPointAndAngle)
{
    JointWorld w;
    b2Body* arm = w.Box(b2Vec2(1, 0), 0.25f);
    b2WeldJointDef wd;
    wd.Initialize(w.ground, arm, b2Vec2(0, 0));
    w.world.CreateJoint(&wd);
    w.Run(120);
    EXPECT_NEAR(arm->GetPosition().x, 1.0f, 0.02f);
    EXPECT_NEAR(arm->GetPosition().y, 0.0f, 0.05f);
    EXPECT_NEAR(arm->GetAngle(), 0.0f, 0.05f);
}

TEST(Joints, FrictionJointDragsMotionToAStop)
{
    JointWorld w;
    w.world.SetGravity(b2Vec2(0, 0));
    b2Body* puck = w.Box(b2Vec2(0, 0));
    puck->SetLinearVelocity(b2Vec2(5, 0));
    puck->SetAngularVelocity(5.0f);
    b2FrictionJointDef fd;
    fd.bodyA = w.ground;
    fd.bodyB = puck;
    fd.maxForce = 10.0f * puck->GetMass();
    fd.maxTorque = 10.0f * puck->GetInertia();
    w.world.CreateJoint(&fd);
    w.Run(120);
    EXPECT_NEAR(puck->GetLinearVelocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(puck->GetAngularVelocity(), 0.0f, 1e-3f);
    EXPECT_GT(puck->GetPosition().x, 0.5f); // limited force: it slid before stopping
    EXPECT_LT(puck->GetPosition().x, 2.0f);
}

TEST(Joints, RopeJointLimitsTheMaximumDistanceOnly)
{
    JointWorld w;
    b2Body* b = w.Box(b2Vec2(0, -1));
    b2RopeJointDef rd;
    rd.bodyA = w.ground;
    rd.bodyB = b;
    rd.localAnchorA.Set(0, 0);
    rd.localAnchorB.Set(0, 0);
    rd.maxLength = 3.0f;
    b2RopeJoint* rope = static_cast<b2RopeJoint*>(w.world.CreateJoint(&rd));
    float maxDistance = 0.0f;
    for (int i = 0; i < 180; ++i)
    {
        w.Run(1);
        maxDistance = b2Max(maxDistance, b->GetPosition().Length());
    }
    EXPECT_LT(maxDistance, 3.0f + 0.02f);
    EXPECT_GT(b->GetPosition().Length(), 2.95f); // it fell freely until the rope went taut
    EXPECT_GT(rope->GetReactionForce(60.0f).Length(), 0.0f);
}

TEST(Joints, MotorJointDrivesBodyToTheOffset)
{
    JointWorld w;
    w.world.SetGravity(b2Vec2(0, 0));
    b2Body* b = w.Box(b2Vec2(0, 0));
    b2MotorJointDef md;
    md.bodyA = w.ground;
    md.bodyB = b;
    md.linearOffset.Set(2, 1);
    md.angularOffset = 0.5f;
    md.maxForce = 100.0f;
    md.maxTorque = 100.0f;
    w.world.CreateJoint(&md);
    w.Run(240);
    EXPECT_NEAR(b->GetPosition().x, 2.0f, 0.02f);
    EXPECT_NEAR(b->GetPosition().y, 1.0f, 0.02f);
    EXPECT_NEAR(b->GetAngle(), 0.5f, 0.02f);
}

// ---- motors and reaction forces under loads worked out by hand ----

// A unit box (side 1 m) of density 2 kg/m^2: the mass and the inertia about its centre, m * side^2 / 6,
// from the geometry alone so the expectations never come from the solver.
const float kBoxSide = 1.0f;
const float kBoxDensity = 2.0f;
const float kBoxMass = kBoxDensity * kBoxSide * kBoxSide;
const float kBoxInertia = kBoxMass * kBoxSide * kBoxSide / 6.0f;

// How a test joint ties a box to the ground. The revolute joint's equal limits are at the starting
// angle; the prismatic joint runs along axis.
struct JointSetup
{
    b2JointType type;
    b2Vec2 axis;
    bool equalLimits;
    bool motor;
    float motorSpeed;
    float maxMotor; // N*m for the revolute joint, N for the prismatic one
};

b2Body* JointTests_Box(JointWorld& w, b2Vec2 center)
{
    b2Body* box = TestMakeBox(w.world, center, 0.5f * kBoxSide, b2_dynamicBody, kBoxDensity);
    // Readings are taken while the body is still: it must not fall asleep and skip the solver.
    box->m_flags &= ~b2Body::e_autoSleepFlag;
    return box;
}

b2Joint* JointTests_Connect(JointWorld& w, b2Body* box, b2Vec2 anchor, const JointSetup& s)
{
    switch (s.type)
    {
    case e_revoluteJoint:
    {
        b2RevoluteJointDef def;
        def.Initialize(w.ground, box, anchor);
        def.enableLimit = s.equalLimits;
        def.enableMotor = s.motor;
        def.motorSpeed = s.motorSpeed;
        def.maxMotorTorque = s.maxMotor;
        return w.world.CreateJoint(&def);
    }
    case e_prismaticJoint:
    {
        b2PrismaticJointDef def;
        def.Initialize(w.ground, box, anchor, s.axis);
        def.enableMotor = s.motor;
        def.motorSpeed = s.motorSpeed;
        def.maxMotorForce = s.maxMotor;
        return w.world.CreateJoint(&def);
    }
    case e_weldJoint:
    {
        b2WeldJointDef def;
        def.Initialize(w.ground, box, anchor);
        return w.world.CreateJoint(&def);
    }
    default:
        return nullptr;
    }
}

float JointTests_MotorImpulse(b2Joint* joint)
{
    return joint->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint)->m_motorImpulse
                                               : static_cast<b2PrismaticJoint*>(joint)->m_motorImpulse;
}

// A motor drives a box against a constant load opposing its speed, in a world without gravity.
// Below the limit the motor reaches its speed and then applies exactly the load; at or above the
// limit it applies the limit and the net effort (limit - load) accelerates the box the other way.
TEST(Joints, MotorsReachTheirSpeedOrHoldTheirLimit)
{
    struct MotorCase
    {
        const char* name;
        b2JointType type;
        float maxMotor;
        float load;
    };
    const MotorCase cases[] = {
        {"revolute, unloaded", e_revoluteJoint, 50.0f, 0.0f},
        {"revolute, load under the limit", e_revoluteJoint, 5.0f, 3.0f},
        {"revolute, load over the limit", e_revoluteJoint, 5.0f, 8.0f},
        {"revolute, no torque allowed", e_revoluteJoint, 0.0f, 0.0f},
        {"prismatic, unloaded", e_prismaticJoint, 50.0f, 0.0f},
        {"prismatic, load under the limit", e_prismaticJoint, 5.0f, 3.0f},
        {"prismatic, load over the limit", e_prismaticJoint, 5.0f, 8.0f},
        {"prismatic, no force allowed", e_prismaticJoint, 0.0f, 0.0f},
    };
    const float motorSpeed = 2.0f; // rad/s or m/s
    const b2Vec2 axis(0.6f, 0.8f); // slanted, so a mix-up of the axis components shows
    const int steps = 180;
    for (const MotorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        JointWorld w;
        w.world.SetGravity(b2Vec2(0.0f, 0.0f));
        b2Body* box = JointTests_Box(w, b2Vec2(1.0f, 2.0f));
        const bool revolute = c.type == e_revoluteJoint;
        const JointSetup setup = {c.type, axis, false, true, motorSpeed, c.maxMotor};
        b2Joint* joint = JointTests_Connect(w, box, box->GetPosition(), setup);
        ASSERT_NE(joint, nullptr);

        float largestEffort = 0.0f;
        for (int i = 0; i < steps; ++i)
        {
            if (revolute)
                box->m_torque = -c.load;
            else
                box->m_force = -c.load * axis;
            w.Run(1);
            largestEffort = b2Max(largestEffort, b2Abs(JointTests_MotorImpulse(joint)) / kDt);
        }
        const float speed = revolute ? box->GetAngularVelocity() : b2Dot(box->GetLinearVelocity(), axis);
        const float effort = JointTests_MotorImpulse(joint) / kDt;
        EXPECT_LE(largestEffort, c.maxMotor * 1.0001f + 1e-6f);
        if (c.load < c.maxMotor)
        {
            EXPECT_NEAR(speed, motorSpeed, 1e-3f);
            EXPECT_NEAR(effort, c.load, 1e-3f);
        }
        else
        {
            const float effectiveMass = revolute ? kBoxInertia : kBoxMass;
            const float expectedSpeed = (c.maxMotor - c.load) / effectiveMass * (steps * kDt);
            EXPECT_NEAR(speed, expectedSpeed, 1e-3f * (1.0f + b2Abs(expectedSpeed)));
            EXPECT_NEAR(effort, c.maxMotor, 1e-3f);
        }
    }
}

// A box held still by a joint under gravity: the joint supplies the weight's opposite, -m*g, and,
// about the anchor, the opposite of the weight's moment, -(center - anchor) x m*g. The revolute
// joint reports only its limit's torque, so its free cases hang the box straight down the gravity
// line, where that moment is zero.
TEST(Joints, ReactionOfABoxHeldStillMatchesStatics)
{
    struct ReactionCase
    {
        const char* name;
        JointSetup setup;
        b2Vec2 gravity; // m/s^2
        b2Vec2 center;  // of the box; the anchor is the origin
    };
    const b2Vec2 down(0.0f, -10.0f);
    const b2Vec2 slanted(6.0f, -8.0f);
    const JointSetup revolute = {e_revoluteJoint, b2Vec2(1, 0), false, false, 0.0f, 0.0f};
    const JointSetup lockedRevolute = {e_revoluteJoint, b2Vec2(1, 0), true, false, 0.0f, 0.0f};
    const JointSetup weld = {e_weldJoint, b2Vec2(1, 0), false, false, 0.0f, 0.0f};
    const JointSetup rail = {e_prismaticJoint, b2Vec2(1, 0), false, false, 0.0f, 0.0f};
    const JointSetup slantedRail = {e_prismaticJoint, b2Vec2(0.8f, 0.6f), false, false, 0.0f, 0.0f};
    const JointSetup lift = {e_prismaticJoint, b2Vec2(0, 1), false, true, 0.0f, 1000.0f};
    const ReactionCase cases[] = {
        {"revolute, hanging below the pivot", revolute, down, b2Vec2(0.0f, -1.5f)},
        {"revolute, hanging along slanted gravity", revolute, slanted, b2Vec2(0.9f, -1.2f)},
        {"revolute with equal limits, level arm", lockedRevolute, down, b2Vec2(1.5f, 0.0f)},
        {"weld, level arm", weld, down, b2Vec2(1.5f, 0.0f)},
        {"weld, raised arm under slanted gravity", weld, slanted, b2Vec2(-1.0f, 1.0f)},
        {"prismatic rail across gravity, anchor off the centre", rail, down, b2Vec2(1.5f, 0.0f)},
        {"prismatic rail across slanted gravity", slantedRail, slanted, b2Vec2(0.8f, 0.6f)},
        {"prismatic lift held by its motor", lift, down, b2Vec2(0.0f, 0.0f)},
    };
    for (const ReactionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        JointWorld w;
        w.world.SetGravity(c.gravity);
        b2Body* box = JointTests_Box(w, c.center);
        ASSERT_FLOAT_EQ(box->GetMass(), kBoxMass);
        b2Joint* joint = JointTests_Connect(w, box, b2Vec2(0.0f, 0.0f), c.setup);
        ASSERT_NE(joint, nullptr);
        w.Run(20);

        // Statics applies only if the box really stayed where it was put.
        EXPECT_NEAR(box->GetPosition().x, c.center.x, 1e-3f);
        EXPECT_NEAR(box->GetPosition().y, c.center.y, 1e-3f);
        EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-3f);

        const b2Vec2 weight = kBoxMass * c.gravity;
        const b2Vec2 expectedForce = -weight;
        const float expectedTorque = -b2Cross(c.center, weight);
        const float tolerance = 1e-3f * weight.Length();
        const b2Vec2 force = joint->GetReactionForce(1.0f / kDt);
        EXPECT_NEAR(force.x, expectedForce.x, tolerance);
        EXPECT_NEAR(force.y, expectedForce.y, tolerance);
        EXPECT_NEAR(joint->GetReactionTorque(1.0f / kDt), expectedTorque, tolerance);
    }
}
} // namespace
} // namespace physics2d
