// LoadOperation, its integration queues and the load-order sort (see the header).
#include "Runtime/Resources/LoadOperation.h"

#include <algorithm>

#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
// The classes whose objects are integrated while the rest is still read. They live in modules above
// this one, so they are found by name; a class that is not registered never matches.
struct LoadOperation_HeavyTypes
{
    const TypeDescriptor* types[4];
    LoadOperation_HeavyTypes()
    {
        const char* names[4] = {"AnimationClip", "Texture", "AudioClip", "Mesh"};
        for (int i = 0; i < 4; ++i)
            types[i] = FindNativeTypeByName(names[i]);
    }
    bool Matches(const Object& object) const
    {
        for (const TypeDescriptor* type : types)
            if (type != nullptr && object.Is(type))
                return true;
        return false;
    }
};

const LoadOperation_HeavyTypes& LoadOperation_GetHeavyTypes()
{
    static const LoadOperation_HeavyTypes s_types;
    return s_types;
}

int LoadOperation_ElapsedMs(UInt64 start)
{
    return static_cast<int>(TicksToSeconds(GetPlatformTicks() - start) * 1000.0);
}

void LoadOperation_ReceiveQueued(SInt32 instanceID, void* queues)
{
    static_cast<LoadIntegrationQueues*>(queues)->PushInstanceID(instanceID);
}

constexpr SInt32 kLoadOperationScriptAssetClassID = 115;
} // namespace

LoadIntegrationQueues::LoadIntegrationQueues()
    : m_PendingUploads(kFirstBlockEntries, kMemSerialization, kMaxEntries),
      m_InstanceIDs(kFirstBlockEntries, kMemSerialization, kMaxEntries)
{
}

void LoadIntegrationQueues::PushInstanceID(SInt32 instanceID)
{
    if (!m_InstanceIDs.Push(instanceID))
        LOG_ERROR("The integration queue of a load is full; object %d is left for the next full integration.",
                  instanceID);
}

void LoadIntegrationQueues::OnObjectLoaded(Object* object, void* userData)
{
    LoadIntegrationQueues& queues = *static_cast<LoadIntegrationQueues*>(userData);
    PendingUploadEntry entry;
    const AsyncUploadHooks* uploads = GetAsyncUploadHooks();
    if (uploads != nullptr && uploads->getPendingUpload != nullptr &&
        uploads->getPendingUpload(*object, &entry.fence))
    {
        entry.instanceID = object->GetInstanceID();
        if (!queues.m_PendingUploads.Push(entry))
            LOG_ERROR("The upload queue of a load is full; object %d is left for the next full integration.",
                      entry.instanceID);
        return;
    }
    if (LoadOperation_GetHeavyTypes().Matches(*object))
        queues.PushInstanceID(object->GetInstanceID());
}

bool LoadIntegrationQueues::Integrate(int budgetMs)
{
    PersistentManager& manager = GetPersistentManager();
    const UInt64 start = GetPlatformTicks();
    const AsyncUploadHooks* uploads = GetAsyncUploadHooks();
    // One entry per turn, so the budget is checked often; the queue head stays first until it
    // integrates, so the queue order holds.
    while (LoadOperation_ElapsedMs(start) < budgetMs)
    {
        PendingUploadEntry* entry = nullptr;
        if (m_PendingUploads.Peek(1, &entry) == 0)
            break;
        const bool done = uploads == nullptr || uploads->isUploadDone == nullptr || uploads->isUploadDone(entry->fence);
        if (!done || !manager.TryLockIntegration())
            return false;
        const SInt32 instanceID = entry->instanceID;
        m_PendingUploads.CommitRead(1);
        manager.IntegrateObjectWithActivation(instanceID);
    }
    while (LoadOperation_ElapsedMs(start) < budgetMs)
    {
        SInt32* instanceID = nullptr;
        if (m_InstanceIDs.Peek(1, &instanceID) == 0)
            break;
        if (!manager.TryLockIntegration())
            return false;
        const SInt32 id = *instanceID;
        m_InstanceIDs.CommitRead(1);
        manager.IntegrateObjectWithActivation(id);
    }
    return m_PendingUploads.IsEmpty() && m_InstanceIDs.IsEmpty();
}

void LoadIntegrationQueues::Release()
{
    m_PendingUploads.Release();
    m_InstanceIDs.Release();
}

LoadOperation::LoadOperation(MemLabelId label) : PreloadManagerOperation(label), m_ObjectList(label)
{
}

void LoadOperation::Perform()
{
    LoadProgress progress;
    progress.progress = &GetProgressField();
    progress.scale = 0.9f;
    progress.total = static_cast<float>(m_ObjectList.size());
    progress.callbacks.push_back({&LoadIntegrationQueues::OnObjectLoaded, &m_Queues});
    PersistentManager& manager = GetPersistentManager();
    if (!m_ObjectList.empty())
        manager.LoadObjects(m_ObjectList.data(), static_cast<int>(m_ObjectList.size()), &progress, false,
                            kLockNone);
    manager.IntegrateAllIntoCallback(&LoadOperation_ReceiveQueued, &m_Queues, kLockNone);
    m_ObjectList.free_storage();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateMainThread(int budgetMs)
{
    return m_Queues.Integrate(budgetMs);
}

void LoadOperation::CompleteMainThread()
{
    m_Queues.Release();
}

void SortInstanceIDsForLoading(dynamic_array<SInt32>& instanceIDs, bool scriptsOnly)
{
    if (instanceIDs.empty())
        return;
    dynamic_array<const TypeDescriptor*> types(kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> locations(kMemTempAlloc);
    GetPersistentManager().GetSerializedTypesAndIdentifiers(instanceIDs.data(), static_cast<int>(instanceIDs.size()),
                                                            types, locations);
    struct Record
    {
        SInt32 instanceID;
        SInt32 scriptKey; // -1 for scripts: they load before the objects that use them
        SInt32 fileIndex;
        SInt64 localID;
    };
    dynamic_array<Record> records(kMemTempAlloc);
    records.reserve(instanceIDs.size());
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        const bool isScript = types[i] != nullptr && types[i]->persistentTypeID == kLoadOperationScriptAssetClassID;
        if (scriptsOnly && !isScript)
            continue;
        records.push_back({instanceIDs[i], isScript ? -1 : 0, locations[i].serializedFileIndex,
                           locations[i].localIdentifierInFile});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b)
                     {
                         if (a.scriptKey != b.scriptKey)
                             return a.scriptKey < b.scriptKey;
                         if (a.fileIndex != b.fileIndex)
                             return a.fileIndex < b.fileIndex;
                         return a.localID < b.localID;
                     });
    instanceIDs.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        instanceIDs[i] = records[i].instanceID;
}
