// The serial discrete phase (island search and solve) and the continuous phase for bullets
// (earliest time of impact first, sub-stepping a small island around it until the step is used).
#include "Modules/Physics2D/solver/Internal/b2Island.h"
#include "Modules/Physics2D/solver/Internal/b2IslandFlood.h"
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Distance.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Modules/Physics2D/solver/b2World.h"

namespace physics2d
{
namespace
{
// The serial step solves each island as soon as it is found, so every member goes straight in.
struct WorldSolve_IslandSink
{
    b2Island* island;
    void AddStatic(b2Body* body)
    {
        if (body->m_flags & b2Body::e_islandFlag)
            return; // reached before by this island; the flag is cleared once the island is solved
        body->m_flags |= b2Body::e_islandFlag;
        island->Add(body);
    }
    void AddBody(b2Body* body) { island->Add(body); }
    void AddContact(b2Contact* contact) { island->Add(contact); }
    void AddJoint(b2Joint* joint) { island->Add(joint); }
};
} // namespace

bool b2World::Solve(const b2TimeStep& step, b2StepExecutor executor)
{
    if (executor == b2StepExecutor::Jobs)
        return SolveParallel(step);
    int contactCount = m_parts->contactManager.GetContactCount();
    b2Island island(m_bodyCount, contactCount, m_jointCount, &m_parts->stackAllocator,
                    m_parts->contactManager.m_contactListener, this);

    // Flags are cleared over the body and contact arrays rather than the linked lists: the order
    // does not matter here and the arrays are walked without a dependent load per element.
    for (dynamic_array<b2Body*>* bodies : {&m_nonStaticBodies, &m_staticBodies})
        for (b2Body* b : *bodies)
            b->m_flags &= ~(b2Body::e_islandFlag | b2Body::e_startAsleepFlag);
    for (dynamic_array<b2Contact*>* contacts :
         {&m_parts->contactManager.m_contacts, &m_parts->contactManager.m_continuousContacts})
        for (b2Contact* c : *contacts)
            c->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* j = m_jointList; j; j = j->m_next)
        j->m_islandFlag = false;

    int stackSize = m_bodyCount;
    b2Body** stack = (b2Body**)m_parts->stackAllocator.Allocate(stackSize * (int)sizeof(b2Body*));
    const unsigned short seedMask = b2Body::e_islandFlag | b2Body::e_awakeFlag | b2Body::e_activeFlag;
    const unsigned short seedValue = b2Body::e_awakeFlag | b2Body::e_activeFlag;
    for (size_t seedIndex = 0; seedIndex < m_nonStaticBodies.size(); ++seedIndex)
    {
        b2Body* seed = m_nonStaticBodies[seedIndex];
        if ((seed->m_flags & seedMask) != seedValue)
            continue;

        island.Clear();
        WorldSolve_IslandSink sink{&island};
        b2FloodIsland(seed, stack, sink);

        island.PrepareIndices();
        island.Solve(step, m_gravity, m_allowSleep);

        for (int i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* b = island.m_bodies[i];
            b->m_islandIndex = -1;
            if (b->m_type == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }
    }
    m_parts->stackAllocator.Free(stack);

    for (size_t i = 0; i < m_nonStaticBodies.size(); ++i)
    {
        b2Body* b = m_nonStaticBodies[i];
        if (b->m_flags & b2Body::e_islandFlag)
            b->SynchronizeFixtures();
    }
    FindNewContacts(b2StepExecutor::Inline);
    return false;
}

bool b2World::HasContinuousWork() const
{
    return !m_parts->contactManager.m_continuousContacts.empty() || !m_stepComplete;
}

namespace
{
// Earliest time of impact of one candidate contact (alpha 1 when none); brings the two sweeps to
// a common start as a side effect, like the serial search expects.
float WorldSolve_ComputeContactTOI(b2Contact* c)
{
    b2Fixture* fA = c->m_fixtureA;
    b2Fixture* fB = c->m_fixtureB;
    b2Body* bA = c->m_bodyA;
    b2Body* bB = c->m_bodyB;
    float alpha0 = bA->m_sweep.alpha0;
    if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
    {
        alpha0 = bB->m_sweep.alpha0;
        bA->m_sweep.Advance(alpha0);
    }
    else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
    {
        alpha0 = bA->m_sweep.alpha0;
        bB->m_sweep.Advance(alpha0);
    }
    b2TOIInput input;
    input.proxyA.Set(fA->m_shape, c->m_indexA);
    input.proxyB.Set(fB->m_shape, c->m_indexB);
    input.proxyA.m_radius = c->m_radiusA;
    input.proxyB.m_radius = c->m_radiusB;
    input.sweepA = bA->m_sweep;
    input.sweepB = bB->m_sweep;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    if (output.state == b2TOIOutput::e_touching)
        return b2Min(alpha0 + (1.0f - alpha0) * output.t, 1.0f);
    return 1.0f;
}
} // namespace

bool b2ContactIsTOICandidate(const b2Contact* c)
{
    if (c->HasSensor())
        return false;
    const b2Body* bA = c->m_bodyA;
    const b2Body* bB = c->m_bodyB;
    bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
    bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
    if (!activeA && !activeB)
        return false;
    return ((bA->m_flags | bB->m_flags) & b2Body::e_bulletFlag) != 0;
}

float b2ContactComputeTOI(b2Contact* c)
{
    return WorldSolve_ComputeContactTOI(c);
}

void b2World::SolveTOI(const b2TimeStep& step, b2StepExecutor executor)
{
    const bool parallel = executor == b2StepExecutor::Jobs;
    dynamic_array<b2Contact*>& candidates = m_parts->contactManager.m_continuousContacts;
    if (!HasContinuousWork())
        return; // nothing can have a time of impact; skip building the island

    b2Island island(2 * b2_maxTOIContacts, b2_maxTOIContacts, 0, &m_parts->stackAllocator,
                    m_parts->contactManager.m_contactListener, this);
    if (m_stepComplete && parallel)
    {
        ClearContinuousFlagsParallel();
    }
    else if (m_stepComplete)
    {
        for (dynamic_array<b2Body*>* bodies : {&m_nonStaticBodies, &m_staticBodies})
            for (b2Body* b : *bodies)
            {
                b->m_flags &= ~b2Body::e_islandFlag;
                b->m_sweep.alpha0 = 0.0f;
                b->m_islandIndex = -1;
            }
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            b2Contact* c = candidates[i];
            c->m_islandIndexA = -1;
            c->m_islandIndexB = -1;
            c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }
    }

    for (;;)
    {
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;
        if (parallel)
            minContact = FindMinimumContactParallel(&minAlpha);
        for (size_t i = 0; !parallel && i < candidates.size(); ++i)
        {
            b2Contact* c = candidates[i];
            if (!c->IsEnabled())
                continue;
            if (c->m_toiCount > b2_maxSubSteps)
                continue;
            float alpha;
            if (c->m_flags & b2Contact::e_toiFlag)
            {
                alpha = c->m_toi;
            }
            else
            {
                if (!b2ContactIsTOICandidate(c))
                    continue;
                alpha = WorldSolve_ComputeContactTOI(c);
                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        if (minContact == nullptr || 1.0f - 10.0f * b2_epsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }

        b2Body* bA = minContact->m_bodyA;
        b2Body* bB = minContact->m_bodyB;
        b2Sweep backup1 = bA->m_sweep;
        b2Sweep backup2 = bB->m_sweep;
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        minContact->Update(m_parts->contactManager.m_contactListener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_flags |= b2Body::e_islandFlag;
        bB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        b2Body* bodies[2] = {bA, bB};
        for (int i = 0; i < 2; ++i)
        {
            b2Body* body = bodies[i];
            if (body->m_type != b2_dynamicBody)
                continue;
            for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
            {
                if (island.m_bodyCount == island.m_bodyCapacity ||
                    island.m_contactCount == island.m_contactCapacity)
                    break;
                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                b2Body* other = ce->other;
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (contact->HasSensor())
                    continue;

                b2Sweep backup = other->m_sweep;
                if ((other->m_flags & b2Body::e_islandFlag) == 0)
                    other->Advance(minAlpha);
                contact->Update(m_parts->contactManager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }
                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                other->m_flags |= b2Body::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        b2TimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.PrepareIndices();
        island.SolveTOI(subStep, 0, 1, executor);

        if (parallel)
        {
            SynchronizeContinuousFixturesParallel(island);
        }
        else
        {
            for (int i = 0; i < island.m_bodyCount; ++i)
            {
                b2Body* body = island.m_bodies[i];
                body->m_flags &= ~b2Body::e_islandFlag;
                if (body->m_type != b2_dynamicBody)
                    continue;
                body->SynchronizeFixtures();
                for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
                    ce->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            }
        }
        FindNewContacts(executor);

        if (m_subStepping)
        {
            m_stepComplete = false;
            break;
        }
    }
}
} // namespace physics2d
