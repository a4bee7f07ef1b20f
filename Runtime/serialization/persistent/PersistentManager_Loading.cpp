// PersistentManager loading: producing objects, reading them under the main lock, the activation
// queue and integration, bulk loads of whole files, and unloading streams.
#include <algorithm>

#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Platform/Console.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"
#include "Runtime/serialization/persistent/Internal/ActivationQueue.h"
#include "Runtime/serialization/persistent/Internal/Remapper.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
class PersistentManagerLoading_Locks
{
public:
    PersistentManagerLoading_Locks(PersistentManager& manager, int needed, int held)
        : m_Manager(manager), m_Taken(needed & ~held)
    {
        m_Manager.Lock(m_Taken);
    }
    ~PersistentManagerLoading_Locks() { m_Manager.Unlock(m_Taken); }

private:
    PersistentManager& m_Manager;
    int m_Taken;
};

struct PersistentManagerLoading_Request
{
    SInt32 instanceID;
    SerializedObjectIdentifier identifier;
};

void PersistentManagerLoading_Sort(dynamic_array<PersistentManagerLoading_Request>& requests)
{
    std::sort(requests.begin(), requests.end(),
              [](const PersistentManagerLoading_Request& a, const PersistentManagerLoading_Request& b)
              {
                  if (a.identifier.serializedFileIndex != b.identifier.serializedFileIndex)
                      return a.identifier.serializedFileIndex < b.identifier.serializedFileIndex;
                  return a.identifier.localIdentifierInFile < b.identifier.localIdentifierInFile;
              });
}
} // namespace

void LoadProgress::Advance(Object* loaded)
{
    done = done + 1.0f < total ? done + 1.0f : total;
    if (progress != nullptr)
        progress->store(total == 0.0f ? 1.0f : done * scale / total, std::memory_order_relaxed);
    if (loaded != nullptr)
        for (const auto& callback : callbacks)
            callback.first(loaded, callback.second);
}

bool PersistentManager::IsDestroyed(const StreamSlot& slot, SInt64 pathID) const
{
    if (slot.destroyed == nullptr)
        return false;
    for (SInt64 destroyed : *slot.destroyed)
        if (destroyed == pathID)
            return true;
    return false;
}

Object* PersistentManager::ProduceObject(SerializedFile& file, SInt32 fileIndex, SInt64 pathID,
                                         SInt32 instanceID, int lockMask)
{
    const TypeDescriptor* type = nullptr;
    LocalObjectIdentifier script;
    MemLabelId label;
    if (!file.GetProduceData(pathID, &type, &script, &label))
        return nullptr;
    Object* object = Object::CreateInstanceOfType(type, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        if (type == nullptr)
            LOG_ERROR("Could not produce class with NULL type.");
        else
            LOG_ERROR("Could not produce class with ID %d.\nThis could be caused by a class being stripped "
                      "from the build even though it is "
                      "needed. Try disabling 'Strip Engine Code' in Player Settings.",
                      type->persistentTypeID);
        return nullptr;
    }
    void* createdWrapper = m_ObjectCreatedCallback != nullptr
                               ? m_ObjectCreatedCallback(*object, m_ObjectCreatedCallbackUserData)
                               : nullptr;
    const SerializationScriptingHooks* hooks = GetSerializationScriptingHooks();
    const bool hasScript = script.localSerializedFileIndex >= 0;
    if (!hasScript)
    {
        if (createdWrapper != nullptr && hooks != nullptr && hooks->getOrBindCachedScriptingObject != nullptr)
            hooks->getOrBindCachedScriptingObject(createdWrapper, object);
        return object;
    }
    IManagedObjectHost* host = IsScriptBackedObject(object) ? GetManagedObjectHost(object) : nullptr;
    SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr;
    if (reference == nullptr)
        return object;
    const SInt32 scriptID = LocalSerializedObjectIdentifierToInstanceID(
        fileIndex, script.localSerializedFileIndex, script.localIdentifierInFile, lockMask);
    // Only a script that is already here: loading it now would start a read inside this one.
    Object* scriptAsset = nullptr;
    if (scriptID != 0)
    {
        PersistentManagerLoading_Locks integration(*this, kIntegrationLock, lockMask);
        const auto queued = m_ActivationQueue->find(scriptID);
        scriptAsset = queued != m_ActivationQueue->end() ? queued->second.object : FindLoadedObject(scriptID);
        if (!IsScriptAssetObject(scriptAsset))
            scriptAsset = nullptr;
    }
    void* scriptClass = GetScriptAssetClass(scriptAsset);
    void* wrapper = createdWrapper != nullptr && scriptClass != nullptr &&
                            hooks->scriptingObjectGetClass != nullptr &&
                            hooks->scriptingObjectGetClass(createdWrapper) == scriptClass
                        ? createdWrapper
                        : nullptr;
    reference->SetScriptReference(scriptID);
    reference->RebuildInstanceFromClass(*object, scriptClass, wrapper, scriptAsset);
    return object;
}

void PersistentManager::SetObjectCreatedCallback(ObjectCreatedCallback callback, void* userData)
{
    MutexLockGuard lock(m_MainMutex);
    m_ObjectCreatedCallback = callback;
    m_ObjectCreatedCallbackUserData = userData;
}

Object* PersistentManager::GetOrProduceActivatableObject(SerializedFile& file, SInt32 fileIndex,
                                                         SInt64 pathID, SInt32 instanceID, bool markRead,
                                                         int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kIntegrationLock, lockMask);
    const auto it = m_ActivationQueue->find(instanceID);
    if (it != m_ActivationQueue->end())
    {
        if (markRead)
            it->second.read = true;
        return it->second.object;
    }
    Object* object = ProduceObject(file, fileIndex, pathID, instanceID, lockMask | kIntegrationLock);
    if (object == nullptr)
        return nullptr;
    ActivationRecord record;
    record.object = object;
    record.read = markRead;
    (*m_ActivationQueue)[instanceID] = record;
    return object;
}

Object* PersistentManager::ReadAndActivateObject(SInt32 instanceID,
                                                 const SerializedObjectIdentifier& identifier,
                                                 SerializedFile* file, bool persistent, int lockMask)
{
    PersistentManagerLoading_Locks mainLock(*this, kMainLock, lockMask);
    const int held = lockMask | kMainLock;
    if (file == nullptr)
    {
        StreamSlot* slot = GetStream(identifier.serializedFileIndex, held);
        if (slot == nullptr || slot->stream == nullptr ||
            IsDestroyed(*slot, identifier.localIdentifierInFile) ||
            slot->stream->FindObject(identifier.localIdentifierInFile) == nullptr)
            return nullptr;
        file = slot->stream;
    }
    Object* object = GetOrProduceActivatableObject(*file, identifier.serializedFileIndex,
                                                   identifier.localIdentifierInFile, instanceID, true, held);
    if (object == nullptr)
        return nullptr;
    const TypeTree* storedTree = nullptr;
    bool didSafeRead = false;
    m_ActiveReadingFile = identifier.serializedFileIndex;
    const bool complete =
        file->ReadObject(identifier.localIdentifierInFile, 1, persistent, &storedTree, &didSafeRead, *object);
    m_ActiveReadingFile = -1;
    PersistentManagerLoading_Locks integration(*this, kIntegrationLock, held);
    const auto it = m_ActivationQueue->find(instanceID);
    if (it != m_ActivationQueue->end())
    {
        it->second.storedTree = storedTree;
        it->second.didSafeRead = didSafeRead;
        it->second.complete = complete;
        it->second.ready = true;
    }
    return object;
}

Object* PersistentManager::FindObjectInActivationQueue(SInt32 instanceID)
{
    MutexLockGuard lock(m_IntegrationMutex);
    const auto it = m_ActivationQueue->find(instanceID);
    return it != m_ActivationQueue->end() && it->second.ready ? it->second.object : nullptr;
}

void PersistentManager::IntegrateInto(AwakeFromLoadQueue& queue)
{
    for (auto& entry : *m_ActivationQueue)
        if (entry.second.object != nullptr)
            queue.Add(*entry.second.object);
    m_ActivationQueue->clear();
}

void PersistentManager::IntegrateAllThreadedObjects(int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kMainLock | kIntegrationLock, lockMask);
    while (!m_ActivationQueue->empty())
    {
        CompletePendingReads(lockMask | kMainLock | kIntegrationLock);
        AwakeFromLoadQueue queue;
        IntegrateInto(queue);
        queue.RegisterObjects();
        queue.BuildMissingTransformHierarchies();
        queue.AwakeAll(kAwakeFromLoadAfterLoading);
    }
}

Object* PersistentManager::IntegrateObjectWithActivation(SInt32 instanceID)
{
    Object* object = nullptr;
    const auto it = m_ActivationQueue->find(instanceID);
    if (it != m_ActivationQueue->end() && it->second.ready)
    {
        object = it->second.object;
        m_ActivationQueue->erase(it);
    }
    m_IntegrationMutex.Unlock();
    if (object == nullptr)
        return nullptr;
    if (FindLoadedObject(instanceID) == nullptr)
        Object::RegisterInstanceID(object, instanceID);
    ScriptingThreadStateScope threadState;
    object->AwakeWithMode(kAwakeFromLoadAfterLoading);
    return object;
}

Object* PersistentManager::LoadObject(SInt32 instanceID)
{
    m_IntegrationMutex.Lock();
    const auto ready = m_ActivationQueue->find(instanceID);
    if (ready != m_ActivationQueue->end() && ready->second.ready)
        return IntegrateObjectWithActivation(instanceID);
    m_IntegrationMutex.Unlock();

    MutexLockGuard lock(m_MainMutex);
    if (m_ActiveReadingFile != -1)
    {
        LOG_ERROR("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                  "(Constructors of C# classes may "
                  "not load objects either. See stacktrace.)");
        return nullptr;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
        return nullptr;
    Object* object = ReadAndActivateObject(instanceID, identifier, nullptr, true, kMainLock);
    if (object != nullptr)
        IntegrateAllThreadedObjects(kMainLock);
    return object;
}

Object* PersistentManager::PreloadObject(SInt32 instanceID, int lockMask)
{
    if (Object* loaded = FindLoadedObject(instanceID))
        return loaded;
    PersistentManagerLoading_Locks locks(*this, kMainLock | kIntegrationLock, lockMask);
    const auto it = m_ActivationQueue->find(instanceID);
    if (it != m_ActivationQueue->end())
        return it->second.object;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
        return nullptr;
    StreamSlot* slot = GetStream(identifier.serializedFileIndex, lockMask | kMainLock | kIntegrationLock);
    if (slot == nullptr || slot->stream == nullptr ||
        slot->stream->FindObject(identifier.localIdentifierInFile) == nullptr)
        return nullptr;
    return GetOrProduceActivatableObject(*slot->stream, identifier.serializedFileIndex,
                                         identifier.localIdentifierInFile, instanceID, false,
                                         lockMask | kMainLock | kIntegrationLock);
}

void PersistentManager::CompletePendingReads(int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kMainLock, lockMask);
    while (!m_StopLoading)
    {
        dynamic_array<PersistentManagerLoading_Request> pending(kMemTempAlloc);
        {
            PersistentManagerLoading_Locks integration(*this, kIntegrationLock, lockMask | kMainLock);
            for (const auto& entry : *m_ActivationQueue)
            {
                PersistentManagerLoading_Request request;
                request.instanceID = entry.first;
                if (!entry.second.read &&
                    m_Remapper->InstanceIDToSerializedObjectIdentifier(entry.first, &request.identifier))
                    pending.push_back(request);
            }
            // Produced objects that no file can fill any more are left to integrate as they are.
            for (auto& entry : *m_ActivationQueue)
                entry.second.read = true;
        }
        if (pending.empty())
            return;
        PersistentManagerLoading_Sort(pending);
        for (const PersistentManagerLoading_Request& request : pending)
            ReadAndActivateObject(request.instanceID, request.identifier, nullptr, true,
                                  lockMask | kMainLock);
    }
}

void PersistentManager::LoadObjects(SInt32* instanceIDs, int count, LoadProgress* progress, bool sort,
                                    int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kMainLock, lockMask);
    dynamic_array<PersistentManagerLoading_Request> requests(kMemTempAlloc);
    {
        PersistentManagerLoading_Locks integration(*this, kIntegrationLock, lockMask | kMainLock);
        // A repeated ID would be read a second time into the object its first request produced.
        core::hash_set<SInt32> requested(kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            if (FindLoadedObject(instanceIDs[i]) != nullptr || m_ActivationQueue->count(instanceIDs[i]) != 0 ||
                !requested.insert(instanceIDs[i]).second)
            {
                instanceIDs[i] = 0;
                continue;
            }
            PersistentManagerLoading_Request request;
            request.instanceID = instanceIDs[i];
            if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceIDs[i], &request.identifier))
                request.instanceID = 0;
            requests.push_back(request);
        }
    }
    if (sort)
        PersistentManagerLoading_Sort(requests);
    for (const PersistentManagerLoading_Request& request : requests)
    {
        if (m_StopLoading)
            break;
        Object* loaded = request.instanceID != 0
                             ? ReadAndActivateObject(request.instanceID, request.identifier, nullptr, true,
                                                     lockMask | kMainLock)
                             : nullptr;
        if (progress != nullptr)
            progress->Advance(loaded);
    }
    CompletePendingReads(lockMask | kMainLock);
}

void PersistentManager::LoadObjectsAndIntegrate(SInt32* instanceIDs, int count)
{
    MutexLockGuard lock(m_MainMutex);
    LoadProgress progress;
    progress.scale = 0.9f;
    progress.total = float(count);
    LoadObjects(instanceIDs, count, &progress, true, kMainLock);
    IntegrateAllThreadedObjects(kMainLock);
}

bool PersistentManager::LoadFileCompletely(const char* path, const SInt64* pathIDs,
                                           dynamic_array<SInt32>* outInstanceIDs, int count, int flags,
                                           LoadProgress* progress, int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kMainLock, lockMask);
    const int held = lockMask | kMainLock;
    const bool previousPreload = m_PreloadReferencedObjects;
    if (flags & kLoadFilePreloadReferences)
        m_PreloadReferencedObjects = true;
    const SInt32 fileIndex = InsertPathName(path, true);
    StreamSlot* slot = GetStream(fileIndex, held);
    if (slot == nullptr || slot->stream == nullptr)
    {
        m_PreloadReferencedObjects = previousPreload;
        return false;
    }
    SerializedFile& file = *slot->stream;
    const SInt64 highestPathID = slot->highestPathID;
    bool complete = true;
    {
        TemporaryFileCacheScope bulkCache(file);
        dynamic_array<SInt64> ids(kMemTempAlloc);
        if (count == -1)
        {
            GetLoadableFileIDs(path, ids);
            if (progress != nullptr)
                progress->total += float(ids.size());
        }
        else
            ids.assign(pathIDs, pathIDs + count);

        // One reserved range serves a fresh load, but only when every path ID fits it: path IDs
        // come from the file, and a negative or huge one must never alias other objects' IDs.
        bool useRange = (flags & kLoadFileFresh) != 0;
        SInt64 lowestPathID = 0;
        for (SInt64 id : ids)
            lowestPathID = id < lowestPathID ? id : lowestPathID;
        const SInt64 headroom = SInt64(0x7FFFFFFF) - m_Remapper->GetHighestInstanceID() - 2;
        if (useRange && (lowestPathID < 0 || highestPathID < 0 || highestPathID > headroom / 2))
        {
            LOG_ERROR("'%s': path IDs from %lld to %lld cannot share one instance-ID range; mapping them one "
                      "by one",
                      path, static_cast<long long>(lowestPathID), static_cast<long long>(highestPathID));
            useRange = false;
        }
        if (useRange && m_Remapper->ReserveInstanceIDs(2))
        {
            const SInt32 first = m_Remapper->GetHighestInstanceID();
            m_Remapper->ReserveInstanceIDs(static_cast<SInt32>(2 * highestPathID));
            m_Remapper->SetReservedRange(first, m_Remapper->GetHighestInstanceID(), fileIndex);
        }
        else
            useRange = false;

        dynamic_array<PersistentManagerLoading_Request> requests(kMemTempAlloc);
        for (SInt64 pathID : ids)
        {
            PersistentManagerLoading_Request request;
            request.identifier.serializedFileIndex = fileIndex;
            request.identifier.localIdentifierInFile = pathID;
            request.instanceID = m_Remapper->GetOrGenerateInstanceID(request.identifier);
            if (outInstanceIDs != nullptr)
                outInstanceIDs->push_back(request.instanceID);
            if (!useRange)
            {
                PersistentManagerLoading_Locks integration(*this, kIntegrationLock, held);
                if (FindLoadedObject(request.instanceID) != nullptr ||
                    m_ActivationQueue->count(request.instanceID) != 0)
                    continue;
            }
            requests.push_back(request);
        }
        for (const PersistentManagerLoading_Request& request : requests)
        {
            if (m_StopLoading)
                break;
            Object* loaded =
                request.instanceID != 0
                    ? ReadAndActivateObject(request.instanceID, request.identifier, &file, !useRange, held)
                    : nullptr;
            if (loaded == nullptr && request.instanceID != 0 &&
                file.FindObject(request.identifier.localIdentifierInFile) != nullptr)
                complete = false;
            if (progress != nullptr)
                progress->Advance(loaded);
        }
        CompletePendingReads(held);
        if (useRange)
            m_Remapper->ClearReservedRange();
    }
    {
        PersistentManagerLoading_Locks integration(*this, kIntegrationLock, held);
        for (const auto& entry : *m_ActivationQueue)
            if (!entry.second.complete)
                complete = false;
    }
    m_PreloadReferencedObjects = previousPreload;
    return complete;
}

bool PersistentManager::LoadFileCompletely(const char* path)
{
    MutexLockGuard lock(m_MainMutex);
    const bool complete = LoadFileCompletely(path, nullptr, nullptr, -1, 0, nullptr, kMainLock);
    IntegrateAllThreadedObjects(kMainLock);
    return complete;
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    SerializedObjectIdentifier identifier;
    MutexLockGuard lock(m_MainMutex);
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(object.GetInstanceID(), &identifier))
    {
        LOG_ERROR_OBJECT(object.GetInstanceID(),
                         "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    StreamSlot* slot = GetStream(identifier.serializedFileIndex, kMainLock);
    if (slot == nullptr || slot->stream == nullptr ||
        slot->stream->FindObject(identifier.localIdentifierInFile) == nullptr)
    {
        LOG_ERROR_OBJECT(object.GetInstanceID(), "Trying to reload asset but can't find object on disk");
        return false;
    }
    m_ActiveReadingFile = identifier.serializedFileIndex;
    const bool complete =
        slot->stream->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, object);
    m_ActiveReadingFile = -1;
    {
        ScriptingThreadStateScope threadState;
        object.AwakeOnLoadingThread();
        object.AwakeWithMode(kAwakeFromLoadAfterLoading);
    }
    IntegrateAllThreadedObjects(kMainLock);
    return complete;
}

bool PersistentManager::LoadExternalStream(const char* pathName, const char* filePath, UInt32 options,
                                           UInt32 readOffset, UInt32 readEnd)
{
    MutexLockGuard lock(m_MainMutex);
    const SInt32 index = InsertPathName(pathName, true);
    if (m_Streams[index].stream != nullptr)
    {
        LOG_ERROR("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(filePath))
        return false;
    SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    const SerializedFileOpenResult result =
        file->InitializeRead(core::string(filePath), nullptr, 7168, false, options, readOffset, readEnd);
    m_Streams[index].loadResult = result;
    if (result != SerializedFileOpenResult::Ok)
    {
        file->Release();
        return false;
    }
    file->m_UsageFlags[0] = 1;
    m_Streams[index].stream = file;
    BuildTranslationTables(index, kMainLock);
    MutexLockGuard externalLock(m_ExternalStreamMutex);
    m_ExternalStreams.insert(core::string(pathName));
    return true;
}

void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    MutexLockGuard lock(m_MainMutex);
    const SInt32 index = InsertPathName(path, false);
    if (index == -1)
        return;
    ReleaseStream(index, freeDestroyedList);
    m_GlobalToLocal[index]->clear();
    m_LocalToGlobal[index]->clear();
    MutexLockGuard externalLock(m_ExternalStreamMutex);
    m_ExternalStreams.erase(PathIDToPathName(index));
}

int PersistentManager::UnloadNonDirtyStreams()
{
    return UnloadStreams(false);
}

int PersistentManager::UnloadUnusedSerializedFiles()
{
    return UnloadStreams(true);
}

bool PersistentManager::HasLiveObjects(SInt32 fileIndex) const
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    m_Remapper->GetAllInstanceIDsOfFile(fileIndex, ids);
    for (SInt32 id : ids)
        if (FindLoadedObject(id) != nullptr || m_ActivationQueue->count(id) != 0)
            return true;
    return false;
}

int PersistentManager::UnloadStreams(bool keepFilesWithLoadedObjects)
{
    MutexLockGuard lock(m_MainMutex);
    MutexLockGuard integration(m_IntegrationMutex);
    int unloaded = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamSlot& slot = m_Streams[i];
        if (slot.stream == nullptr)
            continue;
        const bool dirty = slot.stream->m_UsageFlags[0] || slot.stream->m_UsageFlags[1] ||
                           (slot.destroyed != nullptr && !slot.destroyed->empty());
        if (dirty || (keepFilesWithLoadedObjects && HasLiveObjects(static_cast<SInt32>(i))))
        {
            ++kept;
            continue;
        }
        ReleaseStream(static_cast<SInt32>(i), false);
        ++unloaded;
    }
    PrintConsoleMessage("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded,
                        kept);
    return unloaded;
}

size_t PersistentManager::GetActivationQueueSize() const
{
    return m_ActivationQueue->size();
}

const TypeDescriptor* PersistentManager::GetSerializedType(SInt32 instanceID)
{
    MutexLockGuard lock(m_MainMutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, &identifier))
        return nullptr;
    const StreamSlot& slot = m_Streams[identifier.serializedFileIndex];
    return slot.stream != nullptr ? slot.stream->GetTypeOfObject(identifier.localIdentifierInFile) : nullptr;
}

void PersistentManager::GetLoadableFileIDs(const char* path, dynamic_array<SInt64>& outPathIDs)
{
    MutexLockGuard lock(m_MainMutex);
    SerializedFile* file = GetSerializedFile(path, kMainLock);
    if (file == nullptr)
        return;
    const StreamSlot& slot = m_Streams[InsertPathName(path, false)];
    dynamic_array<SInt64> all(kMemTempAlloc);
    file->GetAllFileIDs(all);
    for (SInt64 id : all)
        if (!IsDestroyed(slot, id))
            outPathIDs.push_back(id);
}

Object* PersistentManager::FindLoadingObject(SInt32 instanceID, int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kIntegrationLock, lockMask);
    const auto it = m_ActivationQueue->find(instanceID);
    return it != m_ActivationQueue->end() ? it->second.object : nullptr;
}

void PersistentManager::TakeIntoAwakeQueue(const SInt32* instanceIDs, int count, AwakeFromLoadQueue& queue,
                                           int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kIntegrationLock, lockMask);
    for (int i = 0; i < count; ++i)
    {
        const auto it = m_ActivationQueue->find(instanceIDs[i]);
        if (it == m_ActivationQueue->end())
            continue;
        if (it->second.object != nullptr)
            queue.Add(*it->second.object);
        m_ActivationQueue->erase(it);
    }
}

void PersistentManager::IntegrateAllIntoCallback(void (*receiver)(SInt32 instanceID, void* userData),
                                                 void* userData, int lockMask)
{
    PersistentManagerLoading_Locks locks(*this, kIntegrationLock, lockMask);
    AwakeFromLoadQueue queue;
    for (const auto& entry : *m_ActivationQueue)
        if (entry.second.object != nullptr)
            queue.Add(*entry.second.object);
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(bucket))
            receiver(item.instanceID, userData);
}

void PersistentManager::GetSerializedTypesAndIdentifiers(
    const SInt32* instanceIDs, int count, dynamic_array<const TypeDescriptor*>& outTypes,
    dynamic_array<SerializedObjectIdentifier>& outIdentifiers)
{
    MutexLockGuard lock(m_MainMutex);
    for (int i = 0; i < count; ++i)
    {
        SerializedObjectIdentifier identifier;
        m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceIDs[i], &identifier);
        outIdentifiers.push_back(identifier);
        outTypes.push_back(GetSerializedType(instanceIDs[i]));
    }
}

void PersistentManager::GetSerializedTypes(const SInt32* instanceIDs, int count,
                                           dynamic_array<const TypeDescriptor*>& outTypes)
{
    MutexLockGuard lock(m_MainMutex);
    for (int i = 0; i < count; ++i)
        outTypes.push_back(GetSerializedType(instanceIDs[i]));
}

const TypeDescriptor* PersistentManager::GetSerializedTypeByPath(const char* path, SInt64 pathID)
{
    MutexLockGuard lock(m_MainMutex);
    const SInt32 index = InsertPathName(path, false);
    if (index == -1 || m_Streams[index].stream == nullptr)
        return nullptr;
    return m_Streams[index].stream->GetTypeOfObject(pathID);
}
