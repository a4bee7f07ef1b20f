// AssetBundle (class 142): the table of contents of an asset bundle, read from the bundle's
// serialized files like any other object. It names every asset by path, lists for each asset the
// objects to load with it (its range of the preload table), names the bundles it depends on and
// says whether the bundle holds scenes. After every transfer pass it rebuilds its look-up indexes;
// after loading it is immutable, so the loading thread may read it under the bundle manager's lock.
#pragma once
#include <string.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/SerializedMap.h"

class ArchiveStorageReader;
struct TypeDescriptor;

struct AssetInfo
{
    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// Ordered multimaps kept as arrays sorted by key (byte-wise, stable).
template <class Value>
using AssetBundleMapEntry = SerializedMapEntry<core::string, Value>;
template <class Value>
using AssetBundleMap = SerializedMap<core::string, Value>;

typedef AssetBundleMapEntry<AssetInfo> AssetBundleEntry;

// A run of entries with equal keys, in stored order; empty when begin == end.
struct AssetBundleRange
{
    const AssetBundleEntry* begin = nullptr;
    const AssetBundleEntry* end = nullptr;
    bool empty() const { return begin == end; }
    size_t size() const { return size_t(end - begin); }
};

// How CollectAssetsOfType decides that a native class answers the requested script type. The
// script layer supplies it (it knows the script classes); the bundle only walks its entries.
struct AssetBundleTypeFilter
{
    // True when the script class mirroring the native type is the requested class or derives from it.
    bool (*matchesNativeType)(const TypeDescriptor& type, void* userData) = nullptr;
    // The final say over a loaded object (a script-backed one is judged by its real script class);
    // without it the object's native type goes through matchesNativeType.
    bool (*matchesLoadedObject)(Object& object, void* userData) = nullptr;
    void* userData = nullptr;
};

enum AssetBundlePathFlags : SInt32
{
    kAssetBundlePathShortNames = 1 << 0, // file names without folder and extension find assets
    kAssetBundlePathFileNames = 1 << 1,  // file names without folder find assets
    kAssetBundlePathLowerCase = 1 << 2,  // requests are lower-cased
};

class AssetBundle : public NamedObject
{
    KOVRA_DECLARE_OBJECT(AssetBundle, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    AssetBundle(MemLabelId label, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool SkipReferenceTracing() const override { return true; }
    // A loaded bundle destroyed as an object closes its files first (see AssetBundleManager.h).
    void CleanupBeforeDestroy() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AssetBundleRange FindAssetsByPath(const char* path) const;
    AssetBundleRange GetAllAssets() const;
    void CollectAssetsOfType(AssetBundleRange range, const AssetBundleTypeFilter& filter, bool single,
                             dynamic_array<SInt32>& preloadObjects, dynamic_array<SInt32>& assets) const;
    bool AppendPreloadObjectsOfAsset(SInt32 instanceID, dynamic_array<SInt32>& list) const;
    void AppendPreloadRange(SInt32 start, SInt32 count, dynamic_array<SInt32>& list) const;
    const TypeDescriptor* GetAssetType(SInt32 instanceID) const;
    bool GetSceneFileName(const char* scenePath, core::string* outFileName) const;
    void GetScenePaths(dynamic_array<core::string>& outPaths) const;

    // Rebuilds the indexes from the container (after every transfer pass).
    void BuildLookupTables();

    ArchiveStorageReader* GetArchive() const { return m_Archive; }
    // Takes one reference of the reader (released when the bundle goes); null releases the held one.
    void SetArchive(ArchiveStorageReader* archive);
    const core::string& GetBackingPath() const { return m_BackingPath; }
    bool IsBackingPathCached() const { return m_BackingPathIsCached; }
    void SetBackingPath(const char* path, bool isCacheEntry);
    const core::string& GetAssetBundleName() const { return m_AssetBundleName; }
    const dynamic_array<core::string>& GetDependencies() const { return m_Dependencies; }
    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }
    UInt32 GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    SInt32 GetPathFlags() const { return m_PathFlags; }
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }

    // Writers of bundles (tools, tests) fill these before writing.
    AssetBundleMap<AssetInfo>& GetContainer() { return m_Container; }
    dynamic_array<PPtr<Object>>& GetPreloadTable() { return m_PreloadTable; }
    AssetBundleMap<core::string>& GetSceneHashes() { return m_SceneHashes; }
    void SetMainAsset(const AssetInfo& info) { m_MainAsset = info; }
    void SetAssetBundleName(const char* name) { m_AssetBundleName = name; }
    void AddDependency(const char* bundleName) { m_Dependencies.push_back(core::string(bundleName)); }
    void SetStreamedSceneAssetBundle(bool scenes) { m_IsStreamedSceneAssetBundle = scenes; }
    void SetExplicitDataLayout(bool explicitLayout) { m_ExplicitDataLayout = explicitLayout; }
    void SetPathFlags(SInt32 flags) { m_PathFlags = flags; }
    void SetRuntimeCompatibility(UInt32 value) { m_RuntimeCompatibility = value; }

private:
    template <class TransferFunction>
    void TransferFirstVersion(TransferFunction& transfer);
    void AfterTransfer();

    UInt32 m_RuntimeCompatibility = 1;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetBundleMap<AssetInfo> m_Container;
    AssetBundleMap<AssetInfo> m_ShortNameIndex; // filled when kAssetBundlePathShortNames is set
    AssetBundleMap<AssetInfo> m_FileNameIndex;  // filled when kAssetBundlePathFileNames is set
    core::hash_map<SInt32, AssetInfo> m_AssetInfoIndex;
    core::hash_map<SInt32, const TypeDescriptor*> m_AssetTypeIndex;
    ArchiveStorageReader* m_Archive = nullptr;
    core::string m_BackingPath;
    bool m_BackingPathIsCached = false;
    core::string m_AssetBundleName;
    dynamic_array<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle = false;
    bool m_ExplicitDataLayout = false;
    SInt32 m_PathFlags = kAssetBundlePathShortNames | kAssetBundlePathFileNames | kAssetBundlePathLowerCase;
    AssetBundleMap<core::string> m_SceneHashes; // scene path -> its serialized file in the archive
};

template <class TransferFunction>
void AssetBundle::TransferFirstVersion(TransferFunction& transfer)
{
    // The first layout kept bare references: every asset comes with an empty preload range.
    AssetBundleMap<PPtr<Object>> container(kMemTempAlloc);
    transfer.Transfer(container, "m_Container");
    m_Container.clear();
    for (const AssetBundleMapEntry<PPtr<Object>>& entry : container)
    {
        AssetBundleEntry converted;
        converted.first = entry.first;
        converted.second.asset = entry.second;
        m_Container.push_back(converted);
    }
    PPtr<Object> mainAsset;
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsReading())
    {
        m_RuntimeCompatibility = 0;
        m_PathFlags = kAssetBundlePathShortNames | kAssetBundlePathFileNames | kAssetBundlePathLowerCase;
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Align();
    if constexpr (TransferFunction::IsSafeRead())
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            TransferFirstVersion(transfer);
            AfterTransfer();
            return;
        }
    }
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    bool readsCompatibility = true;
    if constexpr (TransferFunction::IsSafeRead())
        readsCompatibility = !transfer.IsStoredVersionAtMost(2);
    if (readsCompatibility)
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Align();
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    if constexpr (TransferFunction::IsReading())
    {
        // The byte comes from a download: any non-zero value means true, and a bool may hold
        // nothing but 0 or 1.
        UInt8 stored = 0;
        memcpy(&stored, &m_IsStreamedSceneAssetBundle, 1);
        m_IsStreamedSceneAssetBundle = stored != 0;
    }
    transfer.Align();
    SInt32 explicitLayout = m_ExplicitDataLayout ? 1 : 0;
    transfer.Transfer(explicitLayout, "m_ExplicitDataLayout");
    m_ExplicitDataLayout = explicitLayout != 0;
    transfer.Transfer(m_PathFlags, "m_PathFlags");
    transfer.Transfer(m_SceneHashes, "m_SceneHashes");
    AfterTransfer();
}
