// Job-parallel island solver. The island search (b2IslandSearch.h) counts every island's members
// first, so the islands are gathered into cost-bounded batches and given their places in the
// step's arrays before any is walked; then one job per batch walks its islands. A small batch
// solves its islands in that same job, one after the other, exactly as the serial step does; an
// island too large for that is a batch of its own, solved afterwards by a chain of twelve tasks in
// one job batch with its steps split into ranges. Either way the results equal the serial step's. The continuous phase keeps its serial event handling and runs its flag reset,
// minimum search, integration and fixture synchronisation as range tasks.
//
// Sharing rules: a non-static body, a contact and a joint belong to one batch; a static body may
// sit in several batches and is only read by their jobs (each batch keeps its own copy of its pose).
#include <new>
#include <string.h>

#include "Modules/Physics2D/solver/Internal/b2ContactSolver.h"
#include "Modules/Physics2D/solver/Internal/b2Island.h"
#include "Modules/Physics2D/solver/Internal/b2IslandFlood.h"
#include "Modules/Physics2D/solver/Internal/b2IslandSearch.h"
#include "Modules/Physics2D/solver/Internal/b2Tasks.h"
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2Contact.h"
#include "Modules/Physics2D/solver/b2Distance.h"
#include "Modules/Physics2D/solver/b2Joint.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"

namespace physics2d
{
namespace
{
struct b2PostSolveRecord
{
    b2Contact* contact;
    b2ContactImpulse impulse;
};

// Post-solve records [begin, end) from the solved constraints.
void ParallelSolve_Record(const b2ContactVelocityConstraint* constraints, b2Contact* const* contacts,
                          b2PostSolveRecord* records, int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        records[i].contact = contacts[i];
        b2GatherImpulse(constraints[i], &records[i].impulse);
    }
}
} // namespace

class b2DiscreteIsland;

class b2BatchTask
{
public:
    explicit b2BatchTask(b2DiscreteIsland* island);
    virtual JobFence Schedule(const JobFence& dependency) = 0;
    virtual ~b2BatchTask() {}

    JobBatch* m_jobBatch;
    JobFence m_fence;
    b2World* m_world;
    b2DiscreteIsland* m_island;

protected:
    JobFence ScheduleSingle(JobFunc* fn, const JobFence& dependency);
};

class b2BatchRangedTask : public b2BatchTask
{
public:
    b2BatchRangedTask(b2DiscreteIsland* island, int minItemsPerJob)
        : b2BatchTask(island), m_minItemsPerJob(minItemsPerJob < 1 ? 1 : minItemsPerJob), m_jobCount(0)
    {
    }
    virtual int GetItemCount() const = 0;
    const BlockRange& GetRange(unsigned job) const { return m_ranges[job]; }

    int m_minItemsPerJob;
    int m_jobCount;
    BlockRange m_ranges[kMaxJobRanges];

protected:
    JobFence ScheduleRanged(JobForEachFunc* fn, const JobFence& dependency);
};

// One batch of islands: slices of the solve's shared buffers plus its own constraint arrays.
class b2DiscreteIsland
{
public:
    // Bodies [0, bodyCount) are the batch's non-static bodies; the static bodies its constraints
    // index follow them, their poses already in the arrays. The constraint and report arrays are
    // the batch's slices of the step's.
    b2DiscreteIsland(int bodyCount, int contactCount, int jointCount, b2Body** bodies, b2Contact** contacts,
                     b2Joint** joints, b2Velocity* velocities, b2Position* positions, const b2TimeStep& step,
                     b2World* world, b2ContactPositionConstraint* positionConstraints,
                     b2ContactVelocityConstraint* velocityConstraints, b2PostSolveRecord* postSolve);
    // Where each island of the batch starts in m_bodies (islandCount + 1 entries, the last is the
    // body count); the sleep task decides per island, like the serial solver.
    void SetIslands(const int* islandStarts, int islandCount)
    {
        m_islandStarts = islandStarts;
        m_islandCount = islandCount;
    }
    ~b2DiscreteIsland();
    b2DiscreteIsland(const b2DiscreteIsland&) = delete;
    b2DiscreteIsland& operator=(const b2DiscreteIsland&) = delete;
    void Schedule();

    const b2Vec2* m_gravity;
    bool m_positionSolved;
    b2Body** m_bodies;
    b2Contact** m_contacts;
    b2Joint** m_joints;
    b2SolverData m_solverData;
    b2ContactPositionConstraint* m_positionConstraints;
    b2ContactVelocityConstraint* m_velocityConstraints;
    b2PostSolveRecord* m_postSolve;
    int m_bodyCount;
    int m_jointCount;
    int m_contactCount;
    const int* m_islandStarts = nullptr;
    int m_islandCount = 0;
    b2World* m_world;
    JobBatch m_jobBatch;
    JobFence m_fence;
    b2BatchTask* m_tasks[12];
};

b2BatchTask::b2BatchTask(b2DiscreteIsland* island)
    : m_jobBatch(&island->m_jobBatch), m_world(island->m_world), m_island(island)
{
}

JobFence b2BatchTask::ScheduleSingle(JobFunc* fn, const JobFence& dependency)
{
    m_fence.Clear();
    m_jobBatch->ScheduleJobAfter(m_fence, fn, this, dependency);
    return m_fence;
}

JobFence b2BatchRangedTask::ScheduleRanged(JobForEachFunc* fn, const JobFence& dependency)
{
    int n = GetItemCount();
    if (n < 1)
        return dependency;
    m_jobCount = SplitRangeIntoJobs(m_ranges, (UInt64)n, (UInt64)m_minItemsPerJob);
    m_fence.Clear();
    m_jobBatch->ScheduleParallelJob(m_fence, fn, this, (UInt32)m_jobCount, nullptr, dependency);
    return m_fence;
}

namespace
{
#define KOVRA_B2_BATCH_RANGE(TaskType)                                                                       \
    TaskType* task = static_cast<TaskType*>(data);                                                           \
    b2DiscreteIsland* island = task->m_island;                                                               \
    const BlockRange& range = task->GetRange(job);                                                           \
    const int rangeBegin = (int)range.start;                                                                 \
    const int rangeEnd = (int)(range.start + range.count);                                                   \
    (void)island

// 1: copy poses, integrate velocities.
class b2SolveDiscreteIslandVelocitiesTask final : public b2BatchRangedTask
{
public:
    explicit b2SolveDiscreteIslandVelocitiesTask(b2DiscreteIsland* island)
        : b2BatchRangedTask(island, b2_jobOptions.m_IslandSolverBodiesPerJob)
    {
    }
    int GetItemCount() const override { return m_island->m_bodyCount; }
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanged(&Job, dependency); }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2SolveDiscreteIslandVelocitiesTask);
        b2IntegrateVelocities(island->m_bodies, rangeBegin, rangeEnd, island->m_solverData.positions,
                              island->m_solverData.velocities, island->m_solverData.step.dt,
                              *island->m_gravity);
    }
};

// 2: constraint set-up from the contacts.
class b2InitializeContactSolverTask final : public b2BatchRangedTask
{
public:
    explicit b2InitializeContactSolverTask(b2DiscreteIsland* island)
        : b2BatchRangedTask(island, b2_jobOptions.m_IslandSolverContactsPerJob)
    {
    }
    int GetItemCount() const override { return m_island->m_contactCount; }
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanged(&Job, dependency); }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2InitializeContactSolverTask);
        for (int i = rangeBegin; i < rangeEnd; ++i)
            b2InitializeContactConstraint(island->m_solverData.step, island->m_contacts[i], i,
                                          island->m_positionConstraints + i,
                                          island->m_velocityConstraints + i);
    }
};

// 3: world manifolds, effective masses, restitution bias.
class b2InitializeVelocityConstraintsTask final : public b2BatchRangedTask
{
public:
    explicit b2InitializeVelocityConstraintsTask(b2DiscreteIsland* island)
        : b2BatchRangedTask(island, b2_jobOptions.m_IslandSolverContactsPerJob)
    {
    }
    int GetItemCount() const override { return m_island->m_contactCount; }
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanged(&Job, dependency); }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2InitializeVelocityConstraintsTask);
        for (int i = rangeBegin; i < rangeEnd; ++i)
            b2InitializeVelocityConstraint(island->m_velocityConstraints + i,
                                           island->m_positionConstraints + i, island->m_contacts[i],
                                           island->m_solverData.positions, island->m_solverData.velocities);
    }
};

// 4: warm start (one job: constraints share bodies).
class b2WarmStartContactSolverTask final : public b2BatchTask
{
public:
    explicit b2WarmStartContactSolverTask(b2DiscreteIsland* island) : b2BatchTask(island) {}
    JobFence Schedule(const JobFence& dependency) override
    {
        if (!m_island->m_solverData.step.warmStarting || m_island->m_contactCount < 1)
            return dependency;
        return ScheduleSingle(&Job, dependency);
    }
    static void Job(void* data)
    {
        b2DiscreteIsland* island = static_cast<b2WarmStartContactSolverTask*>(data)->m_island;
        b2WarmStartConstraints(island->m_velocityConstraints, island->m_contactCount,
                               island->m_solverData.velocities);
    }
};

// 5: joint set-up in batch order.
class b2InitializeVelocityJointConstraintsTask final : public b2BatchTask
{
public:
    explicit b2InitializeVelocityJointConstraintsTask(b2DiscreteIsland* island) : b2BatchTask(island) {}
    JobFence Schedule(const JobFence& dependency) override { return ScheduleSingle(&Job, dependency); }
    static void Job(void* data)
    {
        b2DiscreteIsland* island = static_cast<b2InitializeVelocityJointConstraintsTask*>(data)->m_island;
        for (int i = 0; i < island->m_jointCount; ++i)
            island->m_joints[i]->InitVelocityConstraints(island->m_solverData);
    }
};

// 6: velocity iterations, joints then contacts.
class b2SolveVelocityConstraintsTask final : public b2BatchTask
{
public:
    explicit b2SolveVelocityConstraintsTask(b2DiscreteIsland* island) : b2BatchTask(island) {}
    JobFence Schedule(const JobFence& dependency) override { return ScheduleSingle(&Job, dependency); }
    static void Job(void* data)
    {
        b2DiscreteIsland* island = static_cast<b2SolveVelocityConstraintsTask*>(data)->m_island;
        for (int it = 0; it < island->m_solverData.step.velocityIterations; ++it)
        {
            for (int j = 0; j < island->m_jointCount; ++j)
                island->m_joints[j]->SolveVelocityConstraints(island->m_solverData);
            b2SolveVelocityConstraintsRange(island->m_velocityConstraints, island->m_contactCount,
                                            island->m_solverData.velocities);
        }
    }
};

// 7: impulses back into the manifolds for next step's warm start.
class b2StoreConstraintImpulsesTask final : public b2BatchRangedTask
{
public:
    explicit b2StoreConstraintImpulsesTask(b2DiscreteIsland* island)
        : b2BatchRangedTask(island, b2_jobOptions.m_IslandSolverContactsPerJob)
    {
    }
    int GetItemCount() const override { return m_island->m_contactCount; }
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanged(&Job, dependency); }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2StoreConstraintImpulsesTask);
        for (int i = rangeBegin; i < rangeEnd; ++i)
            b2StoreConstraintImpulses(island->m_velocityConstraints + i, island->m_contacts[i]);
    }
};

// 8: clamped position integration.
class b2SolveDiscreteIslandIntegratePosesTask final : public b2BatchTask
{
public:
    explicit b2SolveDiscreteIslandIntegratePosesTask(b2DiscreteIsland* island) : b2BatchTask(island) {}
    JobFence Schedule(const JobFence& dependency) override
    {
        return m_island->m_bodyCount > 0 ? ScheduleSingle(&Job, dependency) : dependency;
    }
    static void Job(void* data)
    {
        b2DiscreteIsland* island = static_cast<b2SolveDiscreteIslandIntegratePosesTask*>(data)->m_island;
        b2IntegratePositions(island->m_solverData.positions, island->m_solverData.velocities, 0,
                             island->m_bodyCount, island->m_solverData.step.dt);
    }
};

// 9: position iterations over the whole batch.
class b2SolvePositionConstraintsTask final : public b2BatchTask
{
public:
    explicit b2SolvePositionConstraintsTask(b2DiscreteIsland* island) : b2BatchTask(island) {}
    JobFence Schedule(const JobFence& dependency) override { return ScheduleSingle(&Job, dependency); }
    static void Job(void* data)
    {
        b2DiscreteIsland* island = static_cast<b2SolvePositionConstraintsTask*>(data)->m_island;
        island->m_positionSolved = false;
        for (int it = 0; it < island->m_solverData.step.positionIterations; ++it)
        {
            bool contactsOkay = b2SolvePositionConstraintsRange(
                island->m_positionConstraints, island->m_contactCount, island->m_solverData.positions);
            bool jointsOkay = true;
            for (int j = 0; j < island->m_jointCount; ++j)
            {
                bool jointOkay = island->m_joints[j]->SolvePositionConstraints(island->m_solverData);
                jointsOkay = jointsOkay && jointOkay;
            }
            if (contactsOkay && jointsOkay)
            {
                island->m_positionSolved = true;
                break;
            }
        }
    }
};

// 10: results back into the non-static bodies.
class b2SolveDiscreteIslandWritePosesTask final : public b2BatchRangedTask
{
public:
    explicit b2SolveDiscreteIslandWritePosesTask(b2DiscreteIsland* island)
        : b2BatchRangedTask(island, b2_jobOptions.m_IslandSolverBodiesPerJob)
    {
    }
    int GetItemCount() const override { return m_island->m_bodyCount; }
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanged(&Job, dependency); }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2SolveDiscreteIslandWritePosesTask);
        b2WriteBackBodies(island->m_bodies, rangeBegin, rangeEnd, island->m_solverData.positions,
                          island->m_solverData.velocities);
    }
};

// 11: post-solve records (reported on the stepping thread after every batch is done).
class b2ReportPostSolveTask final : public b2BatchRangedTask
{
public:
    explicit b2ReportPostSolveTask(b2DiscreteIsland* island)
        : b2BatchRangedTask(island, b2_jobOptions.m_IslandSolverContactsPerJob)
    {
    }
    int GetItemCount() const override { return m_island->m_contactCount; }
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanged(&Job, dependency); }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2ReportPostSolveTask);
        ParallelSolve_Record(island->m_velocityConstraints, island->m_contacts, island->m_postSolve, rangeBegin,
                             rangeEnd);
    }
};

// 12: the sleep rule. Jobs take whole islands: deciding per body range would put half of a
// resting island to sleep, have the other half wake it again next step, and never let it rest.
class b2SolveDiscreteIslandBodySleepTask final : public b2BatchRangedTask
{
public:
    explicit b2SolveDiscreteIslandBodySleepTask(b2DiscreteIsland* island) : b2BatchRangedTask(island, 1) {}
    int GetItemCount() const override { return m_island->m_bodyCount > 0 ? m_island->m_islandCount : 0; }
    JobFence Schedule(const JobFence& dependency) override
    {
        // Islands are much smaller work items than bodies: aim for the body count per job.
        int islands = b2Max(m_island->m_islandCount, 1);
        m_minItemsPerJob =
            b2Max(1, b2_jobOptions.m_IslandSolverBodiesPerJob * islands / b2Max(m_island->m_bodyCount, 1));
        return ScheduleRanged(&Job, dependency);
    }
    static void Job(void* data, unsigned job)
    {
        KOVRA_B2_BATCH_RANGE(b2SolveDiscreteIslandBodySleepTask);
        for (int k = rangeBegin; k < rangeEnd; ++k)
            b2ApplyIslandSleep(island->m_bodies, island->m_islandStarts[k], island->m_islandStarts[k + 1],
                               island->m_solverData.step.dt, island->m_positionSolved);
    }
};
#undef KOVRA_B2_BATCH_RANGE

template <typename T>
T* ParallelSolve_AllocArray(int count)
{
    return count > 0 ? (T*)b2Alloc((size_t)count * sizeof(T), kMemTempJobAlloc) : nullptr;
}
} // namespace

b2DiscreteIsland::b2DiscreteIsland(int bodyCount, int contactCount, int jointCount, b2Body** bodies,
                                   b2Contact** contacts, b2Joint** joints, b2Velocity* velocities,
                                   b2Position* positions, const b2TimeStep& step, b2World* world,
                                   b2ContactPositionConstraint* positionConstraints,
                                   b2ContactVelocityConstraint* velocityConstraints,
                                   b2PostSolveRecord* postSolve)
    : m_gravity(&world->m_gravity), m_positionSolved(false), m_bodies(bodies), m_contacts(contacts),
      m_joints(joints), m_positionConstraints(positionConstraints), m_velocityConstraints(velocityConstraints),
      m_postSolve(postSolve), m_bodyCount(bodyCount), m_jointCount(jointCount), m_contactCount(contactCount),
      m_world(world), m_jobBatch(kJobFlagNone, JobBatch::kKickNever)
{
    m_solverData.step = step;
    m_solverData.positions = positions;
    m_solverData.velocities = velocities;
    m_tasks[0] = KOVRA_NEW(b2SolveDiscreteIslandVelocitiesTask, kMemTempJobAlloc)(this);
    m_tasks[1] = KOVRA_NEW(b2InitializeContactSolverTask, kMemTempJobAlloc)(this);
    m_tasks[2] = KOVRA_NEW(b2InitializeVelocityConstraintsTask, kMemTempJobAlloc)(this);
    m_tasks[3] = KOVRA_NEW(b2WarmStartContactSolverTask, kMemTempJobAlloc)(this);
    m_tasks[4] = KOVRA_NEW(b2InitializeVelocityJointConstraintsTask, kMemTempJobAlloc)(this);
    m_tasks[5] = KOVRA_NEW(b2SolveVelocityConstraintsTask, kMemTempJobAlloc)(this);
    m_tasks[6] = KOVRA_NEW(b2StoreConstraintImpulsesTask, kMemTempJobAlloc)(this);
    m_tasks[7] = KOVRA_NEW(b2SolveDiscreteIslandIntegratePosesTask, kMemTempJobAlloc)(this);
    m_tasks[8] = KOVRA_NEW(b2SolvePositionConstraintsTask, kMemTempJobAlloc)(this);
    m_tasks[9] = KOVRA_NEW(b2SolveDiscreteIslandWritePosesTask, kMemTempJobAlloc)(this);
    m_tasks[10] = KOVRA_NEW(b2ReportPostSolveTask, kMemTempJobAlloc)(this);
    m_tasks[11] = KOVRA_NEW(b2SolveDiscreteIslandBodySleepTask, kMemTempJobAlloc)(this);
}

b2DiscreteIsland::~b2DiscreteIsland()
{
    WaitForFence(m_fence);
    for (b2BatchTask* task : m_tasks)
        KOVRA_DELETE(task, kMemTempJobAlloc);
}

void b2DiscreteIsland::Schedule()
{
    JobFence fence;
    for (int i = 0; i < 11; ++i)
        fence = m_tasks[i]->Schedule(fence);
    if (m_world->m_allowSleep)
        fence = m_tasks[11]->Schedule(fence);
    m_fence = fence;
    m_jobBatch.KickJobs();
}

namespace
{
// A static body's slot in one batch's arrays (an open-addressing table, at most half full).
struct ParallelSolve_StaticSlot
{
    const b2Body* body;
    int index;
};

struct ParallelSolve_Batch
{
    int islandBegin, islandEnd; // in the search's island order
    int bodyBase;               // first slot in the step's body, pose and stack arrays
    int bodyCount;              // non-static bodies; the batch's static bodies follow them
    int contactBase, contactCount;
    int jointBase, jointCount;
    int tableBase, tableCapacity; // the static slot table (a power of two; 0: no static body)
    int startsBase;               // island starts (batch-relative, islands + 1 entries)
    bool solveInJob;              // small: walked and solved island by island in one job
};

struct ParallelSolve_Step
{
    b2World* world;
    b2TimeStep step;
    const b2IslandSearch* search;
    ParallelSolve_Batch* batches;
    int* contactStarts; // per island, in the step's contact array (islands + 1 entries)
    int* jointStarts;
    int* islandStarts; // per batch, see ParallelSolve_Batch::startsBase
    b2Body** bodies;
    b2Position* positions;
    b2Velocity* velocities;
    b2Body** stack;
    b2Contact** contacts;
    b2Joint** joints;
    b2ContactPositionConstraint* positionConstraints;
    b2ContactVelocityConstraint* velocityConstraints;
    b2PostSolveRecord* postSolve;
    ParallelSolve_StaticSlot* table;
    // One fixture-move list per batch when the walk jobs also synchronise the fixtures (null when
    // a later pass does), and whether they clear the solved bodies' forces.
    dynamic_array<b2ProxyMove>* moves;
    bool clearForces;
};

// Where one batch's walks put the members: non-static bodies in walk order, each static body once
// per batch after them with its pose copied in (nothing else loads it), contacts and joints at the
// island's place in the step's arrays.
struct ParallelSolve_WalkSink
{
    b2Body** bodies;
    b2Position* positions;
    b2Velocity* velocities;
    b2Contact** contacts;
    b2Joint** joints;
    int bodyCount;
    int staticNext;
    ParallelSolve_StaticSlot* table;
    unsigned tableMask;

    int StaticSlot(const b2Body* body)
    {
        unsigned h = (unsigned)(((uintptr_t)body >> 4) * 2654435761u) & tableMask;
        for (;; h = (h + 1) & tableMask)
        {
            if (table[h].body == body)
                return table[h].index;
            if (table[h].body != nullptr)
                continue;
            int index = staticNext++;
            table[h] = ParallelSolve_StaticSlot{body, index};
            bodies[index] = const_cast<b2Body*>(body);
            positions[index].c = body->m_sweep.c;
            positions[index].a = body->m_sweep.a;
            velocities[index].v = body->m_linearVelocity;
            velocities[index].w = body->m_angularVelocity;
            return index;
        }
    }
    int IndexOf(const b2Body* body)
    {
        return body->m_type == b2_staticBody ? StaticSlot(body) : body->m_islandIndex;
    }
    void AddStatic(b2Body* body) { StaticSlot(body); }
    void AddBody(b2Body* body)
    {
        body->m_islandIndex = bodyCount;
        bodies[bodyCount++] = body;
    }
    void AddContact(b2Contact* contact) { *contacts++ = contact; }
    void AddJoint(b2Joint* joint) { *joints++ = joint; }
};

void ParallelSolve_BatchJob(void* data, unsigned index)
{
    ParallelSolve_Step* st = static_cast<ParallelSolve_Step*>(data);
    const ParallelSolve_Batch& batch = st->batches[index];
    b2World* world = st->world;
    ParallelSolve_WalkSink sink;
    sink.bodies = st->bodies + batch.bodyBase;
    sink.positions = st->positions + batch.bodyBase;
    sink.velocities = st->velocities + batch.bodyBase;
    sink.bodyCount = 0;
    sink.staticNext = batch.bodyCount;
    sink.table = st->table + batch.tableBase;
    sink.tableMask = (unsigned)batch.tableCapacity - 1u;
    if (batch.tableCapacity > 0)
        memset(sink.table, 0, (size_t)batch.tableCapacity * sizeof(ParallelSolve_StaticSlot));
    const int* starts = st->islandStarts + batch.startsBase;
    b2Body** stack = st->stack + batch.bodyBase;

    for (int k = batch.islandBegin; k < batch.islandEnd; ++k)
    {
        const int c0 = st->contactStarts[k], contactCount = st->contactStarts[k + 1] - c0;
        const int j0 = st->jointStarts[k], jointCount = st->jointStarts[k + 1] - j0;
        sink.contacts = st->contacts + c0;
        sink.joints = st->joints + j0;
        b2FloodIsland(world->m_nonStaticBodies[st->search->GetSeed(k)], stack, sink);

        for (int i = c0; i < c0 + contactCount; ++i)
        {
            b2Contact* c = st->contacts[i];
            c->m_islandIndexA = sink.IndexOf(c->m_bodyA);
            c->m_islandIndexB = sink.IndexOf(c->m_bodyB);
        }
        for (int i = j0; i < j0 + jointCount; ++i)
        {
            b2Joint* j = st->joints[i];
            j->m_islandIndexA = sink.IndexOf(j->m_bodyA);
            j->m_islandIndexB = sink.IndexOf(j->m_bodyB);
        }
        const int b0 = starts[k - batch.islandBegin], b1 = starts[k - batch.islandBegin + 1];
        for (int i = b0; i < b1; ++i)
            sink.bodies[i]->m_islandIndex = -1;

        if (!batch.solveInJob)
            continue;
        b2IslandArrays arrays{sink.bodies,
                              b0,
                              b1,
                              sink.positions,
                              sink.velocities,
                              st->contacts + c0,
                              contactCount,
                              st->joints + j0,
                              jointCount,
                              st->positionConstraints + c0,
                              st->velocityConstraints + c0};
        bool positionSolved = b2SolveIslandArrays(st->step, world->m_gravity, arrays);
        ParallelSolve_Record(st->velocityConstraints, st->contacts, st->postSolve, c0, c0 + contactCount);
        if (world->m_allowSleep)
            b2ApplyIslandSleep(sink.bodies, b0, b1, st->step.dt, positionSolved);
        if (st->moves == nullptr)
            continue;
        // The island's poses are final: its fixtures are synchronised here, while the job still
        // holds the bodies, rather than by a pass over every body behind another barrier.
        const b2BroadPhase& broadPhase = world->m_parts->contactManager.m_broadPhase;
        for (int i = b0; i < b1; ++i)
            b2CollectFixtureMoves(sink.bodies[i], broadPhase, st->moves[index]);
        if (st->clearForces)
            b2ClearForces(sink.bodies, b0, b1);
    }
}

// A batch whose steps would split into few ranges is solved in the job that walks it: the job
// round trips of a chain cost more than such ranges take.
bool ParallelSolve_FitsOneJob(int bodyCount, int contactCount)
{
    return bodyCount <= 4 * b2_jobOptions.m_IslandSolverBodiesPerJob &&
           contactCount <= 4 * b2_jobOptions.m_IslandSolverContactsPerJob;
}

int ParallelSolve_TableCapacity(int staticLinks)
{
    if (staticLinks == 0)
        return 0;
    int capacity = 8;
    while (capacity < 2 * staticLinks)
        capacity *= 2;
    return capacity;
}
} // namespace

bool b2World::SolveParallel(const b2TimeStep& step)
{
    // Forces are cleared where the bodies are visited anyway (see the fixture pass below); the
    // search takes the inactive bodies, which no island visits.
    const bool clearForces = (m_flags & e_clearForces) != 0;
    b2IslandSearch search(this);
    search.Run(clearForces);
    const int islandCount = search.GetIslandCount();

    // Batches of consecutive islands, closed once their cost reaches the threshold, and every
    // island's place in the step's arrays.
    const b2JobOptions& options = b2_jobOptions;
    ParallelSolve_Batch* batches = ParallelSolve_AllocArray<ParallelSolve_Batch>(islandCount);
    int* contactStarts = ParallelSolve_AllocArray<int>(islandCount + 1);
    int* jointStarts = ParallelSolve_AllocArray<int>(islandCount + 1);
    int* islandStarts = ParallelSolve_AllocArray<int>(2 * islandCount + 1);
    int batchCount = 0, bodySlots = 0, contactTotal = 0, jointTotal = 0, tableTotal = 0, startsTotal = 0;
    for (int k = 0; k < islandCount;)
    {
        ParallelSolve_Batch& batch = batches[batchCount++];
        batch = ParallelSolve_Batch{k, k, bodySlots, 0, contactTotal, 0, jointTotal, 0, tableTotal, 0,
                                    startsTotal, false};
        int staticLinks = 0;
        long long cost = 0;
        while (k < islandCount && cost < options.m_IslandSolverCostThreshold)
        {
            // A batch too large to solve in one job holds one island only: the chain iterates the
            // positions of its whole batch until all converge, which must be one island's rule.
            if (k > batch.islandBegin &&
                !ParallelSolve_FitsOneJob(batch.bodyCount + search.GetBodyCount(k),
                                          batch.contactCount + search.GetContactCount(k)))
                break;
            contactStarts[k] = contactTotal;
            jointStarts[k] = jointTotal;
            islandStarts[startsTotal++] = batch.bodyCount;
            batch.bodyCount += search.GetBodyCount(k);
            batch.contactCount += search.GetContactCount(k);
            batch.jointCount += search.GetJointCount(k);
            contactTotal += search.GetContactCount(k);
            jointTotal += search.GetJointCount(k);
            staticLinks += search.GetStaticLinkCount(k);
            ++k;
            cost = (long long)(batch.bodyCount + staticLinks) * options.m_IslandSolverBodyCostScale +
                   (long long)batch.contactCount * options.m_IslandSolverContactCostScale +
                   (long long)batch.jointCount * options.m_IslandSolverJointCostScale;
        }
        batch.islandEnd = k;
        islandStarts[startsTotal++] = batch.bodyCount;
        batch.tableCapacity = ParallelSolve_TableCapacity(staticLinks);
        tableTotal += batch.tableCapacity;
        bodySlots += batch.bodyCount + staticLinks;
        batch.solveInJob = ParallelSolve_FitsOneJob(batch.bodyCount, batch.contactCount);
    }
    contactStarts[islandCount] = contactTotal;
    jointStarts[islandCount] = jointTotal;
    m_lastBatchCount = batchCount;
    // When every batch is solved in its walk job, the walks synchronise the fixtures too.
    bool syncInWalks = true;
    for (int b = 0; b < batchCount && syncInWalks; ++b)
        syncInWalks = batches[b].solveInJob;

    ParallelSolve_Step st;
    st.world = this;
    st.step = step;
    st.search = &search;
    st.batches = batches;
    st.contactStarts = contactStarts;
    st.jointStarts = jointStarts;
    st.islandStarts = islandStarts;
    st.bodies = ParallelSolve_AllocArray<b2Body*>(bodySlots);
    st.positions = ParallelSolve_AllocArray<b2Position>(bodySlots);
    st.velocities = ParallelSolve_AllocArray<b2Velocity>(bodySlots);
    st.stack = ParallelSolve_AllocArray<b2Body*>(bodySlots);
    st.contacts = ParallelSolve_AllocArray<b2Contact*>(contactTotal);
    st.joints = ParallelSolve_AllocArray<b2Joint*>(jointTotal);
    st.positionConstraints = ParallelSolve_AllocArray<b2ContactPositionConstraint>(contactTotal);
    st.velocityConstraints = ParallelSolve_AllocArray<b2ContactVelocityConstraint>(contactTotal);
    st.postSolve = ParallelSolve_AllocArray<b2PostSolveRecord>(contactTotal);
    st.table = ParallelSolve_AllocArray<ParallelSolve_StaticSlot>(tableTotal);
    st.moves = syncInWalks ? ParallelSolve_AllocArray<dynamic_array<b2ProxyMove>>(batchCount) : nullptr;
    for (int b = 0; st.moves && b < batchCount; ++b)
        new (st.moves + b) dynamic_array<b2ProxyMove>(kMemTempJobAlloc);
    st.clearForces = clearForces;

    if (batchCount == 1)
        ParallelSolve_BatchJob(&st, 0);
    else if (batchCount > 1)
    {
        JobFence walks;
        ScheduleParallelJob(walks, &ParallelSolve_BatchJob, &st, (UInt32)batchCount, nullptr,
                            kJobFlagSubmitImmediately);
        WaitForFence(walks);
    }

    // Large batches: the chains run once every walk is done.
    dynamic_array<b2DiscreteIsland*> chains(kMemTempJobAlloc);
    for (int b = 0; b < batchCount; ++b)
    {
        const ParallelSolve_Batch& batch = batches[b];
        if (batch.solveInJob)
            continue;
        b2DiscreteIsland* chain = KOVRA_NEW(b2DiscreteIsland, kMemTempJobAlloc)(
            batch.bodyCount, batch.contactCount, batch.jointCount, st.bodies + batch.bodyBase,
            st.contacts + batch.contactBase, st.joints + batch.jointBase, st.velocities + batch.bodyBase,
            st.positions + batch.bodyBase, step, this, st.positionConstraints + batch.contactBase,
            st.velocityConstraints + batch.contactBase, st.postSolve + batch.contactBase);
        chain->SetIslands(islandStarts + batch.startsBase, batch.islandEnd - batch.islandBegin);
        chain->Schedule();
        chains.push_back(chain);
    }
    for (size_t i = 0; i < chains.size(); ++i)
    {
        WaitForFence(chains[i]->m_fence);
        KOVRA_DELETE(chains[i], kMemTempJobAlloc);
    }

    // Reports in island order, as the serial step makes them.
    if (b2ContactListener* listener = m_parts->contactManager.m_contactListener)
    {
        for (int i = 0; i < contactTotal; ++i)
            listener->PostSolve(st.postSolve[i].contact, &st.postSolve[i].impulse);
    }

    void* arrays[] = {st.table,     st.postSolve, st.velocityConstraints, st.positionConstraints,
                      st.joints,    st.contacts,  st.stack,               st.velocities,
                      st.positions, st.bodies,    islandStarts,           jointStarts,
                      contactStarts, batches};
    for (void* array : arrays)
    {
        if (array)
            b2Free(array, kMemTempJobAlloc);
    }

    // The fixture pass (in the walks or over every non-static body) clears the forces too, which
    // saves the step's end a pass over the bodies behind one more barrier. The walks reach every
    // awake active body; a sleeping body holds no force (only an awake body takes one, and falling
    // asleep zeroes it) and the search cleared the inactive ones. Static bodies never hold a force
    // (only dynamic bodies take one, and a type change zeroes it). No user code runs between here
    // and the step's end except in the continuous phase, whose callbacks may apply forces the
    // step's end must still clear: the step clears again when that phase has work.
    if (st.moves)
    {
        b2ApplyFixtureMoves(m_parts->contactManager.m_broadPhase, st.moves, batchCount);
        for (int b = 0; b < batchCount; ++b)
            st.moves[b].~dynamic_array<b2ProxyMove>();
        b2Free(st.moves, kMemTempJobAlloc);
    }
    else
    {
        SynchronizeFixturesParallel(clearForces);
    }
    FindNewContactsParallel();
    return clearForces;
}
} // namespace physics2d
