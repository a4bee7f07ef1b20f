// Sequential-impulse contact solver for one island or time-of-impact sub-step: friction, normal
// impulses (a 2x2 block solve for two-point manifolds), restitution above the velocity threshold,
// warm starting and split position correction. Works on the island's position/velocity arrays
// through each contact's solver indices; its constraint arrays come from the stack allocator.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2TimeStep.h"
#include "Modules/Physics2D/solver/b2Collision.h"

namespace physics2d
{
class b2Contact;
class b2StackAllocator;

struct b2VelocityConstraintPoint
{
    b2Vec2 rA;
    b2Vec2 rB;
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float velocityBias;
};

struct b2ContactVelocityConstraint
{
    b2VelocityConstraintPoint points[b2_maxManifoldPoints];
    b2Vec2 normal;
    b2Mat22 normalMass;
    b2Mat22 K;
    int indexA;
    int indexB;
    float invMassA, invMassB;
    float invIA, invIB;
    float friction;
    float restitution;
    float tangentSpeed;
    int pointCount;
    int contactIndex;
};

struct b2ContactPositionConstraint
{
    b2Vec2 localPoints[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    int indexA;
    int indexB;
    float invMassA, invMassB;
    b2Vec2 localCenterA, localCenterB;
    float invIA, invIB;
    b2Manifold::Type type;
    float radiusA, radiusB;
    int pointCount;
};

struct b2ContactSolverDef
{
    b2TimeStep step;
    b2Contact** contacts;
    int count;
    b2Position* positions;
    b2Velocity* velocities;
    b2StackAllocator* allocator;
};

// Fills constraint i from contact i; shared by the serial solver and the parallel batch tasks.
void b2InitializeContactConstraint(const b2TimeStep& step, b2Contact* contact, int index,
                                   b2ContactPositionConstraint* pc, b2ContactVelocityConstraint* vc);
void b2InitializeVelocityConstraint(b2ContactVelocityConstraint* vc, const b2ContactPositionConstraint* pc,
                                    const b2Contact* contact, const b2Position* positions,
                                    const b2Velocity* velocities);
void b2WarmStartConstraints(b2ContactVelocityConstraint* vcs, int count, b2Velocity* velocities);
void b2SolveVelocityConstraintsRange(b2ContactVelocityConstraint* vcs, int count, b2Velocity* velocities);
bool b2SolvePositionConstraintsRange(const b2ContactPositionConstraint* pcs, int count,
                                     b2Position* positions);
void b2StoreConstraintImpulses(const b2ContactVelocityConstraint* vc, b2Contact* contact);

class b2ContactSolver
{
public:
    explicit b2ContactSolver(b2ContactSolverDef* def);
    ~b2ContactSolver();
    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    bool SolvePositionConstraints();
    bool SolveTOIPositionConstraints(int toiIndexA, int toiIndexB);

    b2TimeStep m_step;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    b2StackAllocator* m_allocator;
    b2ContactPositionConstraint* m_positionConstraints;
    b2ContactVelocityConstraint* m_velocityConstraints;
    b2Contact** m_contacts;
    int m_count;
};
} // namespace physics2d
