#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"

#include <filesystem>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

// Assets sit away from local identifiers 1 and 2, where the loader looks for the bundle object.
const SInt64 kBundleFixtureFirstAssetID = 10;

KOVRA_IMPLEMENT_OBJECT(BundleFixtureRuntimeComponent, 9401);

namespace
{
struct BundleFixture_Registrar
{
    BundleFixture_Registrar() { RegisterNativeType(BundleFixtureRuntimeComponent::s_Type); }
};
BundleFixture_Registrar s_BundleFixtureRegistrar;
} // namespace

const char* const kBundleFixtureGameObjectPath = "assets/prefab.prefab";

std::string BundleFixtureAssetPath(int index)
{
    return "assets/asset" + std::to_string(index) + ".asset";
}

namespace
{
// The serialized file of the bundle object and its assets, with their classes' type trees; empty
// when it cannot be written.
ArchiveBytes BundleFixture_WriteLiveObjects(const BundleFixtureOptions& options)
{
    // The assets are bundle objects themselves: a registered named class whose loads are visible.
    std::vector<Object*> objects;
    LiveObjectFile file;
    file.name = options.fileName;
    AssetBundle* bundle = nullptr;
    if (options.withBundleObject)
    {
        bundle = CreateObjectFromCode<AssetBundle>();
        bundle->SetAssetBundleName(options.bundleName.c_str());
        bundle->SetRuntimeCompatibility(options.runtimeCompatibility);
        file.objects.push_back({1, bundle});
        objects.push_back(bundle);
    }
    for (int i = 0; i < options.assetCount; ++i)
    {
        AssetBundle* asset = CreateObjectFromCode<AssetBundle>();
        std::string name = "asset" + std::to_string(i);
        name.append(options.assetPadding, char('a' + i % 26));
        asset->SetName(name.c_str());
        file.objects.push_back({SInt64(kBundleFixtureFirstAssetID + i), asset});
        objects.push_back(asset);
        if (bundle != nullptr)
        {
            bundle->GetPreloadTable().push_back(PPtr<Object>(asset->GetInstanceID()));
            AssetInfo info;
            info.preloadIndex = i;
            info.preloadSize = 1;
            info.asset.SetInstanceID(asset->GetInstanceID());
            const std::string key =
                size_t(i) < options.containerKeys.size() ? options.containerKeys[size_t(i)] : BundleFixtureAssetPath(i);
            bundle->GetContainer().push_back({core::string(key.c_str()), info});
        }
    }
    if (options.withGameObject)
    {
        // Sorts after every asset key, as the build tool writes them.
        GameObject* gameObject = CreateGameObject("prefab");
        file.objects.push_back({100, gameObject});
        file.objects.push_back({101, gameObject->GetTransformPtr()});
        objects.push_back(gameObject);
        if (bundle != nullptr)
        {
            AssetInfo info;
            info.preloadIndex = SInt32(bundle->GetPreloadTable().size());
            info.preloadSize = 2;
            info.asset.SetInstanceID(gameObject->GetInstanceID());
            bundle->GetPreloadTable().push_back(PPtr<Object>(gameObject->GetInstanceID()));
            bundle->GetPreloadTable().push_back(PPtr<Object>(gameObject->GetTransformPtr()->GetInstanceID()));
            bundle->GetContainer().push_back({core::string(kBundleFixtureGameObjectPath), info});
        }
    }
    if (bundle != nullptr)
    {
        if (options.aliasFirstAsset && options.assetCount > 0)
        {
            AssetBundleEntry alias = bundle->GetContainer()[0];
            alias.first = "assets/alias.asset";
            // Keys stay sorted byte-wise, as the build tool writes them.
            bundle->GetContainer().insert(bundle->GetContainer().begin(), alias);
        }
        bundle->SetStreamedSceneAssetBundle(options.sceneBundle);
        for (const auto& scene : options.sceneFiles)
            bundle->GetSceneHashes().push_back({core::string(scene.first.c_str()), core::string(scene.second.c_str())});
        bundle->BuildLookupTables();
    }

    const std::string folder = MakeArchiveTestDirectory("bundle-fixture");
    const bool written = WriteLiveObjectFiles(folder, {file});
    DestroyLiveObjects(objects);
    ArchiveBytes serialized;
    if (written)
        serialized = ReadWholeFile(folder + "/" + options.fileName);
    std::filesystem::remove_all(folder);
    return serialized;
}
} // namespace

BundleFixture BuildBundleFixture(const BundleFixtureOptions& options)
{
    BundleFixture fixture;
    const ArchiveBytes serialized =
        options.serializedFile.empty() ? BundleFixture_WriteLiveObjects(options) : options.serializedFile;
    if (serialized.empty())
        return fixture;

    ArchiveFileSet files = options.resourceFiles;
    files[options.fileName] = serialized;
    ArchiveBuildOptions build;
    build.nodeFlags = options.serializedNode ? 4 : 0;
    for (const auto& resource : options.resourceFiles)
        build.nodeFlagsByPath[resource.first] = 0;
    switch (options.compression)
    {
    case BundleFixtureCompression::Stored:
        build.compression = 0;
        fixture.bytes = BuildArchiveBytes(files, build);
        break;
    case BundleFixtureCompression::Lz4Chunked:
        build.compression = 2;
        fixture.bytes = BuildArchiveBytes(files, build);
        break;
    case BundleFixtureCompression::LzmaStreamed:
        fixture.bytes = BuildStreamedLzmaArchive(files);
        break;
    }
    // The payload is the files in map order, back to back.
    UInt32 crc = CRC32Begin();
    for (const auto& file : files)
        crc = CRC32Update(crc, file.second.data(), file.second.size());
    fixture.payloadCrc = CRC32End(crc);
    return fixture;
}
