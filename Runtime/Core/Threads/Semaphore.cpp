// POSIX semaphores behind PlatformSemaphore; CappedSemaphore's count over it.
#include "Runtime/Core/Threads/Semaphore.h"

#include <semaphore.h>

#include <cerrno>
#include <new>

#include "Runtime/Core/Logging/Log.h"

static_assert(sizeof(sem_t) <= 32 && alignof(sem_t) <= 16, "grow PlatformSemaphore storage");

static sem_t* Semaphore_Native(unsigned char* storage)
{
    return std::launder(reinterpret_cast<sem_t*>(storage));
}

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    sem_t* native = new (m_Storage) sem_t;
    const int err = sem_init(native, 0, 0);
    ENGINE_ASSERT(err == 0);
    m_Created = err == 0;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(Semaphore_Native(m_Storage));
    m_Created = false;
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}

void PlatformSemaphore::Wait()
{
    ENGINE_ASSERT(m_Created);
    // A signal handler interrupting the wait is not a wake-up.
    while (sem_wait(Semaphore_Native(m_Storage)) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal()
{
    ENGINE_ASSERT(m_Created);
    sem_post(Semaphore_Native(m_Storage));
}

void CappedSemaphore::Signal()
{
    int count = m_Count.load(std::memory_order_relaxed);
    do
    {
        if (count >= m_MaxCount)
            return;
    } while (!m_Count.compare_exchange_weak(count, count + 1, std::memory_order_release,
                                            std::memory_order_relaxed));
    // A negative count before the raise means a thread is blocked (or about to block) in Wait.
    if (count < 0)
        m_Semaphore.Signal();
}

void CappedSemaphore::Wait()
{
    if (m_Count.fetch_sub(1, std::memory_order_acquire) <= 0)
        m_Semaphore.Wait();
}
