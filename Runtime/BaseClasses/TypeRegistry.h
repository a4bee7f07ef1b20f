// The native class registry. Every engine class has one static TypeDescriptor; registration happens
// before the registry is finalised, which numbers the classes depth-first so that a class and all its
// subclasses occupy the contiguous run-time index range [index, index + count). The is-a test is
// then one unsigned subtraction. Unknown persistent class IDs get "[UNREGISTERED]" placeholders (a
// bounded number of them) whose index (0x80000000) never passes an is-a test. Thread-safe; finalisation runs once.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;
struct ObjectTransferTable;

// How a new object enters the registry. Only the main-thread default registers at creation;
// the loading paths create objects first and register them when they integrate.
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,
    kCreateObjectFromNonMainThread = 1,
    kCreateObjectDefaultNoLock = 2,
};

typedef Object* (*ObjectFactoryFunction)(MemLabelId label, ObjectCreationMode mode);

inline constexpr UInt32 kUndefinedRuntimeTypeIndex = 0x80000000u;
inline constexpr int kMaxRuntimeTypeCount = 2048; // the flags word keeps the index in 11 bits

enum TypeAttributeKind : int
{
    kTypeAttributeFormerClassIDList = 1, // data: SInt32 count, then that many SInt32 IDs
    kTypeAttributeFormerClassID = 2,     // data: one SInt32
    kTypeAttributeScriptInstanceAccessor = 3,
    kTypeAttributeManagedObjectHost = 4, // data: a function returning the object's host interface
    kTypeAttributeSkipFromUnusedAssetRoots = 5,
};

struct TypeAttribute
{
    int kind;
    const void* data;
};

struct TypeDescriptor
{
    const TypeDescriptor* base;
    ObjectFactoryFunction factory; // null for abstract classes, pseudo types and placeholders
    const char* className;
    const char* classNamespace;
    const char* moduleName;
    SInt32 persistentTypeID; // -1: no persistent ID
    SInt32 size;             // bytes; 0 for pseudo types, -1 for placeholders
    bool isAbstract;
    const TypeAttribute* attributes;
    int attributeCount;
    void (*initializeHook)();     // at registry finalisation, in registration order
    void (*postInitializeHook)(); // after every initialise hook ran
    void (*cleanupHook)();        // at CleanupAllTypes, reverse order

    // Filled by the registry.
    UInt32 runtimeTypeIndex;
    UInt32 descendantCount;               // this class included
    const TypeDescriptor* nextRegistered; // registration list
    // The class's transfer passes, installed by the serialization layer at start-up (null: the
    // nearest base class's passes apply). See ObjectTransferTable in Object.h.
    const ObjectTransferTable* transferTable;

    bool IsDerivedFrom(const TypeDescriptor* other) const
    {
        return runtimeTypeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
    bool IsRegistered() const { return runtimeTypeIndex != kUndefinedRuntimeTypeIndex; }
    const TypeAttribute* FindAttribute(int kind) const;
};

// Registers a class record. Every record must be registered before the registry is finalised (the
// first lookup or object creation does it); a later registration is refused with a message, because
// live objects keep their type index and renumbering would corrupt them.
bool RegisterNativeType(TypeDescriptor& type);

namespace TypeRegistry
{
// Numbers every registered class; idempotent. Called implicitly by every lookup.
void Finalize();
bool IsFinalized();
const TypeDescriptor* FindByRuntimeTypeIndex(UInt32 index);
UInt32 GetTypeCount();
// Unknown IDs get a record of their own (carrying the ID, for messages) up to this many; the IDs
// after that share one record whose ID is kSharedPlaceholderClassID.
constexpr size_t kMaxDistinctPlaceholders = 1024;
constexpr SInt32 kSharedPlaceholderClassID = static_cast<SInt32>(0x80000000u);
// Never null: unknown IDs give a placeholder (the same record for an ID on every call).
const TypeDescriptor* FindByPersistentClassID(SInt32 persistentTypeID);
// Registration order list, as read once to build the former-class-ID map.
void GetAllTypes(dynamic_array<const TypeDescriptor*>& outTypes);
// One bit per run-time type index: classes carrying the managed-object-host attribute.
bool IsScriptHoldingType(UInt32 runtimeTypeIndex);
} // namespace TypeRegistry

// Null when no class registered the ID (placeholders are not returned here).
const TypeDescriptor* FindTypeByPersistentTypeID(SInt32 persistentTypeID);
const TypeDescriptor* FindNativeTypeByName(const char* className);

// The registry's own classes plus the pseudo types 100000..100011, registered before finalisation.
void RegisterBaseClassesTypes();
