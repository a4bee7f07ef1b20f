// Handles on script objects and the wrappers of native objects. A wrapper is created lazily, on the
// first request from script or engine code, from the script class of the nearest native type that
// has one, and bound under the instance-ID map lock so that two threads asking at once end with one
// wrapper. The native object's strong handle is what keeps its wrapper alive; destruction clears the
// wrapper's m_CachedPtr before releasing that handle (Object.cpp, through the hooks below), so the
// script side sees a wrapper whose native object is gone, never a dangling address.
#include <cstring>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "kits/aotrun/Aotrun.h"

static_assert(kScriptingGCHandleNone == ~UInt64(0), "the handle record's none value");

namespace
{
ScriptingClassForNativeTypeLookup s_classForNativeType = nullptr;

ScriptingGCHandle ScriptingWrappers_Widen(aotrun::GCHandle handle)
{
    return handle == aotrun::kNoGCHandle ? kScriptingGCHandleNone : ScriptingGCHandle(handle);
}

UInt64 ScriptingWrappers_AcquireStrong(void* scriptObject)
{
    return ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(scriptObject), true);
}

void ScriptingWrappers_Release(UInt64 gcHandle)
{
    ScriptingGCHandleFree(gcHandle);
}

void ScriptingWrappers_ClearCachedPtr(void* scriptObject)
{
    void* none = nullptr;
    std::memcpy(static_cast<char*>(scriptObject) + kScriptingCachedPtrOffset, &none, sizeof(none));
}

const ScriptingObjectHooks s_objectHooks = {ScriptingWrappers_AcquireStrong, ScriptingWrappers_Release,
                                            ScriptingWrappers_ClearCachedPtr};

// The object model pins and releases its own wrappers through these hooks; they must be in place
// before the first wrapper is bound, or the wrapper would be left unpinned to the collector.
void ScriptingWrappers_EnsureObjectHooks()
{
    static const bool s_installed = (SetScriptingObjectHooks(&s_objectHooks), true);
    (void)s_installed;
}
} // namespace

// --- GC handles ------------------------------------------------------------------------------------------
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object, bool pinned)
{
    return object != nullptr ? ScriptingWrappers_Widen(aotrun::GCHandleNew(object, pinned))
                             : kScriptingGCHandleNone;
}

ScriptingGCHandle ScriptingGCHandleNewWeak(ScriptingObjectPtr object)
{
    return object != nullptr ? ScriptingWrappers_Widen(aotrun::GCHandleNewWeak(object))
                             : kScriptingGCHandleNone;
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return handle != kScriptingGCHandleNone ? aotrun::GCHandleGetTarget(aotrun::GCHandle(handle)) : nullptr;
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    if (handle != kScriptingGCHandleNone)
        aotrun::GCHandleFree(aotrun::GCHandle(handle));
}

// --- the handle record -----------------------------------------------------------------------------------
void ManagedObjectHandle::Acquire(ManagedObjectHandle& handle, void* scriptObject, Kind kind)
{
    handle.kind = kind;
    ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(scriptObject);
    if (object == nullptr)
    {
        handle.gcHandle = kScriptingGCHandleNone;
        handle.object = nullptr;
    }
    else if (kind == kWeak)
    {
        handle.gcHandle = ScriptingGCHandleNewWeak(object);
        handle.object = nullptr;
    }
    else
    {
        handle.gcHandle = ScriptingGCHandleNew(object, true);
        handle.object = object;
    }
}

void ManagedObjectHandle::AcquireWeak(ManagedObjectHandle& handle, void* scriptObject)
{
    Acquire(handle, scriptObject, kWeak);
}

void ManagedObjectHandle::AcquireStrong(ManagedObjectHandle& handle, void* scriptObject)
{
    Acquire(handle, scriptObject, kStrong);
}

void ManagedObjectHandle::Release(ManagedObjectHandle& handle)
{
    FreeGCHandle(handle);
    handle = ManagedObjectHandle();
}

void ManagedObjectHandle::FreeGCHandle(ManagedObjectHandle& handle)
{
    ScriptingGCHandleFree(handle.gcHandle);
}

// --- wrappers of native objects --------------------------------------------------------------------------
void SetScriptingClassForNativeTypeLookup(ScriptingClassForNativeTypeLookup lookup)
{
    s_classForNativeType = lookup;
}

ScriptingObjectPtr GetOrBindCachedScriptingObject(ScriptingObjectPtr wrapper, Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (wrapper != nullptr && ScriptingClassGetInstanceSize(ScriptingObjectGetClass(wrapper)) <
                                  kScriptingCachedPtrOffset + sizeof(void*))
    {
        LOG_ERROR("Script class %s cannot wrap a native object: it has no m_CachedPtr field",
                  ScriptingClassGetName(ScriptingObjectGetClass(wrapper)));
        return nullptr;
    }
    ScriptingWrappers_EnsureObjectHooks();
    LockInstanceIDMap();
    ScriptingObjectPtr bound = GetManagedObjectHandleTarget(object->GetCachedScriptingObjectHandle());
    // An object already taken out of the ID map is being destroyed: a wrapper bound now would
    // outlive it with a dangling m_CachedPtr.
    if (bound == nullptr && wrapper != nullptr && object->GetInstanceID() != 0)
    {
        std::memcpy(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset, &object, sizeof(object));
        object->SetCachedScriptingObject(wrapper);
        bound = wrapper;
    }
    UnlockInstanceIDMap();
    return bound;
}

ScriptingObjectPtr GetOrCreateScriptingWrapperSlow(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr live = GetManagedObjectHandleTarget(object->GetCachedScriptingObjectHandle()))
        return live;
    if (object->IsScriptingObjectSelfCreated() || s_classForNativeType == nullptr)
        return nullptr;
    for (const TypeDescriptor* type = object->GetRuntimeType();
         type != nullptr && type != Object::GetTypeStatic(); type = type->base)
    {
        if (ScriptingClassPtr klass = s_classForNativeType(type->runtimeTypeIndex))
            return ScriptingObjectNewBound(klass, object);
    }
    return nullptr;
}

ScriptingObjectPtr GetOrCreateTrackedReference(ManagedObjectHandle& handle, ScriptingClassPtr klass)
{
    if (ScriptingObjectPtr live = GetManagedObjectHandleTarget(handle))
        return live;
    if (handle.kind != ManagedObjectHandle::kEmpty || handle.gcHandle != kScriptingGCHandleNone)
        ManagedObjectHandle::Release(handle);
    if (klass == nullptr)
        return nullptr;
    // The handle's address goes into the first field: a class without room for it would have the
    // write land past its end.
    if (ScriptingClassIsValueType(klass) ||
        ScriptingClassGetInstanceSize(klass) < kScriptingObjectHeaderSize + sizeof(void*))
    {
        LOG_ERROR("Tracked reference class %s.%s has no field to hold its native record",
                  ScriptingClassGetNamespace(klass), ScriptingClassGetName(klass));
        return nullptr;
    }
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    ManagedObjectHandle::AcquireStrong(handle, object);
    ManagedObjectHandle* record = &handle;
    std::memcpy(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, &record, sizeof(record));
    return object;
}
