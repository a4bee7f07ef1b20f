// The pulley joint: two ropes over fixed ground anchors whose lengths, one scaled by the ratio,
// sum to a constant.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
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
} // namespace physics2d
