#include "Runtime/GfxDevice/GfxDeviceStats.h"

void InitFrameStats(GfxDeviceStats& stats)
{
    stats.draw = GfxDeviceDrawCounters();
    stats.drawExtra = 0;
    for (UInt64& counter : stats.clientCounters)
        counter = 0;
}

void ResetClientFrameStats(GfxDeviceStats& stats)
{
    for (UInt64& counter : stats.clientCounters)
        counter = 0;
    stats.timedTotal = 0.0f;
}

void InitStatsLimits(GfxDeviceStats& stats)
{
    stats.limits32[0] = 64;
    stats.limits32[1] = 64;
    stats.limits32[2] = 4;
    stats.limits32[3] = 4;
    stats.limits64[0] = 4;
    stats.limits64[1] = 49152;
    stats.limits64[2] = 0;
}

void StartStatsTimer(GfxDeviceStats& stats, double now)
{
    stats.timing = true;
    stats.timerStart = now;
}

GfxStatsTimerResult StopStatsTimer(GfxDeviceStats& stats, double now)
{
    stats.timing = false;
    const float previous = stats.timedTotal;
    stats.timedTotal += static_cast<float>(now - stats.timerStart);
    return {stats.timedTotal, previous};
}

void CopyDrawStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.draw = source.draw;
    destination.drawExtra = source.drawExtra;
}

void CopyClientStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    for (int i = 0; i < 3; ++i)
        destination.clientCounters[i] = source.clientCounters[i];
    destination.timedTotal = source.timedTotal;
}
