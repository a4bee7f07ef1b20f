// The opaque pointers through which engine code holds script-side things: objects, arrays,
// strings, exceptions, and the runtime's class, method, field, type and image records. Each is
// one machine word, null meaning "none". Only the scripting bridge hands them to the runtime, so
// this header names the runtime's types without including the runtime: it is cheap to include
// anywhere.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

namespace aotrun
{
class Object;
class ArrayBase;
class String;
class Exception;
class Class;
class Method;
class Field;
class Image;
class Domain;
struct TypeRef;
} // namespace aotrun

typedef aotrun::Object* ScriptingObjectPtr;
typedef aotrun::ArrayBase* ScriptingArrayPtr;
typedef aotrun::String* ScriptingStringPtr;
typedef aotrun::Exception* ScriptingExceptionPtr;
typedef aotrun::Class* ScriptingClassPtr;
typedef aotrun::Method* ScriptingMethodPtr;
typedef aotrun::Field* ScriptingFieldPtr;
typedef const aotrun::TypeRef* ScriptingTypePtr;
typedef aotrun::Image* ScriptingImagePtr;
typedef aotrun::Domain* ScriptingDomainPtr;

// The runtime's garbage-collector handle, zero-extended to 64 bits; all bits set means none.
typedef UInt64 ScriptingGCHandle;
inline constexpr ScriptingGCHandle kScriptingGCHandleNone = ~ScriptingGCHandle(0);

// Flags of ScriptingFindMethod.
enum ScriptingMethodSearchFlags : UInt32
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8,
};

// Byte offsets that native code reads without calling the runtime. They are fixed by the runtime
// and the generated script code.
inline constexpr size_t kScriptingObjectHeaderSize = 16;
inline constexpr size_t kScriptingCachedPtrOffset = 16; // m_CachedPtr of KovraEngine.Object
inline constexpr size_t kScriptingArrayBoundsOffset = 16;
inline constexpr size_t kScriptingArrayLengthOffset = 24;
inline constexpr size_t kScriptingArrayDataOffset = 32;
inline constexpr size_t kScriptingStringLengthOffset = 16;
inline constexpr size_t kScriptingStringCharsOffset = 20;
