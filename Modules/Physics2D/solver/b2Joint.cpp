// Joint factory, the shared base, and the revolute and prismatic joints (the two joints with
// limits and motors solved as one 3x3 block).
#include "Modules/Physics2D/solver/b2Joint.h"

#include <new>

#include "Modules/Physics2D/solver/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/b2JointSolve.h"

namespace physics2d
{
namespace
{
template <typename T, typename D>
b2Joint* Joint_CreateT(const b2JointDef* def, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(static_cast<const D*>(def));
}

int Joint_SizeOf(b2JointType type)
{
    switch (type)
    {
    case e_revoluteJoint:
        return (int)sizeof(b2RevoluteJoint);
    case e_prismaticJoint:
        return (int)sizeof(b2PrismaticJoint);
    case e_distanceJoint:
        return (int)sizeof(b2DistanceJoint);
    case e_pulleyJoint:
        return (int)sizeof(b2PulleyJoint);
    case e_mouseJoint:
        return (int)sizeof(b2MouseJoint);
    case e_wheelJoint:
        return (int)sizeof(b2WheelJoint);
    case e_weldJoint:
        return (int)sizeof(b2WeldJoint);
    case e_frictionJoint:
        return (int)sizeof(b2FrictionJoint);
    case e_ropeJoint:
        return (int)sizeof(b2RopeJoint);
    case e_motorJoint:
        return (int)sizeof(b2MotorJoint);
    default:
        return 0;
    }
}
} // namespace

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    switch (def->type)
    {
    case e_revoluteJoint:
        return Joint_CreateT<b2RevoluteJoint, b2RevoluteJointDef>(def, allocator);
    case e_prismaticJoint:
        return Joint_CreateT<b2PrismaticJoint, b2PrismaticJointDef>(def, allocator);
    case e_distanceJoint:
        return Joint_CreateT<b2DistanceJoint, b2DistanceJointDef>(def, allocator);
    case e_pulleyJoint:
        return Joint_CreateT<b2PulleyJoint, b2PulleyJointDef>(def, allocator);
    case e_mouseJoint:
        return Joint_CreateT<b2MouseJoint, b2MouseJointDef>(def, allocator);
    case e_wheelJoint:
        return Joint_CreateT<b2WheelJoint, b2WheelJointDef>(def, allocator);
    case e_weldJoint:
        return Joint_CreateT<b2WeldJoint, b2WeldJointDef>(def, allocator);
    case e_frictionJoint:
        return Joint_CreateT<b2FrictionJoint, b2FrictionJointDef>(def, allocator);
    case e_ropeJoint:
        return Joint_CreateT<b2RopeJoint, b2RopeJointDef>(def, allocator);
    case e_motorJoint:
        return Joint_CreateT<b2MotorJoint, b2MotorJointDef>(def, allocator);
    default:
        return nullptr; // gear joints and unknown types are not built
    }
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    int size = Joint_SizeOf(joint->m_type);
    if (size == 0)
        return;
    joint->~b2Joint();
    allocator->Free(joint, size);
}

b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_edgeA = {nullptr, nullptr, nullptr, nullptr};
    m_edgeB = {nullptr, nullptr, nullptr, nullptr};
    m_islandIndexA = -1;
    m_islandIndexB = -1;
    m_islandFlag = false;
    m_collideConnected = def->collideConnected;
    m_userData = def->userData;
    m_localCenterA.SetZero();
    m_localCenterB.SetZero();
    m_invMassA = m_invMassB = m_invIA = m_invIB = 0.0f;
}

void b2Joint::CacheBodies()
{
    m_localCenterA = m_bodyA->m_sweep.localCenter;
    m_localCenterB = m_bodyB->m_sweep.localCenter;
    m_invMassA = m_bodyA->m_invMass;
    m_invMassB = m_bodyB->m_invMass;
    m_invIA = m_bodyA->m_invI;
    m_invIB = m_bodyB->m_invI;
}

b2SoftCoefficients b2ComputeSoft(float frequencyHz, float dampingRatio, float mass, float h, float error)
{
    float omega = 2.0f * b2_pi * frequencyHz;
    float d = 2.0f * mass * dampingRatio * omega;
    float k = mass * omega * omega;
    float gamma = h * (d + h * k);
    gamma = gamma != 0.0f ? 1.0f / gamma : 0.0f;
    return b2SoftCoefficients{gamma, error * h * k * gamma};
}

void b2RevoluteJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

void b2PrismaticJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// ---- revolute ----

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass.SetZero();
    m_motorMass = 0.0f;
}

void b2RevoluteJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    float aA = data.positions[m_islandIndexA].a;
    b2Vec2 vA = data.velocities[m_islandIndexA].v;
    float wA = data.velocities[m_islandIndexA].w;
    float aB = data.positions[m_islandIndexB].a;
    b2Vec2 vB = data.velocities[m_islandIndexB].v;
    float wB = data.velocities[m_islandIndexB].w;
    b2Rot qA(aA), qB(aB);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);

    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    bool fixedRotation = (iA + iB == 0.0f);

    m_mass.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    m_mass.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    m_mass.ez.x = -m_rA.y * iA - m_rB.y * iB;
    m_mass.ex.y = m_mass.ey.x;
    m_mass.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    m_mass.ez.y = m_rA.x * iA + m_rB.x * iB;
    m_mass.ex.z = m_mass.ez.x;
    m_mass.ey.z = m_mass.ez.y;
    m_mass.ez.z = iA + iB;

    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;
    if (!m_enableMotor || fixedRotation)
        m_motorImpulse = 0.0f;

    if (m_enableLimit && !fixedRotation)
    {
        float jointAngle = aB - aA - m_referenceAngle;
        if (b2Abs(m_upperAngle - m_lowerAngle) < 2.0f * b2_angularSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            if (m_limitState != e_atLowerLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atLowerLimit;
        }
        else if (jointAngle >= m_upperAngle)
        {
            if (m_limitState != e_atUpperLimit)
                m_impulse.z = 0.0f;
            m_limitState = e_atUpperLimit;
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        // An inactive limit must not keep pushing through warm starting.
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vec2 P(m_impulse.x, m_impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + m_motorImpulse + m_impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    Joints_WriteVelocity(data, m_islandIndexA, vA, wA);
    Joints_WriteVelocity(data, m_islandIndexB, vB, wB);
}

void b2RevoluteJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_islandIndexA].v;
    float wA = data.velocities[m_islandIndexA].w;
    b2Vec2 vB = data.velocities[m_islandIndexB].v;
    float wB = data.velocities[m_islandIndexB].w;
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    bool fixedRotation = (iA + iB == 0.0f);

    if (m_enableMotor && m_limitState != e_equalLimits && !fixedRotation)
    {
        float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        b2Vec2 Cdot1 = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        float Cdot2 = wB - wA;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vec3 impulse = -m_mass.Solve33(Cdot);
        if (m_limitState == e_equalLimits)
        {
            m_impulse += impulse;
        }
        else
        {
            float newImpulse = m_impulse.z + impulse.z;
            bool pushesWrongWay = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (pushesWrongWay)
            {
                b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_mass.ez.x, m_mass.ez.y);
                b2Vec2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }
        b2Vec2 P(impulse.x, impulse.y);
        vA -= mA * P;
        wA -= iA * (b2Cross(m_rA, P) + impulse.z);
        vB += mB * P;
        wB += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    else
    {
        b2Vec2 Cdot = vB + b2Cross(wB, m_rB) - vA - b2Cross(wA, m_rA);
        b2Vec2 impulse = m_mass.Solve22(-Cdot);
        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;
        vA -= mA * impulse;
        wA -= iA * b2Cross(m_rA, impulse);
        vB += mB * impulse;
        wB += iB * b2Cross(m_rB, impulse);
    }
    Joints_WriteVelocity(data, m_islandIndexA, vA, wA);
    Joints_WriteVelocity(data, m_islandIndexB, vB, wB);
}

bool b2RevoluteJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_islandIndexA].c;
    float aA = data.positions[m_islandIndexA].a;
    b2Vec2 cB = data.positions[m_islandIndexB].c;
    float aB = data.positions[m_islandIndexB].a;
    float angularError = 0.0f;
    float positionError = 0.0f;
    bool fixedRotation = (m_invIA + m_invIB == 0.0f);

    if (m_enableLimit && m_limitState != e_inactiveLimit && !fixedRotation)
    {
        float angle = aB - aA - m_referenceAngle;
        float limitImpulse = 0.0f;
        if (m_limitState == e_equalLimits)
        {
            float C = b2Clamp(angle - m_lowerAngle, -b2_maxAngularCorrection, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
            angularError = b2Abs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float C = angle - m_lowerAngle;
            angularError = -C;
            C = b2Clamp(C + b2_angularSlop, -b2_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else
        {
            float C = angle - m_upperAngle;
            angularError = C;
            C = b2Clamp(C - b2_angularSlop, 0.0f, b2_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }
        aA -= m_invIA * limitImpulse;
        aB += m_invIB * limitImpulse;
    }

    {
        b2Rot qA(aA), qB(aB);
        b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
        b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
        b2Vec2 C = cB + rB - cA - rA;
        positionError = C.Length();
        float mA = m_invMassA, mB = m_invMassB;
        float iA = m_invIA, iB = m_invIB;
        b2Mat22 K;
        K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
        K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
        K.ey.x = K.ex.y;
        K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
        b2Vec2 impulse = -K.Solve(C);
        cA -= mA * impulse;
        aA -= iA * b2Cross(rA, impulse);
        cB += mB * impulse;
        aB += iB * b2Cross(rB, impulse);
    }
    Joints_WritePosition(data, m_islandIndexA, cA, aA);
    Joints_WritePosition(data, m_islandIndexB, cB, aB);
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2RevoluteJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2RevoluteJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2RevoluteJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}
float b2RevoluteJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}

// ---- prismatic ----

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    m_localXAxisA.Normalize();
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;
    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;
    m_axis.SetZero();
    m_perp.SetZero();
    m_s1 = m_s2 = m_a1 = m_a2 = 0.0f;
    m_K.SetZero();
}

float b2PrismaticJoint::GetJointTranslation() const
{
    b2Vec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    b2Vec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    return b2Dot(pB - pA, m_bodyA->GetWorldVector(m_localXAxisA));
}

void b2PrismaticJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    b2Vec2 cA = data.positions[m_islandIndexA].c;
    float aA = data.positions[m_islandIndexA].a;
    b2Vec2 vA = data.velocities[m_islandIndexA].v;
    float wA = data.velocities[m_islandIndexA].w;
    b2Vec2 cB = data.positions[m_islandIndexB].c;
    float aB = data.positions[m_islandIndexB].a;
    b2Vec2 vB = data.velocities[m_islandIndexB].v;
    float wB = data.velocities[m_islandIndexB].w;
    b2Rot qA(aA), qB(aB);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 d = (cB - cA) + rB - rA;
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;

    m_axis = b2Mul(qA, m_localXAxisA);
    m_a1 = b2Cross(d + rA, m_axis);
    m_a2 = b2Cross(rB, m_axis);
    m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    if (m_motorMass > 0.0f)
        m_motorMass = 1.0f / m_motorMass;

    m_perp = b2Mul(qA, m_localYAxisA);
    m_s1 = b2Cross(d + rA, m_perp);
    m_s2 = b2Cross(rB, m_perp);
    float k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
    float k12 = iA * m_s1 + iB * m_s2;
    float k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f; // both bodies have fixed rotation
    float k23 = iA * m_a1 + iB * m_a2;
    float k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
    m_K.ex = b2Vec3(k11, k12, k13);
    m_K.ey = b2Vec3(k12, k22, k23);
    m_K.ez = b2Vec3(k13, k23, k33);

    if (m_enableLimit)
    {
        float jointTranslation = b2Dot(m_axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointTranslation <= m_lowerTranslation)
        {
            if (m_limitState != e_atLowerLimit)
            {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        }
        else if (jointTranslation >= m_upperTranslation)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }
    if (!m_enableMotor)
        m_motorImpulse = 0.0f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
        float LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
        float LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;
        vA -= mA * P;
        wA -= iA * LA;
        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }
    Joints_WriteVelocity(data, m_islandIndexA, vA, wA);
    Joints_WriteVelocity(data, m_islandIndexB, vB, wB);
}

void b2PrismaticJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    b2Vec2 vA = data.velocities[m_islandIndexA].v;
    float wA = data.velocities[m_islandIndexA].w;
    b2Vec2 vB = data.velocities[m_islandIndexB].v;
    float wB = data.velocities[m_islandIndexB].w;
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;

    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        float Cdot = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorForce;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        b2Vec2 P = impulse * m_axis;
        vA -= mA * P;
        wA -= iA * impulse * m_a1;
        vB += mB * P;
        wB += iB * impulse * m_a2;
    }

    b2Vec2 Cdot1;
    Cdot1.x = b2Dot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
    Cdot1.y = wB - wA;

    b2Vec3 df;
    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        float Cdot2 = b2Dot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        df = -m_K.Solve33(Cdot);
        if (m_limitState == e_equalLimits)
        {
            m_impulse += df;
        }
        else
        {
            // The same one-sided rule as the revolute limit: a limit impulse that would pull is
            // dropped and the perpendicular and angular parts are solved alone.
            float newImpulse = m_impulse.z + df.z;
            bool pushesWrongWay = m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (pushesWrongWay)
            {
                b2Vec2 rhs = -Cdot1 + m_impulse.z * b2Vec2(m_K.ez.x, m_K.ez.y);
                b2Vec2 reduced = m_K.Solve22(rhs);
                df = b2Vec3(reduced.x, reduced.y, -m_impulse.z);
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += df;
            }
        }
    }
    else
    {
        b2Vec2 d2 = m_K.Solve22(-Cdot1);
        m_impulse.x += d2.x;
        m_impulse.y += d2.y;
        df = b2Vec3(d2.x, d2.y, 0.0f);
    }
    b2Vec2 P = df.x * m_perp + df.z * m_axis;
    float LA = df.x * m_s1 + df.y + df.z * m_a1;
    float LB = df.x * m_s2 + df.y + df.z * m_a2;
    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
    Joints_WriteVelocity(data, m_islandIndexA, vA, wA);
    Joints_WriteVelocity(data, m_islandIndexB, vB, wB);
}

bool b2PrismaticJoint::SolvePositionConstraints(const b2SolverData& data)
{
    b2Vec2 cA = data.positions[m_islandIndexA].c;
    float aA = data.positions[m_islandIndexA].a;
    b2Vec2 cB = data.positions[m_islandIndexB].c;
    float aB = data.positions[m_islandIndexB].a;
    b2Rot qA(aA), qB(aB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;

    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 d = cB + rB - cA - rA;
    b2Vec2 axis = b2Mul(qA, m_localXAxisA);
    float a1 = b2Cross(d + rA, axis);
    float a2 = b2Cross(rB, axis);
    b2Vec2 perp = b2Mul(qA, m_localYAxisA);
    float s1 = b2Cross(d + rA, perp);
    float s2 = b2Cross(rB, perp);

    b2Vec3 impulse;
    b2Vec2 C1(b2Dot(perp, d), aB - aA - m_referenceAngle);
    float linearError = b2Abs(C1.x);
    float angularError = b2Abs(C1.y);
    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        float translation = b2Dot(axis, d);
        if (b2Abs(m_upperTranslation - m_lowerTranslation) < 2.0f * b2_linearSlop)
        {
            // Equal limits hold the translation at the limit value, not at zero.
            float error = translation - m_lowerTranslation;
            C2 = b2Clamp(error, -b2_maxLinearCorrection, b2_maxLinearCorrection);
            linearError = b2Max(linearError, b2Abs(error));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            C2 = b2Clamp(translation - m_lowerTranslation + b2_linearSlop, -b2_maxLinearCorrection, 0.0f);
            linearError = b2Max(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = b2Clamp(translation - m_upperTranslation - b2_linearSlop, 0.0f, b2_maxLinearCorrection);
            linearError = b2Max(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    float k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    float k12 = iA * s1 + iB * s2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f;
    if (active)
    {
        float k13 = iA * s1 * a1 + iB * s2 * a2;
        float k23 = iA * a1 + iB * a2;
        float k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;
        b2Mat33 K;
        K.ex = b2Vec3(k11, k12, k13);
        K.ey = b2Vec3(k12, k22, k23);
        K.ez = b2Vec3(k13, k23, k33);
        impulse = K.Solve33(-b2Vec3(C1.x, C1.y, C2));
    }
    else
    {
        b2Mat22 K(b2Vec2(k11, k12), b2Vec2(k12, k22));
        b2Vec2 impulse1 = K.Solve(-C1);
        impulse = b2Vec3(impulse1.x, impulse1.y, 0.0f);
    }
    b2Vec2 P = impulse.x * perp + impulse.z * axis;
    float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    float LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;
    Joints_WritePosition(data, m_islandIndexA, cA, aA);
    Joints_WritePosition(data, m_islandIndexB, cB, aB);
    return linearError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2PrismaticJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2PrismaticJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2PrismaticJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}
float b2PrismaticJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.y;
}
} // namespace physics2d
