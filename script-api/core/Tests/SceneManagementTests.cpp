// Scenes through the script API: queries by handle, the active-scene change with its refusals, and
// the scene events as the engine raises them into the script side, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/SceneManagement.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
using kovraengine::SceneManagement::LoadSceneMode;
using kovraengine::SceneManagement::Scene;
using kovraengine::SceneManagement::SceneManager;

std::vector<std::string> s_sceneTestsEvents;

void SceneTests_Loaded(Scene scene, LoadSceneMode mode)
{
    s_sceneTestsEvents.push_back("loaded(" + std::to_string(scene.m_Handle) + "," + std::to_string(int(mode)) + ")");
}
void SceneTests_Unloaded(Scene scene)
{
    s_sceneTestsEvents.push_back("unloaded(" + std::to_string(scene.m_Handle) + ")");
}
void SceneTests_ActiveChanged(Scene previous, Scene next)
{
    s_sceneTestsEvents.push_back("active(" + std::to_string(previous.m_Handle) + "," + std::to_string(next.m_Handle) +
                                 ")");
}

class ScriptSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateRuntimeSceneManager();
        m_Loaded = aotrun::MakeDelegateStatic<SceneManager::SceneLoadedAction, &SceneTests_Loaded>();
        m_Unloaded = aotrun::MakeDelegateStatic<SceneManager::SceneUnloadedAction, &SceneTests_Unloaded>();
        m_Active = aotrun::MakeDelegateStatic<SceneManager::ActiveSceneChangedAction, &SceneTests_ActiveChanged>();
        SceneManager::add_sceneLoaded(m_Loaded);
        SceneManager::sceneUnloaded.Add(m_Unloaded);
        SceneManager::activeSceneChanged.Add(m_Active);
        s_sceneTestsEvents.clear();
    }
    void TearDown() override
    {
        SceneManager::remove_sceneLoaded(m_Loaded);
        SceneManager::sceneUnloaded.Remove(m_Unloaded);
        SceneManager::activeSceneChanged.Remove(m_Active);
        DestroyRuntimeSceneManager();
    }
    static std::string Active(SInt32 previous, SInt32 next)
    {
        return "active(" + std::to_string(previous) + "," + std::to_string(next) + ")";
    }
    SceneManager::SceneLoadedAction* m_Loaded = nullptr;
    SceneManager::SceneUnloadedAction* m_Unloaded = nullptr;
    SceneManager::ActiveSceneChangedAction* m_Active = nullptr;
};
} // namespace

TEST_F(ScriptSceneTest, ActiveSceneChangesReachScriptsInOrder)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    SceneRecord* first = manager.CreateFirstEmptyScene();
    SceneRecord* second = manager.CreateEmptyScene(0);
    const SInt32 a = first->GetHandle();
    const SInt32 b = second->GetHandle();
    EXPECT_EQ(s_sceneTestsEvents, (std::vector<std::string>{Active(0, a)}));
    EXPECT_EQ(SceneManager::GetActiveScene().m_Handle, a);

    s_sceneTestsEvents.clear();
    EXPECT_FALSE(SceneManager::SetActiveScene(Scene{a})); // already active: no event
    EXPECT_TRUE(SceneManager::SetActiveScene(Scene{b}));
    EXPECT_EQ(s_sceneTestsEvents, (std::vector<std::string>{Active(a, b)}));

    // Unloading the active scene first moves activity to the first other loaded scene.
    s_sceneTestsEvents.clear();
    EXPECT_TRUE(manager.UnloadScene(second, true));
    EXPECT_EQ(s_sceneTestsEvents, (std::vector<std::string>{Active(b, a), "unloaded(" + std::to_string(b) + ")"}));
    // The handle outlives its scene: equal values, empty answers.
    const Scene gone{b};
    EXPECT_TRUE(Scene::op_Equality(gone, Scene{b}));
    EXPECT_FALSE(gone.IsValid());
    EXPECT_EQ(gone.get_name(), nullptr);
}

TEST_F(ScriptSceneTest, EngineRaisedLoadEventCarriesTheModeItStartedWith)
{
    SceneManager::Internal_SceneLoaded(Scene{6}, LoadSceneMode::Additive);
    SceneManager::Internal_SceneLoaded(Scene{8}, LoadSceneMode::Single);
    EXPECT_EQ(s_sceneTestsEvents, (std::vector<std::string>{"loaded(6,1)", "loaded(8,0)"}));
}

TEST_F(ScriptSceneTest, QueriesAndRefusalsByHandle)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    SceneRecord* first = manager.CreateFirstEmptyScene();
    const Scene none{};
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.get_name(), nullptr);
    EXPECT_EQ(none.get_buildIndex(), -1);
    EXPECT_EQ(none.get_rootCount(), 0);
    EXPECT_EQ(none.get_loadingState(), 0);
    const Scene scene{first->GetHandle()};
    EXPECT_TRUE(scene.IsValid());
    EXPECT_TRUE(scene.get_isLoaded());
    EXPECT_EQ(scene.get_loadingState(), 2);

    EXPECT_EQ(SceneManager::get_sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetSceneAt(0).m_Handle, first->GetHandle());
    aotrun::Exception* outOfRange = coretests::Raised([] { SceneManager::GetSceneAt(1); });
    EXPECT_EQ(coretests::MessageOf(outOfRange), "Scene index \"1\" is out of range.");
    EXPECT_EQ(CoreTest_RaisedClass([] { SceneManager::GetSceneAt(-1); }), "IndexOutOfRangeException");

    struct Refusal
    {
        SInt32 handle;
        const char* message;
    };
    const Refusal refusals[] = {
        {0, "SceneManager.SetActiveScene failed; invalid scene"},
        {12345, "SceneManager.SetActiveScene failed; invalid scene"},
        {manager.GetDontDestroyOnLoadScene()->GetHandle(),
         "SceneManager.SetActiveScene failed; the internal DontDestroyOnLoad scene cannot be set active."},
    };
    for (const Refusal& r : refusals)
    {
        aotrun::Exception* raised = coretests::Raised([&] { SceneManager::SetActiveScene(Scene{r.handle}); });
        EXPECT_EQ(CoreTest_RaisedClass([&] { SceneManager::SetActiveScene(Scene{r.handle}); }), "ArgumentException");
        EXPECT_EQ(coretests::MessageOf(raised), r.message);
    }
}

TEST(Scene, EqualityAndHashUseTheHandleOnly)
{
    const Scene a{4};
    EXPECT_EQ(a.GetHashCode(), 4);
    EXPECT_TRUE(a.Equals(aotrun::BoxOf(Scene{4})));
    EXPECT_FALSE(a.Equals(aotrun::BoxOf(Scene{6})));
    EXPECT_FALSE(a.Equals(aotrun::BoxOf(int32_t(4)))); // same bits, another class
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(Scene::op_Inequality(a, Scene{6}));
}

TEST_F(ScriptSceneTest, RefusedLoadsLogTheEnginesReasonAndGiveNoOperation)
{
    GetRuntimeSceneManager().CreateFirstEmptyScene();
    using kovraengine::SceneManagement::LoadSceneParameters;
    struct Case
    {
        const char* name; // null: by index
        int32_t index;
        const char* logged;
    };
    const Case cases[] = {
        {"Missing", -1, "Scene 'Missing' couldn't be loaded because it has not been added to the build settings"},
        {nullptr, 3, "Scene with build index: 3 couldn't be loaded because it has not been added to the build settings."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        ScopedLogCapture capture;
        aotrun::Object* operation =
            c.name ? SceneManager::LoadSceneAsync(aotrun::Str(c.name), LoadSceneParameters{LoadSceneMode::Additive, 0})
                   : SceneManager::LoadSceneAsyncByIndexWithMode(c.index, LoadSceneMode::Single);
        EXPECT_EQ(operation, nullptr);
        EXPECT_TRUE(capture.Contains(c.logged));
    }
    // A refused synchronous load answers the last scene of the list.
    ScopedLogCapture capture;
    const Scene last = SceneManager::LoadSceneWithMode(aotrun::Str("Missing"), LoadSceneMode::Single);
    EXPECT_EQ(last.m_Handle, SceneManager::GetSceneAt(SceneManager::get_sceneCount() - 1).m_Handle);
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(ScriptSceneTest, RootGameObjectsFillTheCallersListInRootOrder)
{
    SceneRecord* first = GetRuntimeSceneManager().CreateFirstEmptyScene();
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    coretests::NewGameObjectWrapper("RootA", &a);
    coretests::NewGameObjectWrapper("RootB", &b);
    const Scene scene{first->GetHandle()};
    ASSERT_EQ(scene.get_rootCount(), first->GetRootCount());
    const int32_t rootCount = scene.get_rootCount();
    ASSERT_GE(rootCount, 2); // the two new objects are roots of the active scene

    auto* list = aotrun::New<aotrun::List<kovraengine::GameObject*>>();
    list->Add(nullptr); // stale content goes
    const int32_t version = list->m_Version;
    scene.GetRootGameObjectsInto(list);
    EXPECT_EQ(list->get_Count(), rootCount);
    EXPECT_GE(list->get_Capacity(), rootCount);
    EXPECT_NE(list->m_Version, version);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    first->GetRoots(roots);
    for (int32_t i = 0; i < rootCount; ++i)
        EXPECT_EQ(list->get_Item(i)->m_CachedPtr, static_cast<void*>(roots[i]->GetGameObjectPtr())) << i;
    EXPECT_EQ(scene.GetRootGameObjects()->Length(), uint32_t(rootCount));

    EXPECT_EQ(CoreTest_RaisedClass([] { Scene{}.GetRootGameObjects(); }), "ArgumentException");
    EXPECT_EQ(CoreTest_RaisedClass([&] { scene.GetRootGameObjectsInto(nullptr); }), "NullReferenceException");
}
