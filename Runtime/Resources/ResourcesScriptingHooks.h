// What loading needs of the scripting layer, which sits above this module: the script-side
// AsyncOperation object and its completion event, the loading thread's attachment to the script
// runtime, and the liveness walk of the script heap that unused-asset collection follows. The
// scripting layer installs one table at start-up; until it does (and for every null member) loading
// behaves as if no script runtime existed: no script events, no attachment, no script roots.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;
struct ManagedObjectHandle;

// Reports one native object (by instance ID) that the script heap reaches.
typedef void (*ScriptHeapReportFunction)(SInt32 instanceID, void* userData);

struct ResourcesScriptingHooks
{
    // --- AsyncOperation's script-side object (main thread) ---
    // Takes a strong handle on the script object into the record (the record holds none before).
    void (*acquireStrongHandle)(ManagedObjectHandle& handle, void* scriptObject);
    // Frees the record's handle and resets it to empty.
    void (*releaseHandle)(ManagedObjectHandle& handle);
    // The object the handle refers to: the cached one of a strong handle, else the weak target,
    // null when it was collected.
    void* (*resolveHandle)(const ManagedObjectHandle& handle);
    // Invokes KovraEngine.AsyncOperation.InvokeCompletionEvent on the object; a script exception is
    // logged by the invocation and never reaches the caller.
    void (*invokeCompletionEvent)(void* scriptObject);

    // --- the loading thread ---
    // Main thread, when the loading thread starts: the context the thread attaches with.
    void* (*captureThreadAttachContext)();
    // Loading thread: opens the attach scope (answers its token) and closes it again.
    void* (*openThreadAttachScope)(void* context);
    void (*closeThreadAttachScope)(void* scope);
    // Loading thread, around each operation: a scope of temporary script-side memory.
    void* (*openTempMemScope)();
    void (*closeTempMemScope)(void* scope);

    // --- unused-asset collection (main thread, while the loading thread waits) ---
    // Starts a liveness walk whose reached native objects go to report (during any later call of
    // the walk, up to and including its end). Answers the walk's token, null when it cannot walk.
    void* (*beginLivenessWalk)(ScriptHeapReportFunction report, void* userData);
    // Walks from the script instance of a script-backed object (its serialized script fields).
    void (*walkFromObject)(void* walk, Object& object);
    // Walks from the script runtime's static fields.
    void (*walkStatics)(void* walk);
    void (*endLivenessWalk)(void* walk);
};

// Null uninstalls. The table must outlive its installation; install on the main thread while no
// operation is queued.
void SetResourcesScriptingHooks(const ResourcesScriptingHooks* hooks);
// Null when none is installed.
const ResourcesScriptingHooks* GetResourcesScriptingHooks();
