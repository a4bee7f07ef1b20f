// The island search as two range passes: links over the contacts (joints on the stepping thread
// meanwhile), each member counted at its non-static body; then roots, seeds and the counts summed
// at the roots over the bodies; then one pass in body order. The passes clear the island flags of
// what they visit, so the step needs no pass of its own for that. A link always hangs the root with the larger body index under the smaller one with a
// compare-and-swap, so each island's root is its smallest index whatever the jobs' timing, and
// finds halve their paths as they go (any ancestor written is still an ancestor).
#include "Modules/Physics2D/solver/Internal/b2IslandSearch.h"

#include <atomic>
#include <limits.h>

#include "Modules/Physics2D/solver/Internal/b2IslandFlood.h"
#include "Modules/Physics2D/solver/Internal/b2Tasks.h"
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Joint.h"

namespace physics2d
{
namespace
{
int IslandSearch_Load(int* slot)
{
    return std::atomic_ref<int>(*slot).load(std::memory_order_acquire);
}

int IslandSearch_Find(int* parents, int x)
{
    for (;;)
    {
        int parent = IslandSearch_Load(parents + x);
        if (parent == x)
            return x;
        int grandparent = IslandSearch_Load(parents + parent);
        if (grandparent != parent)
            std::atomic_ref<int>(parents[x]).store(grandparent, std::memory_order_release);
        x = grandparent;
    }
}

void IslandSearch_Link(int* parents, int a, int b)
{
    for (;;)
    {
        a = IslandSearch_Find(parents, a);
        b = IslandSearch_Find(parents, b);
        if (a == b)
            return;
        if (a < b)
        {
            int t = a;
            a = b;
            b = t;
        }
        int expected = a;
        if (std::atomic_ref<int>(parents[a]).compare_exchange_strong(expected, b, std::memory_order_acq_rel))
            return;
    }
}

void IslandSearch_Add(int* slot, int amount)
{
    std::atomic_ref<int>(*slot).fetch_add(amount, std::memory_order_relaxed);
}

// The contact at a combined index over the discrete and the continuous contact arrays.
b2Contact* IslandSearch_Contact(b2ContactManager& manager, int index)
{
    int discrete = (int)manager.m_contacts.size();
    return index < discrete ? manager.m_contacts[index] : manager.m_continuousContacts[index - discrete];
}

// Whether a joint joins an island: the flood fill follows it from an active non-static body to an
// active other body.
bool IslandSearch_JointJoins(const b2Joint* joint)
{
    const b2Body* a = joint->m_bodyA;
    const b2Body* b = joint->m_bodyB;
    if (!a->IsActive() || !b->IsActive())
        return false;
    return a->m_type != b2_staticBody || b->m_type != b2_staticBody;
}

// One pass of the search as a range task over `count` items.
class IslandSearch_Pass final : public b2RangedTask
{
public:
    typedef void PassFunc(b2IslandSearch* search, int begin, int end);
    IslandSearch_Pass(b2World* world, int minItemsPerJob, int count, PassFunc* fn, b2IslandSearch* search)
        : b2RangedTask(world, minItemsPerJob), m_count(count), m_fn(fn), m_search(search)
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }

private:
    static void Job(void* data, unsigned job)
    {
        IslandSearch_Pass* pass = static_cast<IslandSearch_Pass*>(data);
        const BlockRange& r = pass->GetRange(job);
        pass->m_fn(pass->m_search, (int)r.start, (int)(r.start + r.count));
    }
    int m_count;
    PassFunc* m_fn;
    b2IslandSearch* m_search;
};
} // namespace

b2IslandSearch::b2IslandSearch(b2World* world)
    : m_world(world), m_bodyCapacity((int)world->m_nonStaticBodies.size()), m_islandCount(0)
{
    const int arrays = 11;
    m_memory = m_bodyCapacity > 0
                   ? (int*)b2Alloc((size_t)m_bodyCapacity * arrays * sizeof(int), kMemTempJobAlloc)
                   : nullptr;
    int* next = m_memory;
    for (int** array : {&m_parents, &m_seedOf, &m_bodyCounts, &m_contactCounts, &m_jointCounts, &m_staticLinks,
                        &m_ownContacts, &m_ownJoints, &m_ownStaticLinks, &m_seeds, &m_roots})
    {
        *array = next;
        next += m_bodyCapacity;
    }
}

b2IslandSearch::~b2IslandSearch()
{
    if (m_memory)
        b2Free(m_memory, kMemTempJobAlloc);
}

void b2IslandSearch::LinkContacts(b2IslandSearch* search, int begin, int end)
{
    b2ContactManager& manager = search->m_world->m_parts->contactManager;
    for (int i = begin; i < end; ++i)
    {
        b2Contact* c = IslandSearch_Contact(manager, i);
        c->m_flags &= ~(unsigned int)b2Contact::e_islandFlag;
        if (!b2ContactLinksIsland(c))
            continue;
        bool staticA = c->m_bodyA->m_type == b2_staticBody;
        bool staticB = c->m_bodyB->m_type == b2_staticBody;
        int owner = (staticA ? c->m_bodyB : c->m_bodyA)->m_arrayIndex;
        IslandSearch_Add(search->m_ownContacts + owner, 1);
        if (staticA || staticB)
            IslandSearch_Add(search->m_ownStaticLinks + owner, 1);
        else
            IslandSearch_Link(search->m_parents, c->m_bodyA->m_arrayIndex, c->m_bodyB->m_arrayIndex);
    }
}

void b2IslandSearch::LinkJoints()
{
    for (b2Joint* j = m_world->m_jointList; j; j = j->m_next)
    {
        j->m_islandFlag = false;
        if (!IslandSearch_JointJoins(j))
            continue;
        bool staticA = j->m_bodyA->m_type == b2_staticBody;
        bool staticB = j->m_bodyB->m_type == b2_staticBody;
        int owner = (staticA ? j->m_bodyB : j->m_bodyA)->m_arrayIndex;
        IslandSearch_Add(m_ownJoints + owner, 1);
        if (staticA || staticB)
            IslandSearch_Add(m_ownStaticLinks + owner, 1);
        else
            IslandSearch_Link(m_parents, j->m_bodyA->m_arrayIndex, j->m_bodyB->m_arrayIndex);
    }
}

void b2IslandSearch::FindRoots(b2IslandSearch* search, int begin, int end)
{
    const unsigned short seedMask = b2Body::e_awakeFlag | b2Body::e_activeFlag;
    const unsigned short cleared = b2Body::e_islandFlag | b2Body::e_startAsleepFlag;
    const int nb = search->m_bodyCapacity;
    b2World* world = search->m_world;
    for (int i = begin; i < end; ++i)
    {
        if (i >= nb)
        {
            world->m_staticBodies[i - nb]->m_flags &= (unsigned short)~cleared;
            continue;
        }
        b2Body* body = world->m_nonStaticBodies[i];
        body->m_flags &= (unsigned short)~cleared;
        if (search->m_clearInactiveForces && !(body->m_flags & b2Body::e_activeFlag))
        {
            body->m_force.SetZero();
            body->m_torque = 0.0f;
        }
        int root = IslandSearch_Find(search->m_parents, i);
        std::atomic_ref<int>(search->m_parents[i]).store(root, std::memory_order_relaxed);
        IslandSearch_Add(search->m_bodyCounts + root, 1);
        if (search->m_ownContacts[i] != 0)
            IslandSearch_Add(search->m_contactCounts + root, search->m_ownContacts[i]);
        if (search->m_ownJoints[i] != 0)
            IslandSearch_Add(search->m_jointCounts + root, search->m_ownJoints[i]);
        if (search->m_ownStaticLinks[i] != 0)
            IslandSearch_Add(search->m_staticLinks + root, search->m_ownStaticLinks[i]);
        if ((body->m_flags & seedMask) != seedMask)
            continue;
        std::atomic_ref<int> seed(search->m_seedOf[root]);
        int current = seed.load(std::memory_order_relaxed);
        while (i < current && !seed.compare_exchange_weak(current, i, std::memory_order_relaxed))
        {
        }
    }
}

void b2IslandSearch::Run(bool clearInactiveForces)
{
    m_islandCount = 0;
    m_clearInactiveForces = clearInactiveForces;
    const int nb = m_bodyCapacity;
    for (int i = 0; i < nb; ++i)
    {
        m_parents[i] = i;
        m_seedOf[i] = INT_MAX;
        m_bodyCounts[i] = m_contactCounts[i] = m_jointCounts[i] = m_staticLinks[i] = 0;
        m_ownContacts[i] = m_ownJoints[i] = m_ownStaticLinks[i] = 0;
    }
    b2ContactManager& manager = m_world->m_parts->contactManager;
    const int contactCount = (int)(manager.m_contacts.size() + manager.m_continuousContacts.size());
    const b2JobOptions& options = b2_jobOptions;
    {
        IslandSearch_Pass links(m_world, options.m_CollideContactsPerJob, contactCount, &LinkContacts, this);
        links.Execute();
        LinkJoints();
        links.Wait();
    }
    {
        IslandSearch_Pass roots(m_world, options.m_ClearFlagsPerJob, nb + (int)m_world->m_staticBodies.size(),
                                &FindRoots, this);
        roots.Execute();
        roots.Wait();
    }
    for (int i = 0; i < nb; ++i)
    {
        int root = m_parents[i];
        if (m_seedOf[root] != i)
            continue;
        m_seeds[m_islandCount] = i;
        m_roots[m_islandCount] = root;
        ++m_islandCount;
    }
}
} // namespace physics2d
