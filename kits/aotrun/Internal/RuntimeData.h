// The runtime's own records (class, field, method, image, domain) and the helpers the kit's .cpp
// files share. Records live in ordinary heap memory and are never freed; the only collected
// objects they refer to (type objects, attribute instances, interned strings) are allocated
// uncollectable, so the collector never needs to see these records.
#pragma once

#include "kits/aotrun/Aotrun.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace aotrun
{
enum ClassInternalFlags : uint32_t
{
    kClassAbstract = 1u << 0,
    kClassInterface = 1u << 1,
    kClassEnum = 1u << 2,
    kClassValueType = 1u << 3,
    kClassGenericDefinition = 1u << 4,
    kClassGenericInstance = 1u << 5,
    kClassSealed = 1u << 6,
    kClassHasFinalizer = 1u << 7,
    kClassArray = 1u << 8,
    kClassPointerFree = 1u << 9, // instances hold no references: allocated atomic (not scanned)
    kClassPrimitive = 1u << 10,
    kClassSerializable = 1u << 11, // [Serializable]: the serializer may walk its fields as a nested class
};

class Field
{
public:
    std::string name;
    Class* parent = nullptr;
    TypeRef type;
    uint32_t offset = 0;
    uint16_t flags = 0;
    void* staticAddress = nullptr;
    std::vector<Object*> attributes;
};

class Method
{
public:
    std::string name;
    Class* klass = nullptr;
    std::vector<TypeRef> params;
    TypeRef returnType;
    bool isStatic = false;
    bool isGenericDefinition = false;
    Invoker invoker = nullptr;
    std::vector<Object*> attributes;
};

class Image
{
public:
    std::string name;                                      // "mscorlib.dll"
    std::string bareName;                                  // "mscorlib"
    std::unordered_map<std::string, Class*> classesByName; // "Namespace\0Name", top-level only
    std::vector<Class*> classes;
};

class Domain
{
public:
    std::string name = "AOTRUN Root Domain";
    std::string appConfigName;
};

class Class
{
public:
    Image* image = nullptr;
    std::string nameSpace;
    std::string name;
    Class* parent = nullptr;
    Class* declaringType = nullptr;
    std::vector<Class*> interfaces;
    std::vector<Class*> nested;
    uint32_t flags = 0;
    TypeKind kind = TypeKind::Class;
    uint32_t instanceSize = 0; // bytes of an instance; value types: header + value
    uint32_t elementSize = 8;  // bytes one element takes in an array
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<Object*> attributes;
    std::atomic<void (*)(void*)> construct{
        nullptr}; // C++ default constructor; array classes: the typed view's

    Class* elementClass = nullptr;           // arrays
    std::atomic<Class*> arrayClass{nullptr}; // the rank-1 array of this class, once made
    Class* genericDefinition = nullptr;
    std::vector<Class*> genericArgs;
    std::vector<Class*> genericInstances; // on a definition
    Class* enumBase = nullptr;
    std::vector<std::pair<std::string, int64_t>> enumValues;

    TypeRef byValType;
    std::atomic<TypeObject*> typeObject{nullptr};

    void (*cctor)() = nullptr;
    std::atomic<int> cctorState{0}; // 0 not run, 1 running, 2 done, 3 failed
    std::thread::id cctorThread;
    GCHandle cctorError = kNoGCHandle; // the failure, kept by a strong handle (records are not scanned)

    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
};

namespace detail
{
std::recursive_mutex& RegistryMutex();
Image* GetOrCreateImage(const char* name);
bool IsRegisteredClass(const Class* klass); // for the liveness walk's object test
std::vector<Class*> AllClasses();           // snapshot, for the walk over statics
void InitOutOfMemory();
void EnsureCollector();      // GC_INIT once, from the first allocation
void RegisterClassLibrary(); // touches every class-library class
String* AllocateString(int32_t length, bool permanent);
// Null raiseSite: the trace starts at the innermost script frame (see RaiseFromRuntime).
void CaptureStackTrace(Exception* exception, const std::source_location* raiseSite);
// The runtime's own raises: a bounds check, a cast or a null receiver fails for the script frame
// that called in, so the trace starts there instead of naming a line of the runtime. Script code
// and the bindings raise with Raise/RaiseByName, whose trace names their own file and line.
[[noreturn]] void RaiseFromRuntime(Exception* exception);
[[noreturn]] void RaiseByNameFromRuntime(const char* nameSpace, const char* name, const char* message);
Exception* ExceptionFromCurrent() noexcept;                    // inside a catch block: the script exception
void* CheckedReceiver(const Method* method, Object* receiver); // `this` for the invoker, or raises
void RegisterFinalizer(Object* object);

// The script frames on this thread, for stack traces. Plain pointers to method records, which
// are never collected, so a thread_local array is fine.
struct ShadowStack
{
    static constexpr int kCapacity = 256;
    const Method* frames[kCapacity];
    int depth = 0;
};
ShadowStack& CurrentShadowStack();

struct ObjectHeaderWord
{
    static uintptr_t Load(const Object* object);
    static bool CompareExchange(Object* object, uintptr_t expected, uintptr_t desired);
};
} // namespace detail

// Friend of the object classes: the kit's own access to header and layout fields.
struct ObjectAccess
{
    static uintptr_t& SyncWord(Object* object) { return object->m_SyncWord; }
    static int32_t& StringLength(String* string) { return string->m_Length; }
    static uint32_t& ArrayLength(ArrayBase* array) { return array->m_Length; }
    static String* ConstructString(void* storage) { return ::new (storage) String(); }
};
} // namespace aotrun
