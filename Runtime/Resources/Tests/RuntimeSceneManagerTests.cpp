// The scene manager's bookkeeping without loading: root lists as the object model fills them, scene
// queries and resolution, the active scene and its level managers, DontDestroyOnLoad, unloading,
// merging and the state changes of a single load's destroy pass.
#include "Runtime/BaseClasses/AssetBundleModuleInterface.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/Resources/Tests/SceneManagerTestSupport.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"

namespace
{
std::vector<std::string> SceneManagerTests_RootNames(const SceneRecord& scene)
{
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene.GetRoots(roots);
    std::vector<std::string> names;
    for (Transform* t : roots)
        names.push_back(t->GetGameObjectPtr()->GetName());
    EXPECT_EQ(static_cast<int>(names.size()), scene.GetRootCount());
    return names;
}
typedef std::vector<std::string> Names;
} // namespace

TEST_F(SceneManagerTest, RootListsFollowCreationReparentingAndDestruction)
{
    SceneRecord* first = Manager().CreateFirstEmptyScene();
    GameObject* a = CreateGameObject("a");
    GameObject* b = CreateGameObject("b");
    GameObject* c = CreateGameObject("c");
    EXPECT_EQ(SceneManagerTests_RootNames(*first), (Names{"a", "b", "c"}));
    EXPECT_EQ(a->GetTransformPtr()->GetOwningScene(), first);

    // A root that gets a parent leaves the list; its owning scene is its tree's.
    b->GetTransformPtr()->SetParent(a->GetTransformPtr());
    EXPECT_EQ(SceneManagerTests_RootNames(*first), (Names{"a", "c"}));
    EXPECT_EQ(b->GetTransformPtr()->GetOwningScene(), first);

    // A child made a root joins the list of the scene it belonged to, at the end, even while another
    // scene is active.
    SceneRecord* second = Manager().CreateEmptyScene(0);
    ASSERT_TRUE(Manager().SetActiveScene(second));
    b->GetTransformPtr()->SetParent(nullptr);
    EXPECT_EQ(SceneManagerTests_RootNames(*first), (Names{"a", "c", "b"}));
    GameObject* d = CreateGameObject("d");
    EXPECT_EQ(SceneManagerTests_RootNames(*second), (Names{"d"}));

    // Destroyed roots leave their list.
    DestroyObjectImmediate(c);
    EXPECT_EQ(SceneManagerTests_RootNames(*first), (Names{"a", "b"}));
    DestroyObjectImmediate(d);
    EXPECT_EQ(second->GetRootCount(), 0);
}

TEST_F(SceneManagerTest, ReparentingAcrossScenesReactivatesOnlyBetweenPhysicsWorlds)
{
    static SInt32 s_nextPhysicsScene;
    s_nextPhysicsScene = 100;
    static const PhysicsSceneHooks physics3D = {[] { return s_nextPhysicsScene++; }, nullptr, nullptr};
    SetScenePhysicsHooks(nullptr, &physics3D);
    SceneRecord* plainA = Manager().CreateFirstEmptyScene();
    SceneRecord* plainB = Manager().CreateEmptyScene(0);
    SceneRecord* ownWorld = Manager().CreateEmptyScene(kScenePhysics3D);
    SetScenePhysicsHooks(nullptr, nullptr);
    EXPECT_EQ(plainA->GetPhysicsScene3D(), -1);
    EXPECT_EQ(ownWorld->GetPhysicsScene3D(), 100);

    struct Case
    {
        SceneRecord* parentScene;
        int reactivations;
    };
    const Case cases[] = {{plainB, 0}, {ownWorld, 1}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Manager().SetActiveScene(plainA) || Manager().GetActiveScene() == plainA);
        GameObject* mover = CreateGameObject("mover");
        auto* counter = AddComponent<SceneTestActivationCounter>(*mover);
        ASSERT_TRUE(Manager().SetActiveScene(c.parentScene));
        GameObject* parent = CreateGameObject("parent");
        const int awakesBefore = counter->awakes;
        SceneTestEvents().clear();
        mover->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        EXPECT_EQ(counter->deactivations, c.reactivations);
        EXPECT_EQ(counter->awakes - awakesBefore, c.reactivations);
        EXPECT_EQ(SceneTestEvents(), (Names{"moved(mover," + SceneTestHandle(plainA->GetHandle()) + ")"}));
        DestroyObjectImmediate(parent);
    }
}

TEST_F(SceneManagerTest, QueriesIgnoreLetterCase)
{
    SceneBuildList list = MakeBuildList({"Assets/Levels/Forest.kovra", "Assets/Levels/forest.kovra",
                                         "Assets/Menus/Title.kovra", "Other/Cave.kovra"});
    struct Case
    {
        const char* query;
        int index;
    };
    const Case cases[] = {
        {"forest", 0},       {"FOREST", 0},          {"Title", 2}, {"Assets/Menus/Title.kovra", 2},
        {"menus/title", 2}, {"Other/Cave", 3},     {"Other/cave.KOVRA", 3},
        {"Cave", 3},        {"Forest.kovra", -1},   {"", -1},     {"Levels", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(list.GetSceneIndex(c.query), c.index);
    }
}

TEST_F(SceneManagerTest, ResolvingFollowsTheBuildListAndNamesTheFailure)
{
    Manager().SetBuildScenes(MakeBuildList({"Assets/A.kovra", "Assets/B.kovra", "Assets/C.kovra"}));
    struct Case
    {
        const char* name;
        int buildIndex;
        int resolvedIndex; // -1: fails
    };
    const Case cases[] = {{"", 1, 1},   {"ignored", 2, 2}, {"", 3, -1}, {"", -2, -1},
                          {"b", -1, 1}, {"", -1, -1},      {"D", -1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.buildIndex));
        ResolvedScene scene;
        EXPECT_EQ(Manager().ResolveScene(c.name, c.buildIndex, &scene), c.resolvedIndex >= 0);
        EXPECT_EQ(scene.buildIndex, c.resolvedIndex);
        if (c.resolvedIndex >= 0)
        {
            EXPECT_EQ(std::string(scene.levelPath.c_str()), "level" + std::to_string(c.resolvedIndex));
            EXPECT_EQ(std::string(scene.sharedAssetsPath.c_str()),
                      "sharedassets" + std::to_string(c.resolvedIndex) + ".assets");
        }
        else
            EXPECT_TRUE(scene.scenePath.empty() && scene.levelPath.empty() && scene.sharedAssetsPath.empty());
    }
}

namespace
{
// One bundled scene, "Arena", whose files are under the prefix the module names.
class SceneManagerTest_Bundles final : public IAssetBundle
{
public:
    const char* GetArchiveProtocolPrefix() const override { return prefix; }
    bool ResolveSceneFiles(const char* request, core::string* scenePath, core::string* levelPath,
                           core::string* sharedPath) override
    {
        if (CompareCaseInsensitive(request, "arena") != 0)
            return false;
        *scenePath = "Assets/Bundled/Arena.kovra";
        *levelPath = "archive:/CAB-1/CAB-1";
        *sharedPath = "archive:/CAB-1/CAB-1.sharedAssets";
        return true;
    }
    void CollectDependencies(const dynamic_array<core::string>&, dynamic_array<SInt32>&, bool) override {}
    void CollectLoadingAssets(dynamic_array<SInt32>&) override {}
    bool IsAssetBundleType(const TypeDescriptor*) const override { return false; }
    bool CollectAssetPreloadObjects(Object*, const char*, dynamic_array<SInt32>&) override { return false; }
    const char* prefix = "archive:/";
};
} // namespace

TEST_F(SceneManagerTest, ScenesFromRetainedBundlesResolveFirst)
{
    Manager().SetBuildScenes(MakeBuildList({"Assets/Arena.kovra"}));
    SceneManagerTest_Bundles bundles;
    SetAssetBundleModuleInterface(&bundles);
    for (const char* prefix : {"archive:/", "elsewhere:/"})
    {
        SCOPED_TRACE(prefix);
        bundles.prefix = prefix;
        const bool retained = strcmp(prefix, "archive:/") == 0;
        EXPECT_EQ(IsRetainedSceneFile("archive:/CAB-1/CAB-1"), retained);
        ResolvedScene scene;
        ASSERT_TRUE(Manager().ResolveScene("Arena", -1, &scene));
        // A bundle whose files are no longer under the bundle prefix falls back to the build list.
        EXPECT_STREQ(scene.levelPath.c_str(), retained ? "archive:/CAB-1/CAB-1" : "level0");
        EXPECT_EQ(scene.buildIndex, retained ? -1 : 0);
    }
    SetAssetBundleModuleInterface(nullptr);
    EXPECT_FALSE(IsRetainedSceneFile("archive:/CAB-1/CAB-1"));
}

TEST_F(SceneManagerTest, ActiveSceneChangesInstallLevelManagersAndTellScripts)
{
    SceneRecord* first = Manager().CreateFirstEmptyScene();
    SceneRecord* second = Manager().CreateEmptyScene(0);
    EXPECT_EQ(SceneTestEvents(), (Names{"active(0," + SceneTestHandle(first->GetHandle()) + ")"}));
    EXPECT_EQ(Manager().GetActiveScene(), first);

    // Empty scenes get a new manager of every class that exists, named after its class.
    Object* render = Object::IDToPointer(second->GetLevelManagerID(1));
    ASSERT_NE(render, nullptr);
    EXPECT_STREQ(render->GetName(), "RenderSettings");
    EXPECT_EQ(static_cast<SceneTestRenderSettings*>(render)->awakeModes, std::vector<int>{0});
    EXPECT_EQ(second->GetLevelManagerID(0), 0); // no occlusion-culling class here
    EXPECT_NE(second->GetLevelManagerID(2), 0);
    EXPECT_EQ(GetManagerPtr(kRenderSettings), Object::IDToPointer(first->GetLevelManagerID(1)));

    SceneTestEvents().clear();
    EXPECT_FALSE(Manager().SetActiveScene(first)); // already active
    EXPECT_TRUE(Manager().SetActiveScene(second));
    EXPECT_EQ(GetManagerPtr(kRenderSettings), render);
    EXPECT_EQ(GetSceneLevelManager(second, kLightmapSettings), GetManagerPtr(kLightmapSettings));
    EXPECT_EQ(SceneTestEvents(), (Names{"active(" + SceneTestHandle(first->GetHandle()) + "," +
                                        SceneTestHandle(second->GetHandle()) + ")"}));
    // The DontDestroyOnLoad scene is never in the loaded list, yet is found by its handle.
    SceneRecord* dontDestroy = Manager().GetDontDestroyOnLoadScene();
    EXPECT_EQ(Manager().GetSceneByHandle(dontDestroy->GetHandle()), dontDestroy);
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 2);
    EXPECT_EQ(Manager().GetSceneByHandle(second->GetHandle()), second);
    EXPECT_EQ(Manager().GetSceneByHandle(12345), nullptr);
    EXPECT_TRUE(second->GetHandle() < 0 && second->GetHandle() % 2 == 0);
}

TEST_F(SceneManagerTest, RegisteringLevelManagersKeepsTheFirstOfAClass)
{
    SceneRecord* scene = Manager().CreateFirstEmptyScene();
    auto* one = CreateObjectFromCode<SceneTestRenderSettings>();
    auto* two = CreateObjectFromCode<SceneTestRenderSettings>();
    AwakeFromLoadQueue queue;
    queue.Add(*one);
    queue.Add(*two);
    ScopedLogCapture capture;
    Manager().RegisterLevelManagers(scene, queue);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("Multiple managers are loaded of type: RenderSettings"));
    EXPECT_EQ(scene->GetLevelManagerID(1), one->GetInstanceID());
    EXPECT_NE(scene->GetLevelManagerID(2), 0); // created: the queue had none
}

TEST_F(SceneManagerTest, DontDestroyOnLoadMovesWholeRootGameObjects)
{
    SceneRecord* scene = Manager().CreateFirstEmptyScene();
    SceneRecord* keep = Manager().GetDontDestroyOnLoadScene();
    GameObject* root = CreateGameObject("root");
    GameObject* child = CreateGameObject("child");
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    auto* counter = AddComponent<SceneTestActivationCounter>(*root);
    SceneTestEvents().clear();

    EXPECT_TRUE(Manager().DontDestroyOnLoad(counter)); // a component moves its game object
    EXPECT_EQ(SceneManagerTests_RootNames(*keep), (Names{"root"}));
    EXPECT_EQ(scene->GetRootCount(), 0);
    EXPECT_EQ(child->GetTransformPtr()->GetOwningScene(), keep);
    EXPECT_EQ(SceneTestEvents(), (Names{"moved(root," + SceneTestHandle(scene->GetHandle()) + ")"}));
    EXPECT_EQ(counter->deactivations, 0); // no physics world between the two

    SceneTestEvents().clear();
    EXPECT_TRUE(Manager().DontDestroyOnLoad(root)); // again: no change
    EXPECT_TRUE(SceneTestEvents().empty());

    ScopedLogCapture capture;
    EXPECT_FALSE(Manager().DontDestroyOnLoad(child));
    EXPECT_TRUE(capture.Contains("DontDestroyOnLoad only work for root GameObjects or components on root "
                                 "GameObjects."));
    capture.Clear();
    SceneTestRenderSettings* notAGameObject = CreateObjectFromCode<SceneTestRenderSettings>();
    EXPECT_FALSE(Manager().DontDestroyOnLoad(notAGameObject));
    EXPECT_FALSE(Manager().DontDestroyOnLoad(nullptr));
    EXPECT_EQ(capture.Count(), 0u);
    DestroySingleObject(notAGameObject);

    core::hash_set<SInt32> kept;
    Manager().CollectDontDestroyReferences(kept);
    EXPECT_EQ(kept.count(child->GetInstanceID()), 1u);
    EXPECT_EQ(kept.count(counter->GetInstanceID()), 1u);
}

TEST_F(SceneManagerTest, UnloadingTheLastSceneIsRefused)
{
    SceneRecord* only = Manager().CreateFirstEmptyScene();
    CreateGameObject("stays");
    ScopedLogCapture capture;
    EXPECT_FALSE(Manager().UnloadScene(only, true));
    EXPECT_TRUE(capture.Contains("Unloading the last loaded scene (build index: -1), is not supported."));
    EXPECT_EQ(only->GetRootCount(), 1);
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 1);
    EXPECT_EQ(only->GetLoadingState(), kSceneLoaded);
}

TEST_F(SceneManagerTest, UnloadingTheActiveSceneSwitchesFirstThenDestroysItsContents)
{
    SceneRecord* first = Manager().CreateFirstEmptyScene();
    SceneRecord* second = Manager().CreateEmptyScene(0);
    const SInt32 firstHandle = first->GetHandle();
    GameObject* doomed = CreateGameObject("doomed");
    const SInt32 doomedID = doomed->GetInstanceID();
    auto* owned = CreateObjectFromCode<SceneTestLightmapSettings>();
    const SInt32 ownedID = owned->GetInstanceID();
    first->GetOwnedObjects().push_back(ownedID);
    const SInt32 managerID = first->GetLevelManagerID(1);
    first->AddReference(); // keep the record readable after the list lets go
    SceneTestEvents().clear();

    EXPECT_TRUE(Manager().UnloadScene(first, true));
    EXPECT_EQ(SceneTestEvents(), (Names{"active(" + SceneTestHandle(firstHandle) + "," +
                                            SceneTestHandle(second->GetHandle()) + ")",
                                        "unloaded(" + SceneTestHandle(firstHandle) + ")"}));
    EXPECT_EQ(Object::IDToPointer(doomedID), nullptr);
    EXPECT_EQ(Object::IDToPointer(ownedID), nullptr);
    EXPECT_EQ(Object::IDToPointer(managerID), nullptr);
    EXPECT_EQ(first->GetLoadingState(), kSceneNotLoaded);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 1);
    EXPECT_EQ(Manager().GetActiveScene(), second);
    EXPECT_EQ(GetManagerPtr(kRenderSettings), Object::IDToPointer(second->GetLevelManagerID(1)));
    EXPECT_FALSE(Manager().UnloadScene(first, true)); // no longer listed
    first->Release();
}

TEST_F(SceneManagerTest, MergingMovesRootsAndUnloadsTheSource)
{
    SceneRecord* active = Manager().CreateFirstEmptyScene();
    SceneRecord* other = Manager().CreateEmptyScene(0);
    const SInt32 otherHandle = other->GetHandle();
    CreateGameObject("a");
    Manager().SetActiveScene(other);
    CreateGameObject("b");
    CreateGameObject("c");
    Manager().SetActiveScene(active);

    SceneTestEvents().clear();
    Manager().MergeScenes(active, active);
    EXPECT_TRUE(SceneTestEvents().empty());

    Manager().MergeScenes(other, active);
    EXPECT_EQ(SceneManagerTests_RootNames(*active), (Names{"a", "b", "c"}));
    const std::string o = SceneTestHandle(otherHandle), a = SceneTestHandle(active->GetHandle());
    EXPECT_EQ(SceneTestEvents(), (Names{"moved(b," + o + ")", "moved(c," + o + ")", "merged(" + o + "," + a + ")",
                                        "unloaded(" + o + ")"}));
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 1);
    EXPECT_EQ(Manager().GetSceneByHandle(otherHandle), nullptr);
}

TEST_F(SceneManagerTest, SingleLoadDestroyPassDropsEveryLoadedScene)
{
    SceneRecord* first = Manager().CreateFirstEmptyScene();
    SceneRecord* second = Manager().CreateEmptyScene(0);
    GameObject* doomed = CreateGameObject("doomed");
    const SInt32 doomedID = doomed->GetInstanceID();
    GameObject* kept = CreateGameObject("kept");
    Manager().DontDestroyOnLoad(kept);
    kept->SetHideFlags(kDontSaveInEditor); // the loader's protection mark for what the kept scene reaches
    const SInt32 firstHandle = first->GetHandle(), secondHandle = second->GetHandle();
    SceneTestEvents().clear();
    {
        ScopedLogCapture capture;
        DestroySceneObjectsForLoad();
    }
    EXPECT_EQ(SceneTestEvents(), (Names{"unloaded(" + SceneTestHandle(firstHandle) + ")",
                                        "unloaded(" + SceneTestHandle(secondHandle) + ")"}));
    EXPECT_EQ(Object::IDToPointer(doomedID), nullptr);
    EXPECT_EQ(ResolveGameObject(kept->GetInstanceID()), kept);
    EXPECT_EQ(kept->GetTransformPtr()->GetOwningScene(), Manager().GetDontDestroyOnLoadScene());
    EXPECT_EQ(Manager().GetLoadedSceneCount(), 0);
    EXPECT_EQ(Manager().GetActiveScene(), nullptr);
    EXPECT_EQ(GetManagerPtr(kRenderSettings), nullptr);
    // Nothing active: objects created now belong to no scene.
    GameObject* loose = CreateGameObject("loose");
    EXPECT_EQ(loose->GetTransformPtr()->GetOwningScene(), nullptr);
    EXPECT_EQ(GetOwningSceneHandle(*loose), ~UInt64(0));
    EXPECT_EQ(GetOwningSceneHandle(*kept), UInt64(1) << 63);
}
