// Linux back end of the platform clocks: CLOCK_MONOTONIC for the absolute clock (1 tick = 1 ns),
// gettimeofday for the wall clock.
#include "Runtime/Core/Platform/Ticks.h"

#include <sys/time.h>
#include <time.h>

namespace
{
// Period of one tick in nanoseconds, measured (here: known) at start-up. A zero numerator would
// mean an unknown timebase, which TicksToNanoseconds reports as 0.
struct TickTimebase
{
    UInt64 numer = 1;
    UInt64 denom = 1;
};
const TickTimebase s_timebase;
const UInt64 s_startTicks = GetPlatformTicks();
} // namespace

UInt64 GetPlatformTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return UInt64(ts.tv_sec) * 1000000000ull + UInt64(ts.tv_nsec);
}

double TicksToSeconds(UInt64 ticks)
{
    return double(ticks) * double(s_timebase.numer) / double(s_timebase.denom) * 1e-9;
}

UInt64 TicksToNanoseconds(UInt64 ticks)
{
    if (s_timebase.numer == 0 || s_timebase.denom == 0)
        return 0;
    return ticks * s_timebase.numer / s_timebase.denom;
}

UInt64 GetSystemTimeTicks()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return UInt64(tv.tv_sec) * 10000000ull + UInt64(tv.tv_usec) * 10ull + 621355968000000000ull;
}

double GetTimeSinceStartup()
{
    return TicksToSeconds(GetPlatformTicks() - s_startTicks);
}
