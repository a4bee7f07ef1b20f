// The prismatic joint: a point on a line with the angle held, with a translation limit and a motor
// solved as one 3x3 block.
#include "Modules/Physics2D/solver/Internal/b2JointSolve.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
void b2PrismaticJointDef::Initialize(b2Body* bA, b2Body* bB, const b2Vec2& anchor, const b2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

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
