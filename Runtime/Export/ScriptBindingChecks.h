// The receiver and argument checks every native half of an internal call makes before it forwards
// into the engine. They never return on failure: they raise the script exception into the script
// code that made the call (ScriptingRaiseException).
// - An engine-object receiver that is null, was never bound or whose native object is gone raises
//   System.NullReferenceException with an empty message: a destroyed object behaves as null.
// - A handle-class receiver (native state in its first field m_NativePtr) that is null or holds no
//   native state raises System.ArgumentNullException for "_kovra_self".
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

inline constexpr size_t kScriptingNativePtrOffset = 16; // m_NativePtr of a handle class

// The bound native object of the wrapper. Inline: every internal call on an engine object starts
// here, and the check must cost no more than the field read and a test.
[[noreturn]] void RaiseForMissingEngineObject();
inline Object* GetEngineObjectOrRaise(ScriptingObjectPtr self)
{
    // Destruction clears m_CachedPtr, so a destroyed object reads as unbound here.
    Object* object = GetCachedPtrFromScriptingWrapper(self);
    if (__builtin_expect(object == nullptr, 0))
        RaiseForMissingEngineObject();
    return object;
}
// As above, for a receiver whose script class stands for T; a native object of another class is
// treated as missing (the binding is then broken, and using it would be unsafe).
template <class T>
T* GetEngineObjectOrRaise(ScriptingObjectPtr self)
{
    Object* object = GetEngineObjectOrRaise(self);
    if (__builtin_expect(!object->Is<T>(), 0))
        RaiseForMissingEngineObject();
    return static_cast<T*>(object);
}
// An engine-object argument that must be present: null, unbound or destroyed raises
// System.ArgumentNullException naming the parameter.
Object* GetEngineObjectArgumentOrRaise(ScriptingObjectPtr argument, const char* parameterName);
template <class T>
T* GetEngineObjectArgumentOrRaise(ScriptingObjectPtr argument, const char* parameterName)
{
    Object* object = GetEngineObjectArgumentOrRaise(argument, parameterName);
    if (!object->Is<T>())
        ScriptingRaiseException(CreateArgumentNullException(parameterName));
    return static_cast<T*>(object);
}
// The native state of a handle-class receiver.
void* GetHandleNativePtrOrRaise(ScriptingObjectPtr self);
// The native state of a handle object without a check: null for null or none.
inline void* GetHandleNativePtr(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    void* native;
    std::memcpy(&native, reinterpret_cast<const char*>(self) + kScriptingNativePtrOffset, sizeof(native));
    return native;
}
