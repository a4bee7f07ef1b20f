// Range tasks of the job-parallel step: a task splits its items into at most 16 consecutive
// ranges, runs one job per range on the job system and, for the tasks that produce results,
// merges the per-job output lists in job order on the stepping thread (sorted by proxy id with
// consistency sorting), so the world's changes never depend on which worker ran which job.
// Jobs write only their own items and their own output slot.
#pragma once
#include "Modules/Physics2D/solver/Internal/b2WorldParts.h"
#include "Modules/Physics2D/solver/b2World.h"
#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/JobTypes.h"

namespace physics2d
{
class b2Task
{
};

class b2RangedTask : public b2Task
{
public:
    b2RangedTask(b2World* world, int minItemsPerJob);
    virtual void Execute() = 0;
    virtual int GetItemCount() const = 0;

    // Splits GetItemCount() items, schedules fn(this, job) for every range and waits when asked;
    // items that fit one range run on the calling thread instead.
    void RunRanged(JobForEachFunc* fn, bool wait);
    void Wait();
    int GetJobCount() const { return m_jobCount; }
    const BlockRange& GetRange(unsigned job) const { return m_ranges[job]; }

    JobFence m_fence;
    b2World* m_world;
    int m_minItemsPerJob;
    int m_jobCount;
    BlockRange m_ranges[kMaxJobRanges];

protected:
    ~b2RangedTask();
};

// One sort job over two-word elements, waited for (consistency sorting of merged results).
template <typename T, typename Less>
void b2SortInJob(T* first, size_t count, Less less);

struct b2ProxyMove
{
    b2FixtureProxy* proxy;
    b2Vec2 displacement;
};

struct b2ProxyCandidate
{
    b2FixtureProxy* proxyA;
    b2FixtureProxy* proxyB;
};

// Per-job output list: starts empty, each job takes TempJobAlloc memory sized to its range.
template <typename T>
struct b2JobOutput
{
    dynamic_array<T> lists[kMaxJobRanges];
    b2JobOutput()
    {
        for (dynamic_array<T>& list : lists)
            list.set_memory_label(kMemDynamicArray);
    }
    dynamic_array<T>& Begin(unsigned job, size_t capacity)
    {
        dynamic_array<T>& list = lists[job];
        list.set_memory_label(kMemTempJobAlloc);
        list.reserve(capacity);
        return list;
    }
};

// Fixture work of one body shared by the discrete and continuous synchronisation tasks: updates
// the proxies' boxes and records the moves that leave the fat boxes.
void b2CollectFixtureMoves(b2Body* body, const b2BroadPhase& broadPhase, dynamic_array<b2ProxyMove>& moves);
// Applies recorded moves on the stepping thread, list by list (sorted by proxy id when consistency
// sorting; the lists are then merged into the first).
void b2ApplyFixtureMoves(b2BroadPhase& broadPhase, dynamic_array<b2ProxyMove>* lists, int listCount);
} // namespace physics2d
