// Island solve (discrete step and time-of-impact sub-step) and its post-solve reports.
#include "Modules/Physics2D/solver/Internal/b2Island.h"

#include <atomic>

#include "Modules/Physics2D/solver/Internal/b2ContactSolver.h"
#include "Modules/Physics2D/solver/Internal/b2StackAllocator.h"
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/Core/Logging/Log.h"

namespace physics2d
{
void b2SanitizeBody(b2Body* b)
{
    bool poseValid = b->m_sweep.c.IsValid() && b2IsValid(b->m_sweep.a);
    bool motionValid = b->m_linearVelocity.IsValid() && b2IsValid(b->m_angularVelocity) &&
                       b->m_force.IsValid() && b2IsValid(b->m_torque);
    if (poseValid && motionValid)
        return;
    if (!b->m_reportedInvalid)
    {
        LOG_WARNING("2D body has a non-finite %s; its motion was stopped%s",
                    poseValid ? "velocity or force" : "pose",
                    poseValid ? "" : " and it was moved to the origin");
        b->m_reportedInvalid = true;
    }
    b->m_linearVelocity.SetZero();
    b->m_angularVelocity = 0.0f;
    b->m_force.SetZero();
    b->m_torque = 0.0f;
    if (!poseValid)
    {
        b->m_sweep.c = b->m_sweep.localCenter;
        b->m_sweep.a = 0.0f;
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = 0.0f;
        b->SynchronizeTransform();
    }
}

void b2IntegrateVelocities(b2Body* const* bodies, int begin, int end, b2Position* positions,
                           b2Velocity* velocities, float h, const b2Vec2& gravity)
{
    for (int i = begin; i < end; ++i)
    {
        b2Body* b = bodies[i];
        if (b->m_type != b2_staticBody)
        {
            b2SanitizeBody(b);
            b->m_sweep.c0 = b->m_sweep.c;
            b->m_sweep.a0 = b->m_sweep.a;
        }
        b2Vec2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;
        if (b->m_type == b2_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;
            v *= 1.0f / (1.0f + h * b->m_linearDamping);
            w *= 1.0f / (1.0f + h * b->m_angularDamping);
        }
        positions[i].c = b->m_sweep.c;
        positions[i].a = b->m_sweep.a;
        velocities[i].v = v;
        velocities[i].w = w;
    }
}

void b2IntegratePositions(b2Position* positions, b2Velocity* velocities, int begin, int end, float h)
{
    for (int i = begin; i < end; ++i)
    {
        b2Velocity& vel = velocities[i];
        b2ClampVelocity(&vel.v, &vel.w, h);
        positions[i].c += h * vel.v;
        positions[i].a += h * vel.w;
    }
}

void b2WriteBackBodies(b2Body* const* bodies, int begin, int end, const b2Position* positions,
                       const b2Velocity* velocities)
{
    for (int i = begin; i < end; ++i)
    {
        b2Body* body = bodies[i];
        if (body->m_type == b2_staticBody)
            continue;
        body->m_sweep.c = positions[i].c;
        body->m_sweep.a = positions[i].a;
        body->m_linearVelocity = velocities[i].v;
        body->m_angularVelocity = velocities[i].w;
        body->SynchronizeTransform();
    }
}

float b2UpdateSleepTimers(b2Body* const* bodies, int begin, int end, float h)
{
    float minSleepTime = b2_maxFloat;
    const float linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
    const float angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;
    for (int i = begin; i < end; ++i)
    {
        b2Body* b = bodies[i];
        if (b->m_type == b2_staticBody)
            continue;
        if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 ||
            b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
            b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
        {
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            b->m_sleepTime += h;
            minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
        }
    }
    return minSleepTime;
}

void b2ClearForces(b2Body* const* bodies, int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        bodies[i]->m_force.SetZero();
        bodies[i]->m_torque = 0.0f;
    }
}

bool b2TriggerContactNeedsUpdate(const b2Contact* c)
{
    if (!c->IsEnabled())
        return false;
    const b2Body* bodyA = c->m_bodyA;
    const b2Body* bodyB = c->m_bodyB;
    bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
    bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
    if (!activeA && !activeB)
        return false;
    return c->HasSensor();
}

b2Island::b2Island(int bodyCapacity, int contactCapacity, int jointCapacity, b2StackAllocator* allocator,
                   b2ContactListener* listener, b2World* world)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_allocator = allocator;
    m_listener = listener;
    m_world = world;
    m_bodies = (b2Body**)m_allocator->Allocate(bodyCapacity * (int)sizeof(b2Body*));
    m_contacts = (b2Contact**)m_allocator->Allocate(contactCapacity * (int)sizeof(b2Contact*));
    m_joints = (b2Joint**)m_allocator->Allocate(jointCapacity * (int)sizeof(b2Joint*));
    m_velocities = (b2Velocity*)m_allocator->Allocate(bodyCapacity * (int)sizeof(b2Velocity));
    m_positions = (b2Position*)m_allocator->Allocate(bodyCapacity * (int)sizeof(b2Position));
}

b2Island::~b2Island()
{
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void b2Island::Add(b2Body* body)
{
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
}

void b2Island::PrepareIndices()
{
    for (int i = 0; i < m_contactCount; ++i)
    {
        b2Contact* c = m_contacts[i];
        c->m_islandIndexA = c->m_bodyA->m_islandIndex;
        c->m_islandIndexB = c->m_bodyB->m_islandIndex;
    }
    for (int i = 0; i < m_jointCount; ++i)
    {
        b2Joint* j = m_joints[i];
        j->m_islandIndexA = j->m_bodyA->m_islandIndex;
        j->m_islandIndexB = j->m_bodyB->m_islandIndex;
    }
    for (int i = 0; i < m_bodyCount; ++i)
        m_bodies[i]->m_islandIndex = -1;
}

bool b2SolveIslandArrays(const b2TimeStep& step, const b2Vec2& gravity, const b2IslandArrays& a)
{
    float h = step.dt;
    b2IntegrateVelocities(a.bodies, a.bodyBegin, a.bodyEnd, a.positions, a.velocities, h, gravity);

    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = a.positions;
    solverData.velocities = a.velocities;

    for (int i = 0; i < a.contactCount; ++i)
        b2InitializeContactConstraint(step, a.contacts[i], i, a.positionConstraints + i,
                                      a.velocityConstraints + i);
    for (int i = 0; i < a.contactCount; ++i)
        b2InitializeVelocityConstraint(a.velocityConstraints + i, a.positionConstraints + i, a.contacts[i],
                                       a.positions, a.velocities);
    if (step.warmStarting)
        b2WarmStartConstraints(a.velocityConstraints, a.contactCount, a.velocities);
    for (int i = 0; i < a.jointCount; ++i)
        a.joints[i]->InitVelocityConstraints(solverData);

    for (int i = 0; i < step.velocityIterations; ++i)
    {
        for (int j = 0; j < a.jointCount; ++j)
            a.joints[j]->SolveVelocityConstraints(solverData);
        b2SolveVelocityConstraintsRange(a.velocityConstraints, a.contactCount, a.velocities);
    }
    for (int i = 0; i < a.contactCount; ++i)
        b2StoreConstraintImpulses(a.velocityConstraints + i, a.contacts[i]);
    b2IntegratePositions(a.positions, a.velocities, a.bodyBegin, a.bodyEnd, h);

    bool positionSolved = false;
    for (int i = 0; i < step.positionIterations; ++i)
    {
        bool contactsOkay = b2SolvePositionConstraintsRange(a.positionConstraints, a.contactCount, a.positions);
        bool jointsOkay = true;
        for (int j = 0; j < a.jointCount; ++j)
        {
            bool jointOkay = a.joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    b2WriteBackBodies(a.bodies, a.bodyBegin, a.bodyEnd, a.positions, a.velocities);
    return positionSolved;
}

void b2PutBodyToSleep(b2Body* body)
{
    std::atomic_ref<unsigned short>(body->m_flags)
        .fetch_and((unsigned short)~b2Body::e_awakeFlag, std::memory_order_relaxed);
    body->m_sleepTime = 0.0f;
    body->m_linearVelocity.SetZero();
    body->m_angularVelocity = 0.0f;
    body->m_force.SetZero();
    body->m_torque = 0.0f;
}

void b2ApplyIslandSleep(b2Body* const* bodies, int begin, int end, float h, bool positionSolved)
{
    float minSleepTime = b2UpdateSleepTimers(bodies, begin, end, h);
    if (end > begin && minSleepTime >= b2_timeToSleep && positionSolved)
    {
        for (int i = begin; i < end; ++i)
        {
            if (bodies[i]->m_type != b2_staticBody)
                b2PutBodyToSleep(bodies[i]);
        }
    }
}

void b2Island::Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2ContactPositionConstraint* positionConstraints = (b2ContactPositionConstraint*)m_allocator->Allocate(
        m_contactCount * (int)sizeof(b2ContactPositionConstraint));
    b2ContactVelocityConstraint* velocityConstraints = (b2ContactVelocityConstraint*)m_allocator->Allocate(
        m_contactCount * (int)sizeof(b2ContactVelocityConstraint));
    b2IslandArrays arrays{m_bodies,   0,          m_bodyCount,         m_positions,
                          m_velocities, m_contacts, m_contactCount,      m_joints,
                          m_jointCount, positionConstraints, velocityConstraints};
    bool positionSolved = b2SolveIslandArrays(step, gravity, arrays);
    Report(velocityConstraints);
    if (allowSleep)
        b2ApplyIslandSleep(m_bodies, 0, m_bodyCount, step.dt, positionSolved);
    m_allocator->Free(velocityConstraints);
    m_allocator->Free(positionConstraints);
}

void b2Island::SolveTOI(const b2TimeStep& subStep, int toiIndexA, int toiIndexB, b2StepExecutor executor)
{
    for (int i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    for (int i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // Leap the two bodies to the new safe state.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    contactSolver.InitializeVelocityConstraints();
    for (int i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    if (executor == b2StepExecutor::Jobs && m_bodyCount > b2_jobOptions.m_IslandSolverBodiesPerJob)
    {
        IntegratePositionsParallel(subStep);
        Report(contactSolver.m_velocityConstraints);
        return;
    }
    b2IntegratePositions(m_positions, m_velocities, 0, m_bodyCount, subStep.dt);
    b2WriteBackBodies(m_bodies, 0, m_bodyCount, m_positions, m_velocities);
    Report(contactSolver.m_velocityConstraints);
}

void b2Island::Report(const b2ContactVelocityConstraint* constraints)
{
    if (m_listener == nullptr)
        return;
    for (int i = 0; i < m_contactCount; ++i)
    {
        b2ContactImpulse impulse;
        b2GatherImpulse(constraints[i], &impulse);
        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}

void b2GatherImpulse(const b2ContactVelocityConstraint& vc, b2ContactImpulse* impulse)
{
    impulse->count = vc.pointCount;
    for (int j = 0; j < vc.pointCount; ++j)
    {
        impulse->normalImpulses[j] = vc.points[j].normalImpulse;
        impulse->tangentImpulses[j] = vc.points[j].tangentImpulse;
    }
}
} // namespace physics2d
