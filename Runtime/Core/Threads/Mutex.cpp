// Recursive pthread mutex behind Mutex.
#include "Runtime/Core/Threads/Mutex.h"

#include <pthread.h>

#include <new>

#include "Runtime/Core/Logging/Log.h"

static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 16, "grow Mutex storage");

static pthread_mutex_t* Mutex_Native(unsigned char* storage)
{
    return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_t* native = new (m_Storage) pthread_mutex_t;
    const int err = pthread_mutex_init(native, &attr);
    pthread_mutexattr_destroy(&attr);
    ENGINE_ASSERT(err == 0);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(Mutex_Native(m_Storage));
}

void Mutex::Lock()
{
    pthread_mutex_lock(Mutex_Native(m_Storage));
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(Mutex_Native(m_Storage));
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(Mutex_Native(m_Storage)) == 0;
}
