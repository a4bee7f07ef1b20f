// LockFreeQueue: an intrusive list with a stub node. Producers swap themselves in as the head and
// then link the previous head to themselves; the consumer walks from the tail and re-inserts the
// stub when it would otherwise hand out the last node, because the last node's link may still be
// written by a producer.
#include "Runtime/Core/Threads/LockFreeQueue.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

void LockFreeQueue::PushNode(LockFreeQueueNode* node)
{
    node->next.store(nullptr, std::memory_order_relaxed);
    LockFreeQueueNode* previous = m_Head.exchange(node, std::memory_order_acq_rel);
    // The previous head cannot be handed out before this link exists, so it is still alive here.
    previous->next.store(node, std::memory_order_release);
}

void LockFreeQueue::Enqueue(LockFreeQueueNode* node)
{
    ENGINE_ASSERT(node != nullptr && node != &m_Stub);
    PushNode(node);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    SpinLockGuard guard(m_ConsumerLock);
    LockFreeQueueNode* tail = m_Tail.load(std::memory_order_relaxed);
    LockFreeQueueNode* next = tail->next.load(std::memory_order_acquire);
    if (tail == &m_Stub)
    {
        if (next == nullptr)
            return nullptr;
        m_Tail.store(next, std::memory_order_relaxed);
        tail = next;
        next = next->next.load(std::memory_order_acquire);
    }
    if (next != nullptr)
    {
        m_Tail.store(next, std::memory_order_relaxed);
        return tail;
    }
    // tail is the last linked node. If it is not the head, a producer is mid-way: try later.
    if (tail != m_Head.load(std::memory_order_acquire))
        return nullptr;
    PushNode(&m_Stub);
    next = tail->next.load(std::memory_order_acquire);
    if (next != nullptr)
    {
        m_Tail.store(next, std::memory_order_relaxed);
        return tail;
    }
    return nullptr;
}

bool LockFreeQueue::IsEmpty() const
{
    LockFreeQueueNode* tail = m_Tail.load(std::memory_order_acquire);
    return tail == &m_Stub && m_Stub.next.load(std::memory_order_acquire) == nullptr;
}

LockFreeQueue* CreateLockFreeQueue(MemLabelId label)
{
    return KOVRA_NEW(LockFreeQueue, label)(label);
}

void DestroyLockFreeQueue(LockFreeQueue* queue)
{
    if (queue == nullptr)
        return;
    ENGINE_ASSERT(queue->IsEmpty());
    KOVRA_DELETE(queue, queue->GetMemoryLabel());
}
