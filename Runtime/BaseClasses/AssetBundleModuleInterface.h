// IAssetBundle: what the rest of the engine asks of the asset-bundle module, which a build may leave
// out. Scene loading resolves scenes held by loaded bundles and their dependencies through it, the
// unused-asset collection keeps the objects that pending asset requests are loading, and file-level
// code recognises files inside bundles by their prefix. The module installs its implementation in
// the slot of ModuleInterfaces.h from its initialise hook; a null slot means no bundles.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

class Object;
struct TypeDescriptor;

class IAssetBundle
{
public:
    IAssetBundle() = default;
    IAssetBundle(const IAssetBundle&) = delete;
    IAssetBundle& operator=(const IAssetBundle&) = delete;

    // The path prefix of files inside loaded bundles.
    virtual const char* GetArchiveProtocolPrefix() const = 0;
    // A scene path or name resolved to the files of the loaded bundle that holds it; false when none.
    virtual bool ResolveSceneFiles(const char* request, core::string* outScenePath,
                                   core::string* outLevelFile, core::string* outSharedAssetsFile) = 0;
    // Extends the instance IDs with what they need from the named bundles (and theirs), then orders
    // them for loading; scriptsOnly keeps only scripts.
    virtual void CollectDependencies(const dynamic_array<core::string>& bundleNames,
                                     dynamic_array<SInt32>& instanceIDs, bool scriptsOnly) = 0;
    // Appends, ascending and once each, the instance IDs that pending asset requests are loading.
    virtual void CollectLoadingAssets(dynamic_array<SInt32>& outInstanceIDs) = 0;
    virtual bool IsAssetBundleType(const TypeDescriptor* type) const = 0;
    // For a bundle object: appends the preload ranges of the entries the path finds and answers
    // whether there were any. Anything else (null included) answers false.
    virtual bool CollectAssetPreloadObjects(Object* object, const char* path,
                                            dynamic_array<SInt32>& outInstanceIDs) = 0;

protected:
    ~IAssetBundle() = default;
};
