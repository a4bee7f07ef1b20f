// The friction joint: top-down friction, resisting relative motion up to a maximum force and torque.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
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
} // namespace physics2d
