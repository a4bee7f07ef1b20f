#include "script-api/assetbundle/AssetBundle.h"

#include "script-api/core/InternalCall.h"

namespace kovraengine
{
namespace
{
// What LoadAllAssetsOfType passes: the engine reads an empty name as every asset.
aotrun::String* AssetBundle_EveryAssetName()
{
    return aotrun::Str("");
}

void AssetBundle_RequireType(aotrun::TypeObject* type)
{
    if (type == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException", "The type of the assets to load is null.");
}
} // namespace

AOTRUN_REGISTER_CLASS(AssetBundleCreateRequest, kAssetBundleModuleAssembly, "KovraEngine",
                      "AssetBundleCreateRequest")
void AssetBundleCreateRequest::Describe(aotrun::ClassBuilder<AssetBundleCreateRequest>& builder)
{
    builder.Method<&AssetBundleCreateRequest::get_assetBundle>("get_assetBundle");
}

AssetBundle* AssetBundleCreateRequest::get_assetBundle()
{
    using Fn = aotrun::Object* (*)(AssetBundleCreateRequest*);
    return static_cast<AssetBundle*>(
        KOVRA_ICALL(Fn, "KovraEngine.AssetBundleCreateRequest::get_assetBundle()")(this));
}

AOTRUN_REGISTER_CLASS(AssetBundleRequest, kAssetBundleModuleAssembly, "KovraEngine", "AssetBundleRequest")
void AssetBundleRequest::Describe(aotrun::ClassBuilder<AssetBundleRequest>& builder)
{
    builder.Method<&AssetBundleRequest::get_allAssets>("get_allAssets");
}

aotrun::ArrayBase* AssetBundleRequest::get_allAssets()
{
    using Fn = aotrun::ArrayBase* (*)(AssetBundleRequest*);
    return KOVRA_ICALL(Fn, "KovraEngine.AssetBundleRequest::get_allAssets()")(this);
}

AOTRUN_REGISTER_CLASS(AssetBundleRecompressOperation, kAssetBundleModuleAssembly, "KovraEngine",
                      "AssetBundleRecompressOperation")
void AssetBundleRecompressOperation::Describe(aotrun::ClassBuilder<AssetBundleRecompressOperation>&) {}

AOTRUN_REGISTER_CLASS(AssetBundle, kAssetBundleModuleAssembly, "KovraEngine", "AssetBundle")
void AssetBundle::Describe(aotrun::ClassBuilder<AssetBundle>& builder)
{
    builder.Method<&AssetBundle::LoadFromFileAsync>("LoadFromFileAsync");
    builder.Method<&AssetBundle::LoadFromFileAsync_Internal>("LoadFromFileAsync_Internal");
    builder.Method<&AssetBundle::LoadFromFile>("LoadFromFile");
    builder.Method<&AssetBundle::LoadFromFile_Internal>("LoadFromFile_Internal");
    builder.Method<&AssetBundle::LoadAllAssetsOfType>("LoadAllAssetsOfType");
    builder.Method<&AssetBundle::LoadAllAssetsOfTypeAsync>("LoadAllAssetsOfTypeAsync");
    builder.Method<&AssetBundle::LoadAssetWithSubAssets_Internal>("LoadAssetWithSubAssets_Internal");
    builder.Method<&AssetBundle::LoadAssetWithSubAssetsAsync_Internal>(
        "LoadAssetWithSubAssetsAsync_Internal");
    builder.Method<&AssetBundle::Unload>("Unload");
}

AssetBundleCreateRequest* AssetBundle::LoadFromFileAsync(aotrun::String* path)
{
    return LoadFromFileAsync_Internal(path, 0, 0);
}

AssetBundleCreateRequest* AssetBundle::LoadFromFileAsync_Internal(aotrun::String* path, uint32_t crc,
                                                                  uint64_t offset)
{
    using Fn = aotrun::Object* (*)(aotrun::String*, uint32_t, uint64_t);
    return static_cast<AssetBundleCreateRequest*>(KOVRA_ICALL(
        Fn, "KovraEngine.AssetBundle::LoadFromFileAsync_Internal(System.String,System.UInt32,System.UInt64)")(
        path, crc, offset));
}

AssetBundle* AssetBundle::LoadFromFile(aotrun::String* path)
{
    return LoadFromFile_Internal(path, 0, 0);
}

AssetBundle* AssetBundle::LoadFromFile_Internal(aotrun::String* path, uint32_t crc, uint64_t offset)
{
    using Fn = aotrun::Object* (*)(aotrun::String*, uint32_t, uint64_t);
    return static_cast<AssetBundle*>(KOVRA_ICALL(
        Fn, "KovraEngine.AssetBundle::LoadFromFile_Internal(System.String,System.UInt32,System.UInt64)")(
        path, crc, offset));
}

aotrun::ArrayBase* AssetBundle::LoadAllAssetsOfType(aotrun::TypeObject* type)
{
    AssetBundle_RequireType(type);
    return LoadAssetWithSubAssets_Internal(AssetBundle_EveryAssetName(), type);
}

AssetBundleRequest* AssetBundle::LoadAllAssetsOfTypeAsync(aotrun::TypeObject* type)
{
    AssetBundle_RequireType(type);
    return LoadAssetWithSubAssetsAsync_Internal(AssetBundle_EveryAssetName(), type);
}

aotrun::ArrayBase* AssetBundle::LoadAssetWithSubAssets_Internal(aotrun::String* name,
                                                                aotrun::TypeObject* type)
{
    using Fn = aotrun::ArrayBase* (*)(AssetBundle*, aotrun::String*, aotrun::TypeObject*);
    return KOVRA_ICALL(
        Fn, "KovraEngine.AssetBundle::LoadAssetWithSubAssets_Internal(System.String,System.Type)")(this, name,
                                                                                                   type);
}

AssetBundleRequest* AssetBundle::LoadAssetWithSubAssetsAsync_Internal(aotrun::String* name,
                                                                      aotrun::TypeObject* type)
{
    using Fn = aotrun::Object* (*)(AssetBundle*, aotrun::String*, aotrun::TypeObject*);
    return static_cast<AssetBundleRequest*>(KOVRA_ICALL(
        Fn, "KovraEngine.AssetBundle::LoadAssetWithSubAssetsAsync_Internal(System.String,System.Type)")(
        this, name, type));
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    KOVRA_ICALL(void (*)(AssetBundle*, bool), "KovraEngine.AssetBundle::Unload(System.Boolean)")
    (this, unloadAllLoadedObjects);
}

// Touching each class's StaticClass() registers it (and keeps this object file in the program).
void RegisterAssetBundleModuleScriptClasses()
{
    aotrun::Class* const classes[] = {
        AssetBundle::StaticClass(),
        AssetBundleCreateRequest::StaticClass(),
        AssetBundleRequest::StaticClass(),
        AssetBundleRecompressOperation::StaticClass(),
    };
    (void)classes;
}
} // namespace kovraengine
