// Reading and writing a joint body's entries of the island's position and velocity arrays: every
// joint's constraint functions start and end with these.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2TimeStep.h"

namespace physics2d
{
struct JointBodyState
{
    b2Vec2 c;
    float a;
    b2Vec2 v;
    float w;
};

inline JointBodyState Joints_Read(const b2SolverData& data, int index)
{
    return JointBodyState{data.positions[index].c, data.positions[index].a, data.velocities[index].v,
                          data.velocities[index].w};
}

inline void Joints_WriteVelocity(const b2SolverData& data, int index, const b2Vec2& v, float w)
{
    data.velocities[index].v = v;
    data.velocities[index].w = w;
}

inline void Joints_WritePosition(const b2SolverData& data, int index, const b2Vec2& c, float a)
{
    data.positions[index].c = c;
    data.positions[index].a = a;
}

inline b2Mat22 Joints_PointMass(float mA, float mB, float iA, float iB, const b2Vec2& rA, const b2Vec2& rB)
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
inline void Joints_WarmStartPointAndAngle(const b2SolverData& data, int indexA, int indexB, JointBodyState& A,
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
} // namespace physics2d
