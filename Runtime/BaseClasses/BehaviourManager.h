// The behaviour update managers. A manager keeps one bucket per execution order, each an intrusive
// list of behaviour nodes plus a pending list: additions wait on the pending list until the next pass
// starts, and a pass walks buckets in ascending order. Each list is mirrored by a dense run array in
// the same order, which the pass walks (a pointer array lets the processor fetch scattered behaviours
// ahead; chasing the list's links does not, which cost 5-6x per behaviour on BM_BehaviourManager100k).
// A node that leaves nulls its slot, so a behaviour may remove itself or any other during the pass
// (for instance by being destroyed) without a node being skipped or run twice, and nodes added during
// the pass wait for the next one.
#pragma once
#include "Runtime/BaseClasses/Behaviour.h"

class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The per-frame pass.
    virtual void Update() = 0;

    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    // Moves pending nodes onto their lists (ascending order, FIFO within one order).
    void IntegrateLists();
    size_t GetBucketCount() const { return m_BucketCount; }

protected:
    // Calls f(Behaviour*) for every listed behaviour; safe against removal during the pass.
    template <class F>
    void CommonUpdate(F&& f);

private:
    struct Bucket
    {
        int order;
        BehaviourListNode list;    // sentinel of a circular list
        BehaviourListNode pending; // sentinel
        BehaviourRunArray run;     // list order; compacted between passes
    };
    static void AppendToRunArray(BehaviourRunArray& run, BehaviourListNode& node);
    static void CompactRunArray(BehaviourRunArray& run);
    Bucket* FindOrCreateBucket(int order);
    Bucket* FindBucketAfter(int order, bool inclusive) const;
    // Inlined into each manager's pass so the per-behaviour call is the behaviour's own virtual call,
    // with no extra indirect call per node.
    template <class F>
    static void RunBucket(Bucket& bucket, F& f);

    Bucket** m_Buckets = nullptr; // sorted by order; buckets are heap records so sentinels never move
    size_t m_BucketCount = 0;
    size_t m_BucketCapacity = 0;
};

template <class F>
void BaseBehaviourManager::CommonUpdate(F&& f)
{
    IntegrateLists();
    // Walk by order key, not by position: a bucket created during the pass shifts positions.
    for (Bucket* bucket = m_BucketCount > 0 ? m_Buckets[0] : nullptr; bucket != nullptr;)
    {
        const int order = bucket->order;
        RunBucket(*bucket, f);
        bucket = FindBucketAfter(order, false);
    }
}

// Walks the run array up to the size it had when the pass reached the bucket: slots are read by index
// each time (an integration from inside a pass may grow the array), and a null slot is a node that
// left. The lookahead only prefetches; it dereferences nothing.
template <class F>
void BaseBehaviourManager::RunBucket(Bucket& bucket, F& f)
{
    if (bucket.run.holes * 4 > bucket.run.size)
        CompactRunArray(bucket.run);
    const UInt32 end = bucket.run.size;
    constexpr UInt32 kAhead = 8;
    for (UInt32 k = 0; k < end; ++k)
    {
        if (k + kAhead < end)
            if (Behaviour* ahead = bucket.run.slots[k + kAhead].owner)
                __builtin_prefetch(ahead);
        Behaviour* owner = bucket.run.slots[k].owner;
        if (owner == nullptr)
            continue;
        f(owner);
    }
}

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
