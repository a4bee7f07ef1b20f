// The behaviour update managers. A manager keeps one bucket per execution order, each an intrusive
// list of behaviour nodes plus a pending list: additions wait on the pending list until the next pass
// starts, and a pass walks buckets in ascending order. The walk detaches a bucket's list onto the
// iterator and returns nodes to the list one by one, so a behaviour may remove itself or any other
// during the pass (for instance by being destroyed) without a node being skipped or run twice.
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
        BehaviourListNode list;      // sentinel of a circular list
        BehaviourListNode pending;   // sentinel
    };
    Bucket* FindOrCreateBucket(int order);
    Bucket* FindBucketAfter(int order, bool inclusive) const;
    // Inlined into each manager's pass so the per-behaviour call is the behaviour's own virtual call,
    // with no extra indirect call per node.
    template <class F>
    static void RunBucket(Bucket& bucket, F& f);

    Bucket** m_Buckets = nullptr;   // sorted by order; buckets are heap records so sentinels never move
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

// The iterator owns the not-yet-visited nodes; each node goes back onto the bucket's list just
// before it runs. A node unlinked meanwhile (removed or destroyed) is simply no longer reachable.
template <class F>
void BaseBehaviourManager::RunBucket(Bucket& bucket, F& f)
{
    if (bucket.list.next == &bucket.list)
        return;
    BehaviourListNode iterator;
    iterator.next = bucket.list.next;
    iterator.prev = bucket.list.prev;
    iterator.next->prev = &iterator;
    iterator.prev->next = &iterator;
    bucket.list.prev = bucket.list.next = &bucket.list;
    while (iterator.next != &iterator)
    {
        BehaviourListNode* node = iterator.next;
        BehaviourListNode* following = node->next;
        iterator.next = following;
        following->prev = &iterator;
        // Behaviours are scattered over the heap, and each costs two misses (its list node, then its
        // object header for the virtual call). Pipeline them: the node after next and the next
        // behaviour's header start loading while this one runs. Only hints: the values are not used.
        __builtin_prefetch(following->next);
        __builtin_prefetch(following->owner);
        node->prev = bucket.list.prev;
        node->next = &bucket.list;
        bucket.list.prev->next = node;
        bucket.list.prev = node;
        f(node->owner);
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
