// The script runtime kit: the one header other libraries include. Script code is C++ on top of
// the object model declared here; the scripting backend reaches classes, methods, fields, types,
// objects, arrays, strings, the collector, images, threads and internal calls through the
// functions below. Every entry point that runs script code catches script exceptions and hands
// them back through an out-parameter: no C++ exception leaves these functions.
// Memory: objects live in the Boehm collector's heap; see README.md for what keeps them alive.
#pragma once

#include "kits/aotrun/Detail/ObjectModel.h"
#include "kits/aotrun/Detail/Registration.h"

#include <string>

namespace aotrun
{
using GCHandle = uint32_t;
inline constexpr GCHandle kNoGCHandle = 0xFFFFFFFFu;

// Method search flags of FindMethod.
enum MethodSearchFlags : uint32_t
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchThisClassOnly = 8,
};

// Type attribute word of ClassGetFlags.
enum TypeAttributeFlags : uint32_t
{
    kTypePublic = 0x1,
    kTypeNestedPublic = 0x2,
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSerializable = 0x2000,
};

// --- start and shutdown ------------------------------------------------------------------------
struct RuntimeSettings
{
    const char* domainName = "AOTRUN Root Domain";
    const char* appConfigName = "unused_application_configuration";
    const char* configDirectory = "";
    const char* dataDirectory = "";
    uint32_t startupFlags = 0;
};
// Starts the collector and the finalizer thread and registers the class library. Call once from
// the main thread before script code runs; later calls return true and change nothing.
bool Initialize(const RuntimeSettings& settings = RuntimeSettings());
void Shutdown(); // stops the finalizer thread; objects stay valid until process exit
bool IsInitialized();

// --- images, domain, class lookup ----------------------------------------------------------------
Image* GetCorlib(); // "mscorlib.dll"
Domain* GetDomain();
const char* DomainGetName(const Domain* domain);
Image* DomainOpenAssembly(Domain* domain, const char* name); // loaded image by full or bare name
Image* AssemblyGetImage(Image* assembly);
const char* ImageGetName(const Image* image);
Class* ClassFromName(const Image* image, const char* nameSpace, const char* name);

// --- classes ---------------------------------------------------------------------------------------
const char* ClassGetName(const Class* klass);
const char* ClassGetNamespace(const Class* klass);
Class* ClassGetParent(const Class* klass);
Class* ClassGetDeclaringType(const Class* klass);
bool ClassIsEnum(const Class* klass);
bool ClassIsValueType(const Class* klass);
bool ClassIsAbstract(const Class* klass);
bool ClassIsInterface(const Class* klass);
bool ClassIsGenericDefinition(const Class* klass);
bool ClassIsGenericInstance(const Class* klass);
bool ClassIsArray(const Class* klass);
uint32_t ClassGetInstanceSize(const Class* klass); // value types: boxed size (header + value)
uint32_t ClassGetFlags(const Class* klass);
uint32_t ClassGetArrayElementSize(const Class* klass); // 8 for references, the value size else
Image* ClassGetImage(const Class* klass);
const char* ClassGetAssemblyName(const Class* klass);
const TypeRef* ClassGetType(const Class* klass);
TypeObject* ClassGetTypeObject(Class* klass);         // one per class; null for null
Class* ClassFromTypeObject(const Object* typeObject); // null stays null
Class* ClassFromType(const TypeRef* type);
Class* ClassGetEnumBaseType(const Class* klass);
Class* ClassGetElementClass(const Class* klass); // arrays
Class* ClassGetGenericDefinition(const Class* klass);
uint32_t ClassGetGenericArgumentCount(const Class* klass);
Class* ClassGetGenericArgument(const Class* klass, uint32_t index);
Class* MakeGenericInstance(const Class* definition, Class* const* args,
                           uint32_t count);                              // registered instances only
Class* ArrayClass(Class* elementClass, uint32_t rank);                   // rank 1 only; null otherwise
bool ClassHasAttribute(const Class* klass, const Class* attributeClass); // declared on the class itself
Object* ClassGetAttribute(const Class* klass, const Class* attributeClass, uint32_t nth = 0);
bool ClassIsSubclassOf(const Class* klass, const Class* base); // equal, derived or implementing
bool ClassHasParent(const Class* klass, const Class* base);    // class hierarchy only
uint32_t ClassGetInterfaceCount(const Class* klass);
Class* ClassGetInterface(const Class* klass, uint32_t index);
// Members in declaration order (the class's own, not inherited). Arrays owned by the runtime.
Method* const* ClassGetMethods(const Class* klass, uint32_t* outCount);
Field* const* ClassGetFields(const Class* klass, uint32_t* outCount);
Class* const* ClassGetNestedTypes(const Class* klass, uint32_t* outCount);
Field* ClassGetField(const Class* klass, const char* name); // searches base classes too
uint32_t ClassGetEnumValueCount(const Class* klass);
const char* ClassGetEnumValue(const Class* klass, uint32_t index, int64_t* outValue);
// Static constructor: runs once, before first use, under one global lock (re-entrant for the
// thread running it). Raises TypeInitializationException when it failed.
void RunClassConstructor(Class* klass);

Method* FindMethod(const Class* klass, const char* name, int32_t paramCount, uint32_t flags);
Method* FindMethodInHierarchy(const Class* klass, const char* name, uint32_t flags);

// --- methods, fields, types -------------------------------------------------------------------------
const char* MethodGetName(const Method* method);
uint32_t MethodGetParamCount(const Method* method);
const TypeRef* MethodGetParam(const Method* method, uint32_t index); // null out of range
Class* MethodGetClass(const Method* method);
const TypeRef* MethodGetReturnType(const Method* method);
bool MethodIsInstance(const Method* method);
bool MethodIsGenericDefinition(const Method* method);
bool MethodHasAttribute(const Method* method, const Class* attributeClass);
Method* ObjectGetVirtualMethod(const Object* object, Method* method); // the override the object uses

const char* FieldGetName(const Field* field);
uint32_t FieldGetFlags(const Field* field);
Class* FieldGetParent(const Field* field);
uint32_t FieldGetOffset(const Field* field); // from the object start, header included
const TypeRef* FieldGetType(const Field* field);
bool FieldHasAttribute(const Field* field, const Class* attributeClass);
Object* FieldGetAttribute(const Field* field, const Class* attributeClass);
void* FieldGetStaticAddress(const Field* field); // null for instance fields

TypeKind TypeGetKind(const TypeRef* type);
bool TypeIsByRef(const TypeRef* type);
bool TypeIsOutParameter(const TypeRef* type);
Class* TypeGetClass(const TypeRef* type); // element class for arrays
char* TypeGetName(const TypeRef* type);   // new text; release with Free
bool TypeEquals(const TypeRef* a, const TypeRef* b);
void Free(void* text);

// --- objects -----------------------------------------------------------------------------------------
// New object with the C++ default constructor (field initial values) but no script constructor;
// null when the class cannot be instantiated or memory runs out. Never raises.
Object* ObjectNew(Class* klass);
// Runs the class's parameterless script constructor (".ctor") when it registered one.
void ObjectInvokeDefaultConstructor(Object* object, Exception** outException);
Object* ObjectNewWithCtor(Class* klass, Exception** outException);
Class* ObjectGetClass(const Object* object);
void* ObjectUnbox(Object* boxed); // address of the value (+16)
Object* Box(Class* valueClass, const void* value);
int32_t ObjectGetIdentityHash(const Object* object);

// --- arrays and strings ---------------------------------------------------------------------------------
// elementSize is informational (the class knows it). Null for a negative or too large length.
ArrayBase* ArrayNew(Class* elementClass, uint32_t elementSize, int64_t length);
uint32_t ArrayGetLength(const ArrayBase* array);
void ArraySetRef(ArrayBase* array, uint32_t index, Object* value); // reference arrays, unchecked
void* ArrayElementAddress(ArrayBase* array, uint32_t elementSize, uint32_t index); // unchecked

String* StringNew(const char* utf8); // null text gives null
String* StringNewLen(const char* utf8, size_t byteCount);
String* StringNewUtf16(const char16_t* units, int32_t length);
String* StringIntern(const char* utf8); // one permanent string per text
int32_t StringGetLength(const String* string);
const char16_t* StringGetChars(const String* string);
std::string StringToUtf8(const String* string); // null gives ""
inline String* Str(const char* literal)
{
    return StringIntern(literal);
}

// --- collector --------------------------------------------------------------------------------------------
void GCCollect();
size_t GCGetUsedSize();
size_t GCGetHeapSize();
void GCWaitForPendingFinalizers(); // runs every finalizer queued so far (on the finalizer thread)
void GCSuppressFinalize(Object* object);
void GCReRegisterForFinalize(Object* object);

GCHandle GCHandleNew(Object* object, bool pinned); // strong; pinning is implied (non-moving heap)
GCHandle GCHandleNewWeak(Object* object);          // reads null once the object is collected
Object* GCHandleGetTarget(GCHandle handle);
void GCHandleFree(GCHandle handle);

// Liveness walk for unused-asset collection: reports the objects of filterClass (or derived)
// reachable from the given roots, in batches of at most maxCount. The world-stop callbacks bracket
// the walk; no collection runs in between.
using LivenessReportFn = void (*)(Object** objects, uint32_t count, void* user);
using LivenessWorldFn = void (*)();
struct LivenessState;
LivenessState* LivenessBegin(Class* filterClass, uint32_t maxCount, LivenessReportFn report, void* user,
                             LivenessWorldFn onWorldStop, LivenessWorldFn onWorldStart);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state);
void LivenessEnd(LivenessState* state);

// --- threads and monitors ---------------------------------------------------------------------------------
// A thread that touches script objects must be attached (the collector scans only attached
// threads). Attached threads stay attached until they exit.
void ThreadAttach(Domain* domain);
bool ThreadIsAttached();
int32_t ThreadGetManagedId();

void MonitorEnter(Object* object);
bool MonitorTryEnter(Object* object);
void MonitorExit(Object* object); // raises SynchronizationLockException if not owner
bool MonitorWait(Object* object, int32_t timeoutMs = -1);
void MonitorPulse(Object* object);
void MonitorPulseAll(Object* object);
class MonitorScope
{
public:
    explicit MonitorScope(Object* object) : m_Object(object) { MonitorEnter(object); }
    ~MonitorScope() { MonitorExit(m_Object); }
    MonitorScope(const MonitorScope&) = delete;
    MonitorScope& operator=(const MonitorScope&) = delete;

private:
    Object* m_Object;
};

// --- invocation and exceptions
// ------------------------------------------------------------------------------ args: values, enums and
// IntPtr by address of a slot; strings, objects and arrays as the pointer; structs by address; out/ref
// objects as the address of the caller's Object* variable. For a value-type method the receiver is the boxed
// value (the value itself is at receiver + 16). Returns the result (boxed for values; null for void or on
// exception).
Object* Invoke(const Method* method, Object* receiver, void** args, Exception** outException);
// Same with every argument given as an object (values boxed); the runtime unboxes them.
Object* InvokeConvert(const Method* method, Object* receiver, Object** args, int32_t argCount,
                      Exception** outException);

Exception* CreateException(const char* imageName, const char* nameSpace, const char* name,
                           const char* message);
Exception* CreateArgumentNullException(const char* paramName);
[[noreturn]] void RaiseByName(const char* nameSpace, const char* name, const char* message,
                              std::source_location where = std::source_location::current());
String* ExceptionGetMessage(Exception* exception);
String* ExceptionGetStackTrace(const Exception* exception);

// The script frames this thread is running (each entered through Invoke or InvokeConvert),
// innermost first. Only the outermost frames up to the record's capacity are kept on a very deep
// stack: the count is of the readable ones. Method is null out of range.
uint32_t CurrentFrameCount();
const Method* CurrentFrameMethod(uint32_t innermostFirstIndex);

using UnhandledExceptionFn = void (*)(Exception* exception);
void SetUnhandledExceptionHandler(UnhandledExceptionFn handler);
void ReportUnhandledException(Exception* exception); // handler, or the text on stderr

// --- internal calls
// ----------------------------------------------------------------------------------------- Names are
// "Namespace.Class::Method" optionally followed by the parameter list.
void RegisterInternalCall(const char* name, const void* function);
// Tries the full name, then the name cut before "("; null when neither is registered.
const void* ResolveInternalCall(const char* signature);
// As ResolveInternalCall, raising MissingMethodException (with the full signature) when missing.
const void* ResolveInternalCallOrRaise(const char* signature);
// Resolve-once slot for a binding: after the first call one load and one indirect call.
template <class Fn>
Fn ResolveInternalCallCached(std::atomic<const void*>& slot, const char* signature)
{
    const void* function = slot.load(std::memory_order_acquire);
    if (!function)
    {
        function = ResolveInternalCallOrRaise(signature);
        slot.store(function, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(const_cast<void*>(function));
}

// --- reflection objects and class-library basics
// ---------------------------------------------------------------
class TypeObject : public Object
{
    AOTRUN_CLASS(TypeObject, Object)
    Class* m_Class = nullptr; // the class this Type stands for
    String* ToString() override;
};

class ValueType : public Object
{
    AOTRUN_CLASS(ValueType, Object)
};

class EnumBase : public ValueType // System.Enum
{
    AOTRUN_CLASS(EnumBase, ValueType)
};

class Attribute : public Object
{
    AOTRUN_CLASS(Attribute, Object)
};

class AttributeUsageAttribute : public Attribute
{
    AOTRUN_CLASS(AttributeUsageAttribute, Attribute)
    AttributeUsageAttribute() = default;
    explicit AttributeUsageAttribute(int32_t validOn) : m_ValidOn(validOn) {}
    int32_t m_ValidOn = 0x7FFF; // every target
    bool m_AllowMultiple = false;
    bool m_Inherited = true;
};

// Marks a fixed-size buffer field of a value type: its element type and length.
class FixedBufferAttribute : public Attribute
{
    AOTRUN_CLASS(FixedBufferAttribute, Attribute)
    FixedBufferAttribute() = default;
    FixedBufferAttribute(Class* elementType, int32_t length)
        : m_ElementType(ClassGetTypeObject(elementType)), m_Length(length)
    {
    }
    TypeObject* m_ElementType = nullptr;
    int32_t m_Length = 0;
};

template <class T>
Array<T>* Array<T>::New(int64_t length)
{
    return static_cast<Array<T>*>(detail::AllocateArray(StaticClass(), length));
}

template <class T>
T* Cast(Object* object)
{
    if (!object || IsInstanceOf(object, T::StaticClass()))
        return static_cast<T*>(object);
    detail::RaiseInvalidCast();
}

template <class T>
Object* BoxOf(const T& value)
{
    return detail::BoxValue(ClassOf<T>(), &value);
}

// Reads a boxed value of exactly T's class; InvalidCastException otherwise.
template <class T>
T Unbox(Object* boxed)
{
    if (!boxed)
        detail::RaiseNullReference();
    if (ObjectGetClass(boxed) != ClassOf<T>())
        detail::RaiseInvalidCast();
    return *static_cast<T*>(ObjectUnbox(boxed));
}

// Runs T's static constructor once; cheap after the first call.
template <class T>
void EnsureClassConstructed()
{
    RunClassConstructor(T::StaticClass());
}
} // namespace aotrun
