// The registry of loaded asset bundles: ordinary bundles by name (their build name and the name of
// the serialized file that holds the bundle object), scene bundles by scene path and scene name.
// Registration runs on the main thread; look-ups may run on the loading thread under the read lock.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Strings/StringHash.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

class AssetBundle;
class AssetBundleLoadAssetOperation;

class AssetBundleManager
{
public:
    AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void AddAssetBundle(AssetBundle& bundle);
    void RemoveAssetBundle(AssetBundle* bundle);
    // The caller holds the lock (read or write).
    AssetBundle* FindAssetBundleByName(const char* name) const;
    AssetBundle* FindAssetBundleByScene(const char* scenePathOrName) const;
    ReadWriteLock& GetLock() { return m_Lock; }

    // Extends the instance IDs with every object they need, across bundles: an asset's preload
    // range from the bundle that holds it (the start bundle first, then the named dependencies,
    // and so on through theirs), then orders the list for loading. Objects already loaded stay in
    // the list but are not expanded. lockHeld says the caller holds the lock already.
    void CollectDependencies(const AssetBundle* start, const dynamic_array<core::string>& dependencyNames,
                             dynamic_array<SInt32>& instanceIDs, bool scriptsOnly, bool lockHeld);
    // A scene request (a scene name, or a path with or without "Assets/" and ".kovra") resolved to
    // the files of the bundle that holds it; false when no bundle does.
    bool ResolveSceneFiles(const char* request, core::string* outScenePath, core::string* outLevelFile,
                           core::string* outSharedAssetsFile) const;
    // The same for the bundle registered under the name; logs when there is none any more.
    void CollectDependenciesByName(const char* name, dynamic_array<SInt32>& instanceIDs, bool scriptsOnly);
    // The name under which the bundle is found: its build name, or the name of the file that holds
    // it when it has none.
    static core::string GetLookupName(const AssetBundle& bundle);

    // The pending asset requests, from construction to destruction; null is ignored.
    void AddLoadAssetOperation(AssetBundleLoadAssetOperation* operation);
    void RemoveLoadAssetOperation(AssetBundleLoadAssetOperation* operation);
    // Appends, ascending and once each, what the pending requests load or keep.
    void CollectLoadingAssets(dynamic_array<SInt32>& outInstanceIDs);

private:
    struct NamedBundle
    {
        core::string name;
        AssetBundle* bundle;
    };
    size_t LowerBound(const char* name) const;
    void SetName(const core::string& name, AssetBundle* bundle);
    void EraseName(const core::string& name, AssetBundle* bundle);

    dynamic_array<NamedBundle> m_Names; // sorted by strcmp of the names
    core::hash_map<core::string, AssetBundle*> m_ScenePaths;
    core::hash_map<core::string, AssetBundle*> m_SceneNames;
    core::hash_set<AssetBundleLoadAssetOperation*> m_LoadAssetOperations;
    mutable ReadWriteLock m_Lock;
};

// The manager, created on first use. The rest of the engine reaches it through the module's
// interface (AssetBundleModule.h).
AssetBundleManager& GetAssetBundleManager();

// Unregisters the bundle and closes everything its load opened: its serialized files, its mount
// and its converted data. With unloadAllLoadedObjects the objects loaded from its files are
// destroyed; otherwise they stay alive, cut loose from their files. The bundle object is destroyed.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);
// For a bundle object destroyed by other means than UnloadAssetBundle (a script destroying it, say):
// unregisters it and closes what its load opened, keeping the objects loaded from it, as an unload
// without them does. Its reader and mount must not outlive it. Nothing for a bundle not loaded.
void CloseAssetBundleOfDestroyedObject(AssetBundle& bundle);
