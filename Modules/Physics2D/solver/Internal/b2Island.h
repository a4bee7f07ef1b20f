// A group of bodies connected by touching contacts and joints, solved as one: velocity
// integration, constraint iterations, clamped position integration and the sleep decision.
// Its arrays come from the world's stack allocator and are released in reverse order.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2TimeStep.h"

namespace physics2d
{
class b2Body;
class b2Contact;
class b2Joint;
class b2StackAllocator;
class b2ContactListener;
class b2World;
enum class b2StepExecutor : unsigned char;
struct b2ContactVelocityConstraint;
struct b2ContactPositionConstraint;
struct b2ContactImpulse;

class b2Island
{
public:
    b2Island(int bodyCapacity, int contactCapacity, int jointCapacity, b2StackAllocator* allocator,
             b2ContactListener* listener, b2World* world);
    ~b2Island();
    b2Island(const b2Island&) = delete;
    b2Island& operator=(const b2Island&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }
    void Add(b2Body* body);
    void Add(b2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(b2Joint* joint) { m_joints[m_jointCount++] = joint; }

    void PrepareIndices();
    void Solve(const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep);
    void SolveTOI(const b2TimeStep& subStep, int toiIndexA, int toiIndexB, b2StepExecutor executor);
    void Report(const b2ContactVelocityConstraint* constraints);
    // Step 6 of SolveTOI over the island's bodies as a job task (large islands, parallel step).
    void IntegratePositionsParallel(const b2TimeStep& subStep);

    b2StackAllocator* m_allocator;
    b2ContactListener* m_listener;
    b2World* m_world;
    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2Position* m_positions;
    b2Velocity* m_velocities;
    int m_bodyCount;
    int m_jointCount;
    int m_contactCount;
    int m_bodyCapacity;
    int m_contactCapacity;
    int m_jointCapacity;
};

// Clamps one step's motion to the per-step translation and rotation limits, scaling the stored
// velocity by the same factor.
inline void b2ClampVelocity(b2Vec2* v, float* w, float h)
{
    b2Vec2 translation = h * *v;
    if (b2Dot(translation, translation) > b2_maxTranslationSquared)
        *v *= b2_maxTranslation / translation.Length();
    float rotation = h * *w;
    if (rotation * rotation > b2_maxRotationSquared)
        *w *= b2_maxRotation / b2Abs(rotation);
}
// The range kernels of the discrete island solve. The serial step runs each over a whole island;
// the job-parallel step runs them over ranges of a batch, so both steps integrate, stop broken
// bodies and count sleep time by the same code.

// A body whose state went non-finite (a NaN written straight into its fields, an infinite force)
// would spread NaN through its island and into the broad-phase tree. It is stopped and, when its
// pose itself is broken, moved to the origin with its sweep restarted there; reported once per body.
void b2SanitizeBody(b2Body* b);
// Bodies [begin, end): sanitise, start the sweep, and load the solver arrays with the pose and the
// velocity after gravity, forces and damping.
void b2IntegrateVelocities(b2Body* const* bodies, int begin, int end, b2Position* positions,
                           b2Velocity* velocities, float h, const b2Vec2& gravity);
// Entries [begin, end): clamped position integration from the solved velocities.
void b2IntegratePositions(b2Position* positions, b2Velocity* velocities, int begin, int end, float h);
// Bodies [begin, end): solved pose and velocity back into the non-static bodies.
void b2WriteBackBodies(b2Body* const* bodies, int begin, int end, const b2Position* positions,
                       const b2Velocity* velocities);
// Bodies [begin, end): advance or reset each non-static body's sleep timer; returns the smallest
// timer (b2_maxFloat when the range holds no non-static body).
float b2UpdateSleepTimers(b2Body* const* bodies, int begin, int end, float h);
// One island's arrays for the discrete solve. Bodies [bodyBegin, bodyEnd) are integrated, written
// back and considered for sleep; any other body a constraint indexes (a static body kept once for
// several islands) must already hold its pose and velocity in the arrays.
struct b2IslandArrays
{
    b2Body* const* bodies;
    int bodyBegin;
    int bodyEnd;
    b2Position* positions;
    b2Velocity* velocities;
    b2Contact* const* contacts;
    int contactCount;
    b2Joint* const* joints;
    int jointCount;
    b2ContactPositionConstraint* positionConstraints;
    b2ContactVelocityConstraint* velocityConstraints;
};
// The discrete solve of one island with the contacts' solver indices prepared: velocities,
// constraint set-up, warm start, velocity iterations, stored impulses, clamped integration,
// position iterations and the write-back. Returns whether the position iterations converged.
bool b2SolveIslandArrays(const b2TimeStep& step, const b2Vec2& gravity, const b2IslandArrays& arrays);
// The sleep rule of one island: timers advanced over bodies [begin, end), and every non-static
// body put to sleep when all have rested long enough and the positions converged.
void b2ApplyIslandSleep(b2Body* const* bodies, int begin, int end, float h, bool positionSolved);
// Stops a body and puts it to sleep. The flag word is updated atomically: other threads may read
// the flags of bodies in other islands while islands are solved on the job system.
void b2PutBodyToSleep(b2Body* body);
// The impulses a solved constraint reports to the post-solve listener.
void b2GatherImpulse(const b2ContactVelocityConstraint& constraint, b2ContactImpulse* impulse);
// Bodies [begin, end): the forces and torques of the step are dropped.
void b2ClearForces(b2Body* const* bodies, int begin, int end);
// Whether a trigger contact is evaluated again after the solve: enabled, a sensor on either side,
// and at least one awake non-static body.
bool b2TriggerContactNeedsUpdate(const b2Contact* contact);
} // namespace physics2d
