// World construction, bodies and joints, the step in its fixed phase order, and the queries.
#include "Modules/Physics2D/solver/b2World.h"

#include <new>

#include "Modules/Physics2D/solver/Internal/b2Island.h"
#include "Modules/Physics2D/solver/Internal/b2TimeStep.h"
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

namespace physics2d
{
b2World::b2World(const b2Vec2& gravity)
    : m_parts(KOVRA_NEW(b2WorldParts, kMemPhysics2D)()), m_nonStaticBodies(kMemPhysics2D),
      m_staticBodies(kMemPhysics2D)
{
    m_flags = e_clearForces;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_nonStaticBodies.reserve(1024);
    m_staticBodies.reserve(16);
    m_gravity = gravity.IsValid() ? gravity : b2Vec2(0.0f, 0.0f);
    m_allowSleep = true;
    m_inv_dt0 = 0.0f;
    m_warmStarting = true;
    m_continuousPhysics = true;
    m_subStepping = false;
    m_stepComplete = true;
}

b2World::~b2World()
{
    // Shapes own memory of their own (chain vertices), so each is destroyed through its type; the
    // block allocator then returns every pooled block at once.
    for (b2Body* b = m_bodyList; b; b = b->m_next)
    {
        for (b2Fixture* f = b->m_fixtureList; f; f = f->m_next)
        {
            f->m_proxyCount = 0;
            f->Destroy(&m_parts->blockAllocator);
        }
    }
    KOVRA_DELETE(m_parts, kMemPhysics2D);
}

void b2World::SetContactFilter(b2ContactFilter* filter)
{
    m_parts->contactManager.m_contactFilter = filter;
}

void b2World::SetContactListener(b2ContactListener* listener)
{
    m_parts->contactManager.m_contactListener = listener;
}

b2Contact* b2World::GetContactList()
{
    return m_parts->contactManager.m_contactList;
}

int b2World::GetContactCount() const
{
    return m_parts->contactManager.GetContactCount();
}

int b2World::GetProxyCount() const
{
    return m_parts->contactManager.m_broadPhase.GetProxyCount();
}

b2ContactManager& b2World::GetContactManager()
{
    return m_parts->contactManager;
}

void b2World::SetGravity(const b2Vec2& gravity)
{
    if (!gravity.IsValid())
    {
        LOG_WARNING("2D world: a non-finite gravity was ignored");
        return;
    }
    m_gravity = gravity;
}

void b2World::SetAllowSleeping(bool flag)
{
    if (flag == m_allowSleep)
        return;
    m_allowSleep = flag;
    if (!flag)
    {
        for (b2Body* b = m_bodyList; b; b = b->m_next)
            b->SetAwake(true);
    }
}

void b2World::MoveBodyToArray(b2Body* body, bool toStatic)
{
    dynamic_array<b2Body*>& from = toStatic ? m_nonStaticBodies : m_staticBodies;
    dynamic_array<b2Body*>& to = toStatic ? m_staticBodies : m_nonStaticBodies;
    int index = body->m_arrayIndex;
    b2Body* last = from.back();
    from[index] = last;
    last->m_arrayIndex = index;
    from.pop_back();
    body->m_arrayIndex = (int)to.size();
    to.push_back(body);
}

b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked() || def == nullptr)
        return nullptr;
    if (!def->position.IsValid() || !b2IsValid(def->angle))
    {
        LOG_WARNING("2D world: a body with a non-finite position or angle was not created");
        return nullptr;
    }
    b2BodyDef checked = *def;
    if (!checked.linearVelocity.IsValid() || !b2IsValid(checked.angularVelocity))
    {
        LOG_WARNING("2D world: a body's non-finite initial velocity was set to zero");
        checked.linearVelocity.SetZero();
        checked.angularVelocity = 0.0f;
    }
    if (!b2IsValid(checked.linearDamping) || checked.linearDamping < 0.0f)
        checked.linearDamping = 0.0f;
    if (!b2IsValid(checked.angularDamping) || checked.angularDamping < 0.0f)
        checked.angularDamping = 0.0f;
    if (!b2IsValid(checked.gravityScale))
        checked.gravityScale = 1.0f;

    void* mem = m_parts->blockAllocator.Allocate(sizeof(b2Body));
    b2Body* b = new (mem) b2Body(&checked, this);
    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    dynamic_array<b2Body*>& array = b->m_type == b2_staticBody ? m_staticBodies : m_nonStaticBodies;
    b->m_arrayIndex = (int)array.size();
    array.push_back(b);
    return b;
}

void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked() || b == nullptr)
        return;
    b2JointEdge* je = b->m_jointList;
    while (je)
    {
        b2JointEdge* je0 = je;
        je = je->next;
        DestroyJoint(je0->joint);
        b->m_jointList = je;
    }
    b->m_jointList = nullptr;

    b2ContactEdge* ce = b->m_contactList;
    while (ce)
    {
        b2ContactEdge* ce0 = ce;
        ce = ce->next;
        m_parts->contactManager.Destroy(ce0->contact);
    }
    b->m_contactList = nullptr;

    b2Fixture* f = b->m_fixtureList;
    while (f)
    {
        b2Fixture* f0 = f;
        f = f->m_next;
        f0->DestroyProxies(&m_parts->contactManager.m_broadPhase);
        f0->Destroy(&m_parts->blockAllocator);
        f0->~b2Fixture();
        m_parts->blockAllocator.Free(f0, sizeof(b2Fixture));
        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev)
        b->m_prev->m_next = b->m_next;
    if (b->m_next)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;

    dynamic_array<b2Body*>& array = b->m_type == b2_staticBody ? m_staticBodies : m_nonStaticBodies;
    int index = b->m_arrayIndex;
    b2Body* last = array.back();
    array[index] = last;
    last->m_arrayIndex = index;
    array.pop_back();

    --m_bodyCount;
    b->~b2Body();
    m_parts->blockAllocator.Free(b, sizeof(b2Body));
}

b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked() || def == nullptr)
        return nullptr;
    if (def->bodyA == nullptr || def->bodyB == nullptr || def->bodyA == def->bodyB)
    {
        LOG_WARNING("2D world: a joint needs two different bodies; no joint was created");
        return nullptr;
    }
    b2Joint* j = b2Joint::Create(def, &m_parts->blockAllocator);
    if (j == nullptr)
        return nullptr;

    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;

    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList)
        j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList)
        j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;

    if (!def->collideConnected)
    {
        for (b2ContactEdge* edge = def->bodyB->GetContactList(); edge; edge = edge->next)
        {
            if (edge->other == def->bodyA)
                edge->contact->FlagForFiltering();
        }
    }
    return j;
}

void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked() || j == nullptr)
        return;
    bool collideConnected = j->m_collideConnected;
    if (j->m_prev)
        j->m_prev->m_next = j->m_next;
    if (j->m_next)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;

    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (j->m_edgeA.prev)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = nullptr;

    if (j->m_edgeB.prev)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = nullptr;

    b2Joint::Destroy(j, &m_parts->blockAllocator);
    --m_jointCount;

    if (!collideConnected)
    {
        for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
        {
            if (edge->other == bodyA)
                edge->contact->FlagForFiltering();
        }
    }
}

void b2World::FindNewContacts(b2StepExecutor executor)
{
    if (executor == b2StepExecutor::Jobs)
        FindNewContactsParallel();
    else
        m_parts->contactManager.FindNewContacts();
}

void b2World::Collide(b2StepExecutor executor)
{
    if (executor == b2StepExecutor::Jobs)
    {
        CollideParallel();
        return;
    }
    m_parts->contactManager.Collide(m_parts->contactManager.m_contacts);
    m_parts->contactManager.Collide(m_parts->contactManager.m_continuousContacts);
}

void b2World::ClearForces(b2StepExecutor executor)
{
    if (executor == b2StepExecutor::Jobs)
    {
        ClearBodyForcesParallel();
        return;
    }
    b2ClearForces(m_nonStaticBodies.data(), 0, (int)m_nonStaticBodies.size());
    b2ClearForces(m_staticBodies.data(), 0, (int)m_staticBodies.size());
}

void b2World::UpdateTriggerContacts(b2StepExecutor executor)
{
    if (m_parts->contactManager.m_sensorContactCount == 0)
        return;
    if (executor == b2StepExecutor::Jobs)
    {
        UpdateTriggerContactsParallel();
        return;
    }
    for (b2Contact* c = m_parts->contactManager.m_contactList; c; c = c->m_next)
    {
        if (b2TriggerContactNeedsUpdate(c))
            c->Update(m_parts->contactManager.m_contactListener);
    }
}

void b2World::Step(float dt, int velocityIterations, int positionIterations)
{
    if (IsLocked())
        return;
    // A non-finite or negative step would integrate NaN into every awake body.
    if (!b2IsValid(dt) || dt < 0.0f)
    {
        LOG_WARNING("2D world: step time %g is negative or not finite; stepping with 0", (double)dt);
        dt = 0.0f;
    }
    velocityIterations = b2Max(velocityIterations, 0);
    positionIterations = b2Max(positionIterations, 0);

    // The executor is chosen once: a step runs wholly inline or wholly on jobs.
    const b2StepExecutor executor =
        b2_jobOptions.useMultithreading ? b2StepExecutor::Jobs : b2StepExecutor::Inline;
    if (m_flags & e_newFixture)
    {
        FindNewContacts(executor);
        m_flags &= ~e_newFixture;
    }
    m_flags |= e_locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    Collide(executor);
    bool forcesCleared = false;
    if (m_stepComplete && step.dt > 0.0f)
        forcesCleared = Solve(step, executor);
    if (m_continuousPhysics && step.dt > 0.0f)
    {
        // Its listener calls may apply forces after the discrete phase cleared them.
        forcesCleared = forcesCleared && !HasContinuousWork();
        SolveTOI(step, executor);
    }
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;
    if ((m_flags & e_clearForces) && !forcesCleared)
        ClearForces(executor);
    UpdateTriggerContacts(executor);
    m_flags &= ~e_locked;
}

namespace
{
struct WorldQueryWrapper
{
    bool QueryCallback(int proxyId)
    {
        b2FixtureProxy* proxy = (b2FixtureProxy*)broadPhase->GetUserData(proxyId);
        return callback->ReportFixture(proxy->fixture);
    }
    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

struct WorldQueryProxyWrapper
{
    bool QueryCallback(int proxyId)
    {
        return callback->ReportFixture((b2FixtureProxy*)broadPhase->GetUserData(proxyId));
    }
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

struct WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int proxyId)
    {
        b2FixtureProxy* proxy = (b2FixtureProxy*)broadPhase->GetUserData(proxyId);
        b2Fixture* fixture = proxy->fixture;
        b2RayCastOutput output;
        bool hit =
            fixture->m_shape->RayCast(&output, input, fixture->m_body->GetTransform(), proxy->childIndex);
        if (hit)
        {
            float fraction = output.fraction;
            b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }
        return input.maxFraction;
    }
    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};
} // namespace

void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    WorldQueryWrapper wrapper{&m_parts->contactManager.m_broadPhase, callback};
    m_parts->contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::QueryAABBProxies(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    WorldQueryProxyWrapper wrapper{&m_parts->contactManager.m_broadPhase, callback};
    m_parts->contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    if (!point1.IsValid() || !point2.IsValid())
        return;
    WorldRayCastWrapper wrapper{&m_parts->contactManager.m_broadPhase, callback};
    b2RayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_parts->contactManager.m_broadPhase.RayCast(&wrapper, input);
}
} // namespace physics2d
