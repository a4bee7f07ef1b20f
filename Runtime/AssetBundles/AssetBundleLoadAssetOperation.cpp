#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"

#include <algorithm>

#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/UnusedAssetCollector.h"

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(SInt32 bundleInstanceID, const char* bundleName,
                                                             const char* assetName,
                                                             const AssetBundleTypeFilter& filter)
    : LoadOperation(kMemFile), m_BundleInstanceID(bundleInstanceID),
      m_BundleName(bundleName != nullptr ? bundleName : ""),
      m_AssetName(assetName != nullptr ? assetName : ""), m_Filter(filter), m_AssetList(kMemDynamicArray),
      m_PreloadList(kMemThread)
{
    GetAssetBundleManager().AddLoadAssetOperation(this);
    // Looked up only: a request never brings an unloaded bundle back.
    Object* object = Object::IDToPointer(m_BundleInstanceID);
    if (object == nullptr || !object->Is<AssetBundle>())
    {
        LOG_WARNING("AssetBundleRequest won't complete. Asset bundle %s was already unloaded.",
                    m_BundleName.c_str());
        return;
    }
    const AssetBundle& bundle = static_cast<const AssetBundle&>(*object);
    const AssetBundleRange range =
        m_AssetName.empty() ? bundle.GetAllAssets() : bundle.FindAssetsByPath(m_AssetName.c_str());
    MutexLockGuard lock(m_PreloadMutex);
    bundle.CollectAssetsOfType(range, m_Filter, false, m_PreloadList, m_AssetList);
}

AssetBundleLoadAssetOperation::~AssetBundleLoadAssetOperation()
{
    GetAssetBundleManager().RemoveLoadAssetOperation(this);
}

void AssetBundleLoadAssetOperation::Perform()
{
    {
        // No collection may run between choosing the objects and handing them to the load below.
        MutexLockGuard collection(GetUnusedAssetCollectionMutex());
        dynamic_array<SInt32> chosen(kMemTempAlloc);
        {
            MutexLockGuard lock(m_PreloadMutex);
            std::sort(m_PreloadList.begin(), m_PreloadList.end());
            m_PreloadList.erase(std::unique(m_PreloadList.begin(), m_PreloadList.end()), m_PreloadList.end());
            chosen = m_PreloadList;
        }
        dynamic_array<SInt32> loaded(kMemTempAlloc);
        dynamic_array<SInt32>& toLoad = GetObjectList();
        for (SInt32 instanceID : chosen)
        {
            if (Object::IDToPointer(instanceID) != nullptr)
                loaded.push_back(instanceID);
            else
                toLoad.push_back(instanceID);
        }
        AssetBundleManager& manager = GetAssetBundleManager();
        manager.CollectDependenciesByName(m_BundleName.c_str(), toLoad, false);
        manager.CollectDependenciesByName(m_BundleName.c_str(), loaded, false);
        MutexLockGuard lock(m_PreloadMutex);
        m_PreloadList = loaded;
        m_PreloadList.insert(m_PreloadList.end(), toLoad.begin(), toLoad.end());
    }
    LoadOperation::Perform();
}

void AssetBundleLoadAssetOperation::GetLoadedAssets(dynamic_array<Object*>& outAssets, bool firstOnly)
{
    outAssets.clear();
    if (!IsDone())
        GetPreloadManager().CompleteAllOperations();
    KeepAssetsOfType(m_AssetList, m_Filter, firstOnly, outAssets);
}

void AssetBundleLoadAssetOperation::CopyPreloadList(dynamic_array<SInt32>& outInstanceIDs)
{
    MutexLockGuard lock(m_PreloadMutex);
    outInstanceIDs.insert(outInstanceIDs.end(), m_PreloadList.begin(), m_PreloadList.end());
}

AssetBundleLoadAssetOperation* LoadAssetFromBundleAsync(AssetBundle& bundle, const char* assetName,
                                                        const AssetBundleTypeFilter& filter)
{
    if (bundle.IsStreamedSceneAssetBundle())
        return nullptr;
    const core::string name = AssetBundleManager::GetLookupName(bundle);
    AssetBundleLoadAssetOperation* operation = KOVRA_NEW(AssetBundleLoadAssetOperation, kMemFile)(
        bundle.GetInstanceID(), name.c_str(), assetName, filter);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
