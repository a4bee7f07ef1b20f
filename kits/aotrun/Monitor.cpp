// Script monitors (lock, Monitor.Wait/Pulse). An object gets a monitor block the first time it is
// locked: the block replaces the class word in the header (tagged with the low bit) and carries
// the class pointer on, so GetClass keeps working. Blocks of scanned objects are collected with
// their object; pointer-free objects (strings, value arrays) are not scanned, so their rare
// monitor blocks are allocated uncollectable and live as long as the process.
#include "kits/aotrun/Internal/GcApi.h"
#include "kits/aotrun/Internal/RuntimeData.h"

#include <chrono>
#include <condition_variable>

namespace aotrun
{
namespace
{
struct MonitorWaiter
{
    MonitorWaiter* next = nullptr;
    bool signaled = false;
};

struct MonitorBlock
{
    Class* klass; // first member: Object::GetClass reads it through the tagged word
    std::mutex mutex;
    std::condition_variable entry;
    std::condition_variable waiting;
    std::thread::id owner;
    uint32_t recursion = 0;
    MonitorWaiter* head = nullptr; // FIFO of threads in Wait (nodes live on their stacks)
    MonitorWaiter* tail = nullptr;

    explicit MonitorBlock(Class* k) : klass(k) {}
};

MonitorBlock* Monitor_Block(Object* object)
{
    if (!object)
        detail::RaiseNullReference();
    uintptr_t& wordRef = ObjectAccess::SyncWord(object);
    uintptr_t word = __atomic_load_n(&wordRef, __ATOMIC_ACQUIRE);
    if (word & 1u)
        return reinterpret_cast<MonitorBlock*>(word & ~uintptr_t(1));
    Class* klass = reinterpret_cast<Class*>(word);
    bool pointerFree = klass->Has(kClassPointerFree);
    void* memory =
        pointerFree ? GC_MALLOC_UNCOLLECTABLE(sizeof(MonitorBlock)) : GC_MALLOC(sizeof(MonitorBlock));
    if (!memory)
        detail::RaiseByNameFromRuntime("System", "OutOfMemoryException", "Out of memory.");
    MonitorBlock* block = ::new (memory) MonitorBlock(klass);
    uintptr_t tagged = reinterpret_cast<uintptr_t>(block) | 1u;
    if (__atomic_compare_exchange_n(&wordRef, &word, tagged, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return block;
    if (pointerFree)
        GC_FREE(memory); // another thread inflated first; ours was never published
    return reinterpret_cast<MonitorBlock*>(word & ~uintptr_t(1));
}

[[noreturn]] void Monitor_RaiseNotOwner()
{
    detail::RaiseByNameFromRuntime(
        "System.Threading", "SynchronizationLockException",
        "Object synchronization method was called from an unsynchronized block of code.");
}

void Monitor_Remove(MonitorBlock* block, MonitorWaiter* waiter)
{
    MonitorWaiter* previous = nullptr;
    for (MonitorWaiter* w = block->head; w; previous = w, w = w->next)
    {
        if (w != waiter)
            continue;
        (previous ? previous->next : block->head) = w->next;
        if (block->tail == w)
            block->tail = previous;
        return;
    }
}
} // namespace

void MonitorEnter(Object* object)
{
    MonitorBlock* block = Monitor_Block(object);
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(block->mutex);
    block->entry.wait(lock, [&] { return block->owner == std::thread::id() || block->owner == self; });
    block->owner = self;
    ++block->recursion;
}

bool MonitorTryEnter(Object* object)
{
    MonitorBlock* block = Monitor_Block(object);
    std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(block->mutex);
    if (block->owner != std::thread::id() && block->owner != self)
        return false;
    block->owner = self;
    ++block->recursion;
    return true;
}

void MonitorExit(Object* object)
{
    MonitorBlock* block = Monitor_Block(object);
    {
        std::lock_guard<std::mutex> lock(block->mutex);
        if (block->owner == std::this_thread::get_id())
        {
            if (--block->recursion == 0)
            {
                block->owner = std::thread::id();
                block->entry.notify_one();
            }
            return;
        }
    }
    Monitor_RaiseNotOwner();
}

bool MonitorWait(Object* object, int32_t timeoutMs)
{
    MonitorBlock* block = Monitor_Block(object);
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(block->mutex);
    if (block->owner != self)
    {
        lock.unlock();
        Monitor_RaiseNotOwner();
    }
    uint32_t savedRecursion = block->recursion;
    block->owner = std::thread::id();
    block->recursion = 0;
    block->entry.notify_one();

    MonitorWaiter waiter;
    (block->tail ? block->tail->next : block->head) = &waiter;
    block->tail = &waiter;
    if (timeoutMs < 0)
        block->waiting.wait(lock, [&] { return waiter.signaled; });
    else
        block->waiting.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return waiter.signaled; });
    if (!waiter.signaled)
        Monitor_Remove(block, &waiter);

    block->entry.wait(lock, [&] { return block->owner == std::thread::id(); });
    block->owner = self;
    block->recursion = savedRecursion;
    return waiter.signaled;
}

static void Monitor_Signal(Object* object, bool all)
{
    MonitorBlock* block = Monitor_Block(object);
    {
        std::lock_guard<std::mutex> lock(block->mutex);
        if (block->owner == std::this_thread::get_id())
        {
            while (MonitorWaiter* waiter = block->head)
            {
                block->head = waiter->next;
                if (!block->head)
                    block->tail = nullptr;
                waiter->signaled = true;
                if (!all)
                    break;
            }
            block->waiting.notify_all();
            return;
        }
    }
    Monitor_RaiseNotOwner();
}

void MonitorPulse(Object* object)
{
    Monitor_Signal(object, false);
}
void MonitorPulseAll(Object* object)
{
    Monitor_Signal(object, true);
}
} // namespace aotrun
