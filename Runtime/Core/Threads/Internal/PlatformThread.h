// The platform thread layer: the few calls Thread needs from the OS, kept in one place so another
// platform replaces one file. Everything here is best effort except creation and joining, whose
// failure the caller reports.
#pragma once
#include "Runtime/Core/Threads/Thread.h"

typedef void* (*PlatformThreadStart)(void* arg);

// Starts a joinable thread; stackSize 0 keeps the platform default. False when refused.
bool PlatformThread_Create(PlatformThreadHandle* outHandle, PlatformThreadStart start, void* arg,
                           UInt32 stackSize);
void PlatformThread_Join(PlatformThreadHandle handle);
// Names the calling thread (cut to what the platform keeps).
void PlatformThread_SetCurrentName(const char* name);
// Applies a priority class to a thread; false when the scheduler refused it.
bool PlatformThread_SetPriority(PlatformThreadHandle handle, int priorityClass);
// Pins the calling thread to one processor (modulo the processor count); false when refused.
bool PlatformThread_SetCurrentProcessor(int processor);
PlatformThreadHandle PlatformThread_Current();
