// Scene loading end to end over files written by the fixture writer: a first scene, a second one
// added, then a single load that replaces both while an object marked DontDestroyOnLoad survives with
// what it references; the script-side events and "OnLevelWasLoaded" in their order; activation held
// and delayed; and loads that cannot resolve, files that are missing or corrupt, and loads asked for
// from inside a load's own callback.
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/Tests/SceneManagerTestSupport.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
typedef std::vector<std::string> Names;

// One scene's source objects: "<Name>Root" (a probe referencing the shared asset) with a child, a
// render-settings level manager, an asset the scene owns, and optionally "Keeper" whose probe
// references the owned asset; the shared-assets file holds the preload data and the shared asset.
void LoadSceneTests_AddScene(const char* name, int buildIndex, bool withKeeper, std::vector<LiveObjectFile>& files,
                             std::vector<Object*>& sources)
{
    SceneTestAsset* shared = CreateObjectFromCode<SceneTestAsset>();
    shared->SetName((std::string(name) + "Shared").c_str());
    PreloadData* preload = CreateObjectFromCode<PreloadData>();
    preload->m_Assets.push_back(PPtr<Object>(shared));
    SceneTestAsset* owned = CreateObjectFromCode<SceneTestAsset>();
    owned->SetName((std::string(name) + "Owned").c_str());
    owned->m_Value = buildIndex;

    GameObject* root = CreateGameObject((std::string(name) + "Root").c_str());
    GameObject* child = CreateGameObject((std::string(name) + "Child").c_str());
    child->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
    SceneTestProbe* probe = AddComponent<SceneTestProbe>(*root);
    probe->m_Asset = PPtr<Object>(shared);
    SceneTestRenderSettings* settings = CreateObjectFromCode<SceneTestRenderSettings>();

    LiveObjectFile level{"level" + std::to_string(buildIndex), {}};
    level.objects = {{1, root},  {2, root->GetTransformPtr()},  {3, probe},   {4, child},
                     {5, child->GetTransformPtr()}, {6, settings}, {7, owned}};
    sources.insert(sources.end(), {root, settings, owned, shared, preload});
    if (withKeeper)
    {
        GameObject* keeper = CreateGameObject("Keeper");
        SceneTestProbe* keeperProbe = AddComponent<SceneTestProbe>(*keeper);
        keeperProbe->m_Asset = PPtr<Object>(owned);
        level.objects.insert(level.objects.end(),
                             {{8, keeper}, {9, keeper->GetTransformPtr()}, {10, keeperProbe}});
        sources.push_back(keeper);
    }
    files.push_back(level);
    files.push_back({"sharedassets" + std::to_string(buildIndex) + ".assets", {{1, preload}, {2, shared}}});
}
} // namespace

namespace
{
// What the scene manager answers as the active scene while a loaded scene's objects wait for their
// awake: the scene being activated whenever no scene is active (single loads).
std::vector<std::string> s_activeWhileAwaking;
void LoadSceneTests_BeforeAwake(EngineSceneHandle scene, AwakeFromLoadQueue*, int mode)
{
    SceneRecord* active = GetRuntimeSceneManager().GetActiveScene();
    s_activeWhileAwaking.push_back(std::to_string(mode) + (active != nullptr && active->GetHandle() == scene
                                                               ? " loading scene"
                                                               : " other scene"));
}
std::vector<std::string> s_activationSteps;
const SceneActivationHooks s_recordingActivation = {
    [] { s_activationSteps.push_back("keyboard"); }, [] { s_activationSteps.push_back("audio"); },
    [] { s_activationSteps.push_back("input"); },    [] { s_activationSteps.push_back("post"); },
    [] { s_activationSteps.push_back("time"); }};
std::vector<std::string> s_timings;
void LoadSceneTests_Timing(int buildIndex, float performMs, float completeMs, float integrateMs, float totalMs,
                           const char* sceneName)
{
    const bool consistent = performMs >= 0 && completeMs >= 0 && integrateMs >= 0 && totalMs >= performMs;
    s_timings.push_back(std::string(sceneName) + " " + std::to_string(buildIndex) + (consistent ? "" : " bad"));
}
} // namespace

class SceneLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelSerialization();
        char pattern[] = "/tmp/kovra_scenes_XXXXXX";
        m_Directory = mkdtemp(pattern);
        std::vector<LiveObjectFile> files;
        std::vector<Object*> sources;
        LoadSceneTests_AddScene("Town", 0, true, files, sources);
        LoadSceneTests_AddScene("Forest", 1, false, files, sources);
        LoadSceneTests_AddScene("Castle", 2, false, files, sources);
        ASSERT_TRUE(WriteLiveObjectFiles(m_Directory, files));
        DestroyLiveObjects(sources);
        // A corrupt level file for build index 4; index 3 has none at all.
        FILE* corrupt = std::fopen((m_Directory + "/level4").c_str(), "wb");
        std::fputs("not a serialized file, not even close to one", corrupt);
        std::fclose(corrupt);
        for (const LiveObjectFile& file : files)
            m_FileNames.push_back(file.name);
        m_FileNames.push_back("level4");

        InitPathNamePersistentManager();
        for (const char* name : {"level0", "level1", "level2", "level3", "level4", "sharedassets0.assets",
                                 "sharedassets1.assets", "sharedassets2.assets", "sharedassets3.assets",
                                 "sharedassets4.assets"})
            GetPersistentManager().SetPathRemap(name, (m_Directory + "/" + name).c_str());
        CreateRuntimeSceneManager();
        InstallSceneTestRecorders();
        Manager().SetBuildScenes(MakeSceneTestBuildList(
            {"Assets/Scenes/Town.kovra", "Assets/Scenes/Forest.kovra", "Assets/Scenes/Castle.kovra",
             "Assets/Scenes/Lost.kovra", "Assets/Scenes/Broken.kovra"}));
        SceneTestLog().clear();
    }

    void TearDown() override
    {
        DestroyPreloadManager();
        RemoveSceneTestRecorders();
        DestroySceneTestObjects();
        DestroyRuntimeSceneManager();
        for (int slot = kFirstLevelManager; slot < kManagerCount; ++slot)
            SetManager(slot, nullptr);
        CleanupPersistentManager();
        for (const std::string& name : m_FileNames)
            unlink((m_Directory + "/" + name).c_str());
        rmdir(m_Directory.c_str());
    }

    RuntimeSceneManager& Manager() { return GetRuntimeSceneManager(); }

    // Runs preload steps until the operation is done and nothing is queued (false after 10 s).
    static bool PumpUntilDone(AsyncOperation* operation)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((operation != nullptr && !operation->IsDone()) || GetPreloadManager().HasPendingOperations())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool WaitUntilPerformed(const PreloadManagerOperation& operation)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (operation.GetState() != kPreloadOperationPerformed)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static GameObject* FindRoot(const SceneRecord& scene, const char* name)
    {
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.GetRoots(roots);
        for (Transform* t : roots)
            if (t->GetGameObjectPtr() != nullptr && std::string(t->GetGameObjectPtr()->GetName()) == name)
                return t->GetGameObjectPtr();
        return nullptr;
    }
    static Names RootNames(const SceneRecord& scene)
    {
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.GetRoots(roots);
        Names names;
        for (Transform* t : roots)
            names.push_back(t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "?");
        return names;
    }
    static std::string H(const SceneRecord* scene) { return SceneTestHandle(scene->GetHandle()); }

    std::string m_Directory;
    std::vector<std::string> m_FileNames;
};

TEST_F(SceneLoadingTest, FirstThenAdditiveThenSingleLoadKeepsDontDestroyOnLoad)
{
    // The player's first scene, loaded synchronously over an empty active scene.
    SceneRecord* empty = Manager().CreateFirstEmptyScene();
    const std::string emptyHandle = H(empty);
    s_activeWhileAwaking.clear();
    s_timings.clear();
    s_activationSteps.clear();
    GetEngineCallbacks().sceneObjectsLoadedBeforeAwake.Register(LoadSceneTests_BeforeAwake);
    RegisterSceneLoadTimingCallback(LoadSceneTests_Timing);
    SetSceneActivationHooks(&s_recordingActivation);
    SceneTestEvents().clear();
    SceneRecord* town = Manager().LoadSceneImmediately("Assets/Scenes/Town.kovra", "level0", "sharedassets0.assets",
                                                       0, kSceneLoadFirstScene, 0);
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->GetLoadingState(), kSceneLoaded);
    EXPECT_EQ(Manager().GetActiveScene(), town);
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 1);
    EXPECT_EQ(RootNames(*town), (Names{"TownRoot", "Keeper"}));
    EXPECT_EQ(SceneTestEvents(),
              (Names{"unloaded(" + emptyHandle + ")", "active(0," + H(town) + ")", "loaded(" + H(town) + ",2)"}));
    EXPECT_EQ(SceneTestLog(), (Names{"awake TownRoot", "awake Keeper"})); // no "OnLevelWasLoaded"
    const Names singleActivation{"keyboard", "audio", "input", "post", "time"};
    EXPECT_EQ(s_activationSteps, singleActivation);
    // The scene keeps no file open.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("level0"));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("sharedassets0.assets"));
    GameObject* townRoot = FindRoot(*town, "TownRoot");
    GameObject* keeper = FindRoot(*town, "Keeper");
    ASSERT_TRUE(townRoot != nullptr && keeper != nullptr);
    ASSERT_EQ(townRoot->GetTransformPtr()->GetChildrenCount(), 1);
    EXPECT_STREQ(townRoot->GetTransformPtr()->GetChild(0)->GetName(), "TownChild");
    // References resolve within the level file and across to the shared-assets file.
    auto* townShared = dynamic_cast<SceneTestAsset*>(static_cast<Object*>(townRoot->QueryComponent<SceneTestProbe>()->m_Asset));
    ASSERT_NE(townShared, nullptr);
    EXPECT_STREQ(townShared->GetName(), "TownShared");
    auto* townOwned = dynamic_cast<SceneTestAsset*>(static_cast<Object*>(keeper->QueryComponent<SceneTestProbe>()->m_Asset));
    ASSERT_NE(townOwned, nullptr);
    EXPECT_EQ(town->GetOwnedObjects().size(), 1u);
    EXPECT_EQ(town->GetOwnedObjects()[0], townOwned->GetInstanceID());
    // The level manager read from the file is the scene's and the global one.
    Object* townSettings = GetManagerPtr(kRenderSettings);
    ASSERT_NE(townSettings, nullptr);
    EXPECT_EQ(townSettings->GetInstanceID(), town->GetLevelManagerID(1));
    EXPECT_FALSE(townSettings->IsPersistent()); // scene objects are not file assets
    const SInt32 townRootID = townRoot->GetInstanceID(), townOwnedID = townOwned->GetInstanceID(),
                 townSharedID = townShared->GetInstanceID();

    EXPECT_TRUE(Manager().DontDestroyOnLoad(keeper));

    // A second scene added to it.
    SceneTestEvents().clear();
    SceneTestLog().clear();
    LoadSceneParameters additive;
    additive.loadSceneMode = kSceneLoadAdditive;
    LoadSceneOperation* forestLoad = Manager().LoadScene("forest", -1, additive, false);
    ASSERT_NE(forestLoad, nullptr);
    ASSERT_TRUE(PumpUntilDone(forestLoad));
    SceneRecord* forest = forestLoad->GetScene();
    forestLoad->Release();
    EXPECT_EQ(Manager().GetActiveScene(), town);
    EXPECT_EQ(GetManagerPtr(kRenderSettings), townSettings); // additive loads keep the global managers
    EXPECT_EQ(RootNames(*forest), (Names{"ForestRoot"}));
    EXPECT_EQ(SceneTestEvents(), (Names{"loaded(" + H(forest) + ",1)"}));
    EXPECT_EQ(SceneTestLog(), (Names{"awake ForestRoot"}));
    EXPECT_EQ(s_activationSteps, singleActivation); // nothing more for an additive load
    const SInt32 forestRootID = FindRoot(*forest, "ForestRoot")->GetInstanceID();
    const SInt32 forestOwnedID = forest->GetOwnedObjects()[0];
    const std::string townHandle = H(town), forestHandle = H(forest);

    // A single load replaces both; the kept object and what it references survive.
    SceneTestEvents().clear();
    SceneTestLog().clear();
    LoadSceneOperation* castleLoad = Manager().LoadScene("Assets/Scenes/Castle.kovra", -1, LoadSceneParameters(), false);
    ASSERT_NE(castleLoad, nullptr);
    ASSERT_TRUE(PumpUntilDone(castleLoad)); // the unused-asset collection behind it too
    SceneRecord* castle = castleLoad->GetScene();
    castleLoad->Release();
    EXPECT_EQ(SceneTestEvents(), (Names{"unloaded(" + townHandle + ")", "unloaded(" + forestHandle + ")",
                                        "active(0," + H(castle) + ")", "loaded(" + H(castle) + ",0)"}));
    EXPECT_EQ(SceneTestLog(), (Names{"awake CastleRoot", "level Keeper 2", "level CastleRoot 2"}));
    EXPECT_EQ(s_activationSteps.size(), 2 * singleActivation.size());
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 1);
    EXPECT_EQ(Manager().GetLoadedSceneAt(0), castle);
    EXPECT_EQ(Manager().GetActiveScene(), castle);
    EXPECT_EQ(GetManagerPtr(kRenderSettings), Object::IDToPointer(castle->GetLevelManagerID(1)));
    EXPECT_EQ(Object::IDToPointer(townRootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(forestRootID), nullptr);
    EXPECT_EQ(ResolveGameObject(keeper->GetInstanceID()), keeper);
    EXPECT_EQ(keeper->GetTransformPtr()->GetOwningScene(), Manager().GetDontDestroyOnLoadScene());
    EXPECT_EQ(keeper->GetHideFlags() & kDontSaveInEditor, 0u); // the pass's protection mark is gone again
    // The unused-asset collection after the load keeps what the kept object references.
    EXPECT_EQ(Object::IDToPointer(townOwnedID), townOwned);
    EXPECT_EQ(Object::IDToPointer(townSharedID), nullptr);
    EXPECT_EQ(Object::IDToPointer(forestOwnedID), nullptr);

    GetEngineCallbacks().sceneObjectsLoadedBeforeAwake.Unregister(LoadSceneTests_BeforeAwake);
    UnregisterSceneLoadTimingCallback(LoadSceneTests_Timing);
    SetSceneActivationHooks(nullptr);
    EXPECT_EQ(s_activeWhileAwaking, (Names{"2 loading scene", "1 other scene", "0 loading scene"}));
    EXPECT_EQ(s_timings, (Names{"Town 0", "Forest 1", "Castle 2"}));
}

TEST_F(SceneLoadingTest, ActivationWaitsForPermissionAndOneMoreStep)
{
    Manager().CreateFirstEmptyScene();
    LoadSceneParameters additive;
    additive.loadSceneMode = kSceneLoadAdditive;
    for (bool held : {true, false})
    {
        SCOPED_TRACE(held ? "activation held" : "activation allowed");
        LoadSceneOperation* load = Manager().LoadScene("Town", -1, additive, false);
        ASSERT_NE(load, nullptr);
        load->SetAllowSceneActivation(!held);
        GetPreloadManager().UpdatePreloading(); // starts the loading thread
        ASSERT_TRUE(WaitUntilPerformed(*load));
        if (held)
        {
            // However many steps pass, a held activation stays at 0.9 with the scene loading.
            for (int frame = 0; frame < 6; ++frame)
            {
                GetPreloadManager().UpdatePreloading();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_FALSE(load->IsDone());
            EXPECT_FLOAT_EQ(load->GetProgress(), 0.9f);
            EXPECT_EQ(load->GetScene()->GetLoadingState(), kSceneLoading);
            load->SetAllowSceneActivation(true);
        }
        else
        {
            // The step that integrates also delays, so an allowed load activates one step later.
            // Which step integrates depends on when the loading thread finished (the step that
            // started it may already find the reading done), so only the upper bound is certain.
            GetPreloadManager().UpdatePreloading();
        }
        GetPreloadManager().UpdatePreloading();
        EXPECT_TRUE(load->IsDone());
        EXPECT_FLOAT_EQ(load->GetProgress(), 1.0f);
        EXPECT_EQ(load->GetScene()->GetLoadingState(), kSceneLoaded);
        load->Release();
    }
}

TEST_F(SceneLoadingTest, ScenesThatDoNotResolveAreNamedAndNotLoaded)
{
    Manager().CreateFirstEmptyScene();
    struct Case
    {
        const char* name;
        int buildIndex;
        const char* message;
    };
    const Case cases[] = {
        {"", 5, "Scene with build index: 5 couldn't be loaded because it has not been added to the build settings."},
        {"", -2, "Cannot load scene: Invalid scene name (empty string) and invalid build index -2"},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Nowhere", -1, "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or "
                        "the AssetBundle has not been loaded."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ScopedLogCapture capture;
        EXPECT_EQ(Manager().LoadScene(c.name, c.buildIndex, LoadSceneParameters(), false), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_TRUE(capture.Contains(c.message));
        EXPECT_EQ(Manager().GetLoadedSceneCount(), 1);
        EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    }
}

TEST_F(SceneLoadingTest, MissingOrCorruptLevelFilesLoadEmptyScenesWithAnError)
{
    Manager().CreateFirstEmptyScene();
    LoadSceneParameters additive;
    additive.loadSceneMode = kSceneLoadAdditive;
    for (int buildIndex : {3, 4})
    {
        SCOPED_TRACE(buildIndex);
        ScopedLogCapture capture;
        LoadSceneOperation* load = Manager().LoadScene("", buildIndex, additive, false);
        ASSERT_NE(load, nullptr);
        ASSERT_TRUE(PumpUntilDone(load));
        EXPECT_TRUE(capture.Contains(("The level file 'level" + std::to_string(buildIndex) + "' of scene").c_str()));
        EXPECT_EQ(load->GetScene()->GetLoadingState(), kSceneLoaded);
        EXPECT_EQ(load->GetScene()->GetRootCount(), 0);
        load->Release();
    }
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 3);
}

TEST_F(SceneLoadingTest, LoadsAskedForFromInsideALoadCallbackCompleteLater)
{
    Manager().CreateFirstEmptyScene();
    static int s_nestedCalls;
    static SceneRecord* s_nestedScene;
    s_nestedCalls = 0;
    s_nestedScene = nullptr;
    // The script hook answers the first loaded event by loading another scene, once at once and once
    // in the background.
    static const SceneScriptHooks nesting = {
        [](SInt32, int) {
            if (s_nestedCalls++ != 0)
                return;
            s_nestedScene = GetRuntimeSceneManager().LoadSceneImmediately(
                "Assets/Scenes/Forest.kovra", "level1", "sharedassets1.assets", 1, kSceneLoadAdditive, 0);
            LoadSceneParameters additive;
            additive.loadSceneMode = kSceneLoadAdditive;
            if (LoadSceneOperation* background = GetRuntimeSceneManager().LoadScene("Castle", -1, additive, false))
                background->Release();
        },
        nullptr, nullptr, nullptr, nullptr};
    SetSceneScriptHooks(&nesting);
    LoadSceneParameters additive;
    additive.loadSceneMode = kSceneLoadAdditive;
    ScopedLogCapture capture;
    LoadSceneOperation* load = Manager().LoadScene("Town", -1, additive, false);
    ASSERT_TRUE(PumpUntilDone(load));
    EXPECT_TRUE(capture.Contains("cannot be completed at once from inside the integration of a loading operation"));
    load->Release();
    ASSERT_NE(s_nestedScene, nullptr);
    EXPECT_EQ(s_nestedScene->GetLoadingState(), kSceneLoaded);
    EXPECT_EQ(s_nestedCalls, 3);
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Manager().GetLoadedSceneAt(i)->GetRootCount(), i == 1 ? 2 : 1);
}

TEST_F(SceneLoadingTest, QuitLeavesNoSceneHalfLoaded)
{
    Manager().CreateFirstEmptyScene();
    LoadSceneParameters additive;
    additive.loadSceneMode = kSceneLoadAdditive;
    LoadSceneOperation* held = Manager().LoadScene("Town", -1, additive, false);
    held->SetAllowSceneActivation(false);
    LoadSceneOperation* queued = Manager().LoadScene("Forest", -1, additive, false);
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(WaitUntilPerformed(*held));
    // Quit: the operations the thread took complete (a held activation too), the rest are dropped
    // and their scenes unloaded.
    StopPreloadManager();
    Manager().UnloadLoadingScenes();
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(held->GetScene()->GetLoadingState(), kSceneLoaded);
    EXPECT_EQ(Manager().GetLoadingSceneCount(), 0);
    for (int i = 0; i < Manager().GetLoadedSceneCount(); ++i)
        EXPECT_EQ(Manager().GetLoadedSceneAt(i)->GetLoadingState(), kSceneLoaded);
    if (!queued->IsDone())
    {
        // Never taken by the thread: its scene is gone again.
        EXPECT_EQ(queued->GetScene()->GetLoadingState(), kSceneNotLoaded);
    }
    held->Release();
    queued->Release();
}
