// The yield behind the spin locks, out of line so SpinLock.h needs no scheduler header.
#include "Runtime/Core/Threads/SpinLock.h"

#include <sched.h>

void SpinLock_YieldThread()
{
    sched_yield();
}

void SpinLock_Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}
