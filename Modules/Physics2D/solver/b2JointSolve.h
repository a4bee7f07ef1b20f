// Reading and writing a joint body's entries of the island's position and velocity arrays: every
// joint's constraint functions start and end with these.
#pragma once
#include "Modules/Physics2D/solver/b2TimeStep.h"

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
} // namespace physics2d
