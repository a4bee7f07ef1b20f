// LockFreeStack, LockFreeQueue and the shared-object reference count: orders, and multi-thread
// stress that loses or duplicates records if the ABA guard or the hand-over is wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/Core/Threads/WeakPtrSharedData.h"

namespace
{
struct StackRecord
{
    LockFreeStackNode link;    // first word
    std::atomic<int> owner{0}; // 0 while on the stack
    int id = 0;
};
} // namespace

TEST(LockFreeStack, LifoPopAllAndEmpty)
{
    LockFreeStack* stack = CreateLockFreeStack();
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    StackRecord records[4];
    for (StackRecord& r : records)
        stack->Push(&r);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), &records[3]);
    EXPECT_EQ(stack->Pop(), &records[2]);
    stack->Push(&records[3]);
    // The chain comes newest first through the first words.
    LockFreeStackNode* chain = static_cast<LockFreeStackNode*>(stack->PopAll());
    std::vector<void*> order;
    for (LockFreeStackNode* n = chain; n != nullptr; n = n->next)
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<void*>{&records[3], &records[1], &records[0]}));
    EXPECT_TRUE(stack->IsEmpty());
    DestroyLockFreeStack(stack);
}

TEST(LockFreeStack, ConcurrentPushPopNeverLosesOrDuplicates)
{
    const int kRecords = 64; // few records, many threads: the same records come back often (ABA)
    const int kThreads = 8;
    const int kRounds = 40000;
    LockFreeStack* stack = CreateLockFreeStack();
    std::vector<StackRecord> records(kRecords);
    for (int i = 0; i < kRecords; ++i)
    {
        records[i].id = i;
        stack->Push(&records[i]);
    }
    std::atomic<bool> duplicate{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                StackRecord* held[3] = {};
                for (int round = 0; round < kRounds; ++round)
                {
                    const int slot = round % 3;
                    if (held[slot] == nullptr)
                    {
                        StackRecord* r = static_cast<StackRecord*>(stack->Pop());
                        if (r != nullptr && r->owner.exchange(t + 1) != 0)
                            duplicate = true; // popped while another thread owns it
                        held[slot] = r;
                    }
                    else
                    {
                        held[slot]->owner.store(0);
                        stack->Push(held[slot]);
                        held[slot] = nullptr;
                    }
                }
                for (StackRecord* r : held)
                {
                    if (r != nullptr)
                    {
                        r->owner.store(0);
                        stack->Push(r);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(duplicate.load());
    std::set<int> ids;
    int count = 0;
    // Bounded: a corrupted stack may hold a cycle.
    for (void* r = stack->Pop(); r != nullptr && count <= kRecords; r = stack->Pop(), ++count)
        ids.insert(static_cast<StackRecord*>(r)->id);
    EXPECT_EQ(count, kRecords);
    EXPECT_EQ(int(ids.size()), kRecords);
    DestroyLockFreeStack(stack);
}

TEST(LockFreeQueue, FifoReturnsTheEnqueuedNodes)
{
    LockFreeQueue* queue = CreateLockFreeQueue(kMemThread);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    LockFreeQueueNode nodes[5];
    int payloads[5] = {10, 11, 12, 13, 14};
    for (int i = 0; i < 5; ++i)
        nodes[i].payload = &payloads[i];
    // Interleaved so the queue runs empty and refills through its internal stub more than once.
    queue->Enqueue(&nodes[0]);
    EXPECT_FALSE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), &nodes[0]);
    EXPECT_TRUE(queue->IsEmpty());
    queue->Enqueue(&nodes[1]);
    queue->Enqueue(&nodes[2]);
    EXPECT_EQ(queue->Dequeue(), &nodes[1]);
    queue->Enqueue(&nodes[3]);
    queue->Enqueue(&nodes[4]);
    EXPECT_EQ(queue->Dequeue(), &nodes[2]);
    EXPECT_EQ(queue->Dequeue(), &nodes[3]);
    LockFreeQueueNode* last = queue->Dequeue();
    ASSERT_EQ(last, &nodes[4]);
    EXPECT_EQ(*static_cast<int*>(last->payload), 14);
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    DestroyLockFreeQueue(queue);
}

TEST(LockFreeQueue, ManyProducersManyConsumersKeepPerProducerOrder)
{
    const int kProducers = 4;
    const int kConsumers = 3;
    const int kPerProducer = 20000;
    struct Item
    {
        LockFreeQueueNode node;
        int producer = 0;
        int sequence = 0;
    };
    std::vector<Item> items(kProducers * kPerProducer);
    LockFreeQueue* queue = CreateLockFreeQueue(kMemThread);
    std::atomic<int> consumed{0};
    std::atomic<bool> outOfOrder{false};
    std::vector<std::atomic<int>> seen(items.size());

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
    {
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    Item& item = items[p * kPerProducer + i];
                    item.producer = p;
                    item.sequence = i;
                    item.node.payload = &item;
                    queue->Enqueue(&item.node);
                }
            });
    }
    for (int c = 0; c < kConsumers; ++c)
    {
        threads.emplace_back(
            [&]
            {
                // One consumer sees each producer's items in increasing order.
                int last[kProducers];
                for (int& l : last)
                    l = -1;
                while (consumed.load() < kProducers * kPerProducer)
                {
                    LockFreeQueueNode* node = queue->Dequeue();
                    if (node == nullptr)
                        continue;
                    const Item* item = static_cast<const Item*>(node->payload);
                    if (item->sequence <= last[item->producer])
                        outOfOrder = true;
                    last[item->producer] = item->sequence;
                    seen[item->producer * kPerProducer + item->sequence].fetch_add(1);
                    consumed.fetch_add(1);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(outOfOrder.load());
    int wrongCount = 0;
    for (std::atomic<int>& s : seen)
        wrongCount += s.load() != 1;
    EXPECT_EQ(wrongCount, 0);
    EXPECT_TRUE(queue->IsEmpty());
    DestroyLockFreeQueue(queue);
}

namespace
{
std::atomic<int> s_sharedObjectDestroyed{0};

struct CountedShared : ThreadSharedObject<CountedShared>
{
    explicit CountedShared(MemLabelId label) : ThreadSharedObject(label) {}
    ~CountedShared() override { s_sharedObjectDestroyed.fetch_add(1); }
};
} // namespace

TEST(ThreadSharedObject, LastReleaseDestroysOnceAndFreesWithLabel)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemThreads);
    s_sharedObjectDestroyed = 0;
    CountedShared* object = KOVRA_NEW(CountedShared, kMemThreads)(kMemThreads);
    EXPECT_EQ(object->GetRefCount(), 1);
    const int kThreads = 6, kRefsPerThread = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [object]
            {
                for (int i = 0; i < kRefsPerThread; ++i)
                {
                    object->Retain();
                    object->Release();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(s_sharedObjectDestroyed.load(), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(s_sharedObjectDestroyed.load(), 1);
    const MemoryLabelStats after = GetMemoryLabelStats(kMemThreads);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
}

TEST(WeakPtrSharedData, OwnerSetsAndClearsObjectBlockOutlivesIt)
{
    const MemoryLabelStats before = GetMemoryLabelStats(kMemThreads);
    WeakPtrSharedData* data = KOVRA_NEW(WeakPtrSharedData, kMemThreads)(kMemThreads);
    int target = 5;
    EXPECT_EQ(data->Get(), nullptr);
    data->SetObject(&target);
    data->Retain(); // a weak pointer
    EXPECT_EQ(data->Get(), &target);
    data->SetObject(nullptr); // the object dies
    data->Release();          // the object's reference
    EXPECT_EQ(data->Get(), nullptr);
    EXPECT_EQ(GetMemoryLabelStats(kMemThreads).allocationCount, before.allocationCount + 1);
    data->Release(); // the weak pointer's
    EXPECT_EQ(GetMemoryLabelStats(kMemThreads).allocationCount, before.allocationCount);
}
