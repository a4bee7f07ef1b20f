// Job-parallel island solver. The discrete phase gathers islands into cost-bounded batches and
// solves each batch with a chain of twelve tasks in one job batch, scheduled as soon as the batch
// is complete so earlier chains run while later islands are still being found. The continuous
// phase keeps its serial event handling and runs its flag reset, minimum search, integration and
// fixture synchronisation as range tasks.
//
// Sharing rules: a non-static body, a contact and a joint belong to one batch; static bodies may
// sit in several batches and are only read by chain jobs. The stepping thread reads the flags of
// bodies whose batch may be falling asleep, so those flag words are accessed atomically.
#include <atomic>

#include "Modules/Physics2D/solver/Internal/b2ContactSolver.h"
#include "Modules/Physics2D/solver/Internal/b2Island.h"
#include "Modules/Physics2D/solver/Internal/b2IslandFlood.h"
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
unsigned short ParallelSolve_LoadFlags(b2Body* body)
{
    return std::atomic_ref<unsigned short>(body->m_flags).load(std::memory_order_relaxed);
}

void ParallelSolve_PutToSleep(b2Body* body)
{
    std::atomic_ref<unsigned short>(body->m_flags)
        .fetch_and((unsigned short)~b2Body::e_awakeFlag, std::memory_order_relaxed);
    body->m_sleepTime = 0.0f;
    body->m_linearVelocity.SetZero();
    body->m_angularVelocity = 0.0f;
    body->m_force.SetZero();
    body->m_torque = 0.0f;
}

// The parallel step gathers islands into a batch before solving it. A static body reached by
// several islands of one batch is kept once (its island index marks it); its island flag is
// cleared so the islands of later batches can reach it too.
struct ParallelSolve_BatchSink
{
    b2Body** bodies;
    b2Contact** contacts;
    b2Joint** joints;
    int* bodyCount;
    int* contactCount;
    int* jointCount;
    void AddStatic(b2Body* body)
    {
        if (body->m_islandIndex != -1)
        {
            body->m_flags &= ~b2Body::e_islandFlag;
            return;
        }
        AddBody(body);
    }
    void AddBody(b2Body* body)
    {
        body->m_islandIndex = *bodyCount;
        bodies[(*bodyCount)++] = body;
    }
    void AddContact(b2Contact* contact) { contacts[(*contactCount)++] = contact; }
    void AddJoint(b2Joint* joint) { joints[(*jointCount)++] = joint; }
};

struct b2PostSolveRecord
{
    b2Contact* contact;
    b2ContactImpulse impulse;
};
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
    b2DiscreteIsland(int bodyCount, int contactCount, int jointCount, b2Body** bodies, b2Contact** contacts,
                     b2Joint** joints, b2Velocity* velocities, b2Position* positions, const b2TimeStep& step,
                     b2World* world);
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
        for (int i = rangeBegin; i < rangeEnd; ++i)
        {
            const b2ContactVelocityConstraint* vc = island->m_velocityConstraints + i;
            b2PostSolveRecord* record = island->m_postSolve + i;
            record->contact = island->m_contacts[i];
            record->impulse.count = vc->pointCount;
            for (int j = 0; j < vc->pointCount; ++j)
            {
                record->impulse.normalImpulses[j] = vc->points[j].normalImpulse;
                record->impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
            }
        }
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
        float h = island->m_solverData.step.dt;
        for (int k = rangeBegin; k < rangeEnd; ++k)
        {
            int first = island->m_islandStarts[k];
            int last = island->m_islandStarts[k + 1];
            float minSleepTime = b2UpdateSleepTimers(island->m_bodies, first, last, h);
            if (minSleepTime >= b2_timeToSleep && island->m_positionSolved)
            {
                for (int i = first; i < last; ++i)
                {
                    if (island->m_bodies[i]->m_type != b2_staticBody)
                        ParallelSolve_PutToSleep(island->m_bodies[i]);
                }
            }
        }
    }
};
#undef KOVRA_B2_BATCH_RANGE

// The preparation tasks: solver indices of the batch's contacts and joints, then body indices.
class b2PrepareDiscreteIslandContactIndexTask final : public b2RangedTask
{
public:
    b2PrepareDiscreteIslandContactIndexTask(b2World* world, b2Contact** contacts, int count)
        : b2RangedTask(world, b2_jobOptions.m_ClearFlagsPerJob), m_contacts(contacts), m_count(count)
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }
    static void Job(void* data, unsigned job)
    {
        b2PrepareDiscreteIslandContactIndexTask* task =
            static_cast<b2PrepareDiscreteIslandContactIndexTask*>(data);
        const BlockRange& r = task->GetRange(job);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Contact* c = task->m_contacts[i];
            c->m_islandIndexA = c->m_bodyA->m_islandIndex;
            c->m_islandIndexB = c->m_bodyB->m_islandIndex;
        }
    }
    b2Contact** m_contacts;
    int m_count;
};

class b2PrepareDiscreteIslandJointIndexTask final : public b2RangedTask
{
public:
    b2PrepareDiscreteIslandJointIndexTask(b2World* world, b2Joint** joints, int count)
        : b2RangedTask(world, b2_jobOptions.m_ClearFlagsPerJob), m_joints(joints), m_count(count)
    {
    }
    void Execute() override { RunRanged(&Job, false); }
    int GetItemCount() const override { return m_count; }
    static void Job(void* data, unsigned job)
    {
        b2PrepareDiscreteIslandJointIndexTask* task =
            static_cast<b2PrepareDiscreteIslandJointIndexTask*>(data);
        const BlockRange& r = task->GetRange(job);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
        {
            b2Joint* j = task->m_joints[i];
            j->m_islandIndexA = j->m_bodyA->m_islandIndex;
            j->m_islandIndexB = j->m_bodyB->m_islandIndex;
        }
    }
    b2Joint** m_joints;
    int m_count;
};

class b2PrepareDiscreteIslandBodyIndexTask final : public b2RangedTask
{
public:
    b2PrepareDiscreteIslandBodyIndexTask(b2World* world, b2Body** bodies, int count)
        : b2RangedTask(world, b2_jobOptions.m_ClearFlagsPerJob), m_bodies(bodies), m_count(count)
    {
    }
    void Execute() override { RunRanged(&Job, true); }
    int GetItemCount() const override { return m_count; }
    static void Job(void* data, unsigned job)
    {
        b2PrepareDiscreteIslandBodyIndexTask* task = static_cast<b2PrepareDiscreteIslandBodyIndexTask*>(data);
        const BlockRange& r = task->GetRange(job);
        for (UInt64 i = r.start; i < r.start + r.count; ++i)
            task->m_bodies[i]->m_islandIndex = -1;
    }
    b2Body** m_bodies;
    int m_count;
};

template <typename T>
T* ParallelSolve_AllocArray(int count)
{
    return count > 0 ? (T*)b2Alloc((size_t)count * sizeof(T), kMemTempJobAlloc) : nullptr;
}
} // namespace

b2DiscreteIsland::b2DiscreteIsland(int bodyCount, int contactCount, int jointCount, b2Body** bodies,
                                   b2Contact** contacts, b2Joint** joints, b2Velocity* velocities,
                                   b2Position* positions, const b2TimeStep& step, b2World* world)
    : m_gravity(&world->m_gravity), m_positionSolved(false), m_bodies(bodies), m_contacts(contacts),
      m_joints(joints), m_bodyCount(bodyCount), m_jointCount(jointCount), m_contactCount(contactCount),
      m_world(world), m_jobBatch(kJobFlagNone, JobBatch::kKickNever)
{
    m_solverData.step = step;
    m_solverData.positions = positions;
    m_solverData.velocities = velocities;
    // Sized to the batch rather than a fixed 100 KB scratch per batch: a world of many small
    // batches would otherwise reserve megabytes per step.
    m_positionConstraints = ParallelSolve_AllocArray<b2ContactPositionConstraint>(contactCount);
    m_velocityConstraints = ParallelSolve_AllocArray<b2ContactVelocityConstraint>(contactCount);
    m_postSolve = ParallelSolve_AllocArray<b2PostSolveRecord>(contactCount);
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
    if (m_postSolve)
        b2Free(m_postSolve, kMemTempJobAlloc);
    if (m_velocityConstraints)
        b2Free(m_velocityConstraints, kMemTempJobAlloc);
    if (m_positionConstraints)
        b2Free(m_positionConstraints, kMemTempJobAlloc);
}

void b2DiscreteIsland::Schedule()
{
    b2PrepareDiscreteIslandContactIndexTask contactIndex(m_world, m_contacts, m_contactCount);
    b2PrepareDiscreteIslandJointIndexTask jointIndex(m_world, m_joints, m_jointCount);
    contactIndex.Execute();
    jointIndex.Execute();
    contactIndex.Wait();
    jointIndex.Wait();
    b2PrepareDiscreteIslandBodyIndexTask bodyIndex(m_world, m_bodies, m_bodyCount);
    bodyIndex.Execute();

    JobFence fence;
    for (int i = 0; i < 11; ++i)
        fence = m_tasks[i]->Schedule(fence);
    if (m_world->m_allowSleep)
        fence = m_tasks[11]->Schedule(fence);
    m_fence = fence;
    m_jobBatch.KickJobs();
}

void b2World::SolveParallel(const b2TimeStep& step)
{
    ClearIslandFlagsParallel();

    const int nb = m_bodyCount;
    const int nj = m_jointCount;
    const int nc = m_parts->contactManager.GetContactCount();
    const int entries = nb + nj + nc;
    b2Body** bodies = ParallelSolve_AllocArray<b2Body*>(entries);
    b2Contact** contacts = ParallelSolve_AllocArray<b2Contact*>(nc);
    b2Joint** joints = ParallelSolve_AllocArray<b2Joint*>(nj);
    b2Velocity* velocities = ParallelSolve_AllocArray<b2Velocity>(entries);
    b2Position* positions = ParallelSolve_AllocArray<b2Position>(entries);
    b2Body** stack = ParallelSolve_AllocArray<b2Body*>(nb);
    int* islandStarts = ParallelSolve_AllocArray<int>(2 * nb + 2);
    int islandStart = 0, islandCount = 0;
    dynamic_array<b2DiscreteIsland*> batches(kMemTempJobAlloc);

    int bodyStart = 0, contactStart = 0, jointStart = 0;
    int bodyCount = 0, contactCount = 0, jointCount = 0;
    const b2JobOptions& options = b2_jobOptions;
    auto closeBatch = [&]()
    {
        b2DiscreteIsland* batch = KOVRA_NEW(b2DiscreteIsland, kMemTempJobAlloc)(
            bodyCount, contactCount, jointCount, bodies + bodyStart, contacts + contactStart,
            joints + jointStart, velocities + bodyStart, positions + bodyStart, step, this);
        islandStarts[islandStart + islandCount] = bodyCount;
        batch->SetIslands(islandStarts + islandStart, islandCount);
        islandStart += islandCount + 1;
        islandCount = 0;
        batch->Schedule();
        batches.push_back(batch);
        bodyStart += bodyCount;
        contactStart += contactCount;
        jointStart += jointCount;
        bodyCount = contactCount = jointCount = 0;
    };

    const unsigned short seedMask = b2Body::e_islandFlag | b2Body::e_awakeFlag | b2Body::e_activeFlag;
    const unsigned short seedValue = b2Body::e_awakeFlag | b2Body::e_activeFlag;
    for (size_t seedIndex = 0; seedIndex < m_nonStaticBodies.size(); ++seedIndex)
    {
        b2Body* seed = m_nonStaticBodies[seedIndex];
        if ((ParallelSolve_LoadFlags(seed) & seedMask) != seedValue)
            continue;
        int islandBodyStart = bodyCount;
        islandStarts[islandStart + islandCount++] = bodyCount;
        ParallelSolve_BatchSink sink{bodies + bodyStart, contacts + contactStart, joints + jointStart,
                                     &bodyCount,         &contactCount,           &jointCount};
        b2FloodIsland(seed, stack, sink);

        // Static bodies may join other islands; their island index keeps them unique in this batch.
        for (int i = islandBodyStart; i < bodyCount; ++i)
        {
            b2Body* b = bodies[bodyStart + i];
            if (b->m_type == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }
        long long cost = (long long)bodyCount * options.m_IslandSolverBodyCostScale +
                         (long long)contactCount * options.m_IslandSolverContactCostScale +
                         (long long)jointCount * options.m_IslandSolverJointCostScale;
        if (cost >= options.m_IslandSolverCostThreshold)
            closeBatch();
    }
    if (bodyCount > 0)
        closeBatch();
    m_lastBatchCount = (int)batches.size();

    if (stack)
        b2Free(stack, kMemTempJobAlloc);
    for (size_t i = 0; i < batches.size(); ++i)
        WaitForFence(batches[i]->m_fence);
    if (islandStarts)
        b2Free(islandStarts, kMemTempJobAlloc);
    if (positions)
        b2Free(positions, kMemTempJobAlloc);
    if (velocities)
        b2Free(velocities, kMemTempJobAlloc);
    if (joints)
        b2Free(joints, kMemTempJobAlloc);
    if (contacts)
        b2Free(contacts, kMemTempJobAlloc);
    if (bodies)
        b2Free(bodies, kMemTempJobAlloc);

    b2ContactListener* listener = m_parts->contactManager.m_contactListener;
    for (size_t i = 0; i < batches.size(); ++i)
    {
        b2DiscreteIsland* batch = batches[i];
        if (listener && batch->m_contactCount > 0)
        {
            for (int c = 0; c < batch->m_contactCount; ++c)
                listener->PostSolve(batch->m_postSolve[c].contact, &batch->m_postSolve[c].impulse);
        }
        KOVRA_DELETE(batch, kMemTempJobAlloc);
    }

    SynchronizeFixturesParallel();
    FindNewContactsParallel();
}
} // namespace physics2d
