// The asynchronous request for assets of a loaded bundle. The assets are chosen when the request is
// made; the loading thread extends their preload ranges across the bundle's dependencies and loads
// them; the type is checked when the assets are read. While it exists the request is listed with
// the bundle manager, so that the unused-asset collection keeps what it is loading.
#pragma once
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Resources/LoadOperation.h"

class AssetBundleLoadAssetOperation final : public LoadOperation
{
public:
    // Selects, in the bundle with that instance ID, the assets named by assetName (every entry when
    // empty or null) that the filter's native check accepts; the bundle is found again on the
    // loading thread by bundleName. A bundle that is no longer loaded selects nothing, with a
    // warning. The filter's user data must outlive the operation.
    AssetBundleLoadAssetOperation(SInt32 bundleInstanceID, const char* bundleName, const char* assetName,
                                  const AssetBundleTypeFilter& filter);
    ~AssetBundleLoadAssetOperation() override;

    void Perform() override;

    // Main thread. Completes every pending preload operation first when this one is not done, then
    // answers the selected assets that are loaded and that the filter accepts, in selection order.
    void GetLoadedAssets(dynamic_array<Object*>& outAssets, bool firstOnly);
    // Any thread: appends the instance IDs this request loads or keeps.
    void CopyPreloadList(dynamic_array<SInt32>& outInstanceIDs);
    const dynamic_array<SInt32>& GetAssetList() const { return m_AssetList; }
    const core::string& GetAssetName() const { return m_AssetName; }

private:
    SInt32 m_BundleInstanceID;
    core::string m_BundleName;
    core::string m_AssetName;
    AssetBundleTypeFilter m_Filter;
    dynamic_array<SInt32> m_AssetList;
    dynamic_array<SInt32> m_PreloadList;
    Mutex m_PreloadMutex; // the preload list is read by the manager from any thread
};

// Makes the request and queues it with the preload manager; the caller owns one reference of the
// answer. Null for a streamed-scene bundle, whose assets cannot be requested.
AssetBundleLoadAssetOperation* LoadAssetFromBundleAsync(AssetBundle& bundle, const char* assetName,
                                                        const AssetBundleTypeFilter& filter);
