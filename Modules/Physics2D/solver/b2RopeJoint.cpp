// The rope joint: caps the distance between two anchors.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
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
} // namespace physics2d
