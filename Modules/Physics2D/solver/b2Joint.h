// Joints: constraints between two bodies solved with sequential impulses (warm-started velocity
// constraints plus a position correction pass). The world creates them through b2Joint::Create
// and links them into its joint list and the bodies' joint edges. Joints read and write only the
// island's position and velocity arrays, through m_islandIndexA / m_islandIndexB.
#pragma once
#include "Modules/Physics2D/solver/b2Body.h"

namespace physics2d
{
class b2BlockAllocator;
struct b2SolverData;

enum b2JointType : int
{
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_wheelJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9,
    e_ropeJoint = 10,
    e_motorJoint = 11
};

enum b2LimitState : int
{
    e_inactiveLimit = 0,
    e_atLowerLimit = 1,
    e_atUpperLimit = 2,
    e_equalLimits = 3
};

struct b2JointDef
{
    b2JointType type = e_unknownJoint;
    void* userData = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool collideConnected = false;
};

class b2Joint
{
public:
    virtual b2Vec2 GetAnchorA() const = 0;
    virtual b2Vec2 GetAnchorB() const = 0;
    virtual b2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;
    virtual void ShiftOrigin(const b2Vec2&) {}
    virtual ~b2Joint() {}
    virtual void InitVelocityConstraints(const b2SolverData& data) = 0;
    virtual void SolveVelocityConstraints(const b2SolverData& data) = 0;
    virtual bool SolvePositionConstraints(const b2SolverData& data) = 0;

    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);

    b2JointType GetType() const { return m_type; }
    b2Body* GetBodyA() { return m_bodyA; }
    b2Body* GetBodyB() { return m_bodyB; }
    b2Joint* GetNext() { return m_next; }

    b2JointType m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;
    b2JointEdge m_edgeB;
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    int m_islandIndexA;
    int m_islandIndexB;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;

protected:
    explicit b2Joint(const b2JointDef* def);
    // Caches the bodies' mass properties for InitVelocityConstraints.
    void CacheBodies();

    b2Vec2 m_localCenterA, m_localCenterB;
    float m_invMassA, m_invMassB;
    float m_invIA, m_invIB;
};

// ---- definitions ----

struct b2RevoluteJointDef : b2JointDef
{
    b2RevoluteJointDef() { type = e_revoluteJoint; }
    void Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

struct b2PrismaticJointDef : b2JointDef
{
    b2PrismaticJointDef() { type = e_prismaticJoint; }
    void Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

struct b2DistanceJointDef : b2JointDef
{
    b2DistanceJointDef() { type = e_distanceJoint; }
    void Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchorA, const b2Vec2& anchorB);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float length = 1.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct b2PulleyJointDef : b2JointDef
{
    b2PulleyJointDef()
    {
        type = e_pulleyJoint;
        collideConnected = true;
    }
    b2Vec2 groundAnchorA = b2Vec2(-1.0f, 1.0f);
    b2Vec2 groundAnchorB = b2Vec2(1.0f, 1.0f);
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;
};

struct b2MouseJointDef : b2JointDef
{
    b2MouseJointDef() { type = e_mouseJoint; }
    b2Vec2 target = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float maxForce = 0.0f;
    float frequencyHz = 5.0f;
    float dampingRatio = 0.7f;
};

struct b2WheelJointDef : b2JointDef
{
    b2WheelJointDef() { type = e_wheelJoint; }
    void Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAxisA = b2Vec2(1.0f, 0.0f);
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequencyHz = 2.0f;
    float dampingRatio = 0.7f;
};

struct b2WeldJointDef : b2JointDef
{
    b2WeldJointDef() { type = e_weldJoint; }
    void Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor);
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

struct b2FrictionJointDef : b2JointDef
{
    b2FrictionJointDef() { type = e_frictionJoint; }
    b2Vec2 localAnchorA = b2Vec2(0.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(0.0f, 0.0f);
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

struct b2RopeJointDef : b2JointDef
{
    b2RopeJointDef() { type = e_ropeJoint; }
    b2Vec2 localAnchorA = b2Vec2(-1.0f, 0.0f);
    b2Vec2 localAnchorB = b2Vec2(1.0f, 0.0f);
    float maxLength = 0.0f;
};

struct b2MotorJointDef : b2JointDef
{
    b2MotorJointDef() { type = e_motorJoint; }
    b2Vec2 linearOffset = b2Vec2(0.0f, 0.0f);
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f;
};

// Soft-constraint coefficients for a frequency (Hz), damping ratio and effective mass.
struct b2SoftCoefficients
{
    float gamma;
    float bias;
};
b2SoftCoefficients b2ComputeSoft(float frequencyHz, float dampingRatio, float mass, float h, float error);
} // namespace physics2d

#include "Modules/Physics2D/solver/b2JointTypes.h"
