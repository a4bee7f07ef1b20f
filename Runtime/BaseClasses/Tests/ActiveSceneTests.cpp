// The active scene as the object model sees it through the scene hooks: run-time roots (created game
// objects, clones without a parent) join the active scene's root list, per-scene level managers are
// found by absolute slot, and the main camera is the first enabled camera on the tagged-object list.
// The scene records are played by a stand-in that keeps a vector of roots per scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

// Notes the scene its transform was in when it woke: a new game object must be listed before then.
class ActiveSceneTests_SceneProbe : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(ActiveSceneTests_SceneProbe, Kovra::Component)
public:
    ActiveSceneTests_SceneProbe(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
    SceneRecord* sceneAtAwake = nullptr;
    void AwakeWithMode(int mode) override
    {
        Kovra::Component::AwakeWithMode(mode);
        sceneAtAwake = GetTransformPtr() != nullptr ? GetTransformPtr()->GetOwningScene() : nullptr;
    }
};

class ActiveSceneTests_LevelManager : public LevelGameManager
{
    KOVRA_DECLARE_OBJECT(ActiveSceneTests_LevelManager, LevelGameManager)
public:
    ActiveSceneTests_LevelManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode)
    {
    }
};

// Registered under the name the main-camera lookup asks for.
class ActiveSceneTests_Camera : public Behaviour
{
    KOVRA_DECLARE_OBJECT(ActiveSceneTests_Camera, Behaviour)
public:
    ActiveSceneTests_Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

KOVRA_IMPLEMENT_OBJECT(ActiveSceneTests_SceneProbe, -1);
KOVRA_IMPLEMENT_OBJECT(ActiveSceneTests_LevelManager, -1);
KOVRA_IMPLEMENT_OBJECT_IN(ActiveSceneTests_Camera, Camera, "", "Core", -1);

namespace
{
struct ActiveSceneTests_Registrar
{
    ActiveSceneTests_Registrar()
    {
        RegisterNativeType(ActiveSceneTests_SceneProbe::s_Type);
        RegisterNativeType(ActiveSceneTests_LevelManager::s_Type);
        RegisterNativeType(ActiveSceneTests_Camera::s_Type);
    }
};
ActiveSceneTests_Registrar s_activeSceneTestsRegistrar;

struct StandInScene
{
    std::vector<Transform*> roots;
    SInt32 levelManagers[4] = {0, 0, 0, 0};
};
StandInScene* s_activeScene = nullptr;

StandInScene& AsScene(SceneRecord* record)
{
    return *reinterpret_cast<StandInScene*>(record);
}
SceneRecord* AsRecord(StandInScene& scene)
{
    return reinterpret_cast<SceneRecord*>(&scene);
}

void StandIn_AddRoot(SceneRecord* record, Transform& t)
{
    EXPECT_EQ(t.GetSceneLink().scene, nullptr);
    EXPECT_EQ(t.GetParent(), nullptr);
    AsScene(record).roots.push_back(&t);
    t.GetSceneLink().scene = record;
}
void StandIn_RemoveRoot(Transform& t)
{
    std::vector<Transform*>& roots = AsScene(t.GetSceneLink().scene).roots;
    for (size_t i = 0; i < roots.size(); ++i)
        if (roots[i] == &t)
            roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(i));
    t.GetSceneLink().scene = nullptr;
}
SceneRecord* StandIn_ActiveScene()
{
    return s_activeScene != nullptr ? AsRecord(*s_activeScene) : nullptr;
}
SInt32 StandIn_LevelManagerID(SceneRecord* record, int index)
{
    EXPECT_TRUE(index >= 0 && index < 4) << index;
    return index >= 0 && index < 4 ? AsScene(record).levelManagers[index] : 0;
}

const TransformSceneHooks s_standInRootLists = {StandIn_AddRoot, StandIn_RemoveRoot, nullptr};
const SceneHooks s_standInSceneHooks = {
    nullptr, nullptr, nullptr, nullptr, StandIn_ActiveScene, StandIn_LevelManagerID, &s_standInRootLists};

bool ActiveSceneTests_CopyNothing(Object&, Object&)
{
    return true;
}
void ActiveSceneTests_RemapNothing(Object&, const ObjectCopyRemapTable&) {}
const ObjectCopyHooks s_copyStructureOnly = {ActiveSceneTests_CopyNothing, ActiveSceneTests_RemapNothing};

class ActiveScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_activeScene = &m_SceneA;
        SetSceneHooks(&s_standInSceneHooks);
    }
    void TearDown() override
    {
        SetSceneHooks(nullptr);
        SetObjectCopyHooks(nullptr);
        s_activeScene = nullptr;
    }
    StandInScene m_SceneA;
    StandInScene m_SceneB;
};

std::vector<Transform*> Roots(std::initializer_list<GameObject*> gameObjects)
{
    std::vector<Transform*> out;
    for (GameObject* go : gameObjects)
        out.push_back(go->GetTransformPtr());
    return out;
}

std::vector<std::string> TaggedListNames()
{
    std::vector<std::string> names;
    for (GameObject* go = GameObject::GetFirstTaggedGameObject(); go != nullptr;
         go = go->GetNextTaggedGameObject())
        names.push_back(go->GetName());
    return names;
}
} // namespace

TEST_F(ActiveScene, CreatedGameObjectsJoinTheActiveSceneBeforeTheyWake)
{
    GameObject* one = CreateGameObject("one");
    GameObject* probed =
        CreateGameObjectWithHideFlags("probed", false, 0, "ActiveSceneTests_SceneProbe", nullptr);
    EXPECT_EQ(m_SceneA.roots, Roots({one, probed}));
    EXPECT_EQ(probed->QueryComponent<ActiveSceneTests_SceneProbe>()->sceneAtAwake, AsRecord(m_SceneA));

    s_activeScene = &m_SceneB;
    GameObject* two = CreateGameObject("two");
    two->GetTransformPtr()->SetParent(one->GetTransformPtr()); // a root that gets a parent leaves
    GameObject* three = CreateGameObject("three");
    EXPECT_EQ(m_SceneA.roots, Roots({one, probed}));
    EXPECT_EQ(m_SceneB.roots, Roots({three}));

    s_activeScene = nullptr;
    GameObject* sceneless = CreateGameObject("sceneless");
    EXPECT_EQ(sceneless->GetTransformPtr()->GetOwningScene(), nullptr);

    // Built the way a loader builds one: the scene loader, not creation, lists such roots.
    s_activeScene = &m_SceneA;
    GameObject* assembled =
        static_cast<GameObject*>(Object::CreateInstanceOfType(GameObject::GetTypeStatic(), kMemBaseObject));
    AddComponent<Transform>(*assembled);
    assembled->AwakeWithMode(kDefaultAwakeFromLoad);
    EXPECT_EQ(assembled->GetTransformPtr()->GetOwningScene(), nullptr);

    // The hooks given with SetSceneHooks also unlink destroyed roots.
    DestroyObjectImmediate(one);
    DestroyObjectImmediate(three);
    EXPECT_EQ(m_SceneA.roots, Roots({probed}));
    EXPECT_TRUE(m_SceneB.roots.empty());
    DestroyObjectImmediate(probed);
    DestroyObjectImmediate(sceneless);
    DestroyObjectImmediate(assembled);
    EXPECT_TRUE(m_SceneA.roots.empty());
}

TEST_F(ActiveScene, ClonesWithoutAParentJoinTheActiveScene)
{
    SetObjectCopyHooks(&s_copyStructureOnly);
    GameObject* source = CreateGameObject("source");
    GameObject* child = CreateGameObject("child");
    child->GetTransformPtr()->SetParent(source->GetTransformPtr());
    GameObject* persistentParent = CreateGameObject("persistent");
    persistentParent->GetTransformPtr()->SetIsPersistent(true);
    ASSERT_EQ(m_SceneA.roots, Roots({source, persistentParent}));

    s_activeScene = &m_SceneB;
    GameObject* plain = static_cast<GameObject*>(InstantiateObject(*source));
    GameObject* underParent =
        static_cast<GameObject*>(InstantiateObject(*source, source->GetTransformPtr(), false));
    GameObject* refusedParent = nullptr;
    {
        ScopedLogCapture capture;
        refusedParent =
            static_cast<GameObject*>(InstantiateObject(*source, persistentParent->GetTransformPtr(), true));
        EXPECT_TRUE(capture.Contains("Cannot instantiate objects with a parent which is persistent."));
    }
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(underParent, nullptr);
    ASSERT_NE(refusedParent, nullptr);
    // Only clone roots without a parent are listed; their children hang below them.
    EXPECT_EQ(m_SceneB.roots, Roots({plain, refusedParent}));
    EXPECT_EQ(m_SceneA.roots, Roots({source, persistentParent}));
    EXPECT_EQ(plain->GetTransformPtr()->GetChild(0)->GetSceneLink().scene, nullptr);
    EXPECT_EQ(underParent->GetTransformPtr()->GetOwningScene(), AsRecord(m_SceneA));

    DestroyObjectImmediate(source);
    DestroyObjectImmediate(plain);
    DestroyObjectImmediate(refusedParent);
    persistentParent->GetTransformPtr()->SetIsPersistent(false);
    DestroyObjectImmediate(persistentParent);
    EXPECT_TRUE(m_SceneA.roots.empty());
    EXPECT_TRUE(m_SceneB.roots.empty());
}

TEST_F(ActiveScene, LevelManagersAreFoundByAbsoluteSlot)
{
    ActiveSceneTests_LevelManager* managers[4];
    for (int i = 0; i < 4; ++i)
    {
        managers[i] = CreateObjectFromCode<ActiveSceneTests_LevelManager>();
        m_SceneA.levelManagers[i] = managers[i]->GetInstanceID();
    }
    m_SceneB.levelManagers[2] = managers[3]->GetInstanceID();
    struct SlotCase
    {
        StandInScene* scene;
        int slot;
        Object* expected;
    };
    const SlotCase cases[] = {
        {&m_SceneA, 20, managers[0]}, {&m_SceneA, 21, managers[1]}, {&m_SceneA, 22, managers[2]},
        {&m_SceneA, 23, managers[3]}, {&m_SceneB, 22, managers[3]}, {&m_SceneB, 20, nullptr},
        {&m_SceneA, 19, nullptr},     {&m_SceneA, 24, nullptr},     {&m_SceneA, 0, nullptr},
        {&m_SceneA, 2, nullptr},      {&m_SceneA, -1, nullptr},     {nullptr, 22, nullptr},
    };
    for (const SlotCase& c : cases)
    {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(GetSceneLevelManager(c.scene != nullptr ? AsRecord(*c.scene) : nullptr, c.slot),
                  c.expected);
    }
    // A destroyed manager whose ID the scene still keeps answers null, as does a scene without hooks.
    DestroyObjectImmediate(managers[1]);
    EXPECT_EQ(GetSceneLevelManager(AsRecord(m_SceneA), 21), nullptr);
    SetSceneHooks(nullptr);
    EXPECT_EQ(GetSceneLevelManager(AsRecord(m_SceneA), 20), nullptr);
    for (int i : {0, 2, 3})
        DestroyObjectImmediate(managers[i]);
}

TEST(MainCamera, FirstEnabledCameraOnTheTaggedListInTheOrderObjectsEnteredIt)
{
    ASSERT_EQ(FindMainCamera(), nullptr);
    GameObject* tagOnly = CreateGameObject("tagOnly"); // tagged, no camera: skipped
    tagOnly->SetTag(kMainCameraTag);
    GameObject* untagged = CreateGameObject("untagged");
    AddComponent<ActiveSceneTests_Camera>(*untagged);
    GameObject* a = CreateGameObject("a");
    Kovra::Component* camA = AddComponent<ActiveSceneTests_Camera>(*a);
    GameObject* other = CreateGameObject("other"); // tagged with another tag and a camera
    AddComponent<ActiveSceneTests_Camera>(*other);
    other->SetTag(7);
    GameObject* b = CreateGameObject("b");
    Kovra::Component* camB = AddComponent<ActiveSceneTests_Camera>(*b);
    b->SetTag(kMainCameraTag);
    a->SetTag(kMainCameraTag);
    EXPECT_EQ(TaggedListNames(), (std::vector<std::string>{"tagOnly", "other", "b", "a"}));
    EXPECT_EQ(FindMainCamera(), camB);

    camB->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), camA);
    camB->SetEnabled(true);

    // Deactivation takes an object off the list; re-activation puts it back at the end.
    b->SetActive(false);
    EXPECT_EQ(FindMainCamera(), camA);
    b->SetActive(true);
    EXPECT_EQ(TaggedListNames(), (std::vector<std::string>{"tagOnly", "other", "a", "b"}));
    EXPECT_EQ(FindMainCamera(), camA);

    // So does an inactive parent, and leaving it again.
    GameObject* rig = CreateGameObject("rig");
    rig->SetActive(false);
    a->GetTransformPtr()->SetParent(rig->GetTransformPtr());
    EXPECT_EQ(FindMainCamera(), camB);
    a->GetTransformPtr()->SetParent(nullptr);
    EXPECT_EQ(TaggedListNames(), (std::vector<std::string>{"tagOnly", "other", "b", "a"}));

    // Untagging and destruction leave the list.
    b->SetTag(kUntaggedTag);
    EXPECT_EQ(FindMainCamera(), camA);
    DestroyObjectImmediate(a);
    EXPECT_EQ(FindMainCamera(), nullptr);
    EXPECT_EQ(TaggedListNames(), (std::vector<std::string>{"tagOnly", "other"}));
    for (GameObject* go : {tagOnly, untagged, other, b, rig})
        DestroyObjectImmediate(go);
    EXPECT_TRUE(TaggedListNames().empty());
}
