// A count of the object-model changes that can invalidate a recorded component pointer, for walks
// that would otherwise resolve instance IDs (under the instance-ID map's lock) before every step.
#pragma once
#include <atomic>

#include "Runtime/Core/Platform/PlatformTypes.h"

// Advances whenever a recorded component pointer could stop naming what it named: an object is
// destroyed, two objects swap instance IDs, or a game object's component list changes. A walk that
// finds it unchanged since it recorded pointers uses them as they are; otherwise it re-resolves the
// instance IDs it recorded with them.
extern std::atomic<UInt64> g_ObjectModelChangeCount;
inline UInt64 GetObjectModelChangeCount()
{
    return g_ObjectModelChangeCount.load(std::memory_order_relaxed);
}
inline void NoteObjectModelChange()
{
    g_ObjectModelChangeCount.fetch_add(1, std::memory_order_relaxed);
}
