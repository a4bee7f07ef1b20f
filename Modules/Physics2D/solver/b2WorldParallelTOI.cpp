// Job-parallel pieces of the continuous phase: the flag reset, the earliest time-of-impact
// search, the integration of large time-of-impact islands and the fixture synchronisation after
// each event. The event handling itself stays serial on the stepping thread.
#include <atomic>

#include "Modules/Physics2D/solver/Internal/b2Island.h"
#include "Modules/Physics2D/solver/Internal/b2Tasks.h"
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Distance.h"

namespace physics2d
{
// ---- continuous phase ----

namespace
{
class b2ClearContinuousFlagsTask : public b2RangedTask
{
public:
    explicit b2ClearContinuousFlagsTask(b2World* world)
        : b2RangedTask(world, b2_jobOptions.m_ClearFlagsPerJob)
    {
    }
};

class b2ClearContinuousBodyIslandFlagsTask final : public b2ClearContinuousFlagsTask
{
public:
    b2ClearContinuousBodyIslandFlagsTask(b2World* world, b2Body* const* bodies, int count)
        : b2ClearContinuousFlagsTask(world), m_bodies(bodies), m_count(count)
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }
    static void Job(void* data, unsigned job)
    {
        b2ClearContinuousBodyIslandFlagsTask* task = static_cast<b2ClearContinuousBodyIslandFlagsTask*>(data);
        const BlockRange& r = task->GetRange(job);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Body* b = task->m_bodies[i];
            b->m_flags &= ~b2Body::e_islandFlag;
            b->m_sweep.alpha0 = 0.0f;
            b->m_islandIndex = -1;
        }
    }
    b2Body* const* m_bodies;
    int m_count;
};

class b2ClearContinuousContactIslandFlagsTask final : public b2ClearContinuousFlagsTask
{
public:
    b2ClearContinuousContactIslandFlagsTask(b2World* world, b2Contact* const* contacts, int count)
        : b2ClearContinuousFlagsTask(world), m_contacts(contacts), m_count(count)
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }
    static void Job(void* data, unsigned job)
    {
        b2ClearContinuousContactIslandFlagsTask* task =
            static_cast<b2ClearContinuousContactIslandFlagsTask*>(data);
        const BlockRange& r = task->GetRange(job);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Contact* c = task->m_contacts[i];
            c->m_islandIndexA = -1;
            c->m_islandIndexB = -1;
            c->m_flags &= ~(b2Contact::e_islandFlag | b2Contact::e_toiFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }
    }
    b2Contact* const* m_contacts;
    int m_count;
};

// Earliest time of impact per job. The two sweeps are brought to a common start on copies, so
// jobs sharing a body never write it; the result equals the serial search up to rounding.
class b2FindMinimumContactTask final : public b2RangedTask
{
public:
    explicit b2FindMinimumContactTask(b2World* world)
        : b2RangedTask(world, b2_jobOptions.m_FindNearestContactsPerJob),
          m_contacts(world->m_parts->contactManager.m_continuousContacts.data()),
          m_count((int)world->m_parts->contactManager.m_continuousContacts.size())
    {
    }
    void Execute() override { RunRanged(&Job, true); }
    int GetItemCount() const override { return m_count; }

    bool FindMinimum(b2Contact** outContact, float* outAlpha)
    {
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;
        for (int job = 0; job < m_jobCount; ++job)
        {
            if (m_slots[job].contact && m_slots[job].alpha < minAlpha)
            {
                minContact = m_slots[job].contact;
                minAlpha = m_slots[job].alpha;
            }
        }
        *outContact = minContact;
        *outAlpha = minAlpha;
        if (minContact == nullptr || minAlpha > 1.0f - 10.0f * b2_epsilon)
        {
            m_world->m_stepComplete = true;
            return true;
        }
        return false;
    }

private:
    static float ComputeOnCopies(b2Contact* c)
    {
        b2Fixture* fA = c->m_fixtureA;
        b2Fixture* fB = c->m_fixtureB;
        b2Sweep sweepA = c->m_bodyA->m_sweep;
        b2Sweep sweepB = c->m_bodyB->m_sweep;
        float alpha0 = sweepA.alpha0;
        if (sweepA.alpha0 < sweepB.alpha0)
        {
            alpha0 = sweepB.alpha0;
            sweepA.Advance(alpha0);
        }
        else if (sweepB.alpha0 < sweepA.alpha0)
        {
            alpha0 = sweepA.alpha0;
            sweepB.Advance(alpha0);
        }
        b2TOIInput input;
        input.proxyA.Set(fA->m_shape, c->m_indexA);
        input.proxyB.Set(fB->m_shape, c->m_indexB);
        input.proxyA.m_radius = c->m_radiusA;
        input.proxyB.m_radius = c->m_radiusB;
        input.sweepA = sweepA;
        input.sweepB = sweepB;
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        if (output.state == b2TOIOutput::e_touching)
            return b2Min(alpha0 + (1.0f - alpha0) * output.t, 1.0f);
        return 1.0f;
    }

    static void Job(void* data, unsigned job)
    {
        b2FindMinimumContactTask* task = static_cast<b2FindMinimumContactTask*>(data);
        const BlockRange& r = task->GetRange(job);
        Slot& slot = task->m_slots[job];
        slot.contact = nullptr;
        slot.alpha = 1.0f;
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Contact* c = task->m_contacts[i];
            if (!c->IsEnabled() || c->m_toiCount > b2_maxSubSteps)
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
                c->m_islandIndexA = -1;
                c->m_islandIndexB = -1;
                alpha = ComputeOnCopies(c);
                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }
            if (alpha < slot.alpha)
            {
                slot.contact = c;
                slot.alpha = alpha;
            }
        }
    }

    struct Slot
    {
        b2Contact* contact;
        float alpha;
    };
    b2Contact* const* m_contacts;
    int m_count;
    Slot m_slots[kMaxJobRanges];
};

class b2SynchronizeContinuousFixturesTask final : public b2RangedTask
{
public:
    b2SynchronizeContinuousFixturesTask(b2World* world, b2Island& island)
        : b2RangedTask(world, b2_jobOptions.m_SyncContinuousFixturesPerJob), m_bodies(island.m_bodies),
          m_count(island.m_bodyCount), m_broadPhase(&world->m_parts->contactManager.m_broadPhase)
    {
    }
    void Execute() override
    {
        RunRanged(&Job, true);
        b2ApplyFixtureMoves(*m_broadPhase, m_moves.lists, m_jobCount);
    }
    int GetItemCount() const override { return m_count; }

private:
    static void Job(void* data, unsigned job)
    {
        b2SynchronizeContinuousFixturesTask* task = static_cast<b2SynchronizeContinuousFixturesTask*>(data);
        const BlockRange& r = task->GetRange(job);
        dynamic_array<b2ProxyMove>& moves = task->m_moves.Begin(job, (size_t)r.count);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Body* body = task->m_bodies[i];
            body->m_flags &= ~b2Body::e_islandFlag;
            if (body->m_type != b2_dynamicBody)
                continue;
            b2CollectFixtureMoves(body, *task->m_broadPhase, moves);
            // A contact between two island bodies is reached from two jobs.
            for (b2ContactEdge* ce = body->m_contactList; ce; ce = ce->next)
                std::atomic_ref<unsigned int>(ce->contact->m_flags)
                    .fetch_and(~(unsigned int)(b2Contact::e_toiFlag | b2Contact::e_islandFlag),
                               std::memory_order_relaxed);
        }
    }
    b2Body* const* m_bodies;
    int m_count;
    b2BroadPhase* m_broadPhase;
    b2JobOutput<b2ProxyMove> m_moves;
};

class b2SolveContinuousIslandIntegrationPositionsTask final : public b2RangedTask
{
public:
    b2SolveContinuousIslandIntegrationPositionsTask(b2World* world, b2Island* island, float dt)
        : b2RangedTask(world, b2_jobOptions.m_IslandSolverBodiesPerJob), m_island(island), m_dt(dt)
    {
    }
    void Execute() override { RunRanged(&Job, true); }
    int GetItemCount() const override { return m_island->m_bodyCount; }

private:
    static void Job(void* data, unsigned job)
    {
        b2SolveContinuousIslandIntegrationPositionsTask* task =
            static_cast<b2SolveContinuousIslandIntegrationPositionsTask*>(data);
        const BlockRange& r = task->GetRange(job);
        b2Island* island = task->m_island;
        int begin = (int)r.start, end = (int)(r.start + r.count);
        b2IntegratePositions(island->m_positions, island->m_velocities, begin, end, task->m_dt);
        b2WriteBackBodies(island->m_bodies, begin, end, island->m_positions, island->m_velocities);
    }
    b2Island* m_island;
    float m_dt;
};
} // namespace

void b2World::ClearContinuousFlagsParallel()
{
    b2ClearContinuousBodyIslandFlagsTask nonStatic(this, m_nonStaticBodies.data(),
                                                   (int)m_nonStaticBodies.size());
    b2ClearContinuousBodyIslandFlagsTask statics(this, m_staticBodies.data(), (int)m_staticBodies.size());
    b2ClearContinuousContactIslandFlagsTask contacts(
        this, m_parts->contactManager.m_continuousContacts.data(),
        (int)m_parts->contactManager.m_continuousContacts.size());
    nonStatic.Execute();
    statics.Execute();
    contacts.Execute();
    nonStatic.Wait();
    statics.Wait();
    contacts.Wait();
}

b2Contact* b2World::FindMinimumContactParallel(float* outAlpha)
{
    b2FindMinimumContactTask task(this);
    task.Execute();
    b2Contact* minContact = nullptr;
    *outAlpha = 1.0f;
    task.FindMinimum(&minContact, outAlpha);
    return minContact;
}

void b2World::SynchronizeContinuousFixturesParallel(b2Island& island)
{
    b2SynchronizeContinuousFixturesTask task(this, island);
    task.Execute();
}

void b2Island::IntegratePositionsParallel(const b2TimeStep& subStep)
{
    b2SolveContinuousIslandIntegrationPositionsTask task(m_world, this, subStep.dt);
    task.Execute();
}
} // namespace physics2d
