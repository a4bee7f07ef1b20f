// Loading assets out of a loaded bundle (by path, by short name, all, by type), at once or through
// an asynchronous request (chosen at creation, loaded on the loading thread, filtered when read),
// the dependency closure the loads go through, the manager's list of what pending requests load,
// the module's interface object and its registration, what the unused-asset collection keeps for
// pending requests, and what unloading does to game objects and to the uploads' files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/AssetBundleModule.h"
#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/BaseClasses/AssetBundleModuleInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"
#include "Runtime/Core/Tests/FreshProcessCheck.h"
#include "Runtime/Resources/AsyncUploadHooks.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/UnusedAssetCollector.h"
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

bool LoadAssetsTest_AnyType(const TypeDescriptor&, void*)
{
    return true;
}

std::vector<std::string> s_loadAssetsTestClosedFiles;
void LoadAssetsTest_CloseFile(const char* path)
{
    s_loadAssetsTestClosedFiles.push_back(path);
}

std::vector<SInt32> LoadAssetsTest_Loading()
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    GetAssetBundleManager().CollectLoadingAssets(ids);
    return std::vector<SInt32>(ids.begin(), ids.end());
}

size_t LoadAssetsTest_CountOf(const ScopedLogCapture& capture, const char* text)
{
    size_t count = 0;
    for (const CapturedLogRecord& record : capture.Records())
        if (record.message.find(text) != std::string::npos)
            ++count;
    return count;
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
        m_Bundles.matchesNativeType = LoadAssetsTest_IsBundleType;
    }
    void TearDown() override
    {
        if (m_Bundle != nullptr && Object::IDToPointer(m_BundleID) == m_Bundle)
            UnloadAssetBundle(m_Bundle, true);
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        std::filesystem::remove_all(m_Folder);
        EXPECT_TRUE(LoadAssetsTest_Loading().empty()) << "a request outlived its test";
    }
    // Fixtures are built while no persistent manager is installed: a test that loads again cleans
    // it up first.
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
    SInt32 AssetID(int index) const
    {
        return m_Bundle->FindAssetsByPath(BundleFixtureAssetPath(index).c_str())
            .begin->second.asset.GetInstanceID();
    }
    std::string m_Folder;
    AssetBundle* m_Bundle = nullptr;
    SInt32 m_BundleID = 0;
    AssetBundleTypeFilter m_Bundles;
};

std::vector<std::string> LoadAssetsTest_Names(const dynamic_array<Object*>& objects)
{
    std::vector<std::string> names;
    for (Object* object : objects)
        names.push_back(static_cast<AssetBundle*>(object)->GetName());
    return names;
}
} // namespace

// A request answers what the synchronous load answers, for every way of naming assets; the assets
// it chose are listed as loading until it goes, and reading it early completes it.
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

    AssetBundleTypeFilter none;
    none.matchesNativeType = LoadAssetsTest_NoType;
    AssetBundleTypeFilter scripted = m_Bundles;
    scripted.matchesLoadedObject = LoadAssetsTest_NotAsset1;
    struct Case
    {
        const char* name;
        const AssetBundleTypeFilter* filter;
        std::vector<int> chosen; // the assets a request lists as loading, by index
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"",
         &m_Bundles,
         {0, 1, 2},
         {"asset0", "asset0", "asset1", "asset2"}}, // the alias names asset 0 again
        {nullptr, &m_Bundles, {0, 1, 2}, {"asset0", "asset0", "asset1", "asset2"}},
        {"assets/asset1.asset", &m_Bundles, {1}, {"asset1"}},
        {"asset2", &m_Bundles, {2}, {"asset2"}},              // short name
        {"ASSETS/ASSET2.ASSET", &m_Bundles, {2}, {"asset2"}}, // requests are lower-cased
        {"assets/none.asset", &m_Bundles, {}, {}},
        {"", &none, {}, {}},
        {"",
         &scripted,
         {0, 1, 2},
         {"asset0", "asset0", "asset2"}}, // loaded, then left out by the final check
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        AssetBundleLoadAssetOperation* request = LoadAssetFromBundleAsync(bundle, c.name, *c.filter);
        ASSERT_NE(request, nullptr);
        std::vector<SInt32> chosen;
        for (int index : c.chosen)
            chosen.push_back(AssetID(index));
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(LoadAssetsTest_Loading(), chosen);
        EXPECT_FALSE(request->IsDone());
        dynamic_array<Object*> early(kMemTempAlloc);
        request->GetLoadedAssets(early, false);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(LoadAssetsTest_Names(early), c.expected);
        dynamic_array<Object*> first(kMemTempAlloc);
        request->GetLoadedAssets(first, true);
        EXPECT_EQ(LoadAssetsTest_Names(first),
                  c.expected.empty() ? std::vector<std::string>() : std::vector<std::string>{c.expected[0]});
        request->Release();
        EXPECT_TRUE(LoadAssetsTest_Loading().empty());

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
    EXPECT_EQ(LoadAssetFromBundleAsync(bundle, "", bundles), nullptr);
    EXPECT_TRUE(LoadAssetsTest_Loading().empty());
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
    IAssetBundle& module = GetAssetBundleInterfaceImpl();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        core::string scene, level, shared;
        // Through the interface the scene manager calls.
        ASSERT_EQ(module.ResolveSceneFiles(c.request, &scene, &level, &shared), c.found);
        if (!c.found)
            continue;
        EXPECT_STREQ(scene.c_str(), c.scenePath);
        EXPECT_STREQ(level.c_str(), c.levelFile);
        EXPECT_STREQ(shared.c_str(), (std::string(c.levelFile) + ".sharedAssets").c_str());
    }
    SetAssetBundleModuleInterface(&module);
    EXPECT_TRUE(IsRetainedSceneFile("archive:/CAB-scenes/BuildPlayer-Cave"));
    EXPECT_FALSE(IsRetainedSceneFile("mem:/x"));
    SetAssetBundleModuleInterface(nullptr);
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

// The loading thread finds the bundle again by name: a bundle without a build name by its file's
// name; one unloaded meanwhile is reported once for each list and yields what was loaded already.
TEST_F(AssetBundleLoadAssets, TheLoadingThreadFindsTheBundleAgainOrReportsItGone)
{
    struct Case
    {
        const char* what;
        const char* bundleName;
        bool unloadBeforePerform;
        size_t goneErrors;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"named bundle", "fixture", false, 0, {"asset0", "asset1"}},
        {"bundle without a build name", "", false, 0, {"asset0", "asset1"}},
        {"unloaded before the loading thread ran", "fixture", true, 2, {"asset1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BundleFixtureOptions options;
        options.bundleName = c.bundleName;
        Load(options);
        ASSERT_NE(m_Bundle, nullptr);
        // One asset is loaded before the request is made.
        dynamic_array<Object*> already(kMemTempAlloc);
        ASSERT_TRUE(LoadAssetsFromBundle(*m_Bundle, BundleFixtureAssetPath(1).c_str(), m_Bundles, already));
        ASSERT_EQ(already.size(), 1u);
        Object* keptAsset = already[0];
        const std::string lookupName = AssetBundleManager::GetLookupName(*m_Bundle).c_str();
        EXPECT_FALSE(lookupName.empty());

        // A fresh preload manager starts its loading thread only at its next step: nothing is
        // performed before the request is read.
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        ScopedLogCapture capture;
        AssetBundleLoadAssetOperation* request = LoadAssetFromBundleAsync(*m_Bundle, "", m_Bundles);
        ASSERT_NE(request, nullptr);
        EXPECT_FALSE(GetPreloadManager().IsLoadingThreadRunning());
        if (c.unloadBeforePerform)
        {
            UnloadAssetBundle(m_Bundle, false);
            m_Bundle = nullptr;
        }
        dynamic_array<Object*> result(kMemTempAlloc);
        request->GetLoadedAssets(result, false);
        EXPECT_EQ(LoadAssetsTest_Names(result), c.expected);
        const std::string gone = "AssetBundle '" + lookupName + "' was already unloaded.";
        EXPECT_EQ(LoadAssetsTest_CountOf(capture, gone.c_str()), c.goneErrors);
        EXPECT_EQ(LoadAssetsTest_CountOf(capture, "was already unloaded."),
                  c.goneErrors); // under no other name
        request->Release();
        if (m_Bundle != nullptr)
            UnloadAssetBundle(m_Bundle, true);
        else
            DestroyObjectImmediate(keptAsset);
        m_Bundle = nullptr;
        CleanupPersistentManager(); // the next fixture is built without one
    }
}

TEST_F(AssetBundleLoadAssets, ARequestOnAnUnloadedBundleWarnsAndCompletesEmpty)
{
    Load(BundleFixtureOptions());
    ASSERT_NE(m_Bundle, nullptr);
    UnloadAssetBundle(m_Bundle, true);
    m_Bundle = nullptr;
    ScopedLogCapture capture;
    AssetBundleLoadAssetOperation* request =
        KOVRA_NEW(AssetBundleLoadAssetOperation, kMemFile)(m_BundleID, "fixture", "", m_Bundles);
    EXPECT_TRUE(
        capture.Contains("AssetBundleRequest won't complete. Asset bundle fixture was already unloaded."));
    EXPECT_TRUE(request->GetAssetList().empty());
    GetPreloadManager().AddToQueue(request);
    dynamic_array<Object*> result(kMemTempAlloc);
    request->GetLoadedAssets(result, false);
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(result.empty());
    request->Release();
}

// A loaded asset that nothing references is collected, unless a pending request is loading it.
TEST_F(AssetBundleLoadAssets, TheCollectionKeepsWhatPendingRequestsLoad)
{
    ModuleRegistry registry;
    RegisterAssetBundleModule(registry);
    registry.GetInitializeHooks().Invoke();
    ASSERT_EQ(GetAssetBundleModuleInterface(), &GetAssetBundleInterfaceImpl());
    Load(BundleFixtureOptions());
    ASSERT_NE(m_Bundle, nullptr);
    for (bool pending : {true, false})
    {
        SCOPED_TRACE(pending ? "a request is pending" : "no request");
        dynamic_array<Object*> loaded(kMemTempAlloc);
        ASSERT_TRUE(LoadAssetsFromBundle(*m_Bundle, BundleFixtureAssetPath(0).c_str(), m_Bundles, loaded));
        ASSERT_EQ(loaded.size(), 1u);
        const SInt32 assetID = loaded[0]->GetInstanceID();
        loaded[0]->SetHideFlags(0); // the fixture's assets are bundle objects, which are never collected
        AssetBundleLoadAssetOperation* request =
            pending ? LoadAssetFromBundleAsync(*m_Bundle, BundleFixtureAssetPath(0).c_str(), m_Bundles)
                    : nullptr;
        CollectUnusedAssets(false, false);
        EXPECT_EQ(Object::IDToPointer(assetID) != nullptr, pending);
        if (request != nullptr)
        {
            dynamic_array<Object*> result(kMemTempAlloc);
            request->GetLoadedAssets(result, false);
            ASSERT_EQ(result.size(), 1u);
            EXPECT_EQ(result[0]->GetInstanceID(), assetID);
            request->Release();
            CollectUnusedAssets(false, false);
            EXPECT_EQ(Object::IDToPointer(assetID), nullptr);
        }
    }
    registry.GetCleanupHooks().Invoke();
    EXPECT_EQ(GetAssetBundleModuleInterface(), nullptr);
}

TEST_F(AssetBundleLoadAssets, TheModuleInterfaceAnswersForBundlesOnly)
{
    ModuleRegistry registry;
    RegisterAssetBundleModule(registry);
    ASSERT_EQ(registry.GetModuleDescriptors().size(), 1u);
    EXPECT_EQ(registry.GetModuleDescriptors()[0]->requiredComponentCount, 0u);
    // A stand-in installed first stays, and the module's clean-up leaves it alone.
    IAssetBundle& module = GetAssetBundleInterfaceImpl();
    char standInSlot = 0; // only ever compared, never called
    IAssetBundle* standIn = reinterpret_cast<IAssetBundle*>(&standInSlot);
    SetAssetBundleModuleInterface(standIn);
    registry.GetInitializeHooks().Invoke();
    EXPECT_EQ(GetAssetBundleModuleInterface(), standIn);
    registry.GetCleanupHooks().Invoke();
    EXPECT_EQ(GetAssetBundleModuleInterface(), standIn);
    SetAssetBundleModuleInterface(nullptr);

    BundleFixtureOptions options;
    options.assetCount = 3;
    options.aliasFirstAsset = true;
    Load(options);
    ASSERT_NE(m_Bundle, nullptr);
    EXPECT_STREQ(module.GetArchiveProtocolPrefix(), "archive:/");
    EXPECT_TRUE(module.IsAssetBundleType(AssetBundle::GetTypeStatic()));
    EXPECT_FALSE(module.IsAssetBundleType(GameObject::GetTypeStatic()));
    EXPECT_FALSE(module.IsAssetBundleType(nullptr));

    GameObject& other = *CreateGameObject("other");
    struct Case
    {
        const char* what;
        Object* object;
        const char* path;
        bool found;
        std::vector<SInt32> appended;
    };
    const Case cases[] = {
        {"path of one asset", m_Bundle, "assets/asset2.asset", true, {AssetID(2)}},
        {"short name", m_Bundle, "asset1", true, {AssetID(1)}},
        {"second entry of the first asset", m_Bundle, "alias", true, {AssetID(0)}},
        {"unknown path", m_Bundle, "assets/none.asset", false, {}},
        {"not a bundle", &other, "asset1", false, {}},
        {"no object", nullptr, "asset1", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<SInt32> ids(kMemTempAlloc);
        ids.push_back(-7); // appended to, never replaced
        EXPECT_EQ(module.CollectAssetPreloadObjects(c.object, c.path, ids), c.found);
        std::vector<SInt32> expected{-7};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(std::vector<SInt32>(ids.begin(), ids.end()), expected);
    }
    DestroyObjectImmediate(&other);
}

// Components added at run time to a game object of the bundle go with it; without unloading
// everything both stay, cut loose from the file. The uploads let go of every file of the bundle.
TEST_F(AssetBundleLoadAssets, UnloadingTakesRunTimeComponentsWithTheBundlesGameObjects)
{
    const AsyncUploadHooks uploads = {nullptr, nullptr, nullptr, &LoadAssetsTest_CloseFile};
    SetAsyncUploadHooks(&uploads);
    AssetBundleTypeFilter anything;
    anything.matchesNativeType = LoadAssetsTest_AnyType;
    for (bool unloadAll : {true, false})
    {
        SCOPED_TRACE(unloadAll ? "unload all" : "keep objects");
        BundleFixtureOptions options;
        options.withGameObject = true;
        options.resourceFiles["CAB-fixture.resS"] = ArchiveBytes(16, 7);
        Load(options);
        ASSERT_NE(m_Bundle, nullptr);
        dynamic_array<Object*> loaded(kMemTempAlloc);
        ASSERT_TRUE(LoadAssetsFromBundle(*m_Bundle, kBundleFixtureGameObjectPath, anything, loaded));
        ASSERT_EQ(loaded.size(), 1u);
        ASSERT_TRUE(loaded[0]->Is<GameObject>());
        GameObject& gameObject = static_cast<GameObject&>(*loaded[0]);
        const SInt32 gameObjectID = gameObject.GetInstanceID();
        const SInt32 transformID = gameObject.GetTransformPtr()->GetInstanceID();
        const SInt32 runtimeID = AddComponent<BundleFixtureRuntimeComponent>(gameObject)->GetInstanceID();

        s_loadAssetsTestClosedFiles.clear();
        UnloadAssetBundle(m_Bundle, unloadAll);
        m_Bundle = nullptr;
        EXPECT_EQ(s_loadAssetsTestClosedFiles,
                  (std::vector<std::string>{"archive:/CAB-fixture/CAB-fixture",
                                            "archive:/CAB-fixture/CAB-fixture.resS"}));
        for (SInt32 id : {gameObjectID, transformID, runtimeID})
            EXPECT_EQ(Object::IDToPointer(id) == nullptr, unloadAll) << id;
        if (!unloadAll)
        {
            EXPECT_FALSE(gameObject.IsPersistent());
            EXPECT_EQ(gameObject.GetComponentCount(), 2);
            DestroyObjectImmediate(&gameObject);
        }
        CleanupPersistentManager(); // the next fixture is built without one
    }
    SetAsyncUploadHooks(nullptr);
}

// The fixture writer runs before any persistent manager: in a process that has loaded nothing yet
// the game object and its transform must still be written with their fields, or the bundle is
// refused.
TEST_F(AssetBundleLoadAssets, AGameObjectWrittenBeforeAnyLoadIsReadBack)
{
    ExpectInFreshProcess(
        [] {
            BundleFixtureOptions options;
            options.withGameObject = true;
            AssetBundleTypeFilter anything;
            anything.matchesNativeType = LoadAssetsTest_AnyType;
            const std::string folder = MakeArchiveTestDirectory("bundle-first-write");
            const std::string path = folder + "/bundle";
            WriteWholeFile(path, BuildBundleFixture(options).bytes);
            InitPathNamePersistentManager();
            AssetBundle* bundle = LoadAssetBundleFromFile(path.c_str(), 0, 0).bundle;
            dynamic_array<Object*> loaded(kMemTempAlloc);
            const bool found =
                bundle != nullptr && LoadAssetsFromBundle(*bundle, kBundleFixtureGameObjectPath, anything, loaded);
            const bool isGameObject = found && loaded.size() == 1 && loaded[0]->Is<GameObject>();
            const GameObject* gameObject = isGameObject ? static_cast<GameObject*>(loaded[0]) : nullptr;
            std::fprintf(stderr, "bundle %d game object '%s' with %d components\n", bundle != nullptr,
                         gameObject != nullptr ? gameObject->GetName() : "",
                         gameObject != nullptr ? gameObject->GetComponentCount() : 0);
            std::filesystem::remove_all(folder);
        },
        "bundle 1 game object 'prefab' with 1 components\n");
}

// A loaded bundle destroyed as an object (not unloaded) closes what its load opened, as an unload
// that keeps its objects: nothing may keep pointing at the freed bundle or its reader, and the same
// bundle loads again.
TEST_F(AssetBundleLoadAssets, DestroyingALoadedBundleObjectUnloadsItKeepingItsObjects)
{
    struct Case
    {
        const char* what;
        void (*destroy)(Object* object);
    };
    const Case cases[] = {
        {"destroyed immediately", [](Object* object) { DestroyObjectImmediate(object); }},
        {"destroyed as a single object", [](Object* object) { DestroySingleObject(object); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(BundleFixtureOptions());
        ASSERT_NE(m_Bundle, nullptr);
        dynamic_array<Object*> loaded(kMemTempAlloc);
        ASSERT_TRUE(LoadAssetsFromBundle(*m_Bundle, BundleFixtureAssetPath(0).c_str(), m_Bundles, loaded));
        ASSERT_EQ(loaded.size(), 1u);
        Object* asset = loaded[0];
        const SInt32 assetID = asset->GetInstanceID();

        c.destroy(m_Bundle);
        m_Bundle = nullptr;
        AssetBundleManager& manager = GetAssetBundleManager();
        manager.GetLock().ReadLock();
        EXPECT_EQ(manager.FindAssetBundleByName("fixture"), nullptr);
        EXPECT_EQ(manager.FindAssetBundleByName("cab-fixture"), nullptr); // the file-derived name
        manager.GetLock().ReadUnlock();
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-fixture/CAB-fixture"));
        ASSERT_EQ(Object::IDToPointer(assetID), asset);
        EXPECT_FALSE(asset->IsPersistent());

        AssetBundleLoadOutcome again = LoadAssetBundleFromFile((m_Folder + "/bundle").c_str(), 0, 0);
        ASSERT_NE(again.bundle, nullptr) << again.message.c_str();
        UnloadAssetBundle(again.bundle, true);
        DestroyObjectImmediate(asset);
        CleanupPersistentManager(); // the next fixture is built without one
    }
}
