// The lifecycle of script components as a table of scenarios: the calls a script receives, in order,
// frame by frame ("|frame" marks the start of a frame of the player loop's script steps), while it is
// created, enabled, disabled, deactivated, destroyed by itself or by others, or added during another
// behaviour's update. Then execution order across classes, scriptable objects and the supported
// messages mask.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

namespace behaviourtests
{
namespace
{
// Game objects a scenario made; destroyed after it.
std::vector<SInt32> s_lifecycleGameObjects;
SInt32 s_lifecycleOtherGameObject = 0;
bool s_lifecycleActed = false;

GameObject* Lifecycle_NewGameObject(const char* name, bool active = true)
{
    GameObject* go = CreateGameObject(name, active);
    s_lifecycleGameObjects.push_back(go->GetInstanceID());
    return go;
}

ScriptBehaviour* Lifecycle_Add(GameObject* go, const char* tag, aotrun::Class* klass = Recorder::StaticClass())
{
    return AddScriptComponent(*go, klass, tag);
}

void Lifecycle_Mark(const char* mark)
{
    BehaviourTestEvents().push_back(mark);
}

void Lifecycle_Frame()
{
    Lifecycle_Mark("|frame");
    RunScriptFrame();
}

void Lifecycle_DestroyOwnGameObject(aotrun::Object* script)
{
    DestroyObjectImmediate(NativeOf(script)->GetGameObjectPtr());
}

// --- scenarios -----------------------------------------------------------------------------------------
void Scenario_CreatedActive()
{
    Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    Lifecycle_Frame();
    Lifecycle_Frame();
}

void Scenario_CreatedInactiveThenEnabled()
{
    GameObject* go = Lifecycle_NewGameObject("A", false);
    Lifecycle_Add(go, "A");
    Lifecycle_Frame();
    Lifecycle_Mark("|activate");
    go->SetActive(true);
    Lifecycle_Frame();
}

void Scenario_DisabledBeforeStart()
{
    ScriptBehaviour* a = Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    a->SetEnabled(false);
    Lifecycle_Frame();
    Lifecycle_Mark("|enable");
    a->SetEnabled(true);
    Lifecycle_Frame();
}

void Scenario_DestroyedInAwake()
{
    SetScriptAction([](aotrun::Object* script, const std::string& tag, const std::string& event)
                    {
                        if (tag == "A" && event == "Awake")
                            Lifecycle_DestroyOwnGameObject(script);
                    });
    Lifecycle_Add(Lifecycle_NewGameObject("B"), "B");
    EXPECT_EQ(Lifecycle_Add(Lifecycle_NewGameObject("A"), "A"), nullptr);
    Lifecycle_Frame();
}

void Scenario_DestroyedInItsOwnUpdate()
{
    SetScriptAction([](aotrun::Object* script, const std::string& tag, const std::string& event)
                    {
                        if (tag == "A" && event == "Update")
                            Lifecycle_DestroyOwnGameObject(script);
                    });
    Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    Lifecycle_Add(Lifecycle_NewGameObject("B"), "B");
    Lifecycle_Frame();
    Lifecycle_Frame();
}

void Scenario_AddedDuringAnotherUpdate()
{
    s_lifecycleOtherGameObject = Lifecycle_NewGameObject("N")->GetInstanceID();
    SetScriptAction([](aotrun::Object*, const std::string& tag, const std::string& event)
                    {
                        if (tag != "A" || event != "Update" || s_lifecycleActed)
                            return;
                        s_lifecycleActed = true;
                        Lifecycle_Add(ResolveGameObject(s_lifecycleOtherGameObject), "N");
                    });
    Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    Lifecycle_Frame();
    Lifecycle_Frame();
}

void Scenario_AwakeRaises()
{
    SetScriptAction([](aotrun::Object*, const std::string& tag, const std::string& event)
                    {
                        if (tag == "A" && event == "Awake")
                            aotrun::RaiseByName("System", "InvalidOperationException", "broken Awake");
                    });
    ScopedLogCapture capture;
    ScriptBehaviour* a = Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->GetEnabled());
    EXPECT_TRUE(capture.Contains("broken Awake"));
    bool named = false;
    for (const CapturedLogRecord& record : capture.Records())
        named = named || (record.instanceID == a->GetInstanceID() && record.message.find("broken Awake") != std::string::npos);
    EXPECT_TRUE(named) << "the exception names the behaviour";
    Lifecycle_Frame();
}

void Scenario_DisablesItselfInAwake()
{
    SetScriptAction([](aotrun::Object* script, const std::string& tag, const std::string& event)
                    {
                        if (tag == "A" && event == "Awake")
                            NativeOf(script)->SetEnabled(false);
                    });
    ScriptBehaviour* a = Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    // The Start scheduled before Awake was cancelled with the disable.
    EXPECT_FALSE(GetDelayedCallManager().HasCalls(a->GetInstanceID(), nullptr, nullptr, nullptr));
    Lifecycle_Frame();
    Lifecycle_Mark("|enable");
    a->SetEnabled(true);
    Lifecycle_Frame();
}

void Scenario_ReenabledRepeatsNeitherAwakeNorStart()
{
    ScriptBehaviour* a = Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    Lifecycle_Frame();
    Lifecycle_Mark("|toggle");
    a->SetEnabled(false);
    a->SetEnabled(true);
    Lifecycle_Frame();
}

void Scenario_GameObjectDeactivatedAndReactivated()
{
    GameObject* go = Lifecycle_NewGameObject("A");
    Lifecycle_Add(go, "A");
    Lifecycle_Frame();
    Lifecycle_Mark("|deactivate");
    go->SetActive(false);
    Lifecycle_Frame();
    Lifecycle_Mark("|activate");
    go->SetActive(true);
    Lifecycle_Frame();
}

void Scenario_DisabledInTheDataOnAnActiveObject()
{
    // As loading wakes it: the script is set while the component is disabled, then the awake.
    GameObject* go = Lifecycle_NewGameObject("A");
    auto* a = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
    a->SetEnabled(false);
    SetNextScriptTag("A");
    a->GetManagedScriptReference().SetScriptFromClass(*a, Recorder::StaticClass(), nullptr);
    a->AwakeWithMode(kAwakeFromLoadAfterLoading);
    Lifecycle_Frame();
    Lifecycle_Mark("|enable");
    a->SetEnabled(true);
    Lifecycle_Frame();
}

void Scenario_DestroysItselfAgainInOnDestroy()
{
    SetScriptAction([](aotrun::Object* script, const std::string& tag, const std::string& event)
                    {
                        if (tag == "A" && event == "OnDestroy")
                            DestroyObjectImmediate(NativeOf(script));
                    });
    ScriptBehaviour* a = Lifecycle_Add(Lifecycle_NewGameObject("A"), "A");
    Lifecycle_Add(Lifecycle_NewGameObject("B"), "B");
    ScopedLogCapture capture;
    DestroyObjectImmediate(a);
    EXPECT_TRUE(capture.Contains(
        "DestroyImmediate should not be called on the same game object when destroying a ScriptBehaviour"));
    Lifecycle_Frame();
}

void Scenario_DestroysItselfInOnDestroyOfItsGameObject()
{
    SetScriptAction([](aotrun::Object* script, const std::string& tag, const std::string& event)
                    {
                        if (tag == "A" && event == "OnDestroy")
                            DestroyObjectImmediate(NativeOf(script));
                    });
    GameObject* go = Lifecycle_NewGameObject("A");
    Lifecycle_Add(go, "A");
    Lifecycle_Add(go, "A2");
    ScopedLogCapture capture;
    DestroyObjectImmediate(go);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("DestroyImmediate should not be called on the same game object"));
    Lifecycle_Frame();
}

struct LifecycleScenario
{
    const char* name;
    void (*run)();
    std::vector<std::string> events;
};

const LifecycleScenario kLifecycleScenarios[] = {
    {"created active",
     &Scenario_CreatedActive,
     {"A Awake", "A OnEnable", "|frame", "A Start", "A FixedUpdate", "A Update", "A LateUpdate", "|frame",
      "A FixedUpdate", "A Update", "A LateUpdate"}},
    {"created inactive then enabled",
     &Scenario_CreatedInactiveThenEnabled,
     {"|frame", "|activate", "A Awake", "A OnEnable", "|frame", "A Start", "A FixedUpdate", "A Update",
      "A LateUpdate"}},
    {"disabled before Start",
     &Scenario_DisabledBeforeStart,
     {"A Awake", "A OnEnable", "A OnDisable", "|frame", "|enable", "A OnEnable", "|frame", "A Start",
      "A FixedUpdate", "A Update", "A LateUpdate"}},
    {"destroyed in Awake",
     &Scenario_DestroyedInAwake,
     {"B Awake", "B OnEnable", "A Awake", "A OnDisable", "A OnDestroy", "|frame", "B Start", "B FixedUpdate",
      "B Update", "B LateUpdate"}},
    {"destroyed in its own Update",
     &Scenario_DestroyedInItsOwnUpdate,
     {"A Awake", "A OnEnable", "B Awake", "B OnEnable", "|frame", "A Start", "B Start", "A FixedUpdate",
      "B FixedUpdate", "A Update", "A OnDisable", "A OnDestroy", "B Update", "B LateUpdate", "|frame",
      "B FixedUpdate", "B Update", "B LateUpdate"}},
    {"added during another behaviour's Update",
     &Scenario_AddedDuringAnotherUpdate,
     {"A Awake", "A OnEnable", "|frame", "A Start", "A FixedUpdate", "A Update", "N Awake", "N OnEnable",
      "N Start", "A LateUpdate", "N LateUpdate", "|frame", "A FixedUpdate", "N FixedUpdate", "A Update",
      "N Update", "A LateUpdate", "N LateUpdate"}},
    {"Awake raises", &Scenario_AwakeRaises, {"A Awake", "A OnDisable", "|frame"}},
    {"disables itself in Awake",
     &Scenario_DisablesItselfInAwake,
     {"A Awake", "A OnDisable", "|frame", "|enable", "A OnEnable", "|frame", "A Start", "A FixedUpdate",
      "A Update", "A LateUpdate"}},
    {"re-enabled: Awake and Start run once",
     &Scenario_ReenabledRepeatsNeitherAwakeNorStart,
     {"A Awake", "A OnEnable", "|frame", "A Start", "A FixedUpdate", "A Update", "A LateUpdate", "|toggle",
      "A OnDisable", "A OnEnable", "|frame", "A FixedUpdate", "A Update", "A LateUpdate"}},
    {"game object deactivated and reactivated",
     &Scenario_GameObjectDeactivatedAndReactivated,
     {"A Awake", "A OnEnable", "|frame", "A Start", "A FixedUpdate", "A Update", "A LateUpdate", "|deactivate",
      "A OnDisable", "|frame", "|activate", "A OnEnable", "|frame", "A FixedUpdate", "A Update",
      "A LateUpdate"}},
    {"disabled in the data on an active game object",
     &Scenario_DisabledInTheDataOnAnActiveObject,
     {"A Awake", "|frame", "|enable", "A OnEnable", "|frame", "A Start", "A FixedUpdate", "A Update",
      "A LateUpdate"}},
    {"destroys itself again in OnDestroy",
     &Scenario_DestroysItselfAgainInOnDestroy,
     {"A Awake", "A OnEnable", "B Awake", "B OnEnable", "A OnDisable", "A OnDestroy", "|frame", "B Start",
      "B FixedUpdate", "B Update", "B LateUpdate"}},
    {"destroys itself in OnDestroy while its game object goes",
     &Scenario_DestroysItselfInOnDestroyOfItsGameObject,
     {"A Awake", "A OnEnable", "A2 Awake", "A2 OnEnable", "A OnDisable", "A2 OnDisable", "A2 OnDestroy",
      "A OnDestroy", "|frame"}},
};

void Lifecycle_Reset()
{
    SetScriptAction(nullptr);
    SetNextScriptTag(nullptr);
    for (SInt32 id : s_lifecycleGameObjects)
        if (GameObject* go = ResolveGameObject(id))
            DestroyObjectImmediate(go);
    s_lifecycleGameObjects.clear();
    s_lifecycleOtherGameObject = 0;
    s_lifecycleActed = false;
    BehaviourTestEvents().clear();
}
} // namespace

TEST(ScriptBehaviourLifecycle, Scenarios)
{
    for (const LifecycleScenario& scenario : kLifecycleScenarios)
    {
        SCOPED_TRACE(scenario.name);
        Lifecycle_Reset();
        scenario.run();
        EXPECT_EQ(BehaviourTestEvents(), scenario.events);
    }
    Lifecycle_Reset();
}

TEST(ScriptBehaviourLifecycle, UpdatesRunInExecutionOrderAcrossClasses)
{
    Lifecycle_Reset();
    // Added latest-first: the order of addition must not matter.
    Lifecycle_Add(Lifecycle_NewGameObject("L"), "L", LateRecorder::StaticClass());
    Lifecycle_Add(Lifecycle_NewGameObject("R"), "R", Recorder::StaticClass());
    Lifecycle_Add(Lifecycle_NewGameObject("E"), "E", EarlyRecorder::StaticClass());
    BehaviourTestEvents().clear();
    RunScriptFrame();
    BehaviourTestEvents().clear();
    RunScriptFrame();
    EXPECT_EQ(BehaviourTestEvents(),
              (std::vector<std::string>{"E FixedUpdate", "R FixedUpdate", "L FixedUpdate", "E Update", "R Update",
                                        "L Update", "E LateUpdate", "R LateUpdate", "L LateUpdate"}));
    Lifecycle_Reset();
}

TEST(ScriptBehaviourLifecycle, ScriptableObjectAwakesWithoutAGameObjectAndNeverUpdates)
{
    Lifecycle_Reset();
    auto* settings = static_cast<ScriptBehaviour*>(
        Object::CreateInstanceOfType(ScriptBehaviour::GetTypeStatic(), kMemBaseObject));
    SetNextScriptTag("S");
    settings->GetManagedScriptReference().SetScriptFromClass(*settings, SettingsRecorder::StaticClass(), nullptr);
    ASSERT_NE(settings->GetInstance(), nullptr);
    ScriptBehaviour::ResetAndAwake(*settings, true);
    settings->SetName("Settings asset");
    EXPECT_STREQ(settings->GetName(), "Settings asset");
    RunScriptFrame();
    DestroyObjectImmediate(settings);
    EXPECT_EQ(BehaviourTestEvents(), (std::vector<std::string>{"S Awake", "S OnEnable", "S OnDisable", "S OnDestroy"}));
    Lifecycle_Reset();
}

TEST(ScriptBehaviourLifecycle, SupportedMessagesFollowTheMethodTable)
{
    Lifecycle_Reset();
    GameObject* go = Lifecycle_NewGameObject("Receiver");
    ScriptBehaviour* receiver = AddScriptComponent(*go, MessageReceiver::StaticClass());
    ASSERT_NE(receiver, nullptr);
    const UInt32 hitBit = 1u << (TestHitMessage().GetIndex() % 32);
    const UInt32 pingBit = 1u << (TestPingMessage().GetIndex() % 32);
    // Touch has no mask bit and the quiet message is no script message.
    EXPECT_EQ(receiver->GetSupportedMessages(), hitBit | pingBit);
    ScriptBehaviour* loose = AddScriptComponent(*Lifecycle_NewGameObject("Loose"), LooseReceiver::StaticClass());
    EXPECT_EQ(loose->GetSupportedMessages(), hitBit);
    Lifecycle_Reset();
}
namespace
{
void Lifecycle_MarkStateMachines(ScriptAssetCache* cache)
{
    if (cache->GetClass() == StateRecorder::StaticClass())
        cache->SetAnimationFlags(true, false);
}
} // namespace

TEST(ScriptBehaviourLifecycle, StateMachineBehavioursNeverUpdateAndAwakeWhenNotPersistent)
{
    Lifecycle_Reset();
    GetEngineCallbacks().newScriptAssetCache.Register(&Lifecycle_MarkStateMachines);
    GameObject* go = Lifecycle_NewGameObject("Animator");
    ScriptBehaviour* state = Lifecycle_Add(go, "S", StateRecorder::StaticClass());
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsStateMachineBehaviour());
    Lifecycle_Frame();
    // The animation system wakes it: an object not from a file awakes even when not shared.
    state->AwakeWithMode(kDefaultAwakeFromLoad);
    Lifecycle_Frame();
    Lifecycle_Mark("|release");
    EXPECT_TRUE(state->CallDisableBeforeRelease());
    EXPECT_EQ(BehaviourTestEvents(),
              (std::vector<std::string>{"|frame", "S Awake", "S OnEnable", "|frame", "|release", "S OnDisable"}));
    GetEngineCallbacks().newScriptAssetCache.Unregister(&Lifecycle_MarkStateMachines);
    Lifecycle_Reset();
}

TEST(ScriptBehaviourLifecycle, ReleaseDisablesScriptableObjectsButNotComponents)
{
    Lifecycle_Reset();
    ScriptBehaviour* component = Lifecycle_Add(Lifecycle_NewGameObject("C"), "C");
    auto* settings = static_cast<ScriptBehaviour*>(
        Object::CreateInstanceOfType(ScriptBehaviour::GetTypeStatic(), kMemBaseObject));
    SetNextScriptTag("S");
    settings->GetManagedScriptReference().SetScriptFromClass(*settings, SettingsRecorder::StaticClass(), nullptr);
    BehaviourTestEvents().clear();
    EXPECT_TRUE(component->CallDisableBeforeRelease());
    EXPECT_TRUE(settings->CallDisableBeforeRelease());
    // A release hook that destroys its object answers that the instance is gone.
    SetScriptAction([](aotrun::Object* script, const std::string&, const std::string& event)
                    {
                        if (event == "OnDisable")
                            DestroyObjectImmediate(NativeOf(script));
                    });
    EXPECT_FALSE(settings->CallDisableBeforeRelease());
    // Never awoken: its destruction calls no OnDestroy.
    EXPECT_EQ(BehaviourTestEvents(), (std::vector<std::string>{"S OnDisable", "S OnDisable"}));
    Lifecycle_Reset();
}
} // namespace behaviourtests
