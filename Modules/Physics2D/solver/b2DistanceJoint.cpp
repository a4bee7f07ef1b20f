// The distance joint: keeps two anchors at a set length, rigid or as a spring.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
void b2DistanceJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchorA, const b2Vec2& anchorB)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    length = (anchorB - anchorA).Length();
}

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
} // namespace physics2d
