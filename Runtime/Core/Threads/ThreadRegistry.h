// Callbacks told about every thread the engine starts through Thread (profilers, crash reporters).
// They run on the new thread, after it is named and before its entry function. Callers treat the
// registry as optional: GetThreadRegistry may answer null in a stripped runtime.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

typedef void (*ThreadCreatedCallback)(void* userData, const char* threadName);

class ThreadRegistry
{
public:
    static const int kMaxCallbacks = 16;

    // False, with a logged error, when the table is full; a duplicate {fn, userData} is not added twice.
    bool AddThreadCreatedCallback(ThreadCreatedCallback callback, void* userData);
    // False when the pair was not registered.
    bool RemoveThreadCreatedCallback(ThreadCreatedCallback callback, void* userData);
    // Calls every registered callback on the calling thread.
    void InvokeThreadCreated(const char* threadName);
};

ThreadRegistry* GetThreadRegistry();
