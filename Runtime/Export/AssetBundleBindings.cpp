// Native halves of KovraEngine.AssetBundle, AssetBundleCreateRequest and AssetBundleRequest. A
// request object holds its engine operation in m_NativePtr and the operation holds the request
// object; the request's finaliser releases the operation. Asset requests keep the script class of
// the requested type, which lives as long as the script domain.
#include "Runtime/Export/AssetBundleBindings.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The asset's script class mirrors its native type: it fits when that class is the requested one
// or derives from it.
bool AssetBundleBindings_NativeTypeFits(const TypeDescriptor& type, void* requestedClass)
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingClassPtr mirror =
        manager != nullptr ? manager->GetScriptClassForRuntimeType(type.runtimeTypeIndex) : nullptr;
    return mirror != nullptr &&
           ScriptingClassIsSubclassOf(mirror, static_cast<ScriptingClassPtr>(requestedClass));
}

// A loaded asset is judged by the class of its script object (a script-backed asset's real class).
bool AssetBundleBindings_LoadedObjectFits(Object& object, void* requestedClass)
{
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&object);
    return wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper),
                                                            static_cast<ScriptingClassPtr>(requestedClass));
}

AssetBundleTypeFilter AssetBundleBindings_Filter(ScriptingObjectPtr type)
{
    if (type == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("type"));
    AssetBundleTypeFilter filter;
    filter.matchesNativeType = &AssetBundleBindings_NativeTypeFits;
    filter.matchesLoadedObject = &AssetBundleBindings_LoadedObjectFits;
    filter.userData = ScriptingClassFromSystemType(type);
    return filter;
}

AssetBundle& AssetBundleBindings_AssetsOf(ScriptingObjectPtr self)
{
    AssetBundle* bundle = GetEngineObjectOrRaise<AssetBundle>(self);
    if (bundle->IsStreamedSceneAssetBundle())
        ScriptingRaiseException(CreateInvalidOperationException("%s", kAssetBundleStreamedSceneMessage));
    return *bundle;
}

ScriptingArrayPtr AssetBundleBindings_ObjectArray(const dynamic_array<Object*>& objects)
{
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetCoreModuleScriptingClasses().object, sizeof(void*), objects.size());
    for (size_t i = 0; array != nullptr && i < objects.size(); ++i)
        ScriptingArraySetRef(array, static_cast<UInt32>(i), GetOrCreateScriptingWrapper(objects[i]));
    return array;
}

ScriptingObjectPtr AssetBundle_CUSTOM_LoadFromFileAsync_Internal(ScriptingStringPtr path, UInt32 crc,
                                                                 UInt64 offset)
{
    const core::string file = ScriptingStringToCoreString(path);
    AssetBundleLoadAsyncOperation* operation = LoadAssetBundleFromFileAsync(file.c_str(), crc, offset);
    return NewAsyncOperationHandle(GetAssetBundleModuleScriptingClasses().assetBundleCreateRequest,
                                   operation);
}

ScriptingObjectPtr AssetBundle_CUSTOM_LoadFromFile_Internal(ScriptingStringPtr path, UInt32 crc,
                                                            UInt64 offset)
{
    const core::string file = ScriptingStringToCoreString(path);
    const AssetBundleLoadOutcome outcome = LoadAssetBundleFromFile(file.c_str(), crc, offset);
    return outcome.bundle != nullptr ? GetOrCreateScriptingWrapper(outcome.bundle) : nullptr;
}

ScriptingArrayPtr AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self,
                                                                     ScriptingStringPtr name,
                                                                     ScriptingObjectPtr type)
{
    AssetBundle& bundle = AssetBundleBindings_AssetsOf(self);
    const AssetBundleTypeFilter filter = AssetBundleBindings_Filter(type);
    dynamic_array<Object*> assets(kMemTempAlloc);
    if (filter.userData != nullptr)
        LoadAssetsFromBundle(bundle, ScriptingStringToCoreString(name).c_str(), filter, assets);
    return AssetBundleBindings_ObjectArray(assets);
}

ScriptingObjectPtr AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal(ScriptingObjectPtr self,
                                                                           ScriptingStringPtr name,
                                                                           ScriptingObjectPtr type)
{
    AssetBundle& bundle = AssetBundleBindings_AssetsOf(self);
    const AssetBundleTypeFilter filter = AssetBundleBindings_Filter(type);
    AssetBundleLoadAssetOperation* operation =
        LoadAssetFromBundleAsync(bundle, ScriptingStringToCoreString(name).c_str(), filter);
    return NewAsyncOperationHandle(GetAssetBundleModuleScriptingClasses().assetBundleRequest, operation);
}

void AssetBundle_CUSTOM_Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects)
{
    UnloadAssetBundle(GetEngineObjectOrRaise<AssetBundle>(self), unloadAllLoadedObjects);
}

ScriptingObjectPtr AssetBundleCreateRequest_Get_Custom_PropAssetBundle(ScriptingObjectPtr self)
{
    auto* operation = static_cast<AssetBundleLoadAsyncOperation*>(
        static_cast<AsyncOperation*>(GetHandleNativePtrOrRaise(self)));
    AssetBundle* bundle = WaitForAssetBundle(*operation);
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

ScriptingArrayPtr AssetBundleRequest_Get_Custom_PropAllAssets(ScriptingObjectPtr self)
{
    auto* operation = static_cast<AssetBundleLoadAssetOperation*>(
        static_cast<AsyncOperation*>(GetHandleNativePtrOrRaise(self)));
    dynamic_array<Object*> assets(kMemTempAlloc);
    operation->GetLoadedAssets(assets, false);
    return AssetBundleBindings_ObjectArray(assets);
}
} // namespace

void RegisterAssetBundleModuleInternalCalls()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.AssetBundle::LoadFromFileAsync_Internal",
         reinterpret_cast<const void*>(&AssetBundle_CUSTOM_LoadFromFileAsync_Internal)},
        {"KovraEngine.AssetBundle::LoadFromFile_Internal",
         reinterpret_cast<const void*>(&AssetBundle_CUSTOM_LoadFromFile_Internal)},
        {"KovraEngine.AssetBundle::LoadAssetWithSubAssets_Internal",
         reinterpret_cast<const void*>(&AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal)},
        {"KovraEngine.AssetBundle::LoadAssetWithSubAssetsAsync_Internal",
         reinterpret_cast<const void*>(&AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal)},
        {"KovraEngine.AssetBundle::Unload", reinterpret_cast<const void*>(&AssetBundle_CUSTOM_Unload)},
        {"KovraEngine.AssetBundleCreateRequest::get_assetBundle",
         reinterpret_cast<const void*>(&AssetBundleCreateRequest_Get_Custom_PropAssetBundle)},
        {"KovraEngine.AssetBundleRequest::get_allAssets",
         reinterpret_cast<const void*>(&AssetBundleRequest_Get_Custom_PropAllAssets)},
    };
    RegisterInternalCallEntries(entries);
}
