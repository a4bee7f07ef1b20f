// The loading layer's script hooks, filled by the scripting backend (see the header).
#include "Runtime/Scripting/ScriptingResourcesHooks.h"

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/SerializableManagedRef.h"

namespace
{
// Script kinds of a script cache whose objects are scriptable objects rather than components.
constexpr SInt32 kScriptKindScriptableObject = 1;
constexpr SInt32 kScriptKindScriptableObjectOther = 2;

// --- AsyncOperation's script-side object ---------------------------------------------------------------
void ResourcesHooks_AcquireStrongHandle(ManagedObjectHandle& handle, void* scriptObject)
{
    ManagedObjectHandle::AcquireStrong(handle, scriptObject);
}

void ResourcesHooks_ReleaseHandle(ManagedObjectHandle& handle)
{
    ManagedObjectHandle::Release(handle);
}

void* ResourcesHooks_ResolveHandle(const ManagedObjectHandle& handle)
{
    return GetManagedObjectHandleTarget(handle);
}

void ResourcesHooks_InvokeCompletionEvent(void* scriptObject)
{
    // No exception slot: a throwing handler is logged by the invocation and the completion goes on.
    CallAsyncOperationInvokeCompletionEvent(static_cast<ScriptingObjectPtr>(scriptObject));
}

// --- the loading thread ----------------------------------------------------------------------------------
void* ResourcesHooks_CaptureThreadAttachContext()
{
    return ScriptingDomainGet();
}

// The collector scans only attached threads, and the loading thread creates and touches script
// objects (script components read from files). An attached thread stays attached until it exits, so
// there is nothing for a closing call to undo.
void* ResourcesHooks_OpenThreadAttachScope(void* domain)
{
    if (domain == nullptr)
        return nullptr;
    ScriptingThreadAttachScope attach(static_cast<ScriptingDomainPtr>(domain));
    return domain;
}

// --- the liveness walk -----------------------------------------------------------------------------------
struct ResourcesHooks_LivenessWalk
{
    ScriptingLivenessStatePtr state;
    ScriptHeapReportFunction report;
    void* userData;
};

// Every reached engine object is reported on its own rather than in batches. A batch is handed over
// only when full or at the end of the walk, and the collector follows what it learns of only then
// without the walk: a script-backed object reached natively from such an object would keep nothing
// its script instance references (script field -> asset -> native reference -> script-backed object
// -> script field -> asset).
constexpr UInt32 kLivenessReportBatch = 1;

void ResourcesHooks_ReportReached(ScriptingObjectPtr* objects, UInt32 count, void* userData)
{
    const ResourcesHooks_LivenessWalk& walk = *static_cast<const ResourcesHooks_LivenessWalk*>(userData);
    for (UInt32 i = 0; i < count; ++i)
    {
        // A wrapper whose native object was destroyed reads 0 and keeps nothing alive.
        const SInt32 instanceID = GetInstanceIDFromScriptingWrapper(objects[i]);
        if (instanceID != 0)
            walk.report(instanceID, walk.userData);
    }
}

void* ResourcesHooks_BeginLivenessWalk(ScriptHeapReportFunction report, void* userData)
{
    ScriptingClassPtr engineObject = GetCoreModuleScriptingClasses().object;
    if (engineObject == nullptr || report == nullptr)
        return nullptr;
    ResourcesHooks_LivenessWalk* walk = KOVRA_NEW(ResourcesHooks_LivenessWalk, kMemScriptManager)();
    walk->report = report;
    walk->userData = userData;
    walk->state = ScriptingLivenessBegin(engineObject, kLivenessReportBatch, &ResourcesHooks_ReportReached, walk,
                                         nullptr, nullptr);
    if (walk->state == nullptr)
    {
        KOVRA_DELETE(walk, kMemScriptManager);
        return nullptr;
    }
    return walk;
}

void ResourcesHooks_WalkFromObject(void* walk, Object& object)
{
    void* instance = GetScriptInstanceOfObject(&object);
    if (instance != nullptr)
        ScriptingLivenessFromRoot(static_cast<ScriptingObjectPtr>(instance),
                                  static_cast<ResourcesHooks_LivenessWalk*>(walk)->state);
}

void ResourcesHooks_WalkStatics(void* walk)
{
    ScriptingLivenessFromStatics(static_cast<ResourcesHooks_LivenessWalk*>(walk)->state);
}

void ResourcesHooks_EndLivenessWalk(void* walk)
{
    auto* livenessWalk = static_cast<ResourcesHooks_LivenessWalk*>(walk);
    ScriptingLivenessEnd(livenessWalk->state);
    KOVRA_DELETE(livenessWalk, kMemScriptManager);
}

// --- scene events ----------------------------------------------------------------------------------------
void SceneHooks_SceneLoaded(SInt32 sceneHandle, int loadMode)
{
    CallSceneLoaded(sceneHandle, loadMode);
}

void SceneHooks_SceneUnloaded(SInt32 sceneHandle)
{
    CallSceneUnloaded(sceneHandle);
}

void SceneHooks_ActiveSceneChanged(SInt32 previousHandle, SInt32 newHandle)
{
    CallActiveSceneChanged(previousHandle, newHandle);
}

// Loading thread. Reads the script kind the object's script cache settled when it was built.
bool SceneHooks_IsSceneOwnedScriptObject(Object& object)
{
    IManagedObjectHost* host = GetManagedObjectHost(&object);
    const SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr;
    if (reference == nullptr)
        return false;
    const SInt32 kind = reference->GetScriptStatus();
    return kind == kScriptKindScriptableObject || kind == kScriptKindScriptableObjectOther;
}

const ResourcesScriptingHooks kScriptingResourcesHooks = {
    &ResourcesHooks_AcquireStrongHandle,
    &ResourcesHooks_ReleaseHandle,
    &ResourcesHooks_ResolveHandle,
    &ResourcesHooks_InvokeCompletionEvent,
    &ResourcesHooks_CaptureThreadAttachContext,
    &ResourcesHooks_OpenThreadAttachScope,
    nullptr, // closing the attach scope: the thread stays attached
    // Temporary script-side memory: the runtime allocates none outside its collected heap.
    nullptr,
    nullptr,
    &ResourcesHooks_BeginLivenessWalk,
    &ResourcesHooks_WalkFromObject,
    &ResourcesHooks_WalkStatics,
    &ResourcesHooks_EndLivenessWalk,
};

const SceneScriptHooks kScriptingSceneHooks = {
    &SceneHooks_SceneLoaded,
    &SceneHooks_SceneUnloaded,
    &SceneHooks_ActiveSceneChanged,
    // TODO: run the after-scene-load runtime-initialise methods once their manager exists; nothing
    // collects them yet.
    nullptr,
    &SceneHooks_IsSceneOwnedScriptObject,
};
} // namespace

void InstallScriptingResourcesHooks()
{
    SetResourcesScriptingHooks(&kScriptingResourcesHooks);
    SetSceneScriptHooks(&kScriptingSceneHooks);
}

void UninstallScriptingResourcesHooks()
{
    SetResourcesScriptingHooks(nullptr);
    SetSceneScriptHooks(nullptr);
}
