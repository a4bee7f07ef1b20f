// Unused-asset collection: find the live objects, mark from the roots along object references (and
// along the script heap through the scripting layer's liveness walk), destroy the rest.
#include "Runtime/Resources/UnusedAssetCollector.h"

#include "Runtime/BaseClasses/AssetBundleModuleInterface.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"
#include "Runtime/serialization/RemapTransfer.h"

namespace
{
constexpr int kUnusedAssetLastGlobalManager = 19;

// The marking context the roots callbacks receive. Marking never loads: only objects that were
// live when the collection started are known.
class UnusedAssetMarker : public GenerateIDFunctor
{
public:
    UnusedAssetMarker()
        : m_InstanceIDs(kMemTempAlloc), m_Objects(kMemTempAlloc), m_Marked(kMemTempAlloc),
          m_Pending(kMemTempAlloc), m_IndexOf(kMemTempAlloc)
    {
    }

    void TakeLiveObjects()
    {
        LockInstanceIDMap();
        const InstanceIDToObjectMap& map = GetInstanceIDMapNoLock();
        m_InstanceIDs.reserve(map.size());
        m_Objects.reserve(map.size());
        map.ForEach(
            [this](SInt32 instanceID, Object* object)
            {
                m_InstanceIDs.push_back(instanceID);
                m_Objects.push_back(object);
            });
        UnlockInstanceIDMap();
    }
    void BuildMapping()
    {
        m_Marked.resize(m_Objects.size(), 0);
        for (size_t i = 0; i < m_InstanceIDs.size(); ++i)
            m_IndexOf.insert(m_InstanceIDs[i], static_cast<UInt32>(i));
    }

    void Mark(SInt32 instanceID)
    {
        if (instanceID == 0)
            return;
        const auto it = m_IndexOf.find(instanceID);
        if (it == m_IndexOf.end() || m_Marked[it->second] != 0)
            return;
        m_Marked[it->second] = 1;
        m_Pending.push_back(it->second);
    }
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        Mark(instanceID);
        return instanceID;
    }
    static void ReportFromScriptHeap(SInt32 instanceID, void* marker)
    {
        static_cast<UnusedAssetMarker*>(marker)->Mark(instanceID);
    }

    void MarkRoots(bool treatRuntimeObjectsAsRoots)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            Object& object = *m_Objects[i];
            const bool attachedComponent = object.Is<Kovra::Component>() &&
                                           static_cast<Kovra::Component&>(object).GetGameObjectPtr() != nullptr;
            if (attachedComponent || (object.GetHideFlags() & kDontUnloadUnusedAsset) != 0 ||
                (treatRuntimeObjectsAsRoots && !object.IsPersistent()))
                Mark(m_InstanceIDs[i]);
        }
        for (int slot = 0; slot <= kUnusedAssetLastGlobalManager; ++slot)
            if (Object* manager = GetManagerPtr(slot))
                Mark(manager->GetInstanceID());
        if (IAssetBundle* bundles = GetAssetBundleModuleInterface())
        {
            dynamic_array<SInt32> loading(kMemTempAlloc);
            bundles->CollectLoadingAssets(loading);
            for (SInt32 instanceID : loading)
                Mark(instanceID);
        }
        GetEngineCallbacks().unusedAssetRoots.Invoke(this);
    }

    // Follows references from every marked object until nothing new is reached.
    void Propagate(const ResourcesScriptingHooks* scripting, void* walk)
    {
        while (!m_Pending.empty())
        {
            const UInt32 index = m_Pending.back();
            m_Pending.pop_back();
            Object& object = *m_Objects[index];
            if (object.SkipReferenceTracing())
                continue;
            PPtrRemapTransfer transfer(kCollectorRemapPass, false);
            transfer.SetGenerateIDFunctor(this);
            object.VirtualTransfer(transfer);
            if (walk != nullptr && scripting->walkFromObject != nullptr && IsScriptBackedObject(&object))
                scripting->walkFromObject(walk, object);
        }
    }

    // Unmarked objects that may go (game objects and transforms never do).
    void CollectUnmarked(dynamic_array<SInt32>& outInstanceIDs) const
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (m_Marked[i] != 0)
                continue;
            const Object& object = *m_Objects[i];
            if (object.Is<GameObject>() || object.Is<Transform>())
                continue;
            outInstanceIDs.push_back(m_InstanceIDs[i]);
        }
    }

private:
    dynamic_array<SInt32> m_InstanceIDs;
    dynamic_array<Object*> m_Objects;
    dynamic_array<UInt8> m_Marked;
    dynamic_array<UInt32> m_Pending; // marked objects whose references are still to be followed
    core::hash_map<SInt32, UInt32> m_IndexOf;
};

double UnusedAssetCollector_Ms(UInt64 from, UInt64 to)
{
    return TicksToSeconds(to - from) * 1000.0;
}
} // namespace

Mutex& GetUnusedAssetCollectionMutex()
{
    static Mutex s_mutex;
    return s_mutex;
}

void MarkUnusedAssetRoot(SInt32 instanceID, void* markingContext)
{
    if (markingContext != nullptr)
        static_cast<UnusedAssetMarker*>(markingContext)->Mark(instanceID);
}

UnusedAssetCollectionResult CollectUnusedAssets(bool firstFlag, bool treatRuntimeObjectsAsRoots)
{
    (void)firstFlag; // selects a memory-manager hook that has nothing to do here
    MutexLockGuard lock(GetUnusedAssetCollectionMutex());
    UnusedAssetMarker marker;

    const UInt64 start = GetPlatformTicks();
    marker.TakeLiveObjects();
    const size_t objectCountBefore = Object::GetLoadedObjectCount();
    const UInt64 found = GetPlatformTicks();
    marker.BuildMapping();
    const UInt64 mapped = GetPlatformTicks();

    const ResourcesScriptingHooks* scripting = GetResourcesScriptingHooks();
    void* walk = scripting != nullptr && scripting->beginLivenessWalk != nullptr
                     ? scripting->beginLivenessWalk(&UnusedAssetMarker::ReportFromScriptHeap, &marker)
                     : nullptr;
    marker.MarkRoots(treatRuntimeObjectsAsRoots);
    if (walk != nullptr && scripting->walkStatics != nullptr)
        scripting->walkStatics(walk);
    marker.Propagate(scripting, walk);
    if (walk != nullptr)
    {
        // The walk may report what it still held back when it ends.
        if (scripting->endLivenessWalk != nullptr)
            scripting->endLivenessWalk(walk);
        marker.Propagate(scripting, nullptr);
    }
    const UInt64 marked = GetPlatformTicks();

    if (Object::GetLoadedObjectCount() != objectCountBefore)
        LOG_ERROR("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                  "crashes.");
    dynamic_array<SInt32> unused(kMemTempAlloc);
    marker.CollectUnmarked(unused);
    for (SInt32 instanceID : unused)
        DestroyObjectByInstanceID(instanceID, false);
    const UInt64 deleted = GetPlatformTicks();

    UnusedAssetCollectionResult result;
    result.unloadedCount = static_cast<int>(unused.size());
    result.loadedObjectsAfter = static_cast<int>(Object::GetLoadedObjectCount());
    PrintConsoleMessage("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                        result.unloadedCount, result.loadedObjectsAfter);
    PrintConsoleMessage("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                        "DeleteObjects: %f ms)\n\n",
                        UnusedAssetCollector_Ms(start, deleted), UnusedAssetCollector_Ms(start, found),
                        UnusedAssetCollector_Ms(found, mapped), UnusedAssetCollector_Ms(mapped, marked),
                        UnusedAssetCollector_Ms(marked, deleted));
    return result;
}
