// Object: the base of every engine object. It carries the instance ID (byte offset 8, after the
// vtable pointer) that names it everywhere, and one flags word: bits 0-11 the memory label its memory
// was allocated under, 13-19 the hide flags, 20 the persistent bit, 21-31 the run-time type index.
// Objects are created through the class factory and registered in the instance-ID map; they are
// destroyed through the destruction family (DestroyObjectCore and the higher forms), never by delete.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Strings/String.h"

class StreamWriteTransfer;
class StreamReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
class SafeReadTransfer;

// The transfer passes of one class, each running the class's Transfer template over the object.
// The object model cannot instantiate those templates itself (the transfer objects live in the
// serialization layer above it), so serialization fills one table per class at start-up with
// SetObjectTransferTable; the virtual transfer passes look the table up by the object's run-time class.
// Install tables before any object is transferred; the lookup takes no lock.
struct ObjectTransferTable
{
    void (*streamWrite)(Object& object, StreamWriteTransfer& transfer);
    void (*streamRead)(Object& object, StreamReadTransfer& transfer);
    void (*remap)(Object& object, PPtrRemapTransfer& transfer);
    void (*typeTree)(Object& object, TypeTreeTransfer& transfer);
    void (*safeRead)(Object& object, SafeReadTransfer& transfer);
};
void SetObjectTransferTable(TypeDescriptor& type, const ObjectTransferTable* table);
// The table that serves objects of the class: its own, else the nearest base class's; null if none.
const ObjectTransferTable* FindObjectTransferTable(const TypeDescriptor* type);

// A native-held reference to a script object; every Object keeps its cached script counterpart in
// one. The scripting backend owns the handle values: the operations below are defined by it
// (Runtime/Scripting, which code calling them links), while this module only stores the record and
// asks the backend (ScriptingObjectHooks) to release its own object's handle.
struct ManagedObjectHandle
{
    enum Kind : UInt32
    {
        kEmpty = 0,
        kWeak = 1,
        kStrong = 2
    };
    UInt64 gcHandle = ~UInt64(0); // all ones: none
    UInt32 kind = kEmpty;
    void* object = nullptr; // the script object while the handle is strong

    // Sets the kind; a null object gives no GC handle. Weak: a GC handle that does not keep the
    // object alive, nothing cached. Otherwise a strong pinned GC handle with the object cached.
    // Does not free a handle the record held before.
    static void Acquire(ManagedObjectHandle& handle, void* scriptObject, Kind kind);
    static void AcquireWeak(ManagedObjectHandle& handle, void* scriptObject);
    static void AcquireStrong(ManagedObjectHandle& handle, void* scriptObject);
    // Frees the GC handle when there is one and resets the record to empty.
    static void Release(ManagedObjectHandle& handle);
    // Frees the GC handle and leaves the record as it is (for owners being destroyed).
    static void FreeGCHandle(ManagedObjectHandle& handle);
};

// Seams the scripting backend fills; null members mean "no scripting" and are skipped.
struct ScriptingObjectHooks
{
    UInt64 (*acquireStrongHandle)(void* scriptObject);
    void (*releaseHandle)(UInt64 gcHandle);
    void (*clearCachedPtr)(void* scriptObject); // zeroes the wrapper's m_CachedPtr
};
void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks);

// Hide-flag values (the 7 bits stored at 13-19).
enum HideFlags : UInt32
{
    kHideFlagsNone = 0,
    kHideInHierarchy = 1,
    kHideInInspector = 2,
    kDontSaveInEditor = 4, // skipped by the object search and by the scene-load destroy
    kNotEditable = 8,
    kDontSaveInBuild = 16,
    kDontUnloadUnusedAsset = 32,
    kHideFlagsTemporary = 64,
    kHideAndDontSave = 61,
    kHideFlagsBuiltinResource = 63,
};

// Object events: listeners are called with (user data, object, kind).
enum ObjectEventKind : int
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventDestroyed = 2,
    kObjectEventAnimatorClearing = 3,
};
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int kind);

// Awake modes are bits; 3 (bits 0|1) is the mode of objects awoken after loading.
enum AwakeFromLoadMode : int
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kDidLoadThreaded = 2,
    kAwakeFromLoadAfterLoading = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
    kAnimationAwakeFromLoad = 16,
};

// What destruction does to the link between a loaded object and its file.
enum ObjectFileDetach : int
{
    kKeepFileIdentity = -1,   // the ID still names the stored object, which can be loaded again
    kForgetFileIdentity = 0,  // the ID stops naming it; the file keeps the object
    kMarkDestroyedInFile = 1, // as 0, and the object is never loaded from that file again
};

class Object
{
public:
    static TypeDescriptor s_Type;
    static const TypeDescriptor* GetTypeStatic() { return &s_Type; }

    Object(MemLabelId label, ObjectCreationMode mode);

    // The virtual operations every object has, in virtual-table order (the destructor first).
    virtual ~Object();
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeWithMode(int awakeMode) { (void)awakeMode; }
    virtual void AwakeOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetFromGameObject() {}
    virtual bool IsScriptingObjectSelfCreated() const { return false; }
    virtual const TypeDescriptor* GetRuntimeType() const { return &s_Type; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    virtual bool SkipReferenceTracing() const { return false; }
    virtual void SetHideFlags(UInt32 hideFlags);
    virtual size_t GetRuntimeMemorySize() const;
    virtual void SetCachedScriptingObject(void* scriptObject);
    virtual bool IsManagedObjectHost() const { return false; }
    // The five transfer passes. These defaults run the pass of the object's class from its
    // ObjectTransferTable (the nearest base class's when the class has none; nothing at all when no
    // class up to Object has one). Classes above the serialization layer override them instead
    // (KOVRA_DECLARE_OBJECT_TRANSFERS).
    virtual void VirtualTransfer(StreamWriteTransfer& transfer);
    virtual void VirtualTransfer(StreamReadTransfer& transfer);
    virtual void VirtualTransfer(PPtrRemapTransfer& transfer);
    virtual void VirtualTransfer(TypeTreeTransfer& transfer);
    virtual void VirtualTransfer(SafeReadTransfer& transfer);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        (void)transfer;
    }

    SInt32 GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return MemLabelId(MemLabelIdentifier(m_Bits & kLabelMask)); }
    UInt32 GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    UInt32 GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    const TypeDescriptor* GetType() const
    {
        return TypeRegistry::FindByRuntimeTypeIndex(GetRuntimeTypeIndex());
    }
    bool Is(const TypeDescriptor* type) const
    {
        return GetRuntimeTypeIndex() - type->runtimeTypeIndex < type->descendantCount;
    }
    template <class T>
    bool Is() const
    {
        return Is(T::GetTypeStatic());
    }
    UInt32 GetFlagsWord() const { return m_Bits; }

    const ManagedObjectHandle& GetCachedScriptingObjectHandle() const { return m_CachedScriptingObject; }
    void* GetCachedScriptingObject() const { return m_CachedScriptingObject.object; }

    // Events. Adding the same (callback, user data) twice keeps one entry.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int kind);

    // Creation. CreateInstanceOfType answers null when the class has no factory; the first form
    // takes an explicit instance ID (0: none yet), the second registers a fresh run-time ID.
    static Object* CreateInstanceOfType(const TypeDescriptor* type, SInt32 instanceID, MemLabelId label,
                                        ObjectCreationMode mode);
    static Object* CreateInstanceOfType(const TypeDescriptor* type, MemLabelId label);
    static Object* RegisterNewRuntimeObject(Object* object);
    static void RegisterInstanceID(Object* object, SInt32 instanceID);
    static SInt32 TakeNextRuntimeInstanceID();
    // Exchanges the instance IDs (and persistence) of two registered objects, so that references by
    // ID to one resolve to the other from now on. Script wrappers of both are released: a wrapper
    // bound to one class must not start answering for an object of another.
    static void SwapInstanceIDsInternal(Object& a, Object& b);

    static Object* IDToPointer(SInt32 instanceID);
    static void FindAllObjectsOfType(const TypeDescriptor* type, dynamic_array<Object*>& outObjects,
                                     bool sorted);
    static size_t GetLoadedObjectCount();

    static bool IsPlayMode();
    static void SetPlayMode(bool playing);

protected:
    // Wrapped by the destruction family: never call directly.
    friend void DestroyObjectCore(Object* object, ObjectFileDetach detach);

private:
    static constexpr UInt32 kLabelMask = 0xFFF;
    static constexpr UInt32 kHideFlagsShift = 13;
    static constexpr UInt32 kHideFlagsMask = 0x7F;
    static constexpr UInt32 kPersistentBit = 1u << 20;
    static constexpr UInt32 kTypeIndexShift = 21;

    void SetRuntimeTypeIndex(UInt32 index)
    {
        m_Bits = (m_Bits & ~(~0u << kTypeIndexShift)) | (index << kTypeIndexShift);
    }
    void ReleaseCachedScriptingObject();

    SInt32 m_InstanceID;
    UInt32 m_Bits;
    ManagedObjectHandle m_CachedScriptingObject;
    struct EventList* m_Events;
};

// Allocates, constructs, registers, resets and awakes (mode 4) an object of the class.
template <class T>
T* CreateObjectFromCode(MemLabelId label = kMemBaseObject,
                        int awakeMode = kInstantiateOrCreateFromCodeAwakeFromLoad)
{
    T* object = static_cast<T*>(Object::CreateInstanceOfType(T::GetTypeStatic(), label));
    if (object == nullptr)
        return nullptr;
    object->ResetToDefaults();
    object->AwakeWithMode(awakeMode);
    return object;
}

// Produces an object by persistent class ID; logs and answers null for an unknown or abstract class.
Object* ProduceObjectByPersistentTypeID(SInt32 persistentTypeID, MemLabelId label = kMemBaseObject);

// The destruction core: event 2, the file link handled as asked (persistent objects only), out of
// the ID map, CleanupBeforeDestroy, ID 0, a bound wrapper cleared through the virtual
// SetCachedScriptingObject(nullptr), destructor, memory freed under its own label. No checks; null
// is ignored.
void DestroyObjectCore(Object* object, ObjectFileDetach detach = kKeepFileIdentity);
// The same without checks, detached from its file (name used by loaders).
void FreeObject(Object* object);
// Unregisters and deletes one object; null does nothing.
void DeleteObject(Object* object);

// Execution restrictions. Setting returns the previous bits. Bit 0 defers immediate destruction
// until it is cleared again; bit 2 forbids messages to scripts.
enum ExecutionRestrictions : UInt32
{
    kNoRestrictions = 0,
    kDisallowImmediateDestruction = 1,
    kDisallowMessagesToScripts = 4,
};
UInt32 GetExecutionRestrictions();
UInt32 SetExecutionRestrictions(UInt32 bits);

class DisallowImmediateDestructionScope
{
public:
    DisallowImmediateDestructionScope()
        : m_Previous(SetExecutionRestrictions(GetExecutionRestrictions() | kDisallowImmediateDestruction))
    {
    }
    ~DisallowImmediateDestructionScope() { SetExecutionRestrictions(m_Previous); }
    DisallowImmediateDestructionScope(const DisallowImmediateDestructionScope&) = delete;
    DisallowImmediateDestructionScope& operator=(const DisallowImmediateDestructionScope&) = delete;

private:
    UInt32 m_Previous;
};

// Lookups. None of them loads except through the persistent-manager seam.
Object* FindLoadedObject(SInt32 instanceID);
Object* FindObjectByInstanceID(SInt32 instanceID);
Object* LoadObjectByInstanceID(SInt32 instanceID);
Object* FindOrLoadObjectByInstanceID(SInt32 instanceID, int mode);

// The persistent manager seam (filled by serialization). All members may be null.
struct FileLocalIdentifier
{
    SInt32 fileID = 0;
    SInt64 pathID = 0;
};
struct PersistentManagerHooks
{
    Object* (*loadObject)(SInt32 instanceID);
    void (*instanceIDToFileLocalID)(SInt32 instanceID, FileLocalIdentifier* outID);
    SInt32 (*fileLocalIDToInstanceID)(const FileLocalIdentifier& id);
    void (*makeObjectUnpersistent)(SInt32 instanceID, int mode); // mode: ObjectFileDetach 0 or 1
};
void SetPersistentManagerHooks(const PersistentManagerHooks* hooks);
void InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID);
void FileLocalIDToInstanceID(const FileLocalIdentifier& id, SInt32* outInstanceID);
// Drops the object's file identity in the persistent manager (nothing without one); mode 1 also
// keeps the file from producing the object again.
void MakeObjectUnpersistent(SInt32 instanceID, ObjectFileDetach mode = kMarkDestroyedInFile);
