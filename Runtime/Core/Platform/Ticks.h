// Time sources of the platform layer.
// Ticks of the absolute (monotonic) clock are converted with a period measured once at start-up;
// on Linux one tick is one nanosecond of CLOCK_MONOTONIC. Wall-clock ticks are 100 ns units since
// 1 January of year 1, as the engine's date values count them.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Monotonic tick counter of the platform's absolute clock.
UInt64 GetPlatformTicks();
// Seconds for a tick count, with the tick period taken at start-up.
double TicksToSeconds(UInt64 ticks);
// Nanoseconds for a tick count; 0 when the timebase is unknown.
UInt64 TicksToNanoseconds(UInt64 ticks);
// Wall clock as 100-ns ticks since year 1: seconds * 10^7 + microseconds * 10 + 621355968000000000.
UInt64 GetSystemTimeTicks();
// Same clock under the name the analytics and crash-report code use.
inline UInt64 GetWallClockTicks()
{
    return GetSystemTimeTicks();
}
// Seconds of the monotonic clock; convenience for timing code.
double GetTimeSinceStartup();
