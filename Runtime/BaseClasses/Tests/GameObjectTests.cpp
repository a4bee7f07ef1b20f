// Game objects, components, behaviours, messages and the destruction family.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

// Messages are static records, numbered when the table is first built.
EngineMessage kDestroyingMessage("OnTestDestroying", kMessageOptionNone);
EngineMessage kSelfDestroyMessage("OnTestSelfDestroy", kMessageOptionNone);
EngineMessage kListChangingMessage("OnTestListChanging", kMessageOptionNone);
EngineMessage kOptionsCarrierMessage("OnTestOptionsCarrier", kDontSendToDisabled | kHasSupportedMessageBit);
EngineMessage kOptionsPartialMessage("OnTestOptionsPartial", kDontSendToDisabled);

namespace
{
template <class T>
T* AddTo(GameObject* go)
{
    return static_cast<T*>(AddComponent(*go, T::GetTypeStatic()));
}

// parent -> child -> grandchild
struct Chain
{
    GameObject* parent;
    GameObject* child;
    GameObject* grandchild;
};
Chain MakeChain()
{
    Chain c{CreateGameObject("parent"), CreateGameObject("child"), CreateGameObject("grandchild")};
    c.child->GetTransformPtr()->SetParent(c.parent->GetTransformPtr());
    c.grandchild->GetTransformPtr()->SetParent(c.child->GetTransformPtr());
    return c;
}
} // namespace

TEST(GameObject, CreateAddsTransformFirstAndByNameAcceptsPrefix)
{
    GameObject* go = CreateGameObject(nullptr);
    EXPECT_STREQ(go->GetName(), "New Game Object");
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), go->GetTransformPtr());
    EXPECT_STREQ(go->GetTransformPtr()->GetName(), "New Game Object"); // a component's name is its GO's
    Kovra::Component* c = AddComponentByClassName(*go, "Kovra.DerivedTestComponent");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(go->QueryComponent<TestComponent>(), c); // subclass matches a base query
    EXPECT_EQ(FindFirstComponentOfType(*go, NeedsTestComponent::GetTypeStatic()), nullptr);
    // An unregistered placeholder type matches nothing.
    EXPECT_EQ(go->QueryComponentByType(TypeRegistry::FindByPersistentClassID(4242)), nullptr);
    DestroyObjectImmediate(go);
}

TEST(GameObject, BadAddRequestsLogAndLeaveTheGameObjectUnchanged)
{
    GameObject* go = CreateGameObject("target");
    struct Case
    {
        const char* className;
        const char* message;
    };
    const Case cases[] = {
        {"NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"GameObject", "Can't add component because 'GameObject' is not derived from Component."},
        {"Behaviour", "Can't add component 'Behaviour' to target because it is an abstract class."},
        {"Transform", "Can't add component 'Transform' to target because such a component is already added "
                      "to the game object!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        ScopedLogCapture capture;
        core::string error;
        EXPECT_EQ(AddComponentByClassName(*go, c.className, &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message);
        EXPECT_TRUE(capture.Contains(c.message));
        EXPECT_EQ(go->GetComponentCount(), 1);
    }
    DestroyObjectImmediate(go);
}

TEST(GameObject, RequiredComponentsAreAddedAndProtectRemoval)
{
    GameObject* go = CreateGameObject("req");
    NeedsTestComponent* needs = AddTo<NeedsTestComponent>(go);
    ASSERT_NE(needs, nullptr);
    ASSERT_EQ(go->GetComponentCount(), 3); // Transform, the required TestComponent, then the component
    TestComponent* required = go->QueryComponent<TestComponent>();
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(FindRequiredComponentTypes(NeedsTestComponent::GetTypeStatic()).size(),
              1u); // duplicate pair once
    {
        ScopedLogCapture capture;
        core::string error;
        EXPECT_FALSE(RemoveComponentAtIndex(*go, go->GetComponentIndex(required), &error));
        EXPECT_STREQ(error.c_str(), "Can't remove TestComponent because NeedsTestComponent depends on it");
        EXPECT_FALSE(RemoveComponentAtIndex(*go, 0, &error));
        EXPECT_STREQ(error.c_str(), "Can't remove Transform because GameObject depends on it");
        EXPECT_EQ(capture.Count(), 2u);
        EXPECT_EQ(go->GetComponentCount(), 3);
    }
    // A second provider (a subclass) makes the first removable.
    DerivedTestComponent* second = AddTo<DerivedTestComponent>(go);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(RemoveComponentAtIndex(*go, go->GetComponentIndex(required)));
    EXPECT_EQ(required->GetGameObjectPtr(), nullptr);
    DestroyObjectImmediate(required);
    DestroyObjectImmediate(go);
}

TEST(Behaviour, EnableProtocolPairsAddsAndRemovesOnEveryEdge)
{
    // Steps: 0 = SetEnabled(false), 1 = SetEnabled(true), 2 = SetActive(false), 3 = SetActive(true).
    struct Case
    {
        std::vector<int> steps;
        int adds;
        int removes;
        bool listed;
    };
    const Case cases[] = {
        {{}, 1, 0, true},           {{0}, 1, 1, false},         {{0, 1}, 2, 1, true}, {{2}, 1, 1, false},
        {{2, 3}, 2, 1, true},       {{2, 0, 3}, 1, 1, false}, // disabled while inactive: activation does not
                                                              // add it
        {{2, 0, 3, 1}, 2, 1, true}, {{0, 0, 1, 1}, 2, 1, true}, // repeated values are no edges
        {{2, 2, 3, 3}, 2, 1, true},
    };
    for (const Case& c : cases)
    {
        GameObject* go = CreateGameObject("b");
        TestBehaviour* b = AddTo<TestBehaviour>(go);
        EXPECT_TRUE(b->addedFlagSeenInAdd); // the flag is set before AddToManager runs
        for (int step : c.steps)
        {
            if (step < 2)
                b->SetEnabled(step == 1);
            else
                go->SetActive(step == 3);
        }
        EXPECT_EQ(b->addCount, c.adds);
        EXPECT_EQ(b->removeCount, c.removes);
        EXPECT_EQ(b->IsListed(), c.listed);
        EXPECT_EQ(b->IsAddedToManager(), c.listed);
        DestroyObjectImmediate(go);
    }
}

TEST(Behaviour, SetEnabledInsideAddToManagerStaysPaired)
{
    GameObject* go = CreateGameObject("reentrant");
    go->SetActive(false);
    TestBehaviour* b = AddTo<TestBehaviour>(go);
    b->onAdd = [](TestBehaviour& self) { self.SetEnabled(false); };
    go->SetActive(true);
    EXPECT_EQ(b->addCount, 1);
    EXPECT_EQ(b->removeCount, 1);
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_FALSE(b->IsListed());
    DestroyObjectImmediate(go);
}

TEST(Component, SetEnabledOnUnsupportedClassWarns)
{
    GameObject* go = CreateGameObject("w");
    TestComponent* c = AddTo<TestComponent>(go);
    ScopedLogCapture capture;
    c->SetEnabled(false);
    EXPECT_TRUE(capture.Contains("Component of class 'TestComponent' does not support SetEnabled calls. Do "
                                 "not call SetEnabled on this class."));
    EXPECT_TRUE(c->GetEnabled());
    DestroyObjectImmediate(go);
}

TEST(Messages, HandlersServeSubclassesAndRespectOptions)
{
    GameObject* go = CreateGameObject("m");
    TestComponent* base = AddTo<TestComponent>(go);
    DerivedTestComponent* derived = AddTo<DerivedTestComponent>(go);
    TestBehaviour* behaviour = AddTo<TestBehaviour>(go);
    TestMessageLog().clear();
    MessageData none;
    go->SendMessageAny(kTestMessage, none);
    const std::vector<std::string> expected = {"TestComponent:" + std::to_string(base->GetInstanceID()),
                                               "DerivedTestComponent:" +
                                                   std::to_string(derived->GetInstanceID()),
                                               "TestBehaviour:" + std::to_string(behaviour->GetInstanceID())};
    EXPECT_EQ(TestMessageLog(), expected);

    TestMessageLog().clear();
    behaviour->SetEnabled(false);
    go->SendMessageAny(kTestEnabledOnlyMessage, none);
    EXPECT_TRUE(TestMessageLog().empty());
    behaviour->SetEnabled(true);
    behaviour->SendMessageAny(kTestEnabledOnlyMessage, none); // through the component
    EXPECT_EQ(TestMessageLog().size(), 1u);

    // Supported mask: the union of the components' bits, told to components only on change.
    const UInt32 bit = kTestMaskedMessage.GetSupportedMessageBit();
    ASSERT_NE(bit, 0u);
    EXPECT_EQ(go->GetSupportedMessages(), bit);
    EXPECT_EQ(base->lastSupportedMask, bit);
    EXPECT_TRUE(go->WillHandleMessage(kTestMessage));
    EXPECT_FALSE(go->WillHandleMessage(kDidAddComponent));

    // No handler: a no-op; a component without a game object: a no-op.
    GameObject* empty = CreateGameObject("empty");
    TestMessageLog().clear();
    empty->SendMessageAny(kTestMessage, none);
    TestComponent* loose = CreateObjectFromCode<TestComponent>();
    loose->SendMessageAny(kTestMessage, none);
    EXPECT_TRUE(TestMessageLog().empty());
    DestroyObjectImmediate(loose);
    DestroyObjectImmediate(empty);
    DestroyObjectImmediate(go);
}

TEST(Messages, EachMessageIsDeclaredOnceAndIndexed)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    const int count = table.GetMessageCount();
    for (int i = 0; i < count; ++i)
    {
        const EngineMessage* m = table.GetMessageForIndex(i);
        EXPECT_EQ(m->GetIndex(), i);
        EXPECT_EQ(table.FindMessage(m->GetName()), m);
    }
    EXPECT_EQ(table.FindMessage("OnDidRemoveComponent"), &kDidRemoveComponent);
}

TEST(Messages, HandlerForMessagesReachesEveryMessageCarryingAllTheOptions)
{
    MessageHandlerTable& table = GetMessageHandlerTable();
    table.EnsureBuilt(); // type indices exist from here on
    const UInt32 typeIndex = NeedsTestComponent::GetTypeStatic()->runtimeTypeIndex;
    ASSERT_FALSE(table.HasHandler(typeIndex, kOptionsCarrierMessage));
    static auto handler = [](void*, const EngineMessage& message, MessageData&)
    { TestMessageLog().push_back(message.GetName()); };
    table.RegisterHandlerForMessages(NeedsTestComponent::GetTypeStatic(), kDontSendToDisabled | kHasSupportedMessageBit,
                                     +handler);
    EXPECT_TRUE(table.HasHandler(typeIndex, kOptionsCarrierMessage));
    EXPECT_FALSE(table.HasHandler(typeIndex, kOptionsPartialMessage));
    EXPECT_FALSE(table.HasHandler(typeIndex, kTestMessage));
    GameObject* go = CreateGameObject("carrier");
    AddTo<NeedsTestComponent>(go);
    TestMessageLog().clear();
    MessageData none;
    go->SendMessageAny(kOptionsCarrierMessage, none);
    go->SendMessageAny(kOptionsPartialMessage, none);
    EXPECT_EQ(TestMessageLog(), std::vector<std::string>({"OnTestOptionsCarrier"}));
    DestroyObjectImmediate(go);
}

TEST(Destroy, DestroyingComponentsDuringAMessageSendSkipsNoLiveReceiver)
{
    GameObject* go = CreateGameObject("send");
    std::vector<TestComponent*> cs;
    for (int i = 0; i < 4; ++i)
        cs.push_back(AddTo<TestComponent>(go));
    // The handler of the second component destroys the third and the first; the fourth still hears it.
    static TestComponent* s_victims[2];
    s_victims[0] = cs[2];
    s_victims[1] = cs[0];
    static SInt32 s_trigger;
    s_trigger = cs[1]->GetInstanceID();
    static auto handler = [](void* receiver, const EngineMessage&, MessageData&)
    {
        Object* o = static_cast<Object*>(receiver);
        TestMessageLog().push_back(std::to_string(o->GetInstanceID()));
        if (o->GetInstanceID() == s_trigger)
        {
            DestroyObjectImmediate(s_victims[0]);
            DestroyObjectImmediate(s_victims[1]);
        }
    };
    GetMessageHandlerTable().RegisterHandler(TestComponent::GetTypeStatic(), kDestroyingMessage, +handler);
    TestMessageLog().clear();
    const SInt32 id0 = cs[0]->GetInstanceID(), id1 = cs[1]->GetInstanceID(), id3 = cs[3]->GetInstanceID();
    MessageData none;
    go->SendMessageAny(kDestroyingMessage, none);
    EXPECT_EQ(TestMessageLog(),
              std::vector<std::string>({std::to_string(id0), std::to_string(id1), std::to_string(id3)}));
    EXPECT_EQ(go->GetComponentCount(), 3);
    DestroyObjectImmediate(go);
}

TEST(Destroy, ComponentListChangesDuringASendReachOnlyTheReceiversStillThere)
{
    // The first receiver's handler acts on the list; the send goes on with the receivers it started
    // with that are still this game object's, in order.
    struct Case
    {
        const char* name;
        void (*act)(GameObject* go, TestComponent* third, GameObject* bystander);
        bool thirdHears;
    };
    const Case cases[] = {
        {"nothing changes", [](GameObject*, TestComponent*, GameObject*) {}, true},
        {"an unrelated object is destroyed",
         [](GameObject*, TestComponent*, GameObject* bystander) { DestroyObjectImmediate(bystander); }, true},
        {"the third is replaced in its entry",
         [](GameObject* go, TestComponent* third, GameObject*) {
             go->ReplaceComponentAtIndexInternal(go->GetComponentIndex(third),
                                                 CreateObjectFromCode<TestComponent>());
         },
         false},
        {"the third is destroyed and a fresh one added",
         [](GameObject* go, TestComponent* third, GameObject*)
         {
             DestroyObjectImmediate(third);
             AddTo<TestComponent>(go);
         },
         false},
    };
    static const Case* s_case;
    static GameObject* s_go;
    static GameObject* s_bystander;
    static TestComponent* s_third;
    static SInt32 s_trigger;
    static auto handler = [](void* receiver, const EngineMessage&, MessageData&)
    {
        Object* o = static_cast<Object*>(receiver);
        TestMessageLog().push_back(std::to_string(o->GetInstanceID()));
        if (o->GetInstanceID() == s_trigger)
            s_case->act(s_go, s_third, s_bystander);
    };
    GetMessageHandlerTable().RegisterHandler(TestComponent::GetTypeStatic(), kListChangingMessage, +handler);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = CreateGameObject("list");
        GameObject* bystander = CreateGameObject("bystander");
        const SInt32 bystanderID = bystander->GetInstanceID();
        std::vector<TestComponent*> cs;
        for (int i = 0; i < 4; ++i)
            cs.push_back(AddTo<TestComponent>(go));
        std::vector<std::string> expected;
        for (int i = 0; i < 4; ++i)
            if (i != 2 || c.thirdHears)
                expected.push_back(std::to_string(cs[i]->GetInstanceID()));
        const SInt32 thirdID = cs[2]->GetInstanceID();
        s_case = &c;
        s_go = go;
        s_bystander = bystander;
        s_third = cs[2];
        s_trigger = cs[0]->GetInstanceID();
        TestMessageLog().clear();
        MessageData none;
        go->SendMessageAny(kListChangingMessage, none);
        EXPECT_EQ(TestMessageLog(), expected);
        // Replaced components are left loose; everything still alive goes.
        Object* third = Object::IDToPointer(thirdID);
        if (third != nullptr && go->GetComponentIndex(static_cast<TestComponent*>(third)) < 0)
            DestroyObjectImmediate(third);
        DestroyObjectImmediate(go);
        if (Object* b = Object::IDToPointer(bystanderID))
            DestroyObjectImmediate(b);
    }
}

TEST(Destroy, DestroyingTheGameObjectFromItsOwnMessageStopsTheSend)
{
    GameObject* go = CreateGameObject("self");
    TestComponent* first = AddTo<TestComponent>(go);
    AddTo<TestComponent>(go);
    static SInt32 s_goID;
    s_goID = go->GetInstanceID();
    static auto handler = [](void* receiver, const EngineMessage&, MessageData&)
    {
        TestMessageLog().push_back("called");
        (void)receiver;
        DestroyObjectImmediate(Object::IDToPointer(s_goID));
    };
    GetMessageHandlerTable().RegisterHandler(TestComponent::GetTypeStatic(), kSelfDestroyMessage, +handler);
    TestMessageLog().clear();
    const SInt32 firstID = first->GetInstanceID();
    MessageData none;
    go->SendMessageAny(kSelfDestroyMessage, none);
    EXPECT_EQ(TestMessageLog().size(), 1u);
    EXPECT_EQ(Object::IDToPointer(s_goID), nullptr);
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr);
}

TEST(Destroy, ParentWithChildrenGoesWithAllComponents)
{
    Chain c = MakeChain();
    TestComponent* onChild = AddTo<TestComponent>(c.child);
    TestBehaviour* onGrandchild = AddTo<TestBehaviour>(c.grandchild);
    GameObject* survivor = CreateGameObject("survivor");
    c.parent->GetTransformPtr()->SetParent(survivor->GetTransformPtr());
    const SInt32 ids[] = {c.parent->GetInstanceID(),     c.child->GetInstanceID(),
                          c.grandchild->GetInstanceID(), onChild->GetInstanceID(),
                          onGrandchild->GetInstanceID(), c.child->GetTransformPtr()->GetInstanceID()};
    static std::vector<int>* s_kinds;
    std::vector<int> kinds;
    s_kinds = &kinds;
    onChild->AddEvent([](void*, Object*, int kind) { s_kinds->push_back(kind); }, nullptr);
    const size_t before = Object::GetLoadedObjectCount();
    DestroyObjectImmediate(c.parent);
    for (SInt32 id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr) << id;
    EXPECT_EQ(Object::GetLoadedObjectCount(), before - 8); // 3 game objects, 3 transforms, 2 components
    EXPECT_EQ(kinds, std::vector<int>({kObjectEventDestroyed}));
    EXPECT_EQ(survivor->GetTransformPtr()->GetChildrenCount(), 0);
    EXPECT_EQ(survivor->GetTransformPtr()->GetTransformAccess().hierarchy->count, 1u);
    DestroyObjectImmediate(survivor);
}

TEST(Destroy, ComponentsHearTheRightDeactivationKind)
{
    GameObject* go = CreateGameObject("kinds");
    TestComponent* single = AddTo<TestComponent>(go);
    TestComponent* whole = AddTo<TestComponent>(go);
    // Deactivations are read when the destroyed event fires, just before the memory goes.
    static std::vector<int> s_singleKinds, s_wholeKinds;
    s_singleKinds.clear();
    s_wholeKinds.clear();
    single->AddEvent([](void* user, Object*, int)
                     { s_singleKinds = static_cast<TestComponent*>(user)->deactivations; },
                     single);
    whole->AddEvent([](void* user, Object*, int)
                    { s_wholeKinds = static_cast<TestComponent*>(user)->deactivations; },
                    whole);
    go->SetActive(false);
    go->SetActive(true);
    DestroyObjectImmediate(single);
    EXPECT_EQ(s_singleKinds, std::vector<int>({kDeactivateGameObject, kDeactivateDestroyComponent}));
    EXPECT_EQ(go->GetComponentCount(), 2);
    DestroyObjectImmediate(go);
    EXPECT_EQ(s_wholeKinds, std::vector<int>({kDeactivateGameObject, kDeactivateDestroyGameObject}));
}

TEST(Destroy, TransformAloneAndLayerOutOfRangeAreRefused)
{
    GameObject* go = CreateGameObject("refuse");
    ScopedLogCapture capture;
    DestroyObjectImmediate(go->GetTransformPtr());
    EXPECT_TRUE(capture.Contains("Destroying the transform component of a game object is not allowed."));
    EXPECT_NE(go->GetTransformPtr(), nullptr);
    EXPECT_FALSE(go->SetLayer(32));
    EXPECT_FALSE(go->SetLayer(-1));
    EXPECT_TRUE(capture.Contains(
        "A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    EXPECT_EQ(go->GetLayer(), 0);
    EXPECT_TRUE(go->SetLayer(31));
    EXPECT_EQ(go->GetLayer(), 31);
    DestroyObjectImmediate(go);
}

TEST(Activation, HierarchyActivityFollowsParents)
{
    Chain c = MakeChain();
    TestBehaviour* b = AddTo<TestBehaviour>(c.grandchild);
    c.parent->SetActive(false);
    EXPECT_FALSE(c.grandchild->IsActiveInHierarchy());
    EXPECT_TRUE(c.grandchild->IsSelfActive());
    EXPECT_FALSE(b->IsListed());
    // Moving the grandchild to the root re-activates it.
    c.grandchild->GetTransformPtr()->SetParent(nullptr);
    EXPECT_TRUE(c.grandchild->IsActiveInHierarchy());
    EXPECT_TRUE(b->IsListed());
    // And moving it under an inactive parent deactivates it.
    c.grandchild->GetTransformPtr()->SetParent(c.child->GetTransformPtr());
    EXPECT_FALSE(b->IsListed());
    EXPECT_EQ(b->addCount, 2);
    EXPECT_EQ(b->removeCount, 2);
    DestroyObjectImmediate(c.parent);
}

TEST(Destroy, FreeingWithoutTheProtocolLeavesNoDanglingLinks)
{
    GameObject* go = CreateGameObject("free");
    TestComponent* c = AddTo<TestComponent>(go);
    FreeObject(c); // a loader's no-checks free of an attached component
    EXPECT_EQ(go->GetComponentCount(), 1);
    TestComponent* orphaned = AddTo<TestComponent>(go);
    Transform* t = go->GetTransformPtr();
    GameObject* child = CreateGameObject("child");
    child->GetTransformPtr()->SetParent(t);
    FreeObject(go); // the components stay, unlinked
    EXPECT_EQ(orphaned->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(t->GetGameObjectPtr(), nullptr);
    DestroyObjectImmediate(orphaned);
    DestroyObjectImmediate(t); // a loose transform with a child: the child becomes a root
    EXPECT_EQ(child->GetTransformPtr()->GetParent(), nullptr);
    EXPECT_EQ(child->GetTransformPtr()->GetTransformAccess().hierarchy->count, 1u);
    DestroyObjectImmediate(child);
}
