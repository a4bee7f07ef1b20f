// A lock that stays in user space while uncontended: an atomic count of threads that want it and
// a semaphore (created at 0) that later arrivals wait on. Not recursive.
#pragma once
#include <atomic>

#include "Runtime/Core/Threads/Semaphore.h"

class SimpleLock
{
public:
    SimpleLock() = default;
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;

    void Lock()
    {
        // Somebody already held or wanted it: wait for the handover.
        if (m_Count.fetch_add(1, std::memory_order_acquire) > 0)
            m_Semaphore.Wait();
    }

    void Unlock()
    {
        // Others arrived meanwhile: hand the lock to one of them.
        if (m_Count.fetch_sub(1, std::memory_order_release) > 1)
            m_Semaphore.Signal();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(SimpleLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        SimpleLock& m_Lock;
    };

private:
    std::atomic<SInt32> m_Count{0};
    PlatformSemaphore m_Semaphore; // released by the destructor
};
