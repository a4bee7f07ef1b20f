// Bridge operations on script objects, arrays and strings, the fixed-offset readers that
// internal-call wrappers use on every call, and the collector. Part of the bridge (ScriptingApi.h
// includes this header). Object creation never lets a script exception escape: it answers null.
#pragma once
#include <cstring>

#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
namespace aotrun
{
struct LivenessState;
}

// --- fixed-offset readers (no calls: internal-call wrappers use them on every call) ---------------------
// The native object a KovraEngine.Object wrapper is bound to (its m_CachedPtr); null for null.
inline Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    Object* cached;
    std::memcpy(&cached, reinterpret_cast<const char*>(wrapper) + kScriptingCachedPtrOffset, sizeof(cached));
    return cached;
}
// The bound native object's instance ID; 0 when the wrapper or its native object is missing.
SInt32 GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper);

inline UInt32 GetScriptingArrayLength(ScriptingArrayPtr array)
{
    if (array == nullptr)
        return 0;
    UInt32 length;
    std::memcpy(&length, reinterpret_cast<const char*>(array) + kScriptingArrayLengthOffset, sizeof(length));
    return length;
}
// Element index of an array whose elements take elementSize bytes. Not bounds-checked.
inline void* ScriptingArrayElementAddress(ScriptingArrayPtr array, size_t elementSize, size_t index)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayDataOffset + index * elementSize;
}
template <class T>
inline T* ScriptingArrayElementAddress(ScriptingArrayPtr array, size_t index)
{
    return static_cast<T*>(ScriptingArrayElementAddress(array, sizeof(T), index));
}

// --- objects ---------------------------------------------------------------------------------------------
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass); // no constructor; null on failure
// Then runs the parameterless constructor; a constructor that throws hands the exception back
// through outException (and the new object is still returned).
ScriptingObjectPtr ScriptingObjectNewWithCtor(ScriptingClassPtr klass, ScriptingExceptionPtr* outException);
// The new object is bound to the native object (GetOrBindCachedScriptingObject) before any
// constructor runs; the result is the wrapper in use, which is an earlier one when the native
// object already had one.
ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* nativeObject);
ScriptingObjectPtr ScriptingObjectNewBoundWithCtor(ScriptingClassPtr klass, Object* nativeObject,
                                                   ScriptingExceptionPtr* outException);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed); // address of the boxed value

// --- arrays ----------------------------------------------------------------------------------------------
ScriptingClassPtr ScriptingArrayClass(ScriptingClassPtr elementClass, int rank);
// elementSize is informational: the runtime knows it. Null when the array cannot be created.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, UInt32 elementSize, size_t length);
UInt32 ScriptingArrayGetLength(ScriptingArrayPtr array);
void ScriptingArraySetRef(ScriptingArrayPtr array, UInt32 index, ScriptingObjectPtr value); // unchecked

// --- strings ---------------------------------------------------------------------------------------------
ScriptingStringPtr ScriptingStringNew(const char* utf8); // zero-terminated
ScriptingStringPtr ScriptingStringNewLen(const char* utf8, size_t byteCount);
int ScriptingStringGetLength(ScriptingStringPtr string); // UTF-16 units
const char16_t* ScriptingStringGetChars(ScriptingStringPtr string);
// UTF-8 engine string (label "String"); a null string gives an empty one.
core::string ScriptingStringToCoreString(ScriptingStringPtr string);

// --- collector -------------------------------------------------------------------------------------------
void ScriptingGCCollect();
size_t ScriptingGCGetUsedSize();
size_t ScriptingGCGetHeapSize();

// The liveness walk with which unused-asset collection finds the engine objects scripts still reach.
typedef aotrun::LivenessState* ScriptingLivenessStatePtr;
typedef void (*ScriptingLivenessReportFn)(ScriptingObjectPtr* objects, UInt32 count, void* userData);
typedef void (*ScriptingLivenessWorldFn)();
ScriptingLivenessStatePtr ScriptingLivenessBegin(ScriptingClassPtr filterClass, UInt32 maxCount,
                                                 ScriptingLivenessReportFn report, void* userData,
                                                 ScriptingLivenessWorldFn onWorldStop,
                                                 ScriptingLivenessWorldFn onWorldStart);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessStatePtr state);
void ScriptingLivenessFromStatics(ScriptingLivenessStatePtr state);
void ScriptingLivenessEnd(ScriptingLivenessStatePtr state);
