// Counting semaphores. PlatformSemaphore is the OS semaphore (created at count 0, Wait blocks
// without time-out, Signal adds one). CappedSemaphore is a counting semaphore whose count never
// passes its maximum, built on a PlatformSemaphore so uncontended signals and waits stay in user
// space: a negative count is the number of blocked waiters.
#pragma once
#include <atomic>

#include "Runtime/Core/Platform/PlatformTypes.h"

class PlatformSemaphore
{
public:
    PlatformSemaphore() { Create(); }
    ~PlatformSemaphore() { Destroy(); }
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    // Creates the platform semaphore at count 0 (the constructor already did; again after Destroy).
    void Create();
    // Releases the platform semaphore; harmless twice. No thread may be waiting.
    void Destroy();
    // Destroy, then Create: the count is back to 0.
    void Reset();
    void Wait();
    // Adds one to the count, waking one waiter if any.
    void Signal();

private:
    alignas(16) unsigned char m_Storage[32];
    bool m_Created = false;
};

class CappedSemaphore
{
public:
    explicit CappedSemaphore(int maxCount = 1) : m_MaxCount(maxCount) {}

    // Raises the count unless it is at the maximum, waking one waiter.
    void Signal();
    // Lowers the count, blocking while it is not positive.
    void Wait();

private:
    std::atomic<int> m_Count{0};
    int m_MaxCount;
    PlatformSemaphore m_Semaphore;
};
