#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"

#include <algorithm>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

const char* const kAssetBundleStreamedSceneMessage = "This method cannot be used on a streamed scene AssetBundle.";

namespace
{
void AssetBundleLoadAssets_Load(dynamic_array<SInt32>& ids)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent != nullptr && !ids.empty())
        persistent->LoadObjectsAndIntegrate(ids.data(), int(ids.size()));
}
} // namespace

void KeepAssetsOfType(const dynamic_array<SInt32>& assets, const AssetBundleTypeFilter& filter,
                      bool firstOnly, dynamic_array<Object*>& outAssets)
{
    for (SInt32 id : assets)
    {
        Object* object = FindOrLoadObjectByInstanceID(id, 0);
        if (object == nullptr)
            continue;
        bool keep = false;
        if (filter.matchesLoadedObject != nullptr)
            keep = filter.matchesLoadedObject(*object, filter.userData);
        else if (filter.matchesNativeType != nullptr && object->GetType() != nullptr)
            keep = filter.matchesNativeType(*object->GetType(), filter.userData);
        if (!keep)
            continue;
        outAssets.push_back(object);
        if (firstOnly)
            return;
    }
}

bool LoadAssetsFromBundle(AssetBundle& bundle, const char* assetName, const AssetBundleTypeFilter& filter,
                          dynamic_array<Object*>& outAssets)
{
    outAssets.clear();
    if (bundle.IsStreamedSceneAssetBundle())
        return false;
    const AssetBundleRange range = assetName != nullptr && assetName[0] != '\0' ? bundle.FindAssetsByPath(assetName)
                                                                                 : bundle.GetAllAssets();
    dynamic_array<SInt32> preload(kMemTempAlloc);
    dynamic_array<SInt32> assets(kMemTempAlloc);
    bundle.CollectAssetsOfType(range, filter, false, preload, assets);

    dynamic_array<SInt32> missing(kMemTempAlloc);
    for (SInt32 id : preload)
        if (Object::IDToPointer(id) == nullptr)
            missing.push_back(id);
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());

    AssetBundleManager& manager = GetAssetBundleManager();
    dynamic_array<SInt32> scripts(missing);
    manager.CollectDependencies(&bundle, bundle.GetDependencies(), scripts, true, false);
    AssetBundleLoadAssets_Load(scripts);
    // An asset named by two entries is loaded once.
    dynamic_array<SInt32> uniqueAssets(assets);
    std::sort(uniqueAssets.begin(), uniqueAssets.end());
    uniqueAssets.erase(std::unique(uniqueAssets.begin(), uniqueAssets.end()), uniqueAssets.end());
    AssetBundleLoadAssets_Load(uniqueAssets);
    dynamic_array<SInt32> everything(missing);
    manager.CollectDependencies(&bundle, bundle.GetDependencies(), everything, false, false);
    AssetBundleLoadAssets_Load(everything);

    KeepAssetsOfType(assets, filter, false, outAssets);
    return true;
}
