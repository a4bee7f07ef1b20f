// The weld joint: holds two bodies in their relative pose, rigid or soft.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
void b2WeldJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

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
} // namespace physics2d
