// pthread implementation of the platform thread layer. Priority classes map onto the range of the
// thread's current scheduling policy; under the default time-sharing policy Linux offers a single
// level, so the mapping is exact but has no visible effect there.
#include "Runtime/Core/Threads/Internal/PlatformThread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstring>

static_assert(sizeof(pthread_t) <= sizeof(PlatformThreadHandle), "pthread_t must fit the handle");

static pthread_t PlatformThread_ToPthread(PlatformThreadHandle handle)
{
    pthread_t t;
    std::memset(&t, 0, sizeof(t));
    std::memcpy(&t, &handle, sizeof(t));
    return t;
}

static PlatformThreadHandle PlatformThread_FromPthread(pthread_t t)
{
    PlatformThreadHandle handle = 0;
    std::memcpy(&handle, &t, sizeof(t));
    return handle;
}

bool PlatformThread_Create(PlatformThreadHandle* outHandle, PlatformThreadStart start, void* arg,
                           UInt32 stackSize)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    if (stackSize != 0)
    {
        size_t size = stackSize < PTHREAD_STACK_MIN ? size_t(PTHREAD_STACK_MIN) : size_t(stackSize);
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0)
            size = (size + size_t(page) - 1) / size_t(page) * size_t(page);
        pthread_attr_setstacksize(&attr, size);
    }
    pthread_t t;
    const int err = pthread_create(&t, &attr, start, arg);
    pthread_attr_destroy(&attr);
    if (err != 0)
        return false;
    *outHandle = PlatformThread_FromPthread(t);
    return true;
}

void PlatformThread_Join(PlatformThreadHandle handle)
{
    pthread_join(PlatformThread_ToPthread(handle), nullptr);
}

void PlatformThread_SetCurrentName(const char* name)
{
    // The kernel keeps 15 characters plus the NUL; longer names are refused outright, so cut.
    char cut[16];
    std::strncpy(cut, name, sizeof(cut) - 1);
    cut[sizeof(cut) - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

bool PlatformThread_SetPriority(PlatformThreadHandle handle, int priorityClass)
{
    const pthread_t t = PlatformThread_ToPthread(handle);
    int policy = 0;
    sched_param param;
    if (pthread_getschedparam(t, &policy, &param) != 0)
        return false;
    const int minValue = sched_get_priority_min(policy);
    const int maxValue = sched_get_priority_max(policy);
    if (minValue < 0 || maxValue < 0)
        return false;
    // The policy's default for a new thread is its minimum for SCHED_OTHER (the only level) and
    // the middle of the range for the real-time policies.
    const int defaultValue = policy == SCHED_OTHER ? minValue : (minValue + maxValue) / 2;
    param.sched_priority = ThreadPriorityToSchedulerValue(priorityClass, minValue, defaultValue, maxValue);
    return pthread_setschedparam(t, policy, &param) == 0;
}

bool PlatformThread_SetCurrentProcessor(int processor)
{
    if (processor < 0)
        return true;
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor % int(count), &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

PlatformThreadHandle PlatformThread_Current()
{
    return PlatformThread_FromPthread(pthread_self());
}
