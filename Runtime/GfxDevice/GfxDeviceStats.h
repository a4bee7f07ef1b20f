// Statistics of the frame being rendered: counters the drawing code increments, limits the device
// sets up, and the time spent in timed sections. The device, the client and the render-thread
// worker each keep their own records and copy between them at frame boundaries.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct GfxDeviceDrawCounters
{
    UInt32 drawCalls = 0;
    UInt32 batches = 0;
    UInt32 setPassCalls = 0;
    UInt32 shadowCasters = 0;
    UInt64 triangles = 0;
    UInt64 vertices = 0;
    UInt64 uploadedBytes = 0;
    // Dynamic batches drawn, the meshes merged into them and the ticks spent building them.
    UInt32 dynamicBatches = 0;
    UInt32 dynamicBatchedMeshes = 0;
    UInt64 dynamicBatchTicks = 0;
    UInt64 primitives = 0; // triangles, lines or points, as each draw's topology counts them
};

struct GfxDeviceStats
{
    GfxDeviceDrawCounters draw;
    UInt32 drawExtra = 0; // copied together with the draw counters
    UInt64 clientCounters[3] = {0, 0, 0};
    UInt32 limits32[4] = {0, 0, 0, 0};
    UInt64 limits64[3] = {0, 0, 0};
    double timerStart = 0.0;
    float timedTotal = 0.0f;
    bool timing = false;
};

struct GfxStatsTimerResult
{
    float total;
    float previousTotal;
};

void InitFrameStats(GfxDeviceStats& stats);
void ResetClientFrameStats(GfxDeviceStats& stats);
void InitStatsLimits(GfxDeviceStats& stats);
// Timed sections accumulate into timedTotal until ResetClientFrameStats; now is in seconds.
void StartStatsTimer(GfxDeviceStats& stats, double now);
GfxStatsTimerResult StopStatsTimer(GfxDeviceStats& stats, double now);
void CopyDrawStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
void CopyClientStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
