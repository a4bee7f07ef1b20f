// KovraEngine.AssetBundle, an engine object that stands for a loaded asset bundle, and its two
// requests: AssetBundleCreateRequest (loading a bundle) and AssetBundleRequest (loading assets out
// of one). Both requests are engine operations (AsyncOperation) with no state of their own.
#pragma once
#include "script-api/core/AsyncOperation.h"
#include "script-api/core/Object.h"

namespace kovraengine
{
inline constexpr const char* kAssetBundleModuleAssembly = "KovraEngine.AssetBundleModule.dll";

class AssetBundle;

class AssetBundleCreateRequest : public AsyncOperation
{
    AOTRUN_CLASS(AssetBundleCreateRequest, AsyncOperation)
    // The loaded bundle, or null; waits for the load when it is not done yet.
    AssetBundle* get_assetBundle();
};

class AssetBundleRequest : public AsyncOperation
{
    AOTRUN_CLASS(AssetBundleRequest, AsyncOperation)
    // Every loaded asset of the request's type; completes the request first when it is not done.
    aotrun::ArrayBase* get_allAssets();
};

// The engine's class table requires it; no operation of this engine creates one.
class AssetBundleRecompressOperation : public AsyncOperation
{
    AOTRUN_CLASS(AssetBundleRecompressOperation, AsyncOperation)
};

class AssetBundle : public Object
{
    AOTRUN_CLASS(AssetBundle, Object)
    static AssetBundleCreateRequest* LoadFromFileAsync(aotrun::String* path);
    static AssetBundleCreateRequest* LoadFromFileAsync_Internal(aotrun::String* path, uint32_t crc,
                                                                uint64_t offset);
    static AssetBundle* LoadFromFile(aotrun::String* path);
    static AssetBundle* LoadFromFile_Internal(aotrun::String* path, uint32_t crc, uint64_t offset);

    // Every asset of the type, sub-assets included; a null type raises before the engine is asked.
    aotrun::ArrayBase* LoadAllAssetsOfType(aotrun::TypeObject* type);
    AssetBundleRequest* LoadAllAssetsOfTypeAsync(aotrun::TypeObject* type);
    // The assets of the type with the name (every asset for an empty name), sub-assets included.
    aotrun::ArrayBase* LoadAssetWithSubAssets_Internal(aotrun::String* name, aotrun::TypeObject* type);
    AssetBundleRequest* LoadAssetWithSubAssetsAsync_Internal(aotrun::String* name, aotrun::TypeObject* type);
    void Unload(bool unloadAllLoadedObjects);
};

// Registers the module's classes (and with them its assembly) before the script runtime manager
// looks them up by name.
void RegisterAssetBundleModuleScriptClasses();
} // namespace kovraengine
