#include "Runtime/AssetBundles/AssetBundleModule.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/AssetBundleModuleInterface.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"

namespace
{
class AssetBundleInterfaceImpl final : public IAssetBundle
{
public:
    const char* GetArchiveProtocolPrefix() const override { return GetAssetBundleArchiveProtocolPrefix(); }

    bool ResolveSceneFiles(const char* request, core::string* outScenePath, core::string* outLevelFile,
                           core::string* outSharedAssetsFile) override
    {
        return GetAssetBundleManager().ResolveSceneFiles(request, outScenePath, outLevelFile,
                                                         outSharedAssetsFile);
    }

    void CollectDependencies(const dynamic_array<core::string>& bundleNames,
                             dynamic_array<SInt32>& instanceIDs, bool scriptsOnly) override
    {
        GetAssetBundleManager().CollectDependencies(nullptr, bundleNames, instanceIDs, scriptsOnly, false);
    }

    void CollectLoadingAssets(dynamic_array<SInt32>& outInstanceIDs) override
    {
        GetAssetBundleManager().CollectLoadingAssets(outInstanceIDs);
    }

    bool IsAssetBundleType(const TypeDescriptor* type) const override
    {
        return type == AssetBundle::GetTypeStatic();
    }

    bool CollectAssetPreloadObjects(Object* object, const char* path,
                                    dynamic_array<SInt32>& outInstanceIDs) override
    {
        if (object == nullptr || !object->Is<AssetBundle>() || path == nullptr)
            return false;
        const AssetBundle& bundle = static_cast<const AssetBundle&>(*object);
        const AssetBundleRange range = bundle.FindAssetsByPath(path);
        for (const AssetBundleEntry* entry = range.begin; entry != range.end; ++entry)
            bundle.AppendPreloadRange(entry->second.preloadIndex, entry->second.preloadSize, outInstanceIDs);
        return !range.empty();
    }
};

AssetBundleInterfaceImpl s_AssetBundleInterface;

// No component of this module requires another.
const ModuleDescriptor kAssetBundleModuleDescriptor = {nullptr, 0};

void AssetBundleModule_Initialize()
{
    if (GetAssetBundleModuleInterface() == nullptr)
        SetAssetBundleModuleInterface(&s_AssetBundleInterface);
}

void AssetBundleModule_Nothing() {}

// Only its own interface: a stand-in installed in its place is left to whoever installed it.
void AssetBundleModule_Cleanup()
{
    if (GetAssetBundleModuleInterface() == &s_AssetBundleInterface)
        SetAssetBundleModuleInterface(nullptr);
}
} // namespace

IAssetBundle& GetAssetBundleInterfaceImpl()
{
    return s_AssetBundleInterface;
}

void RegisterAssetBundleModule(ModuleRegistry& registry)
{
    registry.AddModuleDescriptor(&kAssetBundleModuleDescriptor);
    registry.GetSecondaryHooks().Register(&AssetBundleModule_Nothing);
    registry.GetInitializeHooks().Register(&AssetBundleModule_Initialize);
    registry.GetCleanupHooks().Register(&AssetBundleModule_Cleanup);
}
