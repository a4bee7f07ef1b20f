// Object: construction, instance IDs and registration, events, lookups and the destruction core.
#include "Runtime/BaseClasses/Object.h"

#include <atomic>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Internal/ObjectModelChangeCount.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"

std::atomic<UInt64> g_ObjectModelChangeCount{0};

constinit TypeDescriptor Object::s_Type = {
    nullptr, nullptr, "Object", "",      "Core",  -1,      static_cast<SInt32>(sizeof(Object)),
    true,    nullptr, 0,        nullptr, nullptr, nullptr, kUndefinedRuntimeTypeIndex,
    0,       nullptr, nullptr};

namespace
{
// Run-time IDs: negative and even; the counter starts at -10 and each take lowers it by 2 first.
std::atomic<SInt32> s_nextRuntimeInstanceID{-10};
std::atomic<bool> s_isPlayMode{true};
std::atomic<UInt32> s_executionRestrictions{0};
const ScriptingObjectHooks* s_scriptingHooks = nullptr;
const PersistentManagerHooks* s_persistentHooks = nullptr;

// Instance IDs whose immediate destruction was deferred by execution-restriction bit 0.
struct DeferredDestroyList
{
    Mutex mutex;
    dynamic_array<SInt32> ids{kMemBaseObject};
};
DeferredDestroyList& Object_DeferredDestroys()
{
    static DeferredDestroyList* s_list = new DeferredDestroyList();
    return *s_list;
}

struct ObjectEventListener
{
    ObjectEventCallback callback;
    void* userData;
};
} // namespace

struct EventList
{
    dynamic_array<ObjectEventListener> listeners{kMemBaseObject};
    int invokeDepth = 0;
};

void SetObjectTransferTable(TypeDescriptor& type, const ObjectTransferTable* table)
{
    type.transferTable = table;
}

const ObjectTransferTable* FindObjectTransferTable(const TypeDescriptor* type)
{
    for (; type != nullptr; type = type->base)
        if (type->transferTable != nullptr)
            return type->transferTable;
    return nullptr;
}

// The table is found through GetRuntimeType (the class record itself), not the type index, so it
// works for objects created before the registry is numbered too.
void Object::VirtualTransfer(StreamWriteTransfer& transfer)
{
    if (const ObjectTransferTable* table = FindObjectTransferTable(GetRuntimeType()))
        table->streamWrite(*this, transfer);
}

void Object::VirtualTransfer(StreamReadTransfer& transfer)
{
    if (const ObjectTransferTable* table = FindObjectTransferTable(GetRuntimeType()))
        table->streamRead(*this, transfer);
}

void Object::VirtualTransfer(PPtrRemapTransfer& transfer)
{
    if (const ObjectTransferTable* table = FindObjectTransferTable(GetRuntimeType()))
        table->remap(*this, transfer);
}

void Object::VirtualTransfer(TypeTreeTransfer& transfer)
{
    if (const ObjectTransferTable* table = FindObjectTransferTable(GetRuntimeType()))
        table->typeTree(*this, transfer);
}

void Object::VirtualTransfer(SafeReadTransfer& transfer)
{
    if (const ObjectTransferTable* table = FindObjectTransferTable(GetRuntimeType()))
        table->safeRead(*this, transfer);
}

Object::Object(MemLabelId label, ObjectCreationMode mode)
    : m_InstanceID(0), m_Bits(static_cast<UInt32>(label.identifier) & kLabelMask), m_Events(nullptr)
{
    (void)mode;
}

Object::~Object()
{
    ENGINE_ASSERT(m_CachedScriptingObject.kind == ManagedObjectHandle::kEmpty);
    KOVRA_DELETE(m_Events, kMemBaseObject);
}

void Object::SetHideFlags(UInt32 hideFlags)
{
    m_Bits =
        (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((hideFlags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Bits = persistent ? (m_Bits | kPersistentBit) : (m_Bits & ~kPersistentBit);
}

size_t Object::GetRuntimeMemorySize() const
{
    const TypeDescriptor* type = GetRuntimeType();
    return type->size > 0 ? static_cast<size_t>(type->size) : 0;
}

void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks)
{
    s_scriptingHooks = hooks;
}

void Object::ReleaseCachedScriptingObject()
{
    ManagedObjectHandle& h = m_CachedScriptingObject;
    if (h.kind == ManagedObjectHandle::kEmpty)
        return;
    if (s_scriptingHooks != nullptr)
    {
        if (h.object != nullptr && s_scriptingHooks->clearCachedPtr != nullptr)
            s_scriptingHooks->clearCachedPtr(h.object);
        if (s_scriptingHooks->releaseHandle != nullptr)
            s_scriptingHooks->releaseHandle(h.gcHandle);
    }
    h = ManagedObjectHandle();
}

// The wrapper binds under the instance-ID map lock so a lookup on another thread never sees a
// half-bound object. A strong handle keeps the wrapper alive as long as the native object.
void Object::SetCachedScriptingObject(void* scriptObject)
{
    LockInstanceIDMap();
    ReleaseCachedScriptingObject();
    if (scriptObject != nullptr)
    {
        m_CachedScriptingObject.kind = ManagedObjectHandle::kStrong;
        m_CachedScriptingObject.object = scriptObject;
        if (s_scriptingHooks != nullptr && s_scriptingHooks->acquireStrongHandle != nullptr)
            m_CachedScriptingObject.gcHandle = s_scriptingHooks->acquireStrongHandle(scriptObject);
    }
    UnlockInstanceIDMap();
}

// --- events --------------------------------------------------------------------------------------

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    if (HasEvent(callback, userData))
        return;
    if (m_Events == nullptr)
        m_Events = KOVRA_NEW(EventList, kMemBaseObject)();
    m_Events->listeners.push_back(ObjectEventListener{callback, userData});
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    if (m_Events == nullptr)
        return;
    dynamic_array<ObjectEventListener>& list = m_Events->listeners;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].callback == callback && list[i].userData == userData)
        {
            // While invoking, blank the entry instead of shifting so the running loop skips none.
            if (m_Events->invokeDepth > 0)
                list[i].callback = nullptr;
            else
                list.erase(list.begin() + i);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    if (m_Events == nullptr)
        return false;
    for (const ObjectEventListener& l : m_Events->listeners)
        if (l.callback == callback && l.userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int kind)
{
    if (m_Events == nullptr)
        return;
    ++m_Events->invokeDepth;
    // Listeners added during the call are not called this time (size taken once).
    const size_t count = m_Events->listeners.size();
    for (size_t i = 0; i < count; ++i)
    {
        ObjectEventListener l = m_Events->listeners[i];
        if (l.callback != nullptr)
            l.callback(l.userData, this, kind);
    }
    if (--m_Events->invokeDepth == 0)
    {
        dynamic_array<ObjectEventListener>& list = m_Events->listeners;
        for (size_t i = list.size(); i-- > 0;)
            if (list[i].callback == nullptr)
                list.erase(list.begin() + i);
    }
}

// --- creation and registration -------------------------------------------------------------------

SInt32 Object::TakeNextRuntimeInstanceID()
{
    return s_nextRuntimeInstanceID.fetch_sub(2, std::memory_order_relaxed) - 2;
}

void Object::RegisterInstanceID(Object* object, SInt32 instanceID)
{
    ENGINE_ASSERT(object != nullptr && instanceID != 0);
    object->SetRuntimeTypeIndex(object->GetRuntimeType()->runtimeTypeIndex);
    const bool inserted = InstanceIDMapInsert(instanceID, object);
    ENGINE_ASSERT(inserted);
    if (inserted)
        object->m_InstanceID = instanceID;
}

void Object::SwapInstanceIDsInternal(Object& a, Object& b)
{
    ENGINE_ASSERT(a.m_InstanceID != 0 && b.m_InstanceID != 0 && &a != &b);
    LockInstanceIDMap();
    NoteObjectModelChange();
    const SInt32 idA = a.m_InstanceID, idB = b.m_InstanceID;
    InstanceIDMapErase(idA);
    InstanceIDMapErase(idB);
    InstanceIDMapInsert(idA, &b);
    InstanceIDMapInsert(idB, &a);
    a.m_InstanceID = idB;
    b.m_InstanceID = idA;
    const bool persistentA = a.IsPersistent();
    a.SetIsPersistent(b.IsPersistent());
    b.SetIsPersistent(persistentA);
    a.ReleaseCachedScriptingObject();
    b.ReleaseCachedScriptingObject();
    UnlockInstanceIDMap();
}

Object* Object::RegisterNewRuntimeObject(Object* object)
{
    if (object != nullptr)
        RegisterInstanceID(object, TakeNextRuntimeInstanceID());
    return object;
}

Object* Object::CreateInstanceOfType(const TypeDescriptor* type, SInt32 instanceID, MemLabelId label,
                                     ObjectCreationMode mode)
{
    TypeRegistry::Finalize();
    if (type == nullptr || type->factory == nullptr || !type->IsRegistered())
        return nullptr;
    Object* object = type->factory(label, mode);
    object->SetRuntimeTypeIndex(type->runtimeTypeIndex);
    if (instanceID != 0)
    {
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object, instanceID);
        else
            object->m_InstanceID = instanceID; // registered when the loader integrates it
    }
    return object;
}

Object* Object::CreateInstanceOfType(const TypeDescriptor* type, MemLabelId label)
{
    Object* object = CreateInstanceOfType(type, 0, label, kCreateObjectDefault);
    return RegisterNewRuntimeObject(object);
}

Object* ProduceObjectByPersistentTypeID(SInt32 persistentTypeID, MemLabelId label)
{
    const TypeDescriptor* type = FindTypeByPersistentTypeID(persistentTypeID);
    Object* object = type != nullptr ? Object::CreateInstanceOfType(type, label) : nullptr;
    if (object == nullptr)
    {
        LOG_ERROR(
            "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the "
            "build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
            persistentTypeID);
        return nullptr;
    }
    object->ResetToDefaults();
    object->AwakeWithMode(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object;
}

// --- lookups -------------------------------------------------------------------------------------

// Every lookup takes the map's shared lock: loading threads insert while the main thread resolves
// references, and an unlocked probe could read a table that is being rebuilt.
Object* Object::IDToPointer(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return InstanceIDMapFind(instanceID);
}

Object* FindLoadedObject(SInt32 instanceID)
{
    return Object::IDToPointer(instanceID);
}

Object* FindObjectByInstanceID(SInt32 instanceID)
{
    return Object::IDToPointer(instanceID);
}

void SetPersistentManagerHooks(const PersistentManagerHooks* hooks)
{
    s_persistentHooks = hooks;
}

Object* LoadObjectByInstanceID(SInt32 instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    if (Object* loaded = Object::IDToPointer(instanceID))
        return loaded;
    if (s_persistentHooks == nullptr || s_persistentHooks->loadObject == nullptr)
        return nullptr;
    return s_persistentHooks->loadObject(instanceID);
}

Object* FindOrLoadObjectByInstanceID(SInt32 instanceID, int mode)
{
    if (instanceID == 0)
        return nullptr;
    if ((mode & 1) != 0)
    {
        LockInstanceIDMap();
        Object* object = GetInstanceIDMapNoLock().Find(instanceID);
        if (object == nullptr)
            object = LoadObjectByInstanceID(instanceID);
        UnlockInstanceIDMap();
        return object;
    }
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object : LoadObjectByInstanceID(instanceID);
}

void InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    if (instanceID != 0 && s_persistentHooks != nullptr &&
        s_persistentHooks->instanceIDToFileLocalID != nullptr)
        s_persistentHooks->instanceIDToFileLocalID(instanceID, outID);
}

void FileLocalIDToInstanceID(const FileLocalIdentifier& id, SInt32* outInstanceID)
{
    *outInstanceID = 0;
    if (s_persistentHooks != nullptr && s_persistentHooks->fileLocalIDToInstanceID != nullptr)
        *outInstanceID = s_persistentHooks->fileLocalIDToInstanceID(id);
}

void MakeObjectUnpersistent(SInt32 instanceID, ObjectFileDetach mode)
{
    if (mode == kKeepFileIdentity)
        return;
    if (s_persistentHooks != nullptr && s_persistentHooks->makeObjectUnpersistent != nullptr)
        s_persistentHooks->makeObjectUnpersistent(instanceID, mode);
    if (Object* object = Object::IDToPointer(instanceID))
        object->SetIsPersistent(false);
}

void Object::FindAllObjectsOfType(const TypeDescriptor* type, dynamic_array<Object*>& outObjects, bool sorted)
{
    TypeRegistry::Finalize();
    const size_t first = outObjects.size();
    LockInstanceIDMap();
    GetInstanceIDMapNoLock().ForEach(
        [&](SInt32, Object* object)
        {
            if (object != nullptr && object->Is(type))
                outObjects.push_back(object);
        });
    UnlockInstanceIDMap();
    if (!sorted)
        return;
    // Insertion sort by instance ID: result lists are short and mostly ordered already.
    Object** data = outObjects.data();
    for (size_t i = first + 1; i < outObjects.size(); ++i)
    {
        Object* value = data[i];
        size_t j = i;
        while (j > first && data[j - 1]->GetInstanceID() > value->GetInstanceID())
        {
            data[j] = data[j - 1];
            --j;
        }
        data[j] = value;
    }
}

size_t Object::GetLoadedObjectCount()
{
    LockInstanceIDMap();
    const size_t count = GetInstanceIDMapNoLock().size();
    UnlockInstanceIDMap();
    return count;
}

bool Object::IsPlayMode()
{
    return s_isPlayMode.load(std::memory_order_relaxed);
}

void Object::SetPlayMode(bool playing)
{
    s_isPlayMode.store(playing, std::memory_order_relaxed);
}

// --- destruction core ----------------------------------------------------------------------------

void DestroyObjectCore(Object* object, ObjectFileDetach detach)
{
    if (object == nullptr)
        return;
    object->InvokeEvent(kObjectEventDestroyed);
    NoteObjectModelChange();
    const SInt32 id = object->m_InstanceID;
    if (id != 0)
    {
        // Before the ID leaves the map: the persistent manager looks the object up by it. Without
        // this, a reference to a destroyed asset would quietly load it again from its file.
        if (object->IsPersistent())
            MakeObjectUnpersistent(id, detach);
        InstanceIDMapErase(id);
    }
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    // Through the virtual setter, not the private release: a class that keeps more script state
    // beside the handle overrides SetCachedScriptingObject and must see the unbinding too. The
    // base implementation takes the map lock itself.
    if (object->m_CachedScriptingObject.kind != ManagedObjectHandle::kEmpty)
        object->SetCachedScriptingObject(nullptr);
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}

void FreeObject(Object* object)
{
    DestroyObjectCore(object, kForgetFileIdentity);
}

void DeleteObject(Object* object)
{
    DestroyObjectCore(object);
}

UInt32 GetExecutionRestrictions()
{
    return s_executionRestrictions.load(std::memory_order_relaxed);
}

void DestroyObjectByInstanceIDDeferredFlush();

UInt32 SetExecutionRestrictions(UInt32 bits)
{
    const UInt32 previous = s_executionRestrictions.exchange(bits);
    if ((previous & kDisallowImmediateDestruction) != 0 && (bits & kDisallowImmediateDestruction) == 0)
        DestroyObjectByInstanceIDDeferredFlush();
    return previous;
}

void DeferImmediateDestruction(SInt32 instanceID)
{
    DeferredDestroyList& list = Object_DeferredDestroys();
    MutexLockGuard lock(list.mutex);
    list.ids.push_back(instanceID);
}

void DestroyObjectImmediateByID(SInt32 instanceID);

void DestroyObjectByInstanceIDDeferredFlush()
{
    DeferredDestroyList& list = Object_DeferredDestroys();
    dynamic_array<SInt32> ids(kMemBaseObject);
    {
        MutexLockGuard lock(list.mutex);
        ids.swap(list.ids);
    }
    for (SInt32 id : ids)
        DestroyObjectImmediateByID(id);
}
