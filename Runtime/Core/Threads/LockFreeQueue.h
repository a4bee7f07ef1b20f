// First-in first-out queue of caller-owned nodes, each carrying one payload pointer. Enqueue is
// lock-free and wait-free from any number of threads (one atomic exchange). Dequeue may also be
// called from any thread: consumers take a tiny spin lock among themselves, which keeps node
// reclamation trivially safe (a dequeued node is never touched by the queue again).
// Order: one global order (the order of the exchanges), so each producer's nodes come out in the
// order it enqueued them. While a producer is between its exchange and its link store, Dequeue
// answers null for nodes behind it; they appear once that store lands.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/SpinLock.h"

struct LockFreeQueueNode
{
    std::atomic<LockFreeQueueNode*> next{nullptr}; // owned by the queue while enqueued
    void* payload = nullptr;
};

class LockFreeQueue
{
public:
    explicit LockFreeQueue(MemLabelId label) : m_Label(label) {}
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    // The node must not be in any queue.
    void Enqueue(LockFreeQueueNode* node);
    // The oldest node (the same node that was enqueued), or null.
    LockFreeQueueNode* Dequeue();
    bool IsEmpty() const;
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    void PushNode(LockFreeQueueNode* node);

    alignas(64) std::atomic<LockFreeQueueNode*> m_Head{&m_Stub}; // last enqueued (producers)
    alignas(64) std::atomic<LockFreeQueueNode*> m_Tail{&m_Stub}; // next to dequeue (consumers)
    LockFreeQueueNode m_Stub; // keeps the list non-empty so producers never touch m_Tail
    SpinLock m_ConsumerLock;
    MemLabelId m_Label;
};

// The queue object lives under the given label; nodes stay the caller's. Destroy an empty queue.
LockFreeQueue* CreateLockFreeQueue(MemLabelId label);
void DestroyLockFreeQueue(LockFreeQueue* queue);
