// Script behaviours apart from the lifecycle order: the script reference's rules and texts, the
// serialized form, names, calls by name, the coroutine, GUI, audio and animation seams with stand-in
// modules, and the order the execution-order table gives script components.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviourPropertyBinding.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/persistent/ExecutionOrderTable.h"

namespace behaviourtests
{
namespace
{
ScriptBehaviour* BehaviourTest_Unattached()
{
    return static_cast<ScriptBehaviour*>(
        Object::CreateInstanceOfType(ScriptBehaviour::GetTypeStatic(), kMemBaseObject));
}

// A script cache of its own for the error texts, held by the behaviour's reference.
void BehaviourTest_SetCacheOf(ScriptBehaviour& behaviour, aotrun::Class* klass)
{
    ScopedLogCapture quiet;
    ScriptAssetCache* cache = GetOrCreateScriptCache(klass, nullptr, 0);
    behaviour.GetManagedScriptReference().SetScriptCache(cache);
}

std::string s_behaviourTestConsole;
bool BehaviourTest_CaptureConsole(LogType, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    s_behaviourTestConsole += line;
    return true;
}
} // namespace

TEST(ScriptBehaviour, ErrorTextOfEachScriptKind)
{
    const struct
    {
        aotrun::Class* klass;
        const char* text;
    } cases[] = {
        {nullptr, "The referenced script (Unknown) on this Behaviour is missing!"},
        {GenericBehaviourDefinition(),
         "The class named 'BehaviourTests.GenericBehaviour`1' is generic. Generic ScriptBehaviours are not "
         "supported!"},
        {AbstractBehaviour::StaticClass(),
         "The class named 'BehaviourTests.AbstractBehaviour' is abstract. The script class can't be abstract!"},
        {PlainObject::StaticClass(),
         "The class named 'BehaviourTests.PlainObject' is not derived from ScriptBehaviour or ScriptableObject!"},
        {GlobalScript::StaticClass(), ""},
        {SettingsRecorder::StaticClass(), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScriptBehaviour* behaviour = BehaviourTest_Unattached();
        BehaviourTest_SetCacheOf(*behaviour, c.klass);
        EXPECT_EQ(behaviour->GetManagedScriptReference().GetScriptErrorText(), c.text);
        DestroyObjectImmediate(behaviour);
    }
    // Without any cache the kind reads as not initialised.
    ScriptBehaviour* bare = BehaviourTest_Unattached();
    EXPECT_EQ(bare->GetManagedScriptReference().GetScriptErrorText(),
              "The class named 'Unknown' is not yet initialized!");
    DestroyObjectImmediate(bare);
}

TEST(ScriptBehaviour, WhichScriptsAReferenceAccepts)
{
    ScriptAsset* component = CreateScriptAssetForClass(Recorder::StaticClass());
    ScriptAsset* object = CreateScriptAssetForClass(SettingsRecorder::StaticClass());
    GameObject* go = CreateGameObject("Holder", false);
    const SInt32 componentID = component->GetInstanceID();
    const SInt32 objectID = object->GetInstanceID();
    const struct
    {
        const char* what;
        bool onGameObject;
        SInt32 current;
        SInt32 next;
        bool accepted;
    } cases[] = {
        {"no script, always", true, componentID, 0, true},
        {"component on a game object", true, 0, componentID, true},
        {"scriptable object on a game object", true, 0, objectID, false},
        {"anything first without a game object", false, 0, componentID, true},
        {"scriptable object stays one", false, objectID, componentID, false},
        {"scriptable object to another one", false, objectID, objectID, true},
        {"unattached component stays one", false, componentID, objectID, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptBehaviour* behaviour = c.onGameObject
                                         ? static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()))
                                         : BehaviourTest_Unattached();
        ManagedScriptBehaviourRef& reference = behaviour->GetManagedScriptReference();
        if (c.current != 0)
            reference.SetScript(*behaviour, c.current, nullptr);
        EXPECT_EQ(reference.AcceptScript(*behaviour, c.next, nullptr), c.accepted);
        DestroyObjectImmediate(behaviour);
    }
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(component);
    DestroyObjectImmediate(object);
    BehaviourTestEvents().clear();
}

TEST(ScriptBehaviour, InstantiationRefusalTexts)
{
    ScriptAsset* abstract = CreateScriptAssetForClass(AbstractBehaviour::StaticClass());
    ScriptAsset* plain = CreateScriptAssetForClass(PlainObject::StaticClass());
    ScriptAsset* usable = CreateScriptAssetForClass(GlobalScript::StaticClass());
    ScriptBehaviour* behaviour = BehaviourTest_Unattached();
    ManagedScriptBehaviourRef& reference = behaviour->GetManagedScriptReference();
    ScopedLogCapture capture;
    EXPECT_TRUE(reference.CanInstantiate(usable, GlobalScript::StaticClass()));
    EXPECT_FALSE(reference.CanInstantiate(abstract, AbstractBehaviour::StaticClass()));
    EXPECT_FALSE(reference.CanInstantiate(plain, PlainObject::StaticClass()));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Records()[0].message, "Can not create instance of abstract class 'AbstractBehaviour'.");
    EXPECT_EQ(capture.Records()[1].message,
              "Instance of PlainObject couldn't be created. The the script class needs to derive from "
              "ScriptableObject.");
    for (Object* object : {static_cast<Object*>(behaviour), static_cast<Object*>(abstract),
                           static_cast<Object*>(plain), static_cast<Object*>(usable)})
        DestroyObjectImmediate(object);
}

TEST(ScriptBehaviour, MissingScriptWarnsInPlayMode)
{
    GameObject* go = CreateGameObject("Lost");
    auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
    ScopedLogCapture capture;
    behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, nullptr, nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].message, "The referenced script on this Behaviour (Game Object 'Lost') is missing!");
    EXPECT_EQ(capture.Records()[0].mode, kLogModeScriptingWarning);
    EXPECT_EQ(capture.Records()[0].instanceID, behaviour->GetInstanceID());
    DestroyObjectImmediate(go);
}

TEST(ScriptBehaviour, SerializedFormAssignsTheScriptWhenRead)
{
    ScriptAsset* script = CreateScriptAssetForClass(Recorder::StaticClass());
    GameObject* go = CreateGameObject("Saved", false);
    auto* source = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
    source->GetManagedScriptReference().SetScript(*source, script->GetInstanceID(), nullptr);
    ASSERT_NE(source->GetInstance(), nullptr);

    TypeTree tree(kMemTypeTree);
    TypeTreeTransfer typeTree(tree, 0, source, sizeof(ScriptBehaviour));
    source->VirtualTransfer(typeTree);
    EXPECT_STREQ(tree.Root().Type(), "ScriptBehaviour");
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_Script", "m_Name"};
    TypeTreeIterator field = tree.Root().Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }
    EXPECT_STREQ(tree.Root().Children().Next().Next().Type(), "PPtr<ScriptAsset>");

    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*source);
    // Game object and script references 12 bytes each, the enabled byte aligned, an empty name.
    EXPECT_EQ(bytes.size(), 12u + 4u + 12u + 4u);
    auto* copy = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    StreamReadTransfer read(0);
    read.GetCachedReader().InitRead(reader, 0, bytes.size());
    copy->VirtualTransfer(read);
    EXPECT_EQ(copy->GetManagedScriptReference().GetScript(), script->GetInstanceID());
    ASSERT_NE(copy->GetInstance(), nullptr);
    EXPECT_EQ(aotrun::ObjectGetClass(copy->GetInstance()), Recorder::StaticClass());
    EXPECT_NE(copy->GetInstance(), source->GetInstance());
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(script);
    BehaviourTestEvents().clear();
}

TEST(ScriptBehaviour, NamesCallsByNameAndIdentity)
{
    GameObject* go = CreateGameObject("Named", false);
    ScriptBehaviour* behaviour = AddScriptComponent(*go, Recorder::StaticClass(), "N");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_STREQ(behaviour->GetName(), "Named");
    behaviour->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
    EXPECT_TRUE(IsObjectScriptBehaviour(behaviour));
    EXPECT_FALSE(IsObjectScriptBehaviour(go));
    EXPECT_FALSE(IsObjectScriptBehaviour(nullptr));

    BehaviourTestEvents().clear();
    EXPECT_TRUE(behaviour->CallMethodByName("OnDestroy"));
    EXPECT_FALSE(behaviour->CallMethodByName("NoSuchMethod"));
    // Reset comes from the game object only outside play mode.
    behaviour->ResetFromGameObject();
    Object::SetPlayMode(false);
    behaviour->ResetFromGameObject();
    Object::SetPlayMode(true);
    EXPECT_EQ(BehaviourTestEvents(), (std::vector<std::string>{"N OnDestroy", "N Reset"}));
    DestroyObjectImmediate(go);
    BehaviourTestEvents().clear();
}

TEST(ScriptBehaviour, RebuildingAnEnabledComponentDisablesTheOldInstanceAndEnablesTheNew)
{
    GameObject* go = CreateGameObject("Rebuilt");
    ScriptBehaviour* behaviour = AddScriptComponent(*go, Recorder::StaticClass(), "old");
    ScriptingObjectPtr old = behaviour->GetInstance();
    SetNextScriptTag("new");
    behaviour->GetManagedScriptReference().RebuildInstance(*behaviour, Recorder::StaticClass(), nullptr);
    EXPECT_NE(behaviour->GetInstance(), old);
    // The old instance was let go: its native pointer is cleared.
    EXPECT_FALSE(ScriptBehaviour::IsInstanceAlive(old));
    EXPECT_EQ(BehaviourTestEvents(), (std::vector<std::string>{"old Awake", "old OnEnable", "old OnDisable", "new OnEnable"}));
    DestroyObjectImmediate(go);
    BehaviourTestEvents().clear();
}

namespace
{
struct CoroutineTestLog
{
    std::vector<ScriptingObjectPtr> started;
    std::vector<ScriptingMethodPtr> methods;
    int stops = 0;
};
CoroutineTestLog s_coroutineTestLog;
const ScriptBehaviourCoroutineHooks kCoroutineTestHooks = {
    [](ScriptBehaviour&, ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
    {
        s_coroutineTestLog.started.push_back(enumerator);
        s_coroutineTestLog.methods.push_back(method);
    },
    [](ScriptBehaviour&) { ++s_coroutineTestLog.stops; },
};
} // namespace

TEST(ScriptBehaviour, EnumeratorStartContinuesThroughTheCoroutineHooks)
{
    GameObject* go = CreateGameObject("Routine");
    // Without the coroutine part (the runtime manager installs it at wake-up) a returned enumerator
    // is dropped: the body never runs.
    SetScriptBehaviourCoroutineHooks(nullptr);
    AddScriptComponent(*go, CoroutineRecorder::StaticClass(), "plain");
    RunScriptFrame();
    EXPECT_EQ(std::count(BehaviourTestEvents().begin(), BehaviourTestEvents().end(), "plain Start"), 0);
    BehaviourTestEvents().clear();

    s_coroutineTestLog = CoroutineTestLog();
    SetScriptBehaviourCoroutineHooks(&kCoroutineTestHooks);
    ScriptBehaviour* routine = AddScriptComponent(*go, CoroutineRecorder::StaticClass(), "hooked");
    RunScriptFrame();
    ASSERT_EQ(s_coroutineTestLog.started.size(), 1u);
    EXPECT_STREQ(ScriptingMethodGetName(s_coroutineTestLog.methods[0]), "Start");
    // What the hook received is the script's own enumerator: it runs the body to each yield.
    auto* enumerator = dynamic_cast<aotrun::IEnumerator*>(s_coroutineTestLog.started[0]);
    ASSERT_NE(enumerator, nullptr);
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_EQ(std::count(BehaviourTestEvents().begin(), BehaviourTestEvents().end(), "hooked Start"), 1);
    EXPECT_EQ(std::count(BehaviourTestEvents().begin(), BehaviourTestEvents().end(), "hooked Start resumed"), 1);
    // Deactivating the game object stops the coroutines of each behaviour on it.
    go->SetActive(false);
    EXPECT_EQ(s_coroutineTestLog.stops, 2);
    EXPECT_FALSE(routine->IsAddedToManager());
    SetScriptBehaviourCoroutineHooks(nullptr);
    DestroyObjectImmediate(go);
    BehaviourTestEvents().clear();
    InstallScriptCoroutines();
}

namespace
{
// A GUI module that records what script components ask of it.
class BehaviourTestGUI : public IIMGUI
{
public:
    bool DoGUI(int argument2, ObjectGUIState& state, int argument0, int argument1, aotrun::Method* onGUI,
               SInt32 behaviourInstanceID) override
    {
        calls.push_back({argument0, argument1, argument2, &state, onGUI, behaviourInstanceID});
        return true;
    }
    void AddToGUIList(BehaviourListNode& node) override { listed.push_back(&node); }
    int GetEventMask(aotrun::Class*) override { return 0x30; }

    struct Call
    {
        int argument0, argument1, argument2;
        ObjectGUIState* state;
        aotrun::Method* onGUI;
        SInt32 instanceID;
    };
    std::vector<Call> calls;
    std::vector<BehaviourListNode*> listed;
};

// An audio module that records the filters of script components.
class BehaviourTestAudio : public IAudio
{
public:
    AudioCustomFilter* CreateCustomFilter(ScriptBehaviour&) override
    {
        ++created;
        return reinterpret_cast<AudioCustomFilter*>(&filterStorage);
    }
    AudioFilterDSP* GetCustomFilterDSP(AudioCustomFilter*) override { return reinterpret_cast<AudioFilterDSP*>(&dspStorage); }
    AudioFilterDSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) override
    {
        return filter != nullptr ? reinterpret_cast<AudioFilterDSP*>(&dspStorage) : nullptr;
    }
    void ReleaseCustomFilter(AudioCustomFilter*) override { ++released; }
    void SetCustomFilterBypass(AudioFilterDSP*, bool bypass) override { bypasses.push_back(bypass); }

    int created = 0;
    int released = 0;
    std::vector<bool> bypasses;
    int filterStorage = 0;
    int dspStorage = 0;
};
} // namespace

TEST(ScriptBehaviour, GUIModuleListsOnGUIScriptsAndRunsThem)
{
    GameObject* go = CreateGameObject("Gui");
    // Without the module the script is reported and not listed.
    s_behaviourTestConsole.clear();
    ConsoleOutputHook previous = SetConsoleOutputHook(&BehaviourTest_CaptureConsole);
    ScriptBehaviour* unlisted = AddScriptComponent(*go, GoodCallbacks::StaticClass());
    SetConsoleOutputHook(previous);
    EXPECT_EQ(s_behaviourTestConsole,
              "OnGUI function detected on ScriptBehaviour, but not called, because IMGUI module is stripped.\n");
    EXPECT_EQ(unlisted->GetGUIEventMask(), 1);

    BehaviourTestGUI gui;
    SetIIMGUI(&gui);
    ScriptBehaviour* listed = AddScriptComponent(*go, GoodCallbacks::StaticClass());
    ASSERT_EQ(gui.listed.size(), 1u);
    EXPECT_EQ(gui.listed[0], &listed->GetGUINode());
    EXPECT_EQ(listed->GetGUIEventMask(), 0x30);
    EXPECT_TRUE(listed->RunOnGUI(10, 11, 12));
    ASSERT_EQ(gui.calls.size(), 1u);
    EXPECT_EQ(gui.calls[0].argument0, 10);
    EXPECT_EQ(gui.calls[0].argument1, 11);
    EXPECT_EQ(gui.calls[0].argument2, 12);
    EXPECT_EQ(gui.calls[0].state, &listed->GetOrCreateGUIState());
    EXPECT_STREQ(ScriptingMethodGetName(gui.calls[0].onGUI), "OnGUI");
    EXPECT_EQ(gui.calls[0].instanceID, listed->GetInstanceID());
    EXPECT_TRUE(listed->DidStart()); // Start runs before the first OnGUI
    // A script without OnGUI is never run by the module.
    ScriptBehaviour* recorder = AddScriptComponent(*go, Recorder::StaticClass(), "G");
    EXPECT_FALSE(recorder->RunOnGUI(0, 0, 0));
    EXPECT_EQ(gui.listed.size(), 1u);
    SetIIMGUI(nullptr);
    DestroyObjectImmediate(go);
    BehaviourTestEvents().clear();
}

TEST(ScriptBehaviour, AudioFilterFollowsTheEnabledState)
{
    BehaviourTestAudio audio;
    SetIAudio(&audio);
    ConsoleOutputHook previous = SetConsoleOutputHook(&BehaviourTest_CaptureConsole); // no GUI module here
    GameObject* go = CreateGameObject("Audio");
    ScriptBehaviour* filtered = AddScriptComponent(*go, GoodCallbacks::StaticClass());
    EXPECT_EQ(audio.created, 1);
    EXPECT_NE(filtered->GetAudioCustomFilterDSP(), nullptr);
    filtered->SetEnabled(false);
    filtered->SetEnabled(true);
    EXPECT_EQ(audio.bypasses, (std::vector<bool>{false, true, false}));
    // A script without OnAudioFilterRead gets no filter.
    ScriptBehaviour* plain = AddScriptComponent(*go, Recorder::StaticClass(), "P");
    EXPECT_EQ(plain->GetAudioCustomFilterDSP(), nullptr);
    EXPECT_EQ(audio.created, 1);
    DestroyObjectImmediate(go);
    EXPECT_EQ(audio.released, 1);
    SetIAudio(nullptr);
    SetConsoleOutputHook(previous);
    BehaviourTestEvents().clear();
}

namespace
{
class BehaviourTestAnimation : public IAnimation
{
public:
    void RegisterBinding(const TypeDescriptor& type, int customBindingType, IAnimationBinding* binding) override
    {
        registeredType = &type;
        registeredBindingType = customBindingType;
        registered = binding;
    }
    const TypeDescriptor* registeredType = nullptr;
    int registeredBindingType = 0;
    IAnimationBinding* registered = nullptr;
};
} // namespace

TEST(ScriptBehaviourPropertyBinding, DrivesTheEnabledStateOnlyWithTheAnimationModule)
{
    // The test program has no animation module: its registration made nothing.
    ASSERT_EQ(GetScriptBehaviourPropertyBinding(), nullptr);
    BehaviourTestAnimation animation;
    SetIAnimation(&animation);
    CreateScriptBehaviourPropertyBinding();
    const ScriptBehaviourPropertyBinding* binding = GetScriptBehaviourPropertyBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(animation.registered, binding);
    EXPECT_EQ(animation.registeredType, ScriptBehaviour::GetTypeStatic());
    EXPECT_EQ(animation.registeredBindingType, 24);

    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false));
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true));
    EXPECT_FALSE(binding->GenerateBinding("m_Speed", false));
    EXPECT_STREQ(binding->GetValueType()->className, "bool");

    GameObject* go = CreateGameObject("Animated", false);
    auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
    const BoundCurve bound{behaviour};
    const struct
    {
        float value;
        bool enabled;
    } values[] = {{0.0f, false}, {0.001f, false}, {-0.001f, false}, {0.0011f, true}, {-0.0011f, true}, {1.0f, true}};
    for (const auto& v : values)
    {
        SCOPED_TRACE(v.value);
        binding->SetFloatValue(bound, v.value);
        EXPECT_EQ(behaviour->GetEnabled(), v.enabled);
        EXPECT_EQ(binding->GetFloatValue(bound), v.enabled ? 1.0f : 0.0f);
    }
    EXPECT_EQ(binding->GetPPtrValue(bound), 0);
    DestroyObjectImmediate(go);
    DestroyScriptBehaviourPropertyBinding();
    SetIAnimation(nullptr);
    EXPECT_EQ(GetScriptBehaviourPropertyBinding(), nullptr);
}

TEST(ScriptBehaviour, ExecutionOrderTableOrdersComponentsByTheirScripts)
{
    GameObject* go = CreateGameObject("Ordered", false);
    ScriptBehaviour* late = AddScriptComponent(*go, LateRecorder::StaticClass(), "L");
    ScriptBehaviour* early = AddScriptComponent(*go, EarlyRecorder::StaticClass(), "E");
    ScriptBehaviour* bare = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
    EXPECT_EQ(ExecutionOrderTable::GetOrderOfInstance(late->GetInstanceID()), 5);
    EXPECT_EQ(ExecutionOrderTable::GetOrderOfInstance(early->GetInstanceID()), -5);
    EXPECT_EQ(ExecutionOrderTable::GetOrderOfInstance(bare->GetInstanceID()), 0);
    EXPECT_TRUE(CompareExecutionOrder(early->GetInstanceID(), bare->GetInstanceID()));
    EXPECT_TRUE(CompareExecutionOrder(bare->GetInstanceID(), late->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(late->GetInstanceID(), early->GetInstanceID()));
    DestroyObjectImmediate(go);
}
TEST(ScriptBehaviour, DelayedCallsReachTheScriptByName)
{
    GameObject* go = CreateGameObject("Invoker");
    ScriptBehaviour* behaviour = AddScriptComponent(*go, Recorder::StaticClass(), "I");
    ASSERT_NE(behaviour, nullptr);
    ScheduleInvoke(*behaviour, "Reset", 0.0f, 0.0f);
    ScheduleInvoke(*behaviour, "NoSuchMethod", 0.0f, 0.0f);
    BehaviourTestEvents().clear();
    RunScriptFrame();
    RunScriptFrame();
    const std::vector<std::string>& events = BehaviourTestEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "I Reset"), 1);
    EXPECT_FALSE(IsInvokingAny(*behaviour));
    DestroyObjectImmediate(go);
    BehaviourTestEvents().clear();
}
} // namespace behaviourtests
