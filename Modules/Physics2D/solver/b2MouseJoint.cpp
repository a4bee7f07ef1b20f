// The mouse joint: a soft spring pulling one body's anchor towards a target point, its force capped.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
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
} // namespace physics2d
