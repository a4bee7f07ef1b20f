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
struct b2ContactVelocityConstraint;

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
    void SolveTOI(const b2TimeStep& subStep, int toiIndexA, int toiIndexB);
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
} // namespace physics2d
