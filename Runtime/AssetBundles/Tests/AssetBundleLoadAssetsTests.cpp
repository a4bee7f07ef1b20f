// Loading assets out of a loaded bundle (by path, by short name, all, by type) and the dependency
// closure the loads go through.
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
bool LoadAssetsTest_IsBundleType(const TypeDescriptor& type, void*)
{
    return type.IsDerivedFrom(AssetBundle::GetTypeStatic());
}

bool LoadAssetsTest_NoType(const TypeDescriptor&, void*)
{
    return false;
}

// Judges loaded objects by name, as the script layer judges them by their real class.
bool LoadAssetsTest_NotAsset1(Object& object, void*)
{
    return std::string(static_cast<AssetBundle&>(object).GetName()) != "asset1";
}

class AssetBundleLoadAssets : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallMemoryFileSystem();
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        m_Folder = MakeArchiveTestDirectory("bundle-assets");
    }
    void TearDown() override
    {
        if (m_Bundle != nullptr && Object::IDToPointer(m_BundleID) == m_Bundle)
            UnloadAssetBundle(m_Bundle, true);
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        std::filesystem::remove_all(m_Folder);
    }
    AssetBundle& Load(const BundleFixtureOptions& options)
    {
        const std::string path = m_Folder + "/bundle";
        WriteWholeFile(path, BuildBundleFixture(options).bytes);
        InitPathNamePersistentManager();
        AssetBundleLoadOutcome outcome = LoadAssetBundleFromFile(path.c_str(), 0, 0);
        EXPECT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
        m_Bundle = outcome.bundle;
        m_BundleID = m_Bundle != nullptr ? m_Bundle->GetInstanceID() : 0;
        return *m_Bundle;
    }
    std::string m_Folder;
    AssetBundle* m_Bundle = nullptr;
    SInt32 m_BundleID = 0;
};

std::vector<std::string> LoadAssetsTest_Names(const dynamic_array<Object*>& objects)
{
    std::vector<std::string> names;
    for (Object* object : objects)
        names.push_back(static_cast<AssetBundle*>(object)->GetName());
    return names;
}
} // namespace

TEST_F(AssetBundleLoadAssets, SelectsByPathNameOrAllAndFiltersByType)
{
    BundleFixtureOptions options;
    options.assetCount = 3;
    options.aliasFirstAsset = true;
    AssetBundle& bundle = Load(options);
    ASSERT_NE(m_Bundle, nullptr);
    // Nothing but the bundle object is loaded yet.
    for (const AssetBundleEntry* e = bundle.GetAllAssets().begin; e != bundle.GetAllAssets().end; ++e)
        EXPECT_EQ(Object::IDToPointer(e->second.asset.GetInstanceID()), nullptr) << e->first.c_str();

    AssetBundleTypeFilter bundles;
    bundles.matchesNativeType = LoadAssetsTest_IsBundleType;
    AssetBundleTypeFilter none;
    none.matchesNativeType = LoadAssetsTest_NoType;
    AssetBundleTypeFilter scripted = bundles;
    scripted.matchesLoadedObject = LoadAssetsTest_NotAsset1;
    struct Case
    {
        const char* name;
        const AssetBundleTypeFilter* filter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", &bundles, {"asset0", "asset0", "asset1", "asset2"}}, // the alias names asset 0 again
        {nullptr, &bundles, {"asset0", "asset0", "asset1", "asset2"}},
        {"assets/asset1.asset", &bundles, {"asset1"}},
        {"asset2", &bundles, {"asset2"}},              // short name
        {"ASSETS/ASSET2.ASSET", &bundles, {"asset2"}}, // requests are lower-cased
        {"assets/none.asset", &bundles, {}},
        {"", &none, {}},
        {"", &scripted, {"asset0", "asset0", "asset2"}}, // loaded, then left out by the final check
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        dynamic_array<Object*> loaded(kMemTempAlloc);
        ASSERT_TRUE(LoadAssetsFromBundle(bundle, c.name, *c.filter, loaded));
        EXPECT_EQ(LoadAssetsTest_Names(loaded), c.expected);
    }
}

TEST_F(AssetBundleLoadAssets, SceneBundlesRefuseAssetLoads)
{
    BundleFixtureOptions options;
    options.sceneBundle = true;
    AssetBundle& bundle = Load(options);
    ASSERT_NE(m_Bundle, nullptr);
    AssetBundleTypeFilter bundles;
    bundles.matchesNativeType = LoadAssetsTest_IsBundleType;
    dynamic_array<Object*> loaded(kMemTempAlloc);
    EXPECT_FALSE(LoadAssetsFromBundle(bundle, "", bundles, loaded));
    EXPECT_TRUE(loaded.empty());
    const SInt32 first = bundle.GetAllAssets().begin->second.asset.GetInstanceID();
    EXPECT_EQ(Object::IDToPointer(first), nullptr);
}

TEST_F(AssetBundleLoadAssets, ClosureExpandsOnlyWhatIsNotLoadedAndNamesAGoneBundle)
{
    BundleFixtureOptions options;
    options.assetCount = 3;
    AssetBundle& bundle = Load(options);
    ASSERT_NE(m_Bundle, nullptr);
    AssetBundleManager& manager = GetAssetBundleManager();
    std::vector<SInt32> assets;
    for (const AssetBundleEntry* e = bundle.GetAllAssets().begin; e != bundle.GetAllAssets().end; ++e)
        assets.push_back(e->second.asset.GetInstanceID());

    // An asset's own preload range is itself here; the closure adds nothing more and orders by file.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    ids.push_back(assets[2]);
    ids.push_back(assets[0]);
    manager.CollectDependenciesByName("fixture", ids, false);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], assets[0]);
    EXPECT_EQ(ids[1], assets[2]);

    // Scripts-only keeps no plain asset.
    dynamic_array<SInt32> scripts(kMemTempAlloc);
    scripts.push_back(assets[1]);
    manager.CollectDependenciesByName("fixture", scripts, true);
    EXPECT_TRUE(scripts.empty());

    ScopedLogCapture capture;
    dynamic_array<SInt32> unchanged(kMemTempAlloc);
    unchanged.push_back(assets[1]);
    manager.CollectDependenciesByName("no-such-bundle", unchanged, false);
    EXPECT_TRUE(capture.Contains("AssetBundle 'no-such-bundle' was already unloaded."));
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_EQ(unchanged[0], assets[1]);
}

namespace
{
BundleFixtureOptions SceneBundleTest_Options(const char* fileName)
{
    BundleFixtureOptions options;
    options.fileName = fileName;
    options.sceneBundle = true;
    options.containerKeys = {"Assets/Levels/Cave.kovra", "Assets/Levels/Lake.kovra"};
    options.sceneFiles = {{"Assets/Levels/Lake.kovra", "BuildPlayer-lake-1234"}};
    return options;
}
} // namespace

TEST_F(AssetBundleLoadAssets, SceneRequestsResolveToTheFilesOfTheBundleThatHoldsThem)
{
    Load(SceneBundleTest_Options("CAB-scenes"));
    ASSERT_NE(m_Bundle, nullptr);
    struct Case
    {
        const char* request;
        bool found;
        const char* scenePath;
        const char* levelFile;
    };
    const Case cases[] = {
        {"Assets/Levels/Cave.kovra", true, "Assets/Levels/Cave.kovra", "archive:/CAB-scenes/BuildPlayer-Cave"},
        {"Levels/Cave", true, "Assets/Levels/Cave.kovra", "archive:/CAB-scenes/BuildPlayer-Cave"},
        {"Cave", true, "Assets/Levels/Cave.kovra", "archive:/CAB-scenes/BuildPlayer-Cave"},
        {"Lake", true, "Assets/Levels/Lake.kovra", "archive:/CAB-scenes/BuildPlayer-lake-1234"},
        {"Levels/Lake.kovra", true, "Assets/Levels/Lake.kovra", "archive:/CAB-scenes/BuildPlayer-lake-1234"},
        {"cave", false, "", ""}, // scene names compare by exact bytes
        {"Levels/Nowhere", false, "", ""},
        {"Assets/Levels/Cave.kovra/", false, "", ""},
    };
    const SceneAssetBundleHooks* hooks = GetSceneAssetBundleHooks();
    ASSERT_NE(hooks, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        core::string scene, level, shared;
        // Through the hook the scene manager calls.
        ASSERT_EQ(hooks->findScene(c.request, &scene, &level, &shared), c.found);
        if (!c.found)
            continue;
        EXPECT_STREQ(scene.c_str(), c.scenePath);
        EXPECT_STREQ(level.c_str(), c.levelFile);
        EXPECT_STREQ(shared.c_str(), (std::string(c.levelFile) + ".sharedAssets").c_str());
    }
    EXPECT_TRUE(hooks->isRetainedFile("archive:/CAB-scenes/BuildPlayer-Cave"));
    EXPECT_FALSE(hooks->isRetainedFile("mem:/x"));
    // A scene bundle is not found by name.
    GetAssetBundleManager().GetLock().ReadLock();
    EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("fixture"), nullptr);
    GetAssetBundleManager().GetLock().ReadUnlock();
}

TEST_F(AssetBundleLoadAssets, ASceneHeldByTwoBundlesStaysWithTheFirst)
{
    const std::string second = m_Folder + "/second";
    WriteWholeFile(second, BuildBundleFixture(SceneBundleTest_Options("CAB-other")).bytes);
    AssetBundle& first = Load(SceneBundleTest_Options("CAB-scenes"));
    ASSERT_NE(m_Bundle, nullptr);
    ScopedLogCapture capture;
    AssetBundleLoadOutcome other = LoadAssetBundleFromFile(second.c_str(), 0, 0);
    ASSERT_NE(other.bundle, nullptr);
    EXPECT_TRUE(capture.Contains(
        "Scene 'Assets/Levels/Cave.kovra' from AssetBundle 'fixture' is already registered with another AssetBundle 'fixture'."));
    core::string level;
    ASSERT_TRUE(GetAssetBundleManager().ResolveSceneFiles("Cave", nullptr, &level, nullptr));
    EXPECT_STREQ(level.c_str(), "archive:/CAB-scenes/BuildPlayer-Cave");
    // The refused bundle's unload must not take the first bundle's scenes with it.
    UnloadAssetBundle(other.bundle, true);
    EXPECT_TRUE(GetAssetBundleManager().ResolveSceneFiles("Levels/Cave", nullptr, &level, nullptr));
    UnloadAssetBundle(&first, true);
    m_Bundle = nullptr;
    EXPECT_FALSE(GetAssetBundleManager().ResolveSceneFiles("Cave", nullptr, &level, nullptr));
}
