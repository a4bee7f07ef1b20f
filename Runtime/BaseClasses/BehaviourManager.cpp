// Behaviour update managers: buckets, integration of pending nodes and the removal-safe pass.
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/Core/Memory/Memory.h"

namespace
{
void BehaviourList_InitSentinel(BehaviourListNode& sentinel)
{
    sentinel.prev = sentinel.next = &sentinel;
}

void BehaviourList_PushBack(BehaviourListNode& sentinel, BehaviourListNode& node)
{
    node.prev = sentinel.prev;
    node.next = &sentinel;
    sentinel.prev->next = &node;
    sentinel.prev = &node;
}

// Unlinks every node of the list, leaving each node's links cleared.
void BehaviourList_Clear(BehaviourListNode& sentinel)
{
    BehaviourListNode* n = sentinel.next;
    while (n != &sentinel)
    {
        BehaviourListNode* next = n->next;
        n->prev = n->next = nullptr;
        n->runArray = nullptr;
        n = next;
    }
    BehaviourList_InitSentinel(sentinel);
}
} // namespace

void BaseBehaviourManager::AppendToRunArray(BehaviourRunArray& run, BehaviourListNode& node)
{
    if (run.size == run.capacity)
    {
        run.capacity = run.capacity == 0 ? 64 : run.capacity * 2;
        run.slots = static_cast<BehaviourRunSlot*>(
            ReallocateMemory(run.slots, run.capacity * sizeof(BehaviourRunSlot), 16, kMemBehaviour));
    }
    node.runArray = &run;
    node.runIndex = run.size;
    run.slots[run.size++] = BehaviourRunSlot{node.owner, &node};
}

void BaseBehaviourManager::CompactRunArray(BehaviourRunArray& run)
{
    UInt32 out = 0;
    for (UInt32 k = 0; k < run.size; ++k)
        if (BehaviourListNode* node = run.slots[k].node)
        {
            node->runIndex = out;
            run.slots[out++] = run.slots[k];
        }
    run.size = out;
    run.holes = 0;
}

BaseBehaviourManager::BaseBehaviourManager() = default;

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        BehaviourList_Clear(m_Buckets[i]->list);
        BehaviourList_Clear(m_Buckets[i]->pending);
        FreeMemory(m_Buckets[i]->run.slots, kMemBehaviour);
        KOVRA_DELETE(m_Buckets[i], kMemBehaviour);
    }
    FreeMemory(m_Buckets, kMemBehaviour);
}

BaseBehaviourManager::Bucket* BaseBehaviourManager::FindOrCreateBucket(int order)
{
    size_t at = 0;
    while (at < m_BucketCount && m_Buckets[at]->order < order)
        ++at;
    if (at < m_BucketCount && m_Buckets[at]->order == order)
        return m_Buckets[at];
    if (m_BucketCount == m_BucketCapacity)
    {
        m_BucketCapacity = m_BucketCapacity == 0 ? 8 : m_BucketCapacity * 2;
        m_Buckets = static_cast<Bucket**>(
            ReallocateMemory(m_Buckets, m_BucketCapacity * sizeof(Bucket*), 16, kMemBehaviour));
    }
    for (size_t i = m_BucketCount; i > at; --i)
        m_Buckets[i] = m_Buckets[i - 1];
    Bucket* bucket = KOVRA_NEW(Bucket, kMemBehaviour)();
    bucket->order = order;
    BehaviourList_InitSentinel(bucket->list);
    BehaviourList_InitSentinel(bucket->pending);
    m_Buckets[at] = bucket;
    ++m_BucketCount;
    return bucket;
}

BaseBehaviourManager::Bucket* BaseBehaviourManager::FindBucketAfter(int order, bool inclusive) const
{
    for (size_t i = 0; i < m_BucketCount; ++i)
        if (m_Buckets[i]->order > order || (inclusive && m_Buckets[i]->order == order))
            return m_Buckets[i];
    return nullptr;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    node.RemoveFromList();
    BehaviourList_PushBack(FindOrCreateBucket(executionOrder)->pending, node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        Bucket& b = *m_Buckets[i];
        if (b.pending.next == &b.pending)
            continue;
        // The pending nodes join the run array in list order, then the list itself.
        for (BehaviourListNode* n = b.pending.next; n != &b.pending; n = n->next)
            AppendToRunArray(b.run, *n);
        // Splice the whole pending chain onto the end of the list.
        BehaviourListNode* first = b.pending.next;
        BehaviourListNode* last = b.pending.prev;
        first->prev = b.list.prev;
        b.list.prev->next = first;
        last->next = &b.list;
        b.list.prev = last;
        BehaviourList_InitSentinel(b.pending);
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour* b) { b->LateUpdate(); });
}

BehaviourManager& GetBehaviourManager()
{
    static BehaviourManager s_manager;
    return s_manager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    static FixedBehaviourManager s_manager;
    return s_manager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    static LateBehaviourManager s_manager;
    return s_manager;
}
