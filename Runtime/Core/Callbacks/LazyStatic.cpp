// LazyStatic creation under the record's spin lock (double-checked: the object pointer is published
// with release order after construction, so a reader that sees it sees the constructed object).
#include "Runtime/Core/Callbacks/LazyStatic.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "Runtime/Core/Memory/Memory.h"

namespace
{
// Yields after every 100 failed attempts so a preempted holder gets to run.
void LazyStatic_Lock(SInt32* word)
{
    std::atomic_ref<SInt32> lock(*word);
    int attempts = 0;
    for (;;)
    {
        SInt32 expected = 0;
        if (lock.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        if (++attempts == 100)
        {
            attempts = 0;
            std::this_thread::yield();
        }
    }
}

void LazyStatic_Unlock(SInt32* word)
{
    std::atomic_ref<SInt32>(*word).store(0, std::memory_order_release);
}

void LazyStatic_CopyName(char* destination, const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    const size_t kept = length < LazyStatic::kNameSize ? length : LazyStatic::kNameSize - 1;
    if (kept > 0)
        std::memcpy(destination, name, kept);
    destination[kept] = '\0';
}
} // namespace

LazyStatic::~LazyStatic()
{
    UnregisterStaticInitCallbacks(&m_Node, this);
}

void* LazyStatic::GetObject() const
{
    return std::atomic_ref<void*>(const_cast<void*&>(m_Object)).load(std::memory_order_acquire);
}

void* LazyStatic::Create(LazyStatic* record, size_t size, LazyStaticConstructFunction construct)
{
    if (void* existing = record->GetObject())
        return existing;
    LazyStatic_Lock(&record->m_SpinLock);
    void* object = record->GetObject();
    if (object == nullptr)
    {
        object = AllocateMemory(size, record->m_Alignment, record->m_Label, kAllocateOptionNone, __FILE__,
                                __LINE__);
        construct(object);
        std::atomic_ref<void*>(record->m_Object).store(object, std::memory_order_release);
    }
    LazyStatic_Unlock(&record->m_SpinLock);
    return object;
}

void LazyStatic::Destroy(LazyStatic* record, LazyStaticDestructFunction destruct)
{
    LazyStatic_Lock(&record->m_SpinLock);
    void* object = record->GetObject();
    std::atomic_ref<void*>(record->m_Object).store(nullptr, std::memory_order_release);
    LazyStatic_Unlock(&record->m_SpinLock);
    if (object == nullptr)
        return;
    destruct(object);
    FreeMemory(object, record->m_Label);
}

void LazyStatic::SetNames(LazyStatic* record, const char* areaName, const char* objectName)
{
    LazyStatic_CopyName(record->m_AreaName, areaName);
    LazyStatic_CopyName(record->m_ObjectName, objectName);
}
