// A minimal profiler: a fixed table of 29 categories, markers created by name, per-marker chains of
// event callbacks and frame callbacks. The engine may run without it (it exists between
// CreateProfiler and DestroyProfiler); every call below is then a no-op answering null. Marker
// records belong to the profiler and die with it. Create and destroy while no other thread uses it.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

enum
{
    kProfilerCategoryCount = 29
};

struct ProfilerCategoryDesc
{
    UInt16 id; // 0 .. kProfilerCategoryCount - 1
    const char* name;
};

struct ProfilerMarkerDesc
{
    const char* name; // owned by the profiler
    UInt16 categoryId;
    UInt16 flags;
};

void CreateProfiler();
void DestroyProfiler();
bool IsProfilerAvailable();

// Null when the id is out of range or there is no profiler.
const ProfilerCategoryDesc* ProfilerGetCategory(UInt16 categoryId);
// The marker with this name (created on first request, announced to the marker-created callbacks);
// null without a profiler or for a null name. A category id out of range is stored as the last
// category ("Other").
const ProfilerMarkerDesc* ProfilerCreateMarker(const char* name, UInt16 categoryId, UInt16 flags);
// Calls the marker's event callbacks, newest first.
void ProfilerEmitMarkerEvent(const ProfilerMarkerDesc* marker, UInt16 eventType, UInt16 eventDataCount,
                             const void* eventData);
// Calls the frame callbacks once; the player loop calls it at each frame boundary.
void ProfilerFrameBoundary();
