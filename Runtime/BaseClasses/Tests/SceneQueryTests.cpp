// Scene-facing queries and sends: the destroy refusal during deactivation, component searches down
// and up the hierarchy, single-object and broadcast message sends, and the owning-scene key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

// A component that runs a test hook when it is deactivated or receives kProbeMessage.
class SceneProbeComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(SceneProbeComponent, Kovra::Component)
public:
    SceneProbeComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
    std::function<void(SceneProbeComponent&)> onDeactivate;
    std::function<void(SceneProbeComponent&)> onMessage;
    void Deactivate(int) override
    {
        if (onDeactivate)
            onDeactivate(*this);
    }
};
KOVRA_IMPLEMENT_OBJECT(SceneProbeComponent, -1);

EngineMessage kProbeMessage("OnTestSceneProbe", kMessageOptionNone);

namespace
{
std::vector<SInt32>& ProbeReceivers()
{
    static std::vector<SInt32> s_receivers;
    return s_receivers;
}
void SceneQuery_ProbeHandler(void* receiver, const EngineMessage&, MessageData&)
{
    SceneProbeComponent* probe = static_cast<SceneProbeComponent*>(receiver);
    ProbeReceivers().push_back(probe->GetInstanceID());
    if (probe->onMessage)
        probe->onMessage(*probe);
}
struct SceneQueryRegistrar
{
    SceneQueryRegistrar()
    {
        RegisterNativeType(SceneProbeComponent::s_Type);
        GetMessageHandlerTable().RegisterHandler(&SceneProbeComponent::s_Type, kProbeMessage,
                                                 SceneQuery_ProbeHandler);
    }
};
SceneQueryRegistrar s_sceneQueryRegistrar;

template <class T>
T* AddProbeTo(GameObject* go)
{
    return static_cast<T*>(AddComponent(*go, T::GetTypeStatic()));
}

std::vector<SInt32> SortedIDs(const dynamic_array<Kovra::Component*>& components, size_t first = 0)
{
    std::vector<SInt32> ids;
    for (size_t i = first; i < components.size(); ++i)
        ids.push_back(components[i]->GetInstanceID());
    std::sort(ids.begin(), ids.end());
    return ids;
}
std::vector<SInt32> SortedIDs(std::vector<SInt32> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

TEST(SceneQueries, DestroyDuringDeactivationIsRefusedWithTheObjectName)
{
    GameObject* go = CreateGameObject("Busy");
    SceneProbeComponent* probe = AddProbeTo<SceneProbeComponent>(go);
    TestComponent* sibling = AddProbeTo<TestComponent>(go);
    GameObject* elsewhere = CreateGameObject("Elsewhere");
    struct Case
    {
        const char* what;
        Object* target;
        bool allowed;
    };
    const Case cases[] = {
        {"the game object", go, false},
        {"a sibling component", sibling, false},
        {"the deactivating component", probe, false},
        {"an object of another game object", elsewhere, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        bool answer = !c.allowed;
        probe->onDeactivate = [&](SceneProbeComponent&) { answer = CanDestroyObject(c.target); };
        ScopedLogCapture capture;
        go->SetActive(false);
        EXPECT_EQ(answer, c.allowed);
        if (c.allowed)
            EXPECT_EQ(capture.Count(), 0u);
        else
            EXPECT_TRUE(capture.Contains("Destroying object \"Busy\" is not allowed at this time."));
        go->SetActive(true);
    }
    // A destroy asked for from inside the deactivation leaves the game object whole.
    probe->onDeactivate = [&](SceneProbeComponent&) { DestroyObjectImmediate(sibling); };
    {
        ScopedLogCapture capture;
        go->SetActive(false);
    }
    EXPECT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(Object::IDToPointer(sibling->GetInstanceID()), sibling);
    probe->onDeactivate = nullptr;
    // Once the walk is over the same destroy goes through.
    EXPECT_TRUE(CanDestroyObject(sibling));
    EXPECT_FALSE(CanDestroyObject(nullptr));
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(elsewhere);
}

TEST(SceneQueries, ComponentSearchesDownAndUpTheHierarchy)
{
    // root(TC) -> a(DTC) -> b(inactive, TC) -> c(TC, active itself but not in the hierarchy)
    GameObject* root = CreateGameObject("root");
    GameObject* a = CreateGameObject("a");
    GameObject* b = CreateGameObject("b");
    GameObject* c = CreateGameObject("c");
    a->GetTransformPtr()->SetParent(root->GetTransformPtr());
    b->GetTransformPtr()->SetParent(a->GetTransformPtr());
    c->GetTransformPtr()->SetParent(b->GetTransformPtr());
    Kovra::Component* rootTC = AddProbeTo<TestComponent>(root);
    Kovra::Component* aDTC = AddProbeTo<DerivedTestComponent>(a);
    Kovra::Component* bTC = AddProbeTo<TestComponent>(b);
    Kovra::Component* cTC = AddProbeTo<TestComponent>(c);
    b->SetActive(false);
    GameObject* lone = CreateGameObject("lone");

    struct DownCase
    {
        const char* what;
        GameObject* start;
        bool includeInactive;
        const TypeDescriptor* type;
        std::vector<Kovra::Component*> expected;
    };
    const DownCase down[] = {
        {"root, active only", root, false, TestComponent::GetTypeStatic(), {rootTC, aDTC}},
        {"root, with inactive", root, true, TestComponent::GetTypeStatic(), {rootTC, aDTC, bTC, cTC}},
        {"inactive start, active only", b, false, TestComponent::GetTypeStatic(), {}},
        {"inactive start, with inactive", b, true, TestComponent::GetTypeStatic(), {bTC, cTC}},
        {"subclass only", root, true, DerivedTestComponent::GetTypeStatic(), {aDTC}},
        {"transforms",
         a,
         true,
         Transform::GetTypeStatic(),
         {a->GetTransformPtr(), b->GetTransformPtr(), c->GetTransformPtr()}},
    };
    for (const DownCase& k : down)
    {
        SCOPED_TRACE(k.what);
        dynamic_array<Kovra::Component*> found(kMemTempAlloc);
        found.push_back(lone->GetTransformPtr()); // the search appends to what is there
        GetComponentsInChildren(*k.start, k.includeInactive, k.type, found);
        ASSERT_GE(found.size(), 1u);
        EXPECT_EQ(found[0], lone->GetTransformPtr());
        std::vector<SInt32> expected;
        for (Kovra::Component* e : k.expected)
            expected.push_back(e->GetInstanceID());
        EXPECT_EQ(SortedIDs(found, 1), SortedIDs(expected));
    }

    struct UpCase
    {
        const char* what;
        GameObject* start;
        const TypeDescriptor* type;
        Kovra::Component* expected;
    };
    const UpCase up[] = {
        {"on itself", c, TestComponent::GetTypeStatic(), cTC},
        {"two parents up, through an inactive one", c, DerivedTestComponent::GetTypeStatic(), aDTC},
        {"a subclass on itself answers for the base", a, TestComponent::GetTypeStatic(), aDTC},
        {"only below, not above", root, DerivedTestComponent::GetTypeStatic(), nullptr},
        {"no parent, none", lone, TestComponent::GetTypeStatic(), nullptr},
    };
    for (const UpCase& k : up)
    {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(FindComponentInSelfOrParents(*k.start, k.type), k.expected);
    }
    DestroyObjectImmediate(root);
    DestroyObjectImmediate(lone);
}

TEST(SceneQueries, SendMessageToObjectCallsOnlyAHandlerOfTheTargetsClass)
{
    GameObject* go = CreateGameObject("target");
    TestComponent* base = AddProbeTo<TestComponent>(go);
    DerivedTestComponent* derived = AddProbeTo<DerivedTestComponent>(go);
    NeedsTestComponent* noHandler = AddProbeTo<NeedsTestComponent>(go);
    struct Case
    {
        const char* what;
        Object* target;
        bool handled;
    };
    const Case cases[] = {
        {"handler on its class", base, true},
        {"handler on its base class", derived, true},
        {"no handler", noHandler, false},
        {"a game object is not its components", go, false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestMessageLog().clear();
        MessageData none;
        SendMessageToObject(c.target, kTestMessage, none);
        if (c.handled)
            EXPECT_EQ(TestMessageLog(),
                      std::vector<std::string>({std::string(c.target->GetRuntimeType()->className) + ":" +
                                                std::to_string(c.target->GetInstanceID())}));
        else
            EXPECT_TRUE(TestMessageLog().empty());
    }
    DestroyObjectImmediate(go);
}

TEST(SceneQueries, BroadcastReachesActiveHandlersAndSurvivesDestroysOnTheWay)
{
    GameObject* active = CreateGameObject("active");
    GameObject* inactive = CreateGameObject("inactive");
    GameObject* parentOff = CreateGameObject("parentOff");
    GameObject* underOff = CreateGameObject("underOff");
    GameObject* killer = CreateGameObject("killer");
    GameObject* victim = CreateGameObject("victim");
    underOff->GetTransformPtr()->SetParent(parentOff->GetTransformPtr());
    SceneProbeComponent* onActive = AddProbeTo<SceneProbeComponent>(active);
    AddProbeTo<SceneProbeComponent>(inactive);
    AddProbeTo<SceneProbeComponent>(underOff);
    SceneProbeComponent* onKiller = AddProbeTo<SceneProbeComponent>(killer);
    SceneProbeComponent* onVictim = AddProbeTo<SceneProbeComponent>(victim);
    inactive->SetActive(false);
    parentOff->SetActive(false);
    const SInt32 victimComponentID = onVictim->GetInstanceID();

    // Whichever of killer and victim is reached first destroys the other: exactly one of them is
    // called, and nobody else is called twice or skipped.
    onKiller->onMessage = [&](SceneProbeComponent&)
    {
        if (Object::IDToPointer(victim->GetInstanceID()) == victim)
            DestroyObjectImmediate(victim);
    };
    const SInt32 killerComponentID = onKiller->GetInstanceID();
    onVictim->onMessage = [&](SceneProbeComponent&)
    {
        if (Object::IDToPointer(killer->GetInstanceID()) == killer)
            DestroyObjectImmediate(killer);
    };
    const SInt32 killerID = killer->GetInstanceID(), victimID = victim->GetInstanceID();
    ProbeReceivers().clear();
    MessageData none;
    BroadcastMessageToAllObjects(kProbeMessage, none);
    std::vector<SInt32> received = SortedIDs(ProbeReceivers());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(std::count(received.begin(), received.end(), onActive->GetInstanceID()) == 1);
    const bool killerWent = std::count(received.begin(), received.end(), killerComponentID) == 1;
    const bool victimWent = std::count(received.begin(), received.end(), victimComponentID) == 1;
    EXPECT_NE(killerWent, victimWent);
    EXPECT_EQ(Object::IDToPointer(killerID) != nullptr, killerWent);
    EXPECT_EQ(Object::IDToPointer(victimID) != nullptr, victimWent);

    DestroyObjectImmediate(active);
    DestroyObjectImmediate(inactive);
    DestroyObjectImmediate(parentOff);
    if (GameObject* survivor = ResolveGameObject(killerWent ? killerID : victimID))
        DestroyObjectImmediate(survivor);
}

TEST(SceneQueries, OwningSceneHandleComesFromTheSceneManagerElseAllBits)
{
    GameObject* go = CreateGameObject("owned");
    static const GameObject* s_asked;
    s_asked = nullptr;
    static const SceneHooks withHandle = {nullptr,
                                          nullptr,
                                          nullptr,
                                          [](const GameObject& g) -> UInt64
                                          {
                                              s_asked = &g;
                                              return 0x8000000000000000ull;
                                          },
                                          nullptr,
                                          nullptr,
                                          nullptr};
    static const SceneHooks withoutHandle = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    struct Case
    {
        const char* what;
        const SceneHooks* hooks;
        UInt64 expected;
    };
    const Case cases[] = {
        {"no scene manager", nullptr, ~UInt64(0)},
        {"scene manager without the query", &withoutHandle, ~UInt64(0)},
        {"scene manager answers", &withHandle, 0x8000000000000000ull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetSceneHooks(c.hooks);
        EXPECT_EQ(GetOwningSceneHandle(*go), c.expected);
    }
    SetSceneHooks(nullptr);
    EXPECT_EQ(s_asked, go);
    DestroyObjectImmediate(go);
}
