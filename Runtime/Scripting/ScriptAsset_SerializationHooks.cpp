// The serialization layer's hooks into script assets, script caches and the bridge: how it names a
// script asset, reaches the cache of a class, and creates or binds the script instance of a
// script-backed object it loads.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/SerializableManagedRef.h"

namespace
{
static_assert(sizeof(PPtr<ScriptAsset>) == sizeof(SInt32), "a script reference is its instance ID");

const TypeDescriptor* ScriptAssetHooks_Type()
{
    return ScriptAsset::GetTypeStatic();
}
core::string ScriptAssetHooks_FullClassName(Object* script)
{
    return static_cast<ScriptAsset*>(script)->GetFullClassName();
}
// The loader asks while it produces the objects that run the script, before the script asset's own
// awake: a script asset that has been read builds its cache here (on the loading thread, as its
// loading-thread awake would). One not yet read has no name to resolve and answers none.
ScriptAssetCache* ScriptAssetHooks_CacheOfScript(Object* object)
{
    ScriptAsset* script = static_cast<ScriptAsset*>(object);
    if (script->GetScriptCache() == nullptr && !script->GetScriptClassName().empty())
        script->RebuildScriptCache();
    return script->GetScriptCache();
}
const SInt32* ScriptAssetHooks_ScriptReferences(size_t* outCount)
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    *outCount = manager != nullptr ? manager->GetScripts().size() : 0;
    return *outCount != 0 ? reinterpret_cast<const SInt32*>(manager->GetScripts().data()) : nullptr;
}
ScriptAssetCache* ScriptAssetHooks_GetOrCreateCache(void* klass, Object* owner, SInt32 executionOrder)
{
    return GetOrCreateScriptCache(static_cast<ScriptingClassPtr>(klass), owner, executionOrder);
}
void ScriptAssetHooks_Retain(ScriptAssetCache* cache)
{
    cache->Retain();
}
void ScriptAssetHooks_Release(ScriptAssetCache* cache)
{
    cache->Release();
}
void* ScriptAssetHooks_CacheClass(const ScriptAssetCache* cache)
{
    return cache->GetClass();
}
SInt32 ScriptAssetHooks_CacheKind(const ScriptAssetCache* cache)
{
    return cache->GetKind();
}
SInt32 ScriptAssetHooks_CacheExecutionOrder(const ScriptAssetCache* cache)
{
    return cache->GetExecutionOrder();
}
const char* ScriptAssetHooks_ClassName(void* klass)
{
    return ScriptingClassGetName(static_cast<ScriptingClassPtr>(klass));
}
const char* ScriptAssetHooks_ClassNamespace(void* klass)
{
    return ScriptingClassGetNamespace(static_cast<ScriptingClassPtr>(klass));
}
SInt32 ScriptAssetHooks_InstanceSize(void* klass)
{
    return static_cast<SInt32>(ScriptingClassGetInstanceSize(static_cast<ScriptingClassPtr>(klass)));
}
void* ScriptAssetHooks_ObjectClass(void* object)
{
    return ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(object));
}
void ScriptAssetHooks_Bind(void* wrapper, Object* owner)
{
    GetOrBindCachedScriptingObject(static_cast<ScriptingObjectPtr>(wrapper), owner);
}
void* ScriptAssetHooks_NewBound(void* klass, Object* owner, void** outException)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object =
        ScriptingObjectNewBoundWithCtor(static_cast<ScriptingClassPtr>(klass), owner, &exception);
    *outException = exception;
    return object;
}
void** ScriptAssetHooks_CommandCacheSlot(ScriptAssetCache* cache)
{
    return cache->GetCommandCacheSlot();
}
void ScriptAssetHooks_LogException(void* exception, SInt32 contextInstanceID)
{
    LogManagedException(static_cast<ScriptingExceptionPtr>(exception), contextInstanceID);
}

// The thread values stay unset: script calls made from an awake carry no context that an enclosing
// script call could leak into them yet.
const SerializationScriptingHooks kScriptSerializationHooks = {
    &ScriptAssetHooks_Type,
    &ScriptAssetHooks_FullClassName,
    &ScriptAssetHooks_CacheOfScript,
    &ScriptAssetHooks_ScriptReferences,
    &ScriptAssetHooks_GetOrCreateCache,
    &ScriptAssetHooks_Retain,
    &ScriptAssetHooks_Release,
    &ScriptAssetHooks_CacheClass,
    &ScriptAssetHooks_CacheKind,
    &ScriptAssetHooks_CacheExecutionOrder,
    &ScriptAssetHooks_ClassName,
    &ScriptAssetHooks_ClassNamespace,
    &ScriptAssetHooks_InstanceSize,
    &ScriptAssetHooks_ObjectClass,
    &ScriptAssetHooks_Bind,
    &ScriptAssetHooks_NewBound,
    &ScriptAssetHooks_LogException,
    nullptr,
    nullptr,
    &ScriptAssetHooks_CommandCacheSlot,
};
} // namespace

void InstallScriptSerializationHooks()
{
    SetSerializationScriptingHooks(&kScriptSerializationHooks);
}

void UninstallScriptSerializationHooks()
{
    if (GetSerializationScriptingHooks() == &kScriptSerializationHooks)
        SetSerializationScriptingHooks(nullptr);
}
