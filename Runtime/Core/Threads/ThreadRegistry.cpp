// The thread-created callback table: a fixed array under a mutex. Callbacks are copied out before
// they run so a callback may add or remove entries without deadlocking.
#include "Runtime/Core/Threads/ThreadRegistry.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
struct ThreadRegistryEntry
{
    ThreadCreatedCallback callback;
    void* userData;
};

struct ThreadRegistryState
{
    Mutex mutex;
    ThreadRegistryEntry entries[ThreadRegistry::kMaxCallbacks];
    int count = 0;
};

ThreadRegistryState& ThreadRegistry_State()
{
    // Leaked on purpose: threads may start or end during static destruction.
    static ThreadRegistryState* s_state = new ThreadRegistryState();
    return *s_state;
}
} // namespace

bool ThreadRegistry::AddThreadCreatedCallback(ThreadCreatedCallback callback, void* userData)
{
    ENGINE_ASSERT(callback != nullptr);
    ThreadRegistryState& state = ThreadRegistry_State();
    MutexLockGuard guard(state.mutex);
    for (int i = 0; i < state.count; ++i)
    {
        if (state.entries[i].callback == callback && state.entries[i].userData == userData)
            return true;
    }
    if (state.count == kMaxCallbacks)
    {
        LOG_ERROR("Thread-created callback registration failed: all %d slots are in use", kMaxCallbacks);
        return false;
    }
    state.entries[state.count++] = {callback, userData};
    return true;
}

bool ThreadRegistry::RemoveThreadCreatedCallback(ThreadCreatedCallback callback, void* userData)
{
    ThreadRegistryState& state = ThreadRegistry_State();
    MutexLockGuard guard(state.mutex);
    for (int i = 0; i < state.count; ++i)
    {
        if (state.entries[i].callback == callback && state.entries[i].userData == userData)
        {
            for (int j = i + 1; j < state.count; ++j)
                state.entries[j - 1] = state.entries[j];
            --state.count;
            return true;
        }
    }
    return false;
}

void ThreadRegistry::InvokeThreadCreated(const char* threadName)
{
    ThreadRegistryEntry copy[kMaxCallbacks];
    int count = 0;
    {
        ThreadRegistryState& state = ThreadRegistry_State();
        MutexLockGuard guard(state.mutex);
        count = state.count;
        for (int i = 0; i < count; ++i)
            copy[i] = state.entries[i];
    }
    for (int i = 0; i < count; ++i)
        copy[i].callback(copy[i].userData, threadName);
}

ThreadRegistry* GetThreadRegistry()
{
    static ThreadRegistry s_registry;
    return &s_registry;
}
