// Component search by type object: native, script-class and interface matches, the self, child and
// parent walks with their activity rules, the three kinds of result (one wrapper, a new array,
// a filled script List) and the two exceptions.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace managertests
{

namespace
{
ScriptingObjectPtr ComponentSearchTest_Type(aotrun::Class* klass)
{
    return ScriptingClassGetTypeObject(klass);
}

ScriptingObjectPtr ComponentSearchTest_Wrapper(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

} // namespace

// Root (active): Transform, SearchTarget, Mover, FastMover, Listener
//   Active child: Transform, FastMover
//   Inactive child: Transform, Mover, SearchTarget
//     Grandchild (active itself, inactive through its parent): Transform, Listener
class ComponentSearchTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_manager = CreateAwakeManagerTestManager(); }
    static void TearDownTestSuite() { DestroyManagerTestManager(s_manager); }

    void SetUp() override
    {
        root = CreateGameObject("Root");
        rootTarget = AddComponent(*root, SearchTargetComponent::GetTypeStatic());
        rootMover = AddStandInScript(root, Mover::StaticClass());
        rootFastMover = AddStandInScript(root, FastMover::StaticClass());
        rootListener = AddStandInScript(root, Listener::StaticClass());
        activeChild = CreateGameObject("ActiveChild");
        activeChild->GetTransformPtr()->SetParent(root->GetTransformPtr());
        childFastMover = AddStandInScript(activeChild, FastMover::StaticClass());
        inactiveChild = CreateGameObject("InactiveChild");
        inactiveChild->GetTransformPtr()->SetParent(root->GetTransformPtr());
        inactiveChildMover = AddStandInScript(inactiveChild, Mover::StaticClass());
        AddComponent(*inactiveChild, SearchTargetComponent::GetTypeStatic());
        inactiveChild->SetActive(false);
        grandchild = CreateGameObject("Grandchild");
        grandchild->GetTransformPtr()->SetParent(inactiveChild->GetTransformPtr());
        grandchildListener = AddStandInScript(grandchild, Listener::StaticClass());
    }
    void TearDown() override { DestroyObjectImmediate(root); }

    ScriptingObjectPtr Search(GameObject* from, aotrun::Class* klass, bool recursive, bool oneResult,
                              bool includeInactive, int upward, ScriptingExceptionPtr* outException = nullptr)
    {
        ComponentSearch search;
        search.gameObject = from;
        search.type = ComponentSearchTest_Type(klass);
        search.recursive = recursive;
        search.oneResult = oneResult;
        search.includeInactive = includeInactive;
        search.upward = upward;
        search.typedArray = true;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = FindComponents(search, &exception);
        if (outException != nullptr)
            *outException = exception;
        else
            EXPECT_EQ(exception, nullptr);
        return result;
    }

    static std::vector<ScriptingObjectPtr> Elements(ScriptingObjectPtr array)
    {
        return ScriptArrayElements(reinterpret_cast<ScriptingArrayPtr>(array));
    }

    static ScriptRuntimeManager* s_manager;
    GameObject* root = nullptr;
    GameObject* activeChild = nullptr;
    GameObject* inactiveChild = nullptr;
    GameObject* grandchild = nullptr;
    Object* rootTarget = nullptr;
    Object* rootMover = nullptr;
    Object* rootFastMover = nullptr;
    Object* rootListener = nullptr;
    Object* childFastMover = nullptr;
    Object* inactiveChildMover = nullptr;
    Object* grandchildListener = nullptr;
};
ScriptRuntimeManager* ComponentSearchTest::s_manager = nullptr;

TEST_F(ComponentSearchTest, GetComponentMatchesNativeTypesScriptClassesAndInterfaces)
{
    struct Case
    {
        const char* label;
        aotrun::Class* type;
        Object* expected;
    };
    const Case cases[] = {
        {"native Component: the first component, the transform", EngineComponent::StaticClass(),
         root->GetTransformPtr()},
        {"native type of a native component", SearchTarget::StaticClass(), rootTarget},
        {"native ScriptBehaviour: the first script component", EngineScriptBehaviour::StaticClass(),
         rootMover},
        {"script class: the class itself", FastMover::StaticClass(), rootFastMover},
        {"script class: subclasses match", Mover::StaticClass(), rootMover},
        {"script class", Listener::StaticClass(), rootListener},
        {"interface: a native component whose script class implements it", ITarget::StaticClass(),
         rootTarget},
        {"script class nothing runs", Settings::StaticClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Search(root, c.type, false, true, true, 0), ComponentSearchTest_Wrapper(c.expected));
        EXPECT_EQ(FindComponentFastPath(*root, ComponentSearchTest_Type(c.type)),
                  ComponentSearchTest_Wrapper(c.expected));
    }
    // Subclasses only come after: FastMover alone on the active child.
    EXPECT_EQ(Search(activeChild, Mover::StaticClass(), false, true, true, 0),
              ComponentSearchTest_Wrapper(childFastMover));
}

TEST_F(ComponentSearchTest, ChildrenSearchTestsTheStartItselfWhateverItsStateAndSkipsInactiveChildren)
{
    // Collecting, depth first: the root's own, then the active child's; the inactive subtree is skipped.
    std::vector<ScriptingObjectPtr> expected = {ComponentSearchTest_Wrapper(rootMover),
                                                ComponentSearchTest_Wrapper(rootFastMover),
                                                ComponentSearchTest_Wrapper(childFastMover)};
    EXPECT_EQ(Elements(Search(root, Mover::StaticClass(), true, false, false, 0)), expected);
    // With inactive objects: the inactive child and its subtree too.
    expected.push_back(ComponentSearchTest_Wrapper(inactiveChildMover));
    EXPECT_EQ(Elements(Search(root, Mover::StaticClass(), true, false, true, 0)), expected);

    // An inactive start still finds its own components, but not its children's.
    EXPECT_EQ(Search(inactiveChild, Mover::StaticClass(), true, true, false, 0),
              ComponentSearchTest_Wrapper(inactiveChildMover));
    EXPECT_EQ(Search(inactiveChild, Listener::StaticClass(), true, true, false, 0), nullptr)
        << "the grandchild is inactive in the hierarchy";
    EXPECT_EQ(Search(inactiveChild, Listener::StaticClass(), true, true, true, 0),
              ComponentSearchTest_Wrapper(grandchildListener));
}

TEST_F(ComponentSearchTest, ParentSearchSkipsInactiveLevelsAndGoesOnUpward)
{
    // From the grandchild (inactive through its parent) upward without inactive objects: its own
    // Listener and the inactive child's Mover are skipped, the root's are found.
    EXPECT_EQ(Search(grandchild, Listener::StaticClass(), true, true, false, 1),
              ComponentSearchTest_Wrapper(rootListener));
    EXPECT_EQ(Search(grandchild, Mover::StaticClass(), true, true, false, 1),
              ComponentSearchTest_Wrapper(rootMover));
    EXPECT_EQ(Search(grandchild, Listener::StaticClass(), true, true, true, 1),
              ComponentSearchTest_Wrapper(grandchildListener));
    const std::vector<ScriptingObjectPtr> everyLevel = {ComponentSearchTest_Wrapper(inactiveChildMover),
                                                        ComponentSearchTest_Wrapper(rootMover),
                                                        ComponentSearchTest_Wrapper(rootFastMover)};
    EXPECT_EQ(Elements(Search(grandchild, Mover::StaticClass(), true, false, true, 1)), everyLevel);
}

TEST_F(ComponentSearchTest, ArraysAreOfTheRequestedClassOrOfComponent)
{
    ComponentSearch search;
    search.gameObject = root;
    search.type = ComponentSearchTest_Type(Mover::StaticClass());
    for (bool typedArray : {true, false})
    {
        search.typedArray = typedArray;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr array = FindComponents(search, &exception);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ScriptingObjectGetClass(array),
                  ScriptingArrayClass(typedArray ? Mover::StaticClass() : EngineComponent::StaticClass(), 1));
        EXPECT_EQ(Elements(array).size(), 2u);
    }
}

TEST_F(ComponentSearchTest, FillingAListClearsItsExtraSlotsAndBumpsItsVersion)
{
    auto* list = aotrun::New<aotrun::List<aotrun::Object*>>(5);
    for (int i = 0; i < 5; ++i)
        list->Add(ComponentSearchTest_Wrapper(rootListener));
    auto* items = list->m_Items;
    const int32_t versionBefore = list->m_Version;

    ComponentSearch search;
    search.gameObject = root;
    search.type = ComponentSearchTest_Type(Mover::StaticClass());
    search.resultList = list;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(FindComponents(search, &exception), nullptr);
    EXPECT_EQ(list->m_Size, 2);
    EXPECT_EQ(list->m_Items, items) << "a long enough items array is kept";
    EXPECT_EQ((*items)[0], ComponentSearchTest_Wrapper(rootMover));
    EXPECT_EQ((*items)[1], ComponentSearchTest_Wrapper(rootFastMover));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ((*items)[i], nullptr) << "slot " << i;
    EXPECT_EQ(list->m_Version, versionBefore + 1);
    FindComponents(search, &exception);
    EXPECT_EQ(list->m_Version, versionBefore + 2) << "every fill changes the version";

    // Too short: replaced by an array of exactly the matches, of the list's own element class.
    auto* shortList = aotrun::New<aotrun::List<aotrun::Object*>>(1);
    search.resultList = shortList;
    search.type = ComponentSearchTest_Type(EngineScriptBehaviour::StaticClass());
    FindComponents(search, &exception);
    ASSERT_EQ(shortList->m_Items->Length(), 3u);
    EXPECT_EQ(shortList->m_Size, 3);
    EXPECT_EQ(shortList->m_Items->GetClass(), aotrun::Array<aotrun::Object*>::StaticClass());
}

TEST_F(ComponentSearchTest, NullTypeAndChildWithoutGameObjectGiveExceptions)
{
    ComponentSearch search;
    search.gameObject = root;
    search.oneResult = true;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(FindComponents(search, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(
        ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))),
        "ArgumentException");

    // A transform whose game object is not there yet, between the root's two children.
    Transform* orphan = CreateObjectFromCode<Transform>();
    ASSERT_TRUE(orphan->SetParent(root->GetTransformPtr()));
    inactiveChild->GetTransformPtr()->SetParent(nullptr);
    inactiveChild->GetTransformPtr()->SetParent(root->GetTransformPtr());

    ScriptingExceptionPtr single = nullptr;
    EXPECT_EQ(Search(root, Mover::StaticClass(), true, true, true, 0, &single),
              ComponentSearchTest_Wrapper(rootMover))
        << "found on the root before the walk reaches the orphan";
    EXPECT_EQ(single, nullptr);
    EXPECT_EQ(Search(root, Settings::StaticClass(), true, true, true, 0, &single), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(single))),
                 "InvalidOperationException");

    // Collecting goes on past the orphan and still reports it.
    ScriptingExceptionPtr collecting = nullptr;
    const std::vector<ScriptingObjectPtr> all =
        Elements(Search(root, Mover::StaticClass(), true, false, true, 0, &collecting));
    EXPECT_EQ(all.size(), 4u) << "the inactive child after the orphan is still searched";
    EXPECT_NE(collecting, nullptr);
    orphan->SetParent(nullptr);
    DestroyObjectImmediate(orphan);
}
} // namespace managertests
