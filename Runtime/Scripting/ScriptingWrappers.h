// Script-side wrappers of native engine objects, and the handles native code keeps script objects
// by. Every native Object carries one ManagedObjectHandle (Object.h) on its wrapper; the wrapper
// holds the native address in m_CachedPtr. One wrapper per native object: binding happens under
// the instance-ID map lock, so two threads asking at once end with the same wrapper. The native
// object's strong handle keeps the wrapper alive until the native object is destroyed.
// The ManagedObjectHandle operations (Acquire, AcquireWeak, AcquireStrong, Release, FreeGCHandle)
// are declared on the record in Object.h and defined by this module.
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object, bool pinned); // strong
ScriptingGCHandle ScriptingGCHandleNewWeak(ScriptingObjectPtr object);          // no resurrection tracking
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);        // null for none
void ScriptingGCHandleFree(ScriptingGCHandle handle);

// The handle's target: the cached object for a strong handle, the runtime's answer for a weak one
// (null once collected), null for an empty handle.
inline ScriptingObjectPtr GetManagedObjectHandleTarget(const ManagedObjectHandle& handle)
{
    if (handle.kind == ManagedObjectHandle::kStrong)
        return static_cast<ScriptingObjectPtr>(handle.object);
    return handle.gcHandle != kScriptingGCHandleNone ? ScriptingGCHandleGetTarget(handle.gcHandle) : nullptr;
}

// The object's live wrapper, created and bound on first request. Null for null, for objects whose
// script side creates itself (Object::IsScriptingObjectSelfCreated), and for native types with no
// script class anywhere below the root Object type.
ScriptingObjectPtr GetOrCreateScriptingWrapperSlow(Object* object);
inline ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The cached pointer is set only for a strong handle, and after its kind: a binding that another
    // thread is halfway through reads as no wrapper here and is settled under the lock.
    if (void* cached = object->GetCachedScriptingObject())
        return static_cast<ScriptingObjectPtr>(cached);
    return GetOrCreateScriptingWrapperSlow(object);
}

// Binds a new wrapper to the native object unless it already has a live one, which is then
// returned instead (the new one is left to the collector). Under the instance-ID map lock.
ScriptingObjectPtr GetOrBindCachedScriptingObject(ScriptingObjectPtr wrapper, Object* object);

// The handle's live target; otherwise a new object of the class (no constructor), held by a strong
// handle, whose first field (+16) holds the address of the handle record.
ScriptingObjectPtr GetOrCreateTrackedReference(ManagedObjectHandle& handle, ScriptingClassPtr klass);

// The script class a native type's wrapper is made of: the script runtime manager's table by
// run-time type index. Installed by the manager while its table exists; until then (and for null)
// no native object gets a wrapper created for it.
typedef ScriptingClassPtr (*ScriptingClassForNativeTypeLookup)(UInt32 runtimeTypeIndex);
void SetScriptingClassForNativeTypeLookup(ScriptingClassForNativeTypeLookup lookup);
