// The engine's recursive mutex: the owning thread may lock it again and must unlock as often.
// MutexLockGuard holds it for a scope. The platform object sits in opaque storage so this header
// stays free of platform includes.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // False when another thread holds it; true (one more level) when the caller already does.
    bool TryLock();

private:
    alignas(16) unsigned char m_Storage[64];
};

class MutexLockGuard
{
public:
    explicit MutexLockGuard(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexLockGuard() { m_Mutex.Unlock(); }
    MutexLockGuard(const MutexLockGuard&) = delete;
    MutexLockGuard& operator=(const MutexLockGuard&) = delete;

private:
    Mutex& m_Mutex;
};
