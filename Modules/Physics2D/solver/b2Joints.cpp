// The point, distance and drive joints: distance, pulley, mouse, wheel, weld, friction, rope and
// motor. Each reads and writes only its two entries of the island's position/velocity arrays.
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2JointSolve.h"

namespace physics2d
{
namespace
{
b2Mat22 Joints_PointMass(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
{
    b2Mat22 K;
    K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
    K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
    return K;
}
// Warm start (or reset) of a joint holding a point impulse and an angular impulse, as the friction
// and motor joints do; writes both bodies' velocities back.
void Joints_WarmStartPointAndAngle(const b2SolverData& data, int indexA, int indexB, JointBodyState& A,
                                   JointBodyState& B, float mA, float mB, float iA, float iB,
                                   const b2Vec2& rA, const b2Vec2& rB, b2Vec2& linearImpulse,
                                   float& angularImpulse)
{
    if (data.step.warmStarting)
    {
        linearImpulse *= data.step.dtRatio;
        angularImpulse *= data.step.dtRatio;
        const b2Vec2 P = linearImpulse;
        A.v -= mA * P;
        A.w -= iA * (b2Cross(rA, P) + angularImpulse);
        B.v += mB * P;
        B.w += iB * (b2Cross(rB, P) + angularImpulse);
    }
    else
    {
        linearImpulse.SetZero();
        angularImpulse = 0.0f;
    }
    Joints_WriteVelocity(data, indexA, A.v, A.w);
    Joints_WriteVelocity(data, indexB, B.v, B.w);
}
} // namespace

void b2DistanceJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchorA, const b2Vec2& anchorB)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    length = (anchorB - anchorA).Length();
}

void b2WheelJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// ---- distance ----

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
}

void b2DistanceJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    m_u = B.c + m_rB - A.c - m_rA;
    float length = m_u.Length();
    if (length > b2_linearSlop)
        m_u *= 1.0f / length;
    else
        m_u.SetZero();

    float crAu = b2Cross(m_rA, m_u);
    float crBu = b2Cross(m_rB, m_u);
    float invMass = m_invMassA + m_invIA * crAu * crAu + m_invMassB + m_invIB * crBu * crBu;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        b2SoftCoefficients soft =
            b2ComputeSoft(m_frequencyHz, m_dampingRatio, m_mass, data.step.dt, length - m_length);
        m_gamma = soft.gamma;
        m_bias = soft.bias;
        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 P = m_impulse * m_u;
        A.v -= m_invMassA * P;
        A.w -= m_invIA * b2Cross(m_rA, P);
        B.v += m_invMassB * P;
        B.w += m_invIB * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

void b2DistanceJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Vec2 vpA = A.v + b2Cross(A.w, m_rA);
    b2Vec2 vpB = B.v + b2Cross(B.w, m_rB);
    float Cdot = b2Dot(m_u, vpB - vpA);
    float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;
    b2Vec2 P = impulse * m_u;
    A.v -= m_invMassA * P;
    A.w -= m_invIA * b2Cross(m_rA, P);
    B.v += m_invMassB * P;
    B.w += m_invIB * b2Cross(m_rB, P);
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2DistanceJoint::SolvePositionConstraints(const b2SolverData& data)
{
    if (m_frequencyHz > 0.0f)
        return true; // a soft joint has no position correction
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 u = B.c + rB - A.c - rA;
    float length = u.Normalize();
    float C = b2Clamp(length - m_length, -b2_maxLinearCorrection, b2_maxLinearCorrection);
    float impulse = -m_mass * C;
    b2Vec2 P = impulse * u;
    A.c -= m_invMassA * P;
    A.a -= m_invIA * b2Cross(rA, P);
    B.c += m_invMassB * P;
    B.a += m_invIB * b2Cross(rB, P);
    Joints_WritePosition(data, m_islandIndexA, A.c, A.a);
    Joints_WritePosition(data, m_islandIndexB, B.c, B.a);
    return b2Abs(C) < b2_linearSlop;
}

b2Vec2 b2DistanceJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2DistanceJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2DistanceJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}
float b2DistanceJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

// ---- pulley ----

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDef* def) : b2Joint(def)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_uA.SetZero();
    m_uB.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass = 0.0f;
}

void b2PulleyJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    m_uA = A.c + m_rA - m_groundAnchorA;
    m_uB = B.c + m_rB - m_groundAnchorB;
    float lengthA = m_uA.Length();
    float lengthB = m_uB.Length();
    if (lengthA > 10.0f * b2_linearSlop)
        m_uA *= 1.0f / lengthA;
    else
        m_uA.SetZero();
    if (lengthB > 10.0f * b2_linearSlop)
        m_uB *= 1.0f / lengthB;
    else
        m_uB.SetZero();

    float ruA = b2Cross(m_rA, m_uA);
    float ruB = b2Cross(m_rB, m_uB);
    float mA = m_invMassA + m_invIA * ruA * ruA;
    float mB = m_invMassB + m_invIB * ruB * ruB;
    m_mass = mA + m_ratio * m_ratio * mB;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 PA = -m_impulse * m_uA;
        b2Vec2 PB = (-m_ratio * m_impulse) * m_uB;
        A.v += m_invMassA * PA;
        A.w += m_invIA * b2Cross(m_rA, PA);
        B.v += m_invMassB * PB;
        B.w += m_invIB * b2Cross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

void b2PulleyJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Vec2 vpA = A.v + b2Cross(A.w, m_rA);
    b2Vec2 vpB = B.v + b2Cross(B.w, m_rB);
    float Cdot = -b2Dot(m_uA, vpA) - m_ratio * b2Dot(m_uB, vpB);
    float impulse = -m_mass * Cdot;
    m_impulse += impulse;
    b2Vec2 PA = -impulse * m_uA;
    b2Vec2 PB = (-m_ratio * impulse) * m_uB;
    A.v += m_invMassA * PA;
    A.w += m_invIA * b2Cross(m_rA, PA);
    B.v += m_invMassB * PB;
    B.w += m_invIB * b2Cross(m_rB, PB);
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2PulleyJoint::SolvePositionConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 uA = A.c + rA - m_groundAnchorA;
    b2Vec2 uB = B.c + rB - m_groundAnchorB;
    float lengthA = uA.Length();
    float lengthB = uB.Length();
    if (lengthA > 10.0f * b2_linearSlop)
        uA *= 1.0f / lengthA;
    else
        uA.SetZero();
    if (lengthB > 10.0f * b2_linearSlop)
        uB *= 1.0f / lengthB;
    else
        uB.SetZero();
    float ruA = b2Cross(rA, uA);
    float ruB = b2Cross(rB, uB);
    float mA = m_invMassA + m_invIA * ruA * ruA;
    float mB = m_invMassB + m_invIB * ruB * ruB;
    float mass = mA + m_ratio * m_ratio * mB;
    if (mass > 0.0f)
        mass = 1.0f / mass;
    float C = m_constant - lengthA - m_ratio * lengthB;
    float linearError = b2Abs(C);
    float impulse = -mass * C;
    b2Vec2 PA = -impulse * uA;
    b2Vec2 PB = (-m_ratio * impulse) * uB;
    A.c += m_invMassA * PA;
    A.a += m_invIA * b2Cross(rA, PA);
    B.c += m_invMassB * PB;
    B.a += m_invIB * b2Cross(rB, PB);
    Joints_WritePosition(data, m_islandIndexA, A.c, A.a);
    Joints_WritePosition(data, m_islandIndexB, B.c, B.a);
    return linearError < b2_linearSlop;
}

void b2PulleyJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    m_groundAnchorA -= newOrigin;
    m_groundAnchorB -= newOrigin;
}

b2Vec2 b2PulleyJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2PulleyJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2PulleyJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_uB;
}
float b2PulleyJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

// ---- mouse ----

b2MouseJoint::b2MouseJoint(const b2MouseJointDef* def) : b2Joint(def)
{
    m_targetA = def->target;
    m_localAnchorB = def->localAnchorB;
    m_maxForce = def->maxForce;
    m_impulse.SetZero();
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_beta = 0.0f;
    m_gamma = 0.0f;
    m_rB.SetZero();
    m_mass.SetZero();
    m_C.SetZero();
}

void b2MouseJoint::SetTarget(const b2Vec2& target)
{
    if (!target.IsValid())
        return;
    if (!m_bodyB->IsAwake())
        m_bodyB->SetAwake(true);
    m_targetA = target;
}

void b2MouseJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qB(B.a);
    float mass = m_bodyB->GetMass();
    float frequency = b2Max(m_frequencyHz, 0.0001f);
    float omega = 2.0f * b2_pi * frequency;
    float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * omega * omega;
    float h = data.step.dt;
    if (d + h * k <= b2_epsilon)
        k = b2_epsilon; // keeps the stiffness positive for a massless or very light body
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
        m_gamma = 1.0f / m_gamma;
    m_beta = h * k * m_gamma;

    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    float mB = m_invMassB, iB = m_invIB;
    b2Mat22 K;
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();
    m_C = B.c + m_rB - m_targetA;
    m_C *= m_beta;
    B.w *= 0.98f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        B.v += mB * m_impulse;
        B.w += iB * b2Cross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

void b2MouseJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB);
    b2Vec2 impulse = b2Mul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));
    b2Vec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float maxImpulse = data.step.dt * m_maxForce;
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
        m_impulse *= maxImpulse / m_impulse.Length();
    impulse = m_impulse - oldImpulse;
    B.v += m_invMassB * impulse;
    B.w += m_invIB * b2Cross(m_rB, impulse);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2MouseJoint::SolvePositionConstraints(const b2SolverData&)
{
    return true;
}
void b2MouseJoint::ShiftOrigin(const b2Vec2& newOrigin)
{
    m_targetA -= newOrigin;
}
b2Vec2 b2MouseJoint::GetAnchorA() const
{
    return m_targetA;
}
b2Vec2 b2MouseJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2MouseJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_impulse;
}
float b2MouseJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

// ---- wheel ----

b2WheelJoint::b2WheelJoint(const b2WheelJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    m_localYAxisA = b2Cross(1.0f, m_localXAxisA);
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_ax.SetZero();
    m_ay.SetZero();
    m_sAx = m_sBx = m_sAy = m_sBy = 0.0f;
}

void b2WheelJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 d = B.c + rB - A.c - rA;

    m_ay = b2Mul(qA, m_localYAxisA);
    m_sAy = b2Cross(d + rA, m_ay);
    m_sBy = b2Cross(rB, m_ay);
    m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
    if (m_mass > 0.0f)
        m_mass = 1.0f / m_mass;

    m_ax = b2Mul(qA, m_localXAxisA);
    m_sAx = b2Cross(d + rA, m_ax);
    m_sBx = b2Cross(rB, m_ax);
    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    bool springOn = false;
    if (m_frequencyHz > 0.0f)
    {
        float invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
        if (invMass > 0.0f)
        {
            springOn = true;
            m_springMass = 1.0f / invMass;
            float C = b2Dot(d, m_ax);
            b2SoftCoefficients soft =
                b2ComputeSoft(m_frequencyHz, m_dampingRatio, m_springMass, data.step.dt, C);
            m_gamma = soft.gamma;
            m_bias = soft.bias;
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
                m_springMass = 1.0f / m_springMass;
        }
    }
    if (!springOn)
        m_springImpulse = 0.0f;

    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
            m_motorMass = 1.0f / m_motorMass;
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting && (springOn || m_enableMotor))
    {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;
        b2Vec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        A.v -= m_invMassA * P;
        A.w -= m_invIA * LA;
        B.v += m_invMassB * P;
        B.w += m_invIB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

void b2WheelJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    {
        float Cdot = b2Dot(m_ax, B.v - A.v) + m_sBx * B.w - m_sAx * A.w;
        float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;
        b2Vec2 P = impulse * m_ax;
        A.v -= mA * P;
        A.w -= iA * impulse * m_sAx;
        B.v += mB * P;
        B.w += iB * impulse * m_sBx;
    }
    {
        float Cdot = B.w - A.w - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = b2Clamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    {
        float Cdot = b2Dot(m_ay, B.v - A.v) + m_sBy * B.w - m_sAy * A.w;
        float impulse = -m_mass * Cdot;
        m_impulse += impulse;
        b2Vec2 P = impulse * m_ay;
        A.v -= mA * P;
        A.w -= iA * impulse * m_sAy;
        B.v += mB * P;
        B.w += iB * impulse * m_sBy;
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2WheelJoint::SolvePositionConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 d = (B.c - A.c) + rB - rA;
    b2Vec2 ay = b2Mul(qA, m_localYAxisA);
    float sAy = b2Cross(d + rA, ay);
    float sBy = b2Cross(rB, ay);
    float C = b2Dot(d, ay);
    float k = m_invMassA + m_invMassB + m_invIA * sAy * sAy + m_invIB * sBy * sBy;
    float impulse = k != 0.0f ? -C / k : 0.0f;
    b2Vec2 P = impulse * ay;
    A.c -= m_invMassA * P;
    A.a -= m_invIA * impulse * sAy;
    B.c += m_invMassB * P;
    B.a += m_invIB * impulse * sBy;
    Joints_WritePosition(data, m_islandIndexA, A.c, A.a);
    Joints_WritePosition(data, m_islandIndexB, B.c, B.a);
    return b2Abs(C) <= b2_linearSlop;
}

b2Vec2 b2WheelJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2WheelJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2WheelJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}
float b2WheelJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_motorImpulse;
}

// ---- weld ----

b2WeldJoint::b2WeldJoint(const b2WeldJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_bias = 0.0f;
    m_gamma = 0.0f;
    m_rA.SetZero();
    m_rB.SetZero();
    m_mass.SetZero();
}

void b2WeldJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;

    b2Mat33 K;
    K.ex.x = mA + mB + m_rA.y * m_rA.y * iA + m_rB.y * m_rB.y * iB;
    K.ey.x = -m_rA.y * m_rA.x * iA - m_rB.y * m_rB.x * iB;
    K.ez.x = -m_rA.y * iA - m_rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + m_rA.x * m_rA.x * iA + m_rB.x * m_rB.x * iB;
    K.ez.y = m_rA.x * iA + m_rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;

    if (m_frequencyHz > 0.0f)
    {
        K.GetInverse22(&m_mass);
        float invM = iA + iB;
        float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        float C = B.a - A.a - m_referenceAngle;
        b2SoftCoefficients soft = b2ComputeSoft(m_frequencyHz, m_dampingRatio, m, data.step.dt, C);
        m_gamma = soft.gamma;
        m_bias = soft.bias;
        invM += m_gamma;
        m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else if (K.ez.z == 0.0f)
    {
        K.GetInverse22(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 P(m_impulse.x, m_impulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + m_impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

void b2WeldJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    if (m_frequencyHz > 0.0f)
    {
        float Cdot2 = B.w - A.w;
        float impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;
        A.w -= iA * impulse2;
        B.w += iB * impulse2;

        b2Vec2 Cdot1 = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        b2Vec2 impulse1 = -b2Mul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;
        b2Vec2 P = impulse1;
        A.v -= mA * P;
        A.w -= iA * b2Cross(m_rA, P);
        B.v += mB * P;
        B.w += iB * b2Cross(m_rB, P);
    }
    else
    {
        b2Vec2 Cdot1 = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        float Cdot2 = B.w - A.w;
        b2Vec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);
        b2Vec3 impulse = -b2Mul(m_mass, Cdot);
        m_impulse += impulse;
        b2Vec2 P(impulse.x, impulse.y);
        A.v -= mA * P;
        A.w -= iA * (b2Cross(m_rA, P) + impulse.z);
        B.v += mB * P;
        B.w += iB * (b2Cross(m_rB, P) + impulse.z);
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2WeldJoint::SolvePositionConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    float positionError, angularError;

    b2Mat33 K;
    K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
    K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
    K.ez.x = -rA.y * iA - rB.y * iB;
    K.ex.y = K.ey.x;
    K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
    K.ez.y = rA.x * iA + rB.x * iB;
    K.ex.z = K.ez.x;
    K.ey.z = K.ez.y;
    K.ez.z = iA + iB;

    if (m_frequencyHz > 0.0f)
    {
        b2Vec2 C1 = B.c + rB - A.c - rA;
        positionError = C1.Length();
        angularError = 0.0f;
        b2Vec2 P = -K.Solve22(C1);
        A.c -= mA * P;
        A.a -= iA * b2Cross(rA, P);
        B.c += mB * P;
        B.a += iB * b2Cross(rB, P);
    }
    else
    {
        b2Vec2 C1 = B.c + rB - A.c - rA;
        float C2 = B.a - A.a - m_referenceAngle;
        positionError = C1.Length();
        angularError = b2Abs(C2);
        b2Vec3 impulse;
        if (K.ez.z > 0.0f)
        {
            impulse = -K.Solve33(b2Vec3(C1.x, C1.y, C2));
        }
        else
        {
            b2Vec2 impulse2 = -K.Solve22(C1);
            impulse = b2Vec3(impulse2.x, impulse2.y, 0.0f);
        }
        b2Vec2 P(impulse.x, impulse.y);
        A.c -= mA * P;
        A.a -= iA * (b2Cross(rA, P) + impulse.z);
        B.c += mB * P;
        B.a += iB * (b2Cross(rB, P) + impulse.z);
    }
    Joints_WritePosition(data, m_islandIndexA, A.c, A.a);
    Joints_WritePosition(data, m_islandIndexB, B.c, B.a);
    return positionError <= b2_linearSlop && angularError <= b2_angularSlop;
}

b2Vec2 b2WeldJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2WeldJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2WeldJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * b2Vec2(m_impulse.x, m_impulse.y);
}
float b2WeldJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}

// ---- friction ----

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_rA.SetZero();
    m_rB.SetZero();
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void b2FrictionJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    m_linearMass = Joints_PointMass(mA, mB, iA, iB, m_rA, m_rB).GetInverse();
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    Joints_WarmStartPointAndAngle(data, m_islandIndexA, m_islandIndexB, A, B, mA, mB, iA, iB, m_rA, m_rB,
                                  m_linearImpulse, m_angularImpulse);
}

void b2FrictionJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    float h = data.step.dt;
    {
        float Cdot = B.w - A.w;
        float impulse = -m_angularMass * Cdot;
        float oldImpulse = m_angularImpulse;
        float maxImpulse = h * m_maxTorque;
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    {
        b2Vec2 Cdot = B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA);
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float maxImpulse = h * m_maxForce;
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        impulse = m_linearImpulse - oldImpulse;
        A.v -= mA * impulse;
        A.w -= iA * b2Cross(m_rA, impulse);
        B.v += mB * impulse;
        B.w += iB * b2Cross(m_rB, impulse);
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2FrictionJoint::SolvePositionConstraints(const b2SolverData&)
{
    return true;
}
b2Vec2 b2FrictionJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2FrictionJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2FrictionJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_linearImpulse;
}
float b2FrictionJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

// ---- rope ----

b2RopeJoint::b2RopeJoint(const b2RopeJointDef* def) : b2Joint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_maxLength = def->maxLength;
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;
    m_u.SetZero();
    m_rA.SetZero();
    m_rB.SetZero();
}

void b2RopeJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    m_rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    m_u = B.c + m_rB - A.c - m_rA;
    m_length = m_u.Length();
    float C = m_length - m_maxLength;
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;
    if (m_length > b2_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }
    float crA = b2Cross(m_rA, m_u);
    float crB = b2Cross(m_rB, m_u);
    float invMass = m_invMassA + m_invIA * crA * crA + m_invMassB + m_invIB * crB * crB;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        b2Vec2 P = m_impulse * m_u;
        A.v -= m_invMassA * P;
        A.w -= m_invIA * b2Cross(m_rA, P);
        B.v += m_invMassB * P;
        B.w += m_invIB * b2Cross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

void b2RopeJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    if (m_mass == 0.0f && m_u.x == 0.0f && m_u.y == 0.0f)
        return;
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Vec2 vpA = A.v + b2Cross(A.w, m_rA);
    b2Vec2 vpB = B.v + b2Cross(B.w, m_rB);
    float C = m_length - m_maxLength;
    float Cdot = b2Dot(m_u, vpB - vpA);
    if (C < 0.0f)
        Cdot += data.step.inv_dt * C; // predictive: only stop what would overshoot this step
    float impulse = -m_mass * Cdot;
    float oldImpulse = m_impulse;
    m_impulse = b2Min(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;
    b2Vec2 P = impulse * m_u;
    A.v -= m_invMassA * P;
    A.w -= m_invIA * b2Cross(m_rA, P);
    B.v += m_invMassB * P;
    B.w += m_invIB * b2Cross(m_rB, P);
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2RopeJoint::SolvePositionConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    b2Vec2 rA = b2Mul(qA, m_localAnchorA - m_localCenterA);
    b2Vec2 rB = b2Mul(qB, m_localAnchorB - m_localCenterB);
    b2Vec2 u = B.c + rB - A.c - rA;
    float length = u.Normalize();
    float C = b2Clamp(length - m_maxLength, 0.0f, b2_maxLinearCorrection);
    float impulse = -m_mass * C;
    b2Vec2 P = impulse * u;
    A.c -= m_invMassA * P;
    A.a -= m_invIA * b2Cross(rA, P);
    B.c += m_invMassB * P;
    B.a += m_invIB * b2Cross(rB, P);
    Joints_WritePosition(data, m_islandIndexA, A.c, A.a);
    Joints_WritePosition(data, m_islandIndexB, B.c, B.a);
    return length - m_maxLength < b2_linearSlop;
}

b2Vec2 b2RopeJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}
b2Vec2 b2RopeJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
b2Vec2 b2RopeJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}
float b2RopeJoint::GetReactionTorque(float) const
{
    return 0.0f;
}

// ---- motor ----

b2MotorJoint::b2MotorJoint(const b2MotorJointDef* def) : b2Joint(def)
{
    m_linearOffset = def->linearOffset;
    m_angularOffset = def->angularOffset;
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
    m_correctionFactor = def->correctionFactor;
    m_rA.SetZero();
    m_rB.SetZero();
    m_linearError.SetZero();
    m_angularError = 0.0f;
    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void b2MotorJoint::InitVelocityConstraints(const b2SolverData& data)
{
    CacheBodies();
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    b2Rot qA(A.a), qB(B.a);
    m_rA = b2Mul(qA, -m_localCenterA);
    m_rB = b2Mul(qB, -m_localCenterB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    m_linearMass = Joints_PointMass(mA, mB, iA, iB, m_rA, m_rB).GetInverse();
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
        m_angularMass = 1.0f / m_angularMass;
    m_linearError = B.c + m_rB - A.c - m_rA - b2Mul(qA, m_linearOffset);
    m_angularError = B.a - A.a - m_angularOffset;
    Joints_WarmStartPointAndAngle(data, m_islandIndexA, m_islandIndexB, A, B, mA, mB, iA, iB, m_rA, m_rB,
                                  m_linearImpulse, m_angularImpulse);
}

void b2MotorJoint::SolveVelocityConstraints(const b2SolverData& data)
{
    JointBodyState A = Joints_Read(data, m_islandIndexA);
    JointBodyState B = Joints_Read(data, m_islandIndexB);
    float mA = m_invMassA, mB = m_invMassB;
    float iA = m_invIA, iB = m_invIB;
    float h = data.step.dt;
    float inv_h = data.step.inv_dt;
    {
        float Cdot = B.w - A.w + inv_h * m_correctionFactor * m_angularError;
        float impulse = -m_angularMass * Cdot;
        float oldImpulse = m_angularImpulse;
        float maxImpulse = h * m_maxTorque;
        m_angularImpulse = b2Clamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;
        A.w -= iA * impulse;
        B.w += iB * impulse;
    }
    {
        b2Vec2 Cdot =
            B.v + b2Cross(B.w, m_rB) - A.v - b2Cross(A.w, m_rA) + inv_h * m_correctionFactor * m_linearError;
        b2Vec2 impulse = -b2Mul(m_linearMass, Cdot);
        b2Vec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;
        float maxImpulse = h * m_maxForce;
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }
        impulse = m_linearImpulse - oldImpulse;
        A.v -= mA * impulse;
        A.w -= iA * b2Cross(m_rA, impulse);
        B.v += mB * impulse;
        B.w += iB * b2Cross(m_rB, impulse);
    }
    Joints_WriteVelocity(data, m_islandIndexA, A.v, A.w);
    Joints_WriteVelocity(data, m_islandIndexB, B.v, B.w);
}

bool b2MotorJoint::SolvePositionConstraints(const b2SolverData&)
{
    return true;
}
b2Vec2 b2MotorJoint::GetAnchorA() const
{
    return m_bodyA->GetPosition();
}
b2Vec2 b2MotorJoint::GetAnchorB() const
{
    return m_bodyB->GetPosition();
}
b2Vec2 b2MotorJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_linearImpulse;
}
float b2MotorJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}
} // namespace physics2d
