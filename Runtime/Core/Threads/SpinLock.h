// Spin locks for very short critical sections (lazily created globals, registries read far more
// often than written). Both pause between attempts and yield the thread after every 100 failed
// attempts, so a preempted holder gets the processor back.
// ReadWriteSpinLock keeps one signed 64-bit counter: the number of readers, or kWriter while a
// writer holds it. Writers are not preferred: use ReadWriteLock where writers must not starve.
#pragma once
#include <atomic>

#include "Runtime/Core/Platform/PlatformTypes.h"

// Yields the calling thread (same as Thread::Yield; kept here so this header needs no Thread).
void SpinLock_YieldThread();
// Tells the processor the caller is spinning (x86 pause, ARM yield): cheaper for the sibling
// hardware thread and no system call.
void SpinLock_Pause();

class SpinLock
{
public:
    static const int kSpinsBeforeYield = 100;

    void Lock()
    {
        int failures = 0;
        while (!TryLock())
        {
            if (++failures % kSpinsBeforeYield == 0)
                SpinLock_YieldThread();
            else
                SpinLock_Pause();
        }
    }
    bool TryLock()
    {
        return m_Word.load(std::memory_order_relaxed) == 0 &&
               m_Word.exchange(1, std::memory_order_acquire) == 0;
    }
    void Unlock() { m_Word.store(0, std::memory_order_release); }

private:
    std::atomic<SInt32> m_Word{0};
};

class ReadWriteSpinLock
{
public:
    static const int kSpinsBeforeYield = 100;
    static constexpr SInt64 kWriter = -1;

    void ReadLock()
    {
        int failures = 0;
        SInt64 count = m_Counter.load(std::memory_order_relaxed);
        for (;;)
        {
            if (count != kWriter &&
                m_Counter.compare_exchange_weak(count, count + 1, std::memory_order_acquire,
                                                std::memory_order_relaxed))
                return;
            if (count == kWriter)
                count = m_Counter.load(std::memory_order_relaxed);
            if (++failures % kSpinsBeforeYield == 0)
                SpinLock_YieldThread();
            else
                SpinLock_Pause();
        }
    }
    void ReadUnlock() { m_Counter.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        int failures = 0;
        for (;;)
        {
            SInt64 expected = 0;
            if (m_Counter.compare_exchange_weak(expected, kWriter, std::memory_order_acquire,
                                                std::memory_order_relaxed))
                return;
            if (++failures % kSpinsBeforeYield == 0)
                SpinLock_YieldThread();
            else
                SpinLock_Pause();
        }
    }
    void WriteUnlock() { m_Counter.store(0, std::memory_order_release); }

private:
    std::atomic<SInt64> m_Counter{0};
};

// Scope guards.
class SpinLockGuard
{
public:
    explicit SpinLockGuard(SpinLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~SpinLockGuard() { m_Lock.Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLock& m_Lock;
};
