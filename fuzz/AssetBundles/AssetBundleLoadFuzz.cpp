// Fuzzes bundle loading end to end: every input is loaded as a bundle from memory (converted into
// a memory folder, mounted, its serialized files opened, its bundle object read) and, when it
// loads, every asset it names is loaded, then the bundle is unloaded with its objects.
#include <cstddef>
#include <cstdint>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
bool AssetBundleFuzz_Quiet(LogType, const char*, va_list)
{
    return true;
}

bool AssetBundleFuzz_AnyType(const TypeDescriptor&, void*)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TypeRegistry::Finalize();
    InstallMemoryFileSystem();
    InitPathNamePersistentManager();
    SetConsoleOutputHook(&AssetBundleFuzz_Quiet); // every rejected input logs why
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AssetBundleLoadOutcome outcome = LoadAssetBundleFromMemory(data, size, 0);
    if (outcome.bundle == nullptr)
        return 0;
    AssetBundleTypeFilter filter;
    filter.matchesNativeType = AssetBundleFuzz_AnyType;
    dynamic_array<Object*> assets(kMemTempAlloc);
    LoadAssetsFromBundle(*outcome.bundle, "", filter, assets);
    UnloadAssetBundle(outcome.bundle, true);
    return 0;
}
