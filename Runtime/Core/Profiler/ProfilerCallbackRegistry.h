// Where plug-ins and tools subscribe to the profiler: category-created, marker-created, marker event
// and frame callbacks. Every entry returns nothing and does nothing when there is no profiler.
// Adding the same function with the same user data twice keeps one registration. Callbacks run
// under the profiler's (recursive) lock: they may add or remove callbacks, but must not wait for
// another thread that uses the profiler.
#pragma once
#include "Runtime/Core/Profiler/Profiler.h"

typedef void (*ProfilerCategoryCreatedCallback)(const ProfilerCategoryDesc* category, void* userData);
typedef void (*ProfilerMarkerCreatedCallback)(const ProfilerMarkerDesc* marker, void* userData);
typedef void (*ProfilerMarkerEventCallback)(const ProfilerMarkerDesc* marker, UInt16 eventType,
                                            UInt16 eventDataCount, const void* eventData, void* userData);
typedef void (*ProfilerFrameCallback)(void* userData);

class ProfilerCallbackRegistry
{
public:
    // On adding, the callback is called once for each of the kProfilerCategoryCount categories.
    static void AddCategoryCreatedCallback(ProfilerCategoryCreatedCallback callback, void* userData);
    static void RemoveCategoryCreatedCallback(ProfilerCategoryCreatedCallback callback, void* userData);
    // Called for each marker created after adding.
    static void AddMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData);
    static void RemoveMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData);
    // Pushes a node {callback, user data, next} at the head of the marker's event chain.
    static void PushMarkerEventCallback(const ProfilerMarkerDesc* marker,
                                        ProfilerMarkerEventCallback callback, void* userData);
    // Unlinks the node; once this returns the callback is not called again for that marker.
    static void UnlinkMarkerEventCallback(const ProfilerMarkerDesc* marker,
                                          ProfilerMarkerEventCallback callback, void* userData);
    static void AddFrameCallback(ProfilerFrameCallback callback, void* userData);
    static void RemoveFrameCallback(ProfilerFrameCallback callback, void* userData);
};
