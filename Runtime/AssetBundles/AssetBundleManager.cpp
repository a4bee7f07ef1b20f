#include "Runtime/AssetBundles/AssetBundleManager.h"

#include <string.h>

#include <algorithm>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleCache.h"
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Resources/AsyncUploadHooks.h"
#include "Runtime/Resources/LoadOperation.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
core::string AssetBundleManager_LowerAscii(core::string text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z')
            text[i] = char(c - 'A' + 'a');
    }
    return text;
}

// The bundle is also known by the file it was loaded from: "CAB-1234" for ".../CAB-1234.x".
core::string AssetBundleManager_FileDerivedName(const AssetBundle& bundle)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr || !bundle.IsPersistent())
        return core::string();
    const core::string path = persistent->InstanceIDToPathName(bundle.GetInstanceID());
    if (path.empty())
        return path;
    return AssetBundleManager_LowerAscii(RemovePathExtension(GetPathFileName(path)));
}

core::string AssetBundleManager_SceneName(const core::string& scenePath)
{
    return RemovePathExtension(GetPathFileName(scenePath));
}

struct AssetBundleManager_ReadGuard
{
    explicit AssetBundleManager_ReadGuard(ReadWriteLock& lock) : lock(lock) { lock.ReadLock(); }
    ~AssetBundleManager_ReadGuard() { lock.ReadUnlock(); }
    ReadWriteLock& lock;
};

struct AssetBundleManager_WriteGuard
{
    explicit AssetBundleManager_WriteGuard(ReadWriteLock& lock) : lock(lock) { lock.WriteLock(); }
    ~AssetBundleManager_WriteGuard() { lock.WriteUnlock(); }
    ReadWriteLock& lock;
};
} // namespace

AssetBundleManager::AssetBundleManager() : m_Names(kMemManager)
{
}

size_t AssetBundleManager::LowerBound(const char* name) const
{
    size_t low = 0;
    size_t high = m_Names.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (strcmp(m_Names[middle].name.c_str(), name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void AssetBundleManager::SetName(const core::string& name, AssetBundle* bundle)
{
    if (name.empty())
        return;
    const size_t at = LowerBound(name.c_str());
    if (at < m_Names.size() && m_Names[at].name == name)
    {
        m_Names[at].bundle = bundle;
        return;
    }
    m_Names.insert(m_Names.begin() + at, NamedBundle{name, bundle});
}

// Only the entry that still names this bundle goes: a later bundle that took the name keeps it.
void AssetBundleManager::EraseName(const core::string& name, AssetBundle* bundle)
{
    if (name.empty())
        return;
    const size_t at = LowerBound(name.c_str());
    if (at < m_Names.size() && m_Names[at].name == name && m_Names[at].bundle == bundle)
        m_Names.erase(m_Names.begin() + at);
}

void AssetBundleManager::AddAssetBundle(AssetBundle& bundle)
{
    const core::string fileName = AssetBundleManager_FileDerivedName(bundle);
    dynamic_array<core::string> scenes(kMemTempAlloc);
    if (bundle.IsStreamedSceneAssetBundle())
        bundle.GetScenePaths(scenes);

    AssetBundleManager_WriteGuard guard(m_Lock);
    if (!bundle.IsStreamedSceneAssetBundle())
    {
        SetName(bundle.GetAssetBundleName(), &bundle);
        SetName(fileName, &bundle);
    }
    for (const core::string& scene : scenes)
    {
        auto found = m_ScenePaths.find(scene);
        if (found != m_ScenePaths.end())
        {
            LOG_WARNING("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.",
                        scene.c_str(), bundle.GetAssetBundleName().c_str(),
                        found->second->GetAssetBundleName().c_str());
            continue;
        }
        m_ScenePaths.insert(scene, &bundle);
        const core::string sceneName = AssetBundleManager_SceneName(scene);
        if (m_SceneNames.find(sceneName) == m_SceneNames.end())
            m_SceneNames.insert(sceneName, &bundle);
    }
}

void AssetBundleManager::RemoveAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    const core::string fileName = AssetBundleManager_FileDerivedName(*bundle);
    dynamic_array<core::string> scenes(kMemTempAlloc);
    bundle->GetScenePaths(scenes);

    AssetBundleManager_WriteGuard guard(m_Lock);
    EraseName(bundle->GetAssetBundleName(), bundle);
    EraseName(fileName, bundle);
    // A bundle destroyed as an object has lost its file identity before it gets here, and with it
    // the file-derived name: no entry may keep pointing at it.
    for (size_t i = m_Names.size(); i-- > 0;)
        if (m_Names[i].bundle == bundle)
            m_Names.erase(m_Names.begin() + i);
    for (const core::string& scene : scenes)
    {
        auto path = m_ScenePaths.find(scene);
        if (path != m_ScenePaths.end() && path->second == bundle)
            m_ScenePaths.erase(scene);
        const core::string sceneName = AssetBundleManager_SceneName(scene);
        auto name = m_SceneNames.find(sceneName);
        if (name != m_SceneNames.end() && name->second == bundle)
            m_SceneNames.erase(sceneName);
    }
}

AssetBundle* AssetBundleManager::FindAssetBundleByName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const size_t at = LowerBound(name);
    if (at < m_Names.size() && strcmp(m_Names[at].name.c_str(), name) == 0)
        return m_Names[at].bundle;
    return nullptr;
}

AssetBundle* AssetBundleManager::FindAssetBundleByScene(const char* scenePathOrName) const
{
    if (scenePathOrName == nullptr)
        return nullptr;
    const core::string key(scenePathOrName);
    const auto& registry = strchr(scenePathOrName, '/') == nullptr ? m_SceneNames : m_ScenePaths;
    auto found = registry.find(key);
    return found == registry.end() ? nullptr : found->second;
}

namespace
{
struct AssetBundleClosureItem
{
    SInt32 instanceID;
    const AssetBundle* bundle;
    const dynamic_array<core::string>* dependencyNames;
};

void AssetBundleClosure_Seed(const dynamic_array<SInt32>& ids, const AssetBundle* bundle,
                             const dynamic_array<core::string>* names, core::hash_set<SInt32>& visited,
                             dynamic_array<AssetBundleClosureItem>& pending)
{
    for (SInt32 id : ids)
    {
        if (!visited.insert(id).second)
            continue;
        if (Object::IDToPointer(id) == nullptr)
            pending.push_back(AssetBundleClosureItem{id, bundle, names});
    }
}
} // namespace

void AssetBundleManager::CollectDependencies(const AssetBundle* start,
                                             const dynamic_array<core::string>& dependencyNames,
                                             dynamic_array<SInt32>& instanceIDs, bool scriptsOnly, bool lockHeld)
{
    if (instanceIDs.empty())
        return;
    core::hash_set<SInt32> visited;
    dynamic_array<AssetBundleClosureItem> pending(kMemTempAlloc);
    dynamic_array<SInt32> scratch(kMemTempAlloc);
    AssetBundleClosure_Seed(instanceIDs, start, &dependencyNames, visited, pending);
    if (!lockHeld)
        m_Lock.ReadLock();
    while (!pending.empty())
    {
        const AssetBundleClosureItem item = pending.back();
        pending.pop_back();
        const AssetBundle* holder = nullptr;
        if (item.bundle != nullptr && item.bundle->AppendPreloadObjectsOfAsset(item.instanceID, scratch))
            holder = item.bundle;
        for (size_t i = 0; holder == nullptr && item.dependencyNames != nullptr &&
                           i < item.dependencyNames->size(); ++i)
        {
            const AssetBundle* candidate = FindAssetBundleByName((*item.dependencyNames)[i].c_str());
            if (candidate != nullptr && candidate->AppendPreloadObjectsOfAsset(item.instanceID, scratch))
                holder = candidate;
        }
        if (holder != nullptr)
            AssetBundleClosure_Seed(scratch, holder, &holder->GetDependencies(), visited, pending);
        scratch.clear();
    }
    if (!lockHeld)
        m_Lock.ReadUnlock();
    instanceIDs.clear();
    for (SInt32 id : visited)
        instanceIDs.push_back(id);
    std::sort(instanceIDs.begin(), instanceIDs.end());
    SortInstanceIDsForLoading(instanceIDs, scriptsOnly);
}

void AssetBundleManager::CollectDependenciesByName(const char* name, dynamic_array<SInt32>& instanceIDs,
                                                   bool scriptsOnly)
{
    AssetBundleManager_ReadGuard guard(m_Lock);
    const AssetBundle* bundle = FindAssetBundleByName(name);
    if (bundle == nullptr)
    {
        LOG_ERROR("AssetBundle '%s' was already unloaded.", name != nullptr ? name : "");
        return;
    }
    CollectDependencies(bundle, bundle->GetDependencies(), instanceIDs, scriptsOnly, true);
}

core::string AssetBundleManager::GetLookupName(const AssetBundle& bundle)
{
    // A bundle built without a name is registered under its file's name only; a request on it must
    // still find it (and its dependencies) from the loading thread.
    if (!bundle.GetAssetBundleName().empty())
        return bundle.GetAssetBundleName();
    return AssetBundleManager_FileDerivedName(bundle);
}

void AssetBundleManager::AddLoadAssetOperation(AssetBundleLoadAssetOperation* operation)
{
    if (operation == nullptr)
        return;
    AssetBundleManager_WriteGuard guard(m_Lock);
    m_LoadAssetOperations.insert(operation);
}

void AssetBundleManager::RemoveLoadAssetOperation(AssetBundleLoadAssetOperation* operation)
{
    if (operation == nullptr)
        return;
    AssetBundleManager_WriteGuard guard(m_Lock);
    m_LoadAssetOperations.erase(operation);
}

void AssetBundleManager::CollectLoadingAssets(dynamic_array<SInt32>& outInstanceIDs)
{
    AssetBundleManager_ReadGuard guard(m_Lock);
    if (m_LoadAssetOperations.empty())
        return;
    dynamic_array<SInt32> loading(kMemTempAlloc);
    for (AssetBundleLoadAssetOperation* operation : m_LoadAssetOperations)
        operation->CopyPreloadList(loading);
    std::sort(loading.begin(), loading.end());
    loading.erase(std::unique(loading.begin(), loading.end()), loading.end());
    outInstanceIDs.insert(outInstanceIDs.end(), loading.begin(), loading.end());
}

namespace
{
bool AssetBundleManager_EqualsNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool AssetBundleManager_StartsWithNoCase(const core::string& text, const char* prefix)
{
    const size_t length = strlen(prefix);
    return text.size() >= length && AssetBundleManager_EqualsNoCase(text.c_str(), prefix, length);
}

bool AssetBundleManager_EndsWithNoCase(const core::string& text, const char* suffix)
{
    const size_t length = strlen(suffix);
    return text.size() >= length && AssetBundleManager_EqualsNoCase(text.c_str() + text.size() - length, suffix, length);
}

core::string AssetBundleManager_CompleteScenePath(const core::string& request)
{
    core::string path;
    if (!AssetBundleManager_StartsWithNoCase(request, "Assets/"))
        path = "Assets/";
    path += request;
    if (!AssetBundleManager_EndsWithNoCase(request, ".kovra"))
        path += ".kovra";
    return path;
}

} // namespace

bool AssetBundleManager::ResolveSceneFiles(const char* request, core::string* outScenePath,
                                           core::string* outLevelFile, core::string* outSharedAssetsFile) const
{
    if (request == nullptr)
        return false;
    const core::string text(request);
    AssetBundleManager_ReadGuard guard(m_Lock);
    const AssetBundle* bundle = nullptr;
    core::string scenePath;
    if (strchr(request, '/') == nullptr)
    {
        auto found = m_SceneNames.find(text);
        if (found != m_SceneNames.end())
        {
            bundle = found->second;
            dynamic_array<core::string> scenes(kMemTempAlloc);
            bundle->GetScenePaths(scenes);
            for (const core::string& scene : scenes)
            {
                const core::string name = AssetBundleManager_SceneName(scene);
                if (name.size() == text.size() && AssetBundleManager_EqualsNoCase(name.c_str(), request, text.size()))
                {
                    scenePath = scene;
                    break;
                }
            }
        }
    }
    else
    {
        const bool complete = AssetBundleManager_StartsWithNoCase(text, "Assets/") &&
                              AssetBundleManager_EndsWithNoCase(text, ".kovra");
        const core::string key = complete ? text : AssetBundleManager_CompleteScenePath(text);
        auto found = m_ScenePaths.find(key);
        if (found != m_ScenePaths.end())
        {
            bundle = found->second;
            scenePath = found->first;
        }
    }
    const ArchiveStorageReader* archive = bundle != nullptr ? bundle->GetArchive() : nullptr;
    if (archive == nullptr || !archive->IsDirectoryLoaded() || archive->GetDirectory().empty())
        return false;
    core::string mountPoint(GetAssetBundleArchiveProtocolPrefix());
    mountPoint += archive->GetMountPrefix();
    core::string levelName;
    if (!bundle->GetSceneFileName(scenePath.c_str(), &levelName))
    {
        levelName = "BuildPlayer-";
        core::string fileName = GetPathFileName(text);
        if (AssetBundleManager_EndsWithNoCase(fileName, ".kovra"))
            fileName = RemovePathExtension(fileName);
        levelName += fileName;
    }
    core::string level = mountPoint;
    level += levelName;
    if (outScenePath != nullptr)
        *outScenePath = scenePath;
    if (outSharedAssetsFile != nullptr)
    {
        *outSharedAssetsFile = level;
        *outSharedAssetsFile += ".sharedAssets";
    }
    if (outLevelFile != nullptr)
        *outLevelFile = level;
    return true;
}

AssetBundleManager& GetAssetBundleManager()
{
    static AssetBundleManager* s_Manager = KOVRA_NEW(AssetBundleManager, kMemManager)();
    return *s_Manager;
}

namespace
{
// Components added at run time to a game object of the file are not objects of the file: they go
// first, or they would outlive the game object they are attached to.
void AssetBundleManager_DestroyRuntimeComponents(GameObject& gameObject)
{
    for (int i = gameObject.GetComponentCount() - 1; i >= 0; --i)
    {
        Kovra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || component->IsPersistent())
            continue;
        if (RemoveComponentAtIndex(gameObject, i))
            DestroySingleObject(component);
    }
}

void AssetBundleManager_UnloadFileObjects(PersistentManager& persistent, const core::string& path,
                                          SInt32 bundleID, bool unloadAllLoadedObjects)
{
    core::hash_set<SInt32> loaded;
    persistent.GetInstanceIDsLoadedFromFile(path.c_str(), loaded);
    loaded.erase(bundleID); // the bundle object itself goes last, with its identity
    if (unloadAllLoadedObjects)
    {
        for (SInt32 instanceID : loaded)
        {
            Object* object = Object::IDToPointer(instanceID);
            if (object != nullptr && object->Is<GameObject>())
                AssetBundleManager_DestroyRuntimeComponents(static_cast<GameObject&>(*object));
        }
        for (SInt32 instanceID : loaded)
        {
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
        }
    }
    else
    {
        // Objects that stay must stop claiming a file that is about to close: a later load of the
        // same bundle makes new objects instead of handing these back.
        for (SInt32 instanceID : loaded)
            persistent.MakeObjectUnpersistent(instanceID, 0);
    }
    persistent.MakeFileUnpersistent(path.c_str());
}
} // namespace

namespace
{
// Closes everything the bundle's load opened, in the order unloading needs: the objects of its
// files, the bundle object (when asked), its serialized files, its mount and its converted data.
void AssetBundleManager_CloseBundle(AssetBundle& bundle, bool unloadAllLoadedObjects, bool destroyBundle)
{
    ArchiveStorageReader* archive = bundle.GetArchive();
    const core::string backingPath = bundle.GetBackingPath();
    const bool backingPathIsCached = bundle.IsBackingPathCached();
    core::string mountPoint(GetAssetBundleArchiveProtocolPrefix());
    mountPoint += archive->GetMountPrefix();
    PersistentManager* persistent = GetPersistentManagerPtr();
    const AsyncUploadHooks* uploads = GetAsyncUploadHooks();
    dynamic_array<core::string> serializedPaths(kMemTempAlloc);
    for (const ArchiveNode& node : archive->GetDirectory())
    {
        core::string path = mountPoint;
        path += node.path;
        if ((node.flags & kNodeSerializedFile) != 0)
        {
            if (persistent != nullptr)
                AssetBundleManager_UnloadFileObjects(*persistent, path, bundle.GetInstanceID(),
                                                     unloadAllLoadedObjects);
            serializedPaths.push_back(path);
        }
        if (uploads != nullptr && uploads->closeFile != nullptr)
            uploads->closeFile(path.c_str());
    }
    // The reader outlives the bundle object until it is unmounted; the bundle lets go of it first,
    // so that its own destruction finds nothing more to close.
    archive->Retain();
    bundle.SetArchive(nullptr);
    if (destroyBundle)
        DestroyObjectByInstanceID(bundle.GetInstanceID(), true);
    if (persistent != nullptr)
    {
        for (const core::string& path : serializedPaths)
            persistent->UnloadStream(path.c_str(), true);
    }
    GetAssetBundleFileSystem().UnmountBundle(archive);
    archive->Release();
    if (backingPath.empty())
        return;
    if (backingPathIsCached)
    {
        // The entry stays on storage and in the index, free for eviction from now on.
        if (CachingManager* caching = GetCachingManagerPtr())
            caching->ReleaseCachedPath(backingPath.c_str());
        return;
    }
    DeleteFileOrDirectory(backingPath.c_str());
    GetGlobalFileSystem().ReleaseMemoryFileSystem();
}
} // namespace

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    GetAssetBundleManager().RemoveAssetBundle(bundle);
    if (bundle->GetArchive() == nullptr)
    {
        LOG_ERROR("Resource file has already been unloaded.");
        return;
    }
    AssetBundleManager_CloseBundle(*bundle, unloadAllLoadedObjects, true);
}

void CloseAssetBundleOfDestroyedObject(AssetBundle& bundle)
{
    // Only a loaded bundle holds a reader, and only a loaded bundle is registered.
    if (bundle.GetArchive() == nullptr)
        return;
    GetAssetBundleManager().RemoveAssetBundle(&bundle);
    AssetBundleManager_CloseBundle(bundle, false, false);
}
