// The ten joint classes. Included by b2Joint.h; the solver temporaries follow each class's
// persistent fields.
#pragma once

namespace physics2d
{
#define KOVRA_B2_JOINT_OVERRIDES                                                                             \
    b2Vec2 GetAnchorA() const override;                                                                      \
    b2Vec2 GetAnchorB() const override;                                                                      \
    b2Vec2 GetReactionForce(float inv_dt) const override;                                                    \
    float GetReactionTorque(float inv_dt) const override;                                                    \
    void InitVelocityConstraints(const b2SolverData& data) override;                                         \
    void SolveVelocityConstraints(const b2SolverData& data) override;                                        \
    bool SolvePositionConstraints(const b2SolverData& data) override;

class b2RevoluteJoint final : public b2Joint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES
    float GetJointAngle() const { return m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle; }
    b2LimitState GetLimitState() const { return m_limitState; }
    float GetLimitImpulse() const { return m_impulse.z; }

    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec3 m_impulse;
    float m_motorImpulse;
    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle, m_upperAngle;

    b2Vec2 m_rA, m_rB;
    b2Mat33 m_mass;
    float m_motorMass;
    b2LimitState m_limitState;
};

class b2PrismaticJoint final : public b2Joint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES
    float GetJointTranslation() const;
    b2LimitState GetLimitState() const { return m_limitState; }

    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec2 m_localXAxisA, m_localYAxisA;
    float m_referenceAngle;
    b2Vec3 m_impulse;
    float m_motorImpulse;
    float m_lowerTranslation, m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    b2LimitState m_limitState;

    b2Vec2 m_axis, m_perp;
    float m_s1, m_s2, m_a1, m_a2;
    b2Mat33 m_K;
    float m_motorMass;
};

class b2DistanceJoint final : public b2Joint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES

    b2Vec2 m_localAnchorA, m_localAnchorB;
    float m_length;
    float m_frequencyHz, m_dampingRatio;
    float m_impulse;
    float m_gamma, m_bias;

    b2Vec2 m_u, m_rA, m_rB;
    float m_mass;
};

class b2PulleyJoint final : public b2Joint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES
    void ShiftOrigin(const b2Vec2& newOrigin) override;

    b2Vec2 m_groundAnchorA, m_groundAnchorB;
    float m_lengthA, m_lengthB;
    b2Vec2 m_localAnchorA, m_localAnchorB;
    float m_constant;
    float m_ratio;
    float m_impulse;

    b2Vec2 m_uA, m_uB, m_rA, m_rB;
    float m_mass;
};

class b2MouseJoint final : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES
    void ShiftOrigin(const b2Vec2& newOrigin) override;
    void SetTarget(const b2Vec2& target);

    b2Vec2 m_localAnchorB;
    b2Vec2 m_targetA;
    float m_frequencyHz, m_dampingRatio;
    float m_beta;
    b2Vec2 m_impulse;
    float m_maxForce;
    float m_gamma;

    b2Vec2 m_rB;
    b2Mat22 m_mass;
    b2Vec2 m_C;
};

class b2WheelJoint final : public b2Joint
{
public:
    explicit b2WheelJoint(const b2WheelJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES

    float m_frequencyHz, m_dampingRatio;
    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec2 m_localXAxisA, m_localYAxisA;
    float m_impulse, m_motorImpulse, m_springImpulse;
    float m_maxMotorTorque, m_motorSpeed;
    bool m_enableMotor;

    b2Vec2 m_ax, m_ay;
    float m_sAx, m_sBx, m_sAy, m_sBy;
    float m_mass, m_motorMass, m_springMass;
    float m_bias, m_gamma;
};

class b2WeldJoint final : public b2Joint
{
public:
    explicit b2WeldJoint(const b2WeldJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES

    float m_frequencyHz, m_dampingRatio;
    float m_bias;
    b2Vec2 m_localAnchorA, m_localAnchorB;
    float m_referenceAngle;
    float m_gamma;
    b2Vec3 m_impulse;

    b2Vec2 m_rA, m_rB;
    b2Mat33 m_mass;
};

class b2FrictionJoint final : public b2Joint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES

    b2Vec2 m_localAnchorA, m_localAnchorB;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce, m_maxTorque;

    b2Vec2 m_rA, m_rB;
    b2Mat22 m_linearMass;
    float m_angularMass;
};

class b2RopeJoint final : public b2Joint
{
public:
    explicit b2RopeJoint(const b2RopeJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES
    b2LimitState GetLimitState() const { return m_state; }

    b2Vec2 m_localAnchorA, m_localAnchorB;
    float m_maxLength;
    float m_length;
    float m_impulse;

    b2Vec2 m_u, m_rA, m_rB;
    float m_mass;
    b2LimitState m_state;
};

class b2MotorJoint final : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDef* def);
    KOVRA_B2_JOINT_OVERRIDES

    b2Vec2 m_linearOffset;
    float m_angularOffset;
    b2Vec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce, m_maxTorque;
    float m_correctionFactor;

    b2Vec2 m_rA, m_rB;
    b2Vec2 m_linearError;
    float m_angularError;
    b2Mat22 m_linearMass;
    float m_angularMass;
};
#undef KOVRA_B2_JOINT_OVERRIDES
} // namespace physics2d
