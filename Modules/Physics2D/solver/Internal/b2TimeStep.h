// Per-step records shared by the island solver, the contact solver and the joints.
#pragma once
#include "Modules/Physics2D/solver/b2Math.h"

namespace physics2d
{
struct b2TimeStep
{
    float dt;
    float inv_dt;  // 0 when dt is 0
    float dtRatio; // dt * inverse of the previous non-zero dt (scales warm-start impulses)
    int velocityIterations;
    int positionIterations;
    bool warmStarting;
};

struct b2Position
{
    b2Vec2 c;
    float a;
};

struct b2Velocity
{
    b2Vec2 v;
    float w;
};

struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
};
} // namespace physics2d
