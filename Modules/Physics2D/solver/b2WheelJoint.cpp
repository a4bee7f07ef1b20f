// The wheel joint: a point on a line with a suspension spring along it and a motor on the rotation.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
void b2WheelJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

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
} // namespace physics2d
