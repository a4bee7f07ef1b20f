// Job-parallel forms of the contact pipeline and the bookkeeping phases of the step: collide,
// new-contact search, fixture synchronisation, trigger update and force clearing.
// Contact creation and destruction, tree updates and listener calls stay on the stepping thread.
#include <algorithm>
#include <atomic>

#include "Modules/Physics2D/solver/Internal/b2Island.h"
#include "Modules/Physics2D/solver/Internal/b2Tasks.h"
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Runtime/Core/Jobs/Jobs.h"

namespace physics2d
{
b2RangedTask::b2RangedTask(b2World* world, int minItemsPerJob)
    : m_world(world), m_minItemsPerJob(minItemsPerJob < 1 ? 1 : minItemsPerJob), m_jobCount(0)
{
}

b2RangedTask::~b2RangedTask()
{
    WaitForFence(m_fence);
}

void b2RangedTask::RunRanged(JobForEachFunc* fn, bool wait)
{
    int n = GetItemCount();
    m_jobCount = 0;
    if (n <= 0)
        return;
    m_jobCount = SplitRangeIntoJobs(m_ranges, (UInt64)n, (UInt64)m_minItemsPerJob);
    // Items that fit one range run here: a job round trip (schedule, wake a worker, wait) costs
    // more than such a range, and a step over many small islands prepares many of them. The fence
    // stays empty, so a later Wait returns at once.
    if (m_jobCount == 1)
    {
        fn(this, 0);
        return;
    }
    ScheduleParallelJob(m_fence, fn, this, (UInt32)m_jobCount, nullptr, kJobFlagSubmitImmediately);
    if (wait)
        WaitForFence(m_fence);
}

void b2RangedTask::Wait()
{
    WaitForFence(m_fence);
}

namespace
{
template <typename T, typename Less>
struct WorldParallel_SortArgs
{
    T* first;
    size_t count;
    Less less;
    static void Run(void* data)
    {
        WorldParallel_SortArgs* args = static_cast<WorldParallel_SortArgs*>(data);
        std::sort(args->first, args->first + args->count, args->less);
    }
};
} // namespace

template <typename T, typename Less>
void b2SortInJob(T* first, size_t count, Less less)
{
    if (count < 2)
        return;
    WorldParallel_SortArgs<T, Less> args{first, count, less};
    JobFence fence;
    ScheduleJobAfter(fence, &WorldParallel_SortArgs<T, Less>::Run, &args, JobFence(),
                     kJobFlagNoDefaultDependency);
    WaitForFence(fence);
}

namespace
{
bool WorldParallel_IsActive(const b2Body* body)
{
    return body->IsAwake() && body->m_type != b2_staticBody;
}

// ---- clearing ----

class b2ClearBodyForcesTask final : public b2RangedTask
{
public:
    b2ClearBodyForcesTask(b2World* world, b2Body* const* bodies, int count)
        : b2RangedTask(world, b2_jobOptions.m_ClearBodyForcesPerJob), m_bodies(bodies), m_count(count)
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }

private:
    static void Job(void* data, unsigned job)
    {
        b2ClearBodyForcesTask* task = static_cast<b2ClearBodyForcesTask*>(data);
        const BlockRange& r = task->GetRange(job);
        b2ClearForces(task->m_bodies, (int)r.start, (int)(r.start + r.count));
    }
    b2Body* const* m_bodies;
    int m_count;
};

// ---- collide ----

// A contact whose collide left something for the stepping thread, with its manifold from before
// the update for the deferred pre-solve report.
struct b2CollideResult
{
    b2Contact* contact;
    b2Manifold oldManifold;
};

class b2ContactsCollideTask final : public b2RangedTask
{
public:
    b2ContactsCollideTask(b2World* world, dynamic_array<b2Contact*>& contacts)
        : b2RangedTask(world, b2_jobOptions.m_CollideContactsPerJob),
          m_contactManager(&world->m_parts->contactManager), m_contacts(contacts.data()),
          m_count((int)contacts.size())
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }

    void ProcessResults()
    {
        b2ContactListener* listener = m_contactManager->m_contactListener;
        for (int job = 0; job < m_jobCount; ++job)
        {
            dynamic_array<b2CollideResult>& list = m_output.lists[job];
            for (size_t i = 0; i < list.size(); ++i)
            {
                b2Contact* c = list[i].contact;
                unsigned int flags = c->m_flags;
                c->m_flags &= ~(unsigned int)b2Contact::e_deferredFlags;
                if (flags & b2Contact::e_destroyRequestFlag)
                {
                    m_contactManager->Destroy(c);
                    continue;
                }
                if (flags & b2Contact::e_wakeBodiesFlag)
                {
                    c->m_bodyA->SetAwake(true);
                    c->m_bodyB->SetAwake(true);
                }
                if (listener)
                {
                    if (flags & b2Contact::e_beginContactFlag)
                        listener->BeginContact(c);
                    if (flags & b2Contact::e_preSolveFlag)
                        listener->PreSolve(c, &list[i].oldManifold);
                    if (flags & b2Contact::e_endContactFlag)
                        listener->EndContact(c);
                }
            }
        }
    }

private:
    static void Job(void* data, unsigned job)
    {
        b2ContactsCollideTask* task = static_cast<b2ContactsCollideTask*>(data);
        const BlockRange& r = task->GetRange(job);
        dynamic_array<b2CollideResult>& out = task->m_output.Begin(job, (size_t)r.count);
        b2ContactManager* manager = task->m_contactManager;
        const b2BroadPhase& broadPhase = manager->m_broadPhase;
        bool hasListener = manager->m_contactListener != nullptr;
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Contact* c = task->m_contacts[i];
            b2Fixture* fixtureA = c->m_fixtureA;
            b2Fixture* fixtureB = c->m_fixtureB;
            b2Body* bodyA = c->m_bodyA;
            b2Body* bodyB = c->m_bodyB;
            if (c->m_flags & b2Contact::e_filterFlag)
            {
                if (!bodyB->ShouldCollide(bodyA) ||
                    (manager->m_contactFilter &&
                     !manager->m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
                {
                    c->m_flags |= b2Contact::e_destroyRequestFlag;
                    out.push_back(b2CollideResult{c, {}});
                    continue;
                }
                c->m_flags &= ~b2Contact::e_filterFlag;
            }
            if (!WorldParallel_IsActive(bodyA) && !WorldParallel_IsActive(bodyB))
                continue;
            if (!broadPhase.TestOverlap(c->m_proxyIdA, c->m_proxyIdB))
            {
                c->m_flags |= b2Contact::e_destroyRequestFlag;
                out.push_back(b2CollideResult{c, {}});
                continue;
            }
            b2CollideResult result;
            result.contact = c;
            unsigned int deferred = c->UpdateDeferred(hasListener, &result.oldManifold);
            if (deferred != 0)
            {
                c->m_flags |= deferred;
                out.push_back(result);
            }
        }
    }

    b2ContactManager* m_contactManager;
    b2Contact** m_contacts;
    int m_count;
    b2JobOutput<b2CollideResult> m_output;
};

// ---- new contacts ----

class b2FindNewContactsTask final : public b2RangedTask
{
public:
    explicit b2FindNewContactsTask(b2World* world)
        : b2RangedTask(world, b2_jobOptions.m_NewContactsPerJob),
          m_contactManager(&world->m_parts->contactManager)
    {
    }
    void Execute() override
    {
        if (GetItemCount() == 0)
            return;
        RunRanged(&Job, true);
        ProcessResults();
    }
    int GetItemCount() const override { return m_contactManager->m_broadPhase.GetMoveCount(); }

private:
    struct JobQuery
    {
        bool QueryCallback(int proxyId)
        {
            if (proxyId != queryProxyId)
                pairs->push_back(b2Pair{b2Min(proxyId, queryProxyId), b2Max(proxyId, queryProxyId)});
            return true;
        }
        int queryProxyId;
        dynamic_array<b2Pair>* pairs;
    };

    static void Job(void* data, unsigned job)
    {
        b2FindNewContactsTask* task = static_cast<b2FindNewContactsTask*>(data);
        const BlockRange& r = task->GetRange(job);
        const b2BroadPhase& broadPhase = task->m_contactManager->m_broadPhase;
        const b2DynamicTree& tree = broadPhase.GetTree();
        const int* moves = broadPhase.GetMoveBuffer();
        dynamic_array<b2Pair>& pairs = task->m_pairs.Begin(job, (size_t)r.count);
        JobQuery query{b2_nullNode, &pairs};
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            int q = moves[i];
            if (q == b2_nullNode)
                continue;
            query.queryProxyId = q;
            tree.Query(&query, tree.GetFatAABB(q));
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const b2Pair& a, const b2Pair& b) {
                      return a.proxyIdA < b.proxyIdA || (a.proxyIdA == b.proxyIdA && a.proxyIdB < b.proxyIdB);
                  });
        dynamic_array<b2ProxyCandidate>& candidates = task->m_candidates.Begin(job, pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            if (i > 0 && pairs[i].proxyIdA == pairs[i - 1].proxyIdA &&
                pairs[i].proxyIdB == pairs[i - 1].proxyIdB)
                continue;
            b2FixtureProxy* proxyA = (b2FixtureProxy*)tree.GetUserData(pairs[i].proxyIdA);
            b2FixtureProxy* proxyB = (b2FixtureProxy*)tree.GetUserData(pairs[i].proxyIdB);
            if (task->m_contactManager->ShouldCreate(proxyA, proxyB))
                candidates.push_back(b2ProxyCandidate{proxyA, proxyB});
        }
    }

    void CreateFrom(const b2ProxyCandidate* list, size_t count)
    {
        const b2ProxyCandidate* previous = nullptr;
        for (size_t i = 0; i < count; ++i)
        {
            const b2ProxyCandidate& candidate = list[i];
            if (previous && previous->proxyA->proxyId == candidate.proxyA->proxyId &&
                previous->proxyB->proxyId == candidate.proxyB->proxyId)
                continue;
            previous = &candidate;
            // Two moved proxies in different jobs find their pair twice; the second is dropped
            // here, where the contact made from the first already exists.
            if (m_contactManager->HasContact(candidate.proxyA->fixture, candidate.proxyA->childIndex,
                                             candidate.proxyB->fixture, candidate.proxyB->childIndex))
                continue;
            b2Contact* c = b2Contact::Create(candidate.proxyA->fixture, candidate.proxyA->childIndex,
                                             candidate.proxyB->fixture, candidate.proxyB->childIndex,
                                             m_contactManager->m_allocator);
            if (c)
                m_contactManager->AddContact(c);
        }
    }

    void ProcessResults()
    {
        if (b2_jobOptions.useConsistencySorting)
        {
            dynamic_array<b2ProxyCandidate>& all = m_candidates.lists[0];
            for (int job = 1; job < m_jobCount; ++job)
            {
                const dynamic_array<b2ProxyCandidate>& list = m_candidates.lists[job];
                for (size_t i = 0; i < list.size(); ++i)
                    all.push_back(list[i]);
            }
            b2SortInJob(all.data(), all.size(),
                        [](const b2ProxyCandidate& a, const b2ProxyCandidate& b)
                        {
                            return a.proxyA->proxyId < b.proxyA->proxyId ||
                                   (a.proxyA->proxyId == b.proxyA->proxyId &&
                                    a.proxyB->proxyId < b.proxyB->proxyId);
                        });
            CreateFrom(all.data(), all.size());
        }
        else
        {
            for (int job = 0; job < m_jobCount; ++job)
                CreateFrom(m_candidates.lists[job].data(), m_candidates.lists[job].size());
        }
        m_contactManager->m_broadPhase.ClearMoveBuffer();
    }

    b2ContactManager* m_contactManager;
    b2JobOutput<b2Pair> m_pairs;
    b2JobOutput<b2ProxyCandidate> m_candidates;
};

// ---- fixture synchronisation ----

class b2SynchronizeFixturesTask final : public b2RangedTask
{
public:
    b2SynchronizeFixturesTask(b2World* world, bool clearForces)
        : b2RangedTask(world, b2_jobOptions.m_SyncDiscreteFixturesPerJob),
          m_bodies(world->m_nonStaticBodies.data()), m_count((int)world->m_nonStaticBodies.size()),
          m_broadPhase(&world->m_parts->contactManager.m_broadPhase), m_clearForces(clearForces)
    {
    }
    void Execute() override
    {
        if (m_count == 0)
            return;
        RunRanged(&Job, true);
        b2ApplyFixtureMoves(*m_broadPhase, m_moves.lists, m_jobCount);
    }
    int GetItemCount() const override { return m_count; }

private:
    static void Job(void* data, unsigned job)
    {
        b2SynchronizeFixturesTask* task = static_cast<b2SynchronizeFixturesTask*>(data);
        const BlockRange& r = task->GetRange(job);
        dynamic_array<b2ProxyMove>& moves = task->m_moves.Begin(job, (size_t)r.count);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Body* body = task->m_bodies[i];
            if (body->m_flags & b2Body::e_islandFlag)
                b2CollectFixtureMoves(body, *task->m_broadPhase, moves);
        }
        if (task->m_clearForces)
            b2ClearForces(task->m_bodies, (int)r.start, (int)(r.start + r.count));
    }
    b2Body* const* m_bodies;
    int m_count;
    b2JobOutput<b2ProxyMove> m_moves;
    b2BroadPhase* m_broadPhase;
    bool m_clearForces;
};

// ---- trigger contacts ----

class b2UpdateTriggerContactsTask final : public b2RangedTask
{
public:
    b2UpdateTriggerContactsTask(b2World* world, dynamic_array<b2Contact*>& contacts)
        : b2RangedTask(world, b2_jobOptions.m_UpdateTriggerContactsPerJob), m_contacts(contacts.data()),
          m_count((int)contacts.size())
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }
    void ProcessResults()
    {
        b2ContactListener* listener = m_world->m_parts->contactManager.m_contactListener;
        for (int job = 0; job < m_jobCount; ++job)
        {
            dynamic_array<b2Contact*>& list = m_output.lists[job];
            for (size_t i = 0; i < list.size(); ++i)
                list[i]->Update(listener);
        }
    }

private:
    static void Job(void* data, unsigned job)
    {
        b2UpdateTriggerContactsTask* task = static_cast<b2UpdateTriggerContactsTask*>(data);
        const BlockRange& r = task->GetRange(job);
        dynamic_array<b2Contact*>& out = task->m_output.Begin(job, (size_t)r.count);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Contact* c = task->m_contacts[i];
            if (b2TriggerContactNeedsUpdate(c))
                out.push_back(c);
        }
    }
    b2Contact* const* m_contacts;
    int m_count;
    b2JobOutput<b2Contact*> m_output;
};
} // namespace

void b2CollectFixtureMoves(b2Body* body, const b2BroadPhase& broadPhase, dynamic_array<b2ProxyMove>& moves)
{
    b2Transform xf1;
    xf1.q.Set(body->m_sweep.a0);
    xf1.p = body->m_sweep.c0 - b2Mul(xf1.q, body->m_sweep.localCenter);
    const b2Transform& xf2 = body->m_xf;
    for (b2Fixture* f = body->m_fixtureList; f; f = f->m_next)
    {
        for (int i = 0; i < f->m_proxyCount; ++i)
        {
            b2FixtureProxy* proxy = f->m_proxies + i;
            b2AABB aabb1, aabb2;
            f->m_shape->ComputeAABB(&aabb1, xf1, proxy->childIndex, true);
            f->m_shape->ComputeAABB(&aabb2, xf2, proxy->childIndex, true);
            proxy->aabb.Combine(aabb1, aabb2);
            if (broadPhase.GetFatAABB(proxy->proxyId).Contains(proxy->aabb))
                continue;
            moves.push_back(b2ProxyMove{proxy, xf2.p - xf1.p});
        }
    }
}

void b2ApplyFixtureMoves(b2BroadPhase& broadPhase, dynamic_array<b2ProxyMove>* lists, int listCount)
{
    if (listCount < 1)
        return;
    if (b2_jobOptions.useConsistencySorting)
    {
        dynamic_array<b2ProxyMove>& all = lists[0];
        for (int job = 1; job < listCount; ++job)
        {
            const dynamic_array<b2ProxyMove>& list = lists[job];
            for (size_t i = 0; i < list.size(); ++i)
                all.push_back(list[i]);
        }
        b2SortInJob(all.data(), all.size(),
                    [](const b2ProxyMove& a, const b2ProxyMove& b)
                    { return a.proxy->proxyId < b.proxy->proxyId; });
        for (size_t i = 0; i < all.size(); ++i)
            broadPhase.MoveProxy(all[i].proxy->proxyId, all[i].proxy->aabb, all[i].displacement);
        return;
    }
    for (int job = 0; job < listCount; ++job)
    {
        const dynamic_array<b2ProxyMove>& list = lists[job];
        for (size_t i = 0; i < list.size(); ++i)
            broadPhase.MoveProxy(list[i].proxy->proxyId, list[i].proxy->aabb, list[i].displacement);
    }
}

void b2World::ClearBodyForcesParallel()
{
    b2ClearBodyForcesTask nonStatic(this, m_nonStaticBodies.data(), (int)m_nonStaticBodies.size());
    b2ClearBodyForcesTask statics(this, m_staticBodies.data(), (int)m_staticBodies.size());
    nonStatic.Execute();
    statics.Execute();
    nonStatic.Wait();
    statics.Wait();
}

void b2World::CollideParallel()
{
    if (m_parts->contactManager.m_contacts.empty() && m_parts->contactManager.m_continuousContacts.empty())
        return;
    b2ContactsCollideTask discrete(this, m_parts->contactManager.m_contacts);
    b2ContactsCollideTask continuous(this, m_parts->contactManager.m_continuousContacts);
    discrete.Execute();
    continuous.Execute();
    // Both complete before any result is applied: applying wakes bodies the other task reads.
    discrete.Wait();
    continuous.Wait();
    discrete.ProcessResults();
    continuous.ProcessResults();
}

void b2World::FindNewContactsParallel()
{
    b2FindNewContactsTask task(this);
    task.Execute();
    m_parts->contactManager.m_broadPhase.ClearMoveBuffer();
}

void b2World::SynchronizeFixturesParallel(bool clearForces)
{
    b2SynchronizeFixturesTask task(this, clearForces);
    task.Execute();
}

void b2World::UpdateTriggerContactsParallel()
{
    if (m_parts->contactManager.m_contacts.empty() && m_parts->contactManager.m_continuousContacts.empty())
        return;
    b2UpdateTriggerContactsTask discrete(this, m_parts->contactManager.m_contacts);
    b2UpdateTriggerContactsTask continuous(this, m_parts->contactManager.m_continuousContacts);
    discrete.Execute();
    continuous.Execute();
    // Both selections finish before any update runs, so no job reads a body an update writes.
    discrete.Wait();
    continuous.Wait();
    discrete.ProcessResults();
    continuous.ProcessResults();
}

} // namespace physics2d
