// Bridge operations on objects, arrays, strings and the collector. Creation answers null rather
// than letting a script exception escape; a constructor's exception comes back through the
// out-variable.
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Memory/TempAllocation.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "kits/aotrun/Aotrun.h"

static_assert(kScriptingObjectHeaderSize == aotrun::kObjectHeaderSize, "the runtime's object header moved");
static_assert(kScriptingArrayLengthOffset == aotrun::kArrayLengthOffset, "the runtime's array length moved");
static_assert(kScriptingArrayDataOffset == aotrun::kArrayDataOffset, "the runtime's array elements moved");
static_assert(kScriptingStringLengthOffset == aotrun::kStringLengthOffset,
              "the runtime's string length moved");
static_assert(kScriptingStringCharsOffset == aotrun::kStringCharsOffset, "the runtime's string units moved");

SInt32 GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    Object* native = GetCachedPtrFromScriptingWrapper(wrapper);
    return native != nullptr ? native->GetInstanceID() : 0;
}

// --- objects ---------------------------------------------------------------------------------------------
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    return klass != nullptr ? aotrun::ObjectNew(klass) : nullptr;
}

ScriptingObjectPtr ScriptingObjectNewWithCtor(ScriptingClassPtr klass, ScriptingExceptionPtr* outException)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = klass != nullptr ? aotrun::ObjectNewWithCtor(klass, &exception) : nullptr;
    if (outException != nullptr)
        *outException = exception;
    return object;
}

ScriptingObjectPtr ScriptingObjectNewBound(ScriptingClassPtr klass, Object* nativeObject)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    return object != nullptr ? GetOrBindCachedScriptingObject(object, nativeObject) : nullptr;
}

ScriptingObjectPtr ScriptingObjectNewBoundWithCtor(ScriptingClassPtr klass, Object* nativeObject,
                                                   ScriptingExceptionPtr* outException)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    ScriptingObjectPtr bound =
        object != nullptr ? GetOrBindCachedScriptingObject(object, nativeObject) : nullptr;
    // A wrapper that was already in use has had its constructor run when it was made.
    if (bound != nullptr && bound == object)
        aotrun::ObjectInvokeDefaultConstructor(object, &exception);
    if (outException != nullptr)
        *outException = exception;
    return bound;
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return object != nullptr ? aotrun::ObjectGetClass(object) : nullptr;
}

void* ScriptingObjectUnbox(ScriptingObjectPtr boxed)
{
    return aotrun::ObjectUnbox(boxed);
}

// --- arrays ----------------------------------------------------------------------------------------------
ScriptingClassPtr ScriptingArrayClass(ScriptingClassPtr elementClass, int rank)
{
    return rank > 0 ? aotrun::ArrayClass(elementClass, UInt32(rank)) : nullptr;
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, UInt32 elementSize, size_t length)
{
    if (elementClass == nullptr || length > size_t(INT64_MAX))
        return nullptr;
    return aotrun::ArrayNew(elementClass, elementSize, SInt64(length));
}

UInt32 ScriptingArrayGetLength(ScriptingArrayPtr array)
{
    return GetScriptingArrayLength(array);
}

void ScriptingArraySetRef(ScriptingArrayPtr array, UInt32 index, ScriptingObjectPtr value)
{
    aotrun::ArraySetRef(array, index, value);
}

// --- strings ---------------------------------------------------------------------------------------------
ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return aotrun::StringNew(utf8);
}

ScriptingStringPtr ScriptingStringNewLen(const char* utf8, size_t byteCount)
{
    return utf8 != nullptr ? aotrun::StringNewLen(utf8, byteCount) : nullptr;
}

int ScriptingStringGetLength(ScriptingStringPtr string)
{
    return aotrun::StringGetLength(string);
}

const char16_t* ScriptingStringGetChars(ScriptingStringPtr string)
{
    return aotrun::StringGetChars(string);
}

// Strings up to 499 units convert in a stack buffer; longer ones in a temporary heap block.
core::string ScriptingStringToCoreString(ScriptingStringPtr string)
{
    const int length = aotrun::StringGetLength(string);
    if (length <= 0)
        return core::string();
    TempAllocationScope scratch(size_t(length) * 4);
    size_t written = 0;
    ConvertUTF16ToUTF8(reinterpret_cast<const UInt16*>(aotrun::StringGetChars(string)), size_t(length),
                       scratch.As<char>(), &written);
    return core::string(scratch.As<char>(), written, kMemString);
}

// --- collector -------------------------------------------------------------------------------------------
void ScriptingGCCollect()
{
    aotrun::GCCollect();
}

size_t ScriptingGCGetUsedSize()
{
    return aotrun::GCGetUsedSize();
}

size_t ScriptingGCGetHeapSize()
{
    return aotrun::GCGetHeapSize();
}

ScriptingLivenessStatePtr ScriptingLivenessBegin(ScriptingClassPtr filterClass, UInt32 maxCount,
                                                 ScriptingLivenessReportFn report, void* userData,
                                                 ScriptingLivenessWorldFn onWorldStop,
                                                 ScriptingLivenessWorldFn onWorldStart)
{
    return aotrun::LivenessBegin(filterClass, maxCount, report, userData, onWorldStop, onWorldStart);
}

void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessStatePtr state)
{
    aotrun::LivenessFromRoot(root, state);
}

void ScriptingLivenessFromStatics(ScriptingLivenessStatePtr state)
{
    aotrun::LivenessFromStatics(state);
}

void ScriptingLivenessEnd(ScriptingLivenessStatePtr state)
{
    aotrun::LivenessEnd(state);
}
