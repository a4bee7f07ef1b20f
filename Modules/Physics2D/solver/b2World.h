// A 2D physics world: bodies, fixtures, joints and contacts in the world's pools, advanced by one
// fixed step at a time. Bodies are also kept in two arrays split by kind (static / non-static)
// so that islands are seeded without walking static bodies and job phases get contiguous ranges.
// Calls that would change the world's structure are refused while a step runs.
#pragma once
#include "Modules/Physics2D/solver/b2Body.h"
#include "Modules/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"

namespace physics2d
{
class b2Joint;
struct b2JointDef;
class b2Island;
class b2Contact;
class b2ContactManager;
struct b2TimeStep;
struct b2WorldParts;

// Where a step's phases run: inline on the stepping thread, or split into ranges on the job system.
// A step chooses once, from the job options, so one step never mixes the two.
enum class b2StepExecutor : unsigned char
{
    Inline,
    Jobs
};

class b2World
{
public:
    enum
    {
        e_newFixture = 0x0001,
        e_locked = 0x0002,
        e_clearForces = 0x0004
    };

    explicit b2World(const b2Vec2& gravity);
    ~b2World();
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    void SetContactFilter(b2ContactFilter* filter);
    void SetContactListener(b2ContactListener* listener);

    b2Body* CreateBody(const b2BodyDef* def);
    void DestroyBody(b2Body* body);
    b2Joint* CreateJoint(const b2JointDef* def);
    void DestroyJoint(b2Joint* joint);

    void Step(float dt, int velocityIterations, int positionIterations);

    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    void QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    b2Body* GetBodyList() { return m_bodyList; }
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList();
    int GetBodyCount() const { return m_bodyCount; }
    int GetJointCount() const { return m_jointCount; }
    int GetContactCount() const;
    int GetProxyCount() const;
    bool IsLocked() const { return (m_flags & e_locked) != 0; }
    void SetGravity(const b2Vec2& gravity);
    const b2Vec2& GetGravity() const { return m_gravity; }
    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return m_allowSleep; }
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    b2ContactManager& GetContactManager();
    const dynamic_array<b2Body*>& GetNonStaticBodies() const { return m_nonStaticBodies; }
    const dynamic_array<b2Body*>& GetStaticBodies() const { return m_staticBodies; }

    // The pools, the step's scratch stack and the contact manager, kept behind the world's face.
    b2WorldParts* m_parts;
    int m_flags;
    b2Body* m_bodyList;
    b2Joint* m_jointList;
    int m_bodyCount;
    int m_jointCount;
    dynamic_array<b2Body*> m_nonStaticBodies;
    dynamic_array<b2Body*> m_staticBodies;
    b2Vec2 m_gravity;
    bool m_allowSleep;
    float m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;
    bool m_stepComplete;
    int m_lastBatchCount = 0; // island batches of the last parallel discrete phase (diagnostics)

    // Moves a body between the two body arrays (swap-remove, append, fix indices).
    void MoveBodyToArray(b2Body* body, bool toStatic);
    // The step's phases, each run by the step's executor. Solve returns whether it already cleared
    // the forces the step's end would clear (the job form does it in its fixture pass).
    bool Solve(const b2TimeStep& step, b2StepExecutor executor);
    void SolveTOI(const b2TimeStep& step, b2StepExecutor executor);
    // Whether the continuous phase has anything to do (it may then call the listener).
    bool HasContinuousWork() const;
    void ClearForces(b2StepExecutor executor);
    void UpdateTriggerContacts(b2StepExecutor executor);
    void FindNewContacts(b2StepExecutor executor);
    void Collide(b2StepExecutor executor);
    // Job-parallel forms of the step phases (b2WorldParallel.cpp).
    void FindNewContactsParallel();
    void CollideParallel();
    void ClearBodyForcesParallel();
    void UpdateTriggerContactsParallel();
    void SynchronizeFixturesParallel(bool clearForces);
    bool SolveParallel(const b2TimeStep& step);
    // The continuous phase on jobs replaces its flag reset, minimum search and fixture
    // synchronisation by job tasks and keeps the event handling serial.
    void ClearContinuousFlagsParallel();
    b2Contact* FindMinimumContactParallel(float* outAlpha);
    void SynchronizeContinuousFixturesParallel(b2Island& island);
};

// Continuous-phase helpers shared by the serial and the parallel search.
bool b2ContactIsTOICandidate(const b2Contact* contact);
float b2ContactComputeTOI(b2Contact* contact);
} // namespace physics2d
