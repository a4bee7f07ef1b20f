// Registrations and bodies of the script component test assembly, the test environment and helpers.
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"

namespace behaviourtests
{
namespace
{
constexpr const char* kCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kPhysicsModule = "KovraEngine.PhysicsModule.dll";
constexpr const char* kTestAssembly = "TestScripts.dll";
constexpr const char* kTestNamespace = "BehaviourTests";

ScriptAction s_scriptAction = nullptr;
std::string s_nextScriptTag;
bool s_hasNextScriptTag = false;

struct BehaviourTestRegistrar
{
    BehaviourTestRegistrar()
    {
        RegisterScriptingTypes();
        RegisterScriptComponentTypes();
        InstallScriptSerializationHooks();
    }
};
BehaviourTestRegistrar s_behaviourTestRegistrar;

void BehaviourTest_Record(aotrun::Object* script, String* tag, const char* event)
{
    const std::string tagText = aotrun::StringToUtf8(tag);
    BehaviourTestEvents().push_back(tagText + " " + event);
    if (s_scriptAction != nullptr)
        s_scriptAction(script, tagText, event);
}

// The messages of the tests, built before the message table so they get indices. "OnLevelWasLoaded"
// is the scene loader's own message.
struct BehaviourTestMessages
{
    EngineMessage hit{"OnTestHit", kSendToScripts | kHasSupportedMessageBit, FindNativeTypeByName("Collision")};
    EngineMessage touch{"OnTestTouch", kSendToScripts, GameObject::GetTypeStatic()};
    EngineMessage ping{"OnTestPing", kSendToScripts | kHasSupportedMessageBit};
    EngineMessage quiet{"OnTestQuiet", kHasSupportedMessageBit};
};
BehaviourTestMessages& BehaviourTest_Messages()
{
    static BehaviourTestMessages s_messages;
    return s_messages;
}

class BehaviourTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(aotrun::Initialize());
        Object::SetPlayMode(true);
        BehaviourTest_Messages();
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
        manager->SetAssemblyList(
            dynamic_array<core::string>{"KovraEngine.dll", kCoreModule, kTestAssembly, kPhysicsModule},
            dynamic_array<SInt32>{0, 2, 0, 2});
        // The core table misses most of its entries in this assembly: those messages are expected.
        ScopedLogCapture capture;
        manager->AwakeWithMode(kDidLoadFromDisk);
    }
};
::testing::Environment* const s_behaviourTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new BehaviourTestEnvironment());
} // namespace

std::vector<std::string>& BehaviourTestEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

void SetScriptAction(ScriptAction action)
{
    s_scriptAction = action;
}

void SetNextScriptTag(const char* tag)
{
    s_hasNextScriptTag = tag != nullptr;
    s_nextScriptTag = tag != nullptr ? tag : "";
}

String* TakeNextScriptTag()
{
    if (!s_hasNextScriptTag)
        return nullptr;
    s_hasNextScriptTag = false;
    return aotrun::StringNew(s_nextScriptTag.c_str());
}

const EngineMessage& TestHitMessage()
{
    return BehaviourTest_Messages().hit;
}
const EngineMessage& TestTouchMessage()
{
    return BehaviourTest_Messages().touch;
}
const EngineMessage& TestPingMessage()
{
    return BehaviourTest_Messages().ping;
}

// --- engine stand-ins ---------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(RenderTexture, kCoreModule, "KovraEngine", "RenderTexture")
void RenderTexture::Describe(aotrun::ClassBuilder<RenderTexture>&) {}
AOTRUN_REGISTER_CLASS(Collision, kPhysicsModule, "KovraEngine", "Collision")
void Collision::Describe(aotrun::ClassBuilder<Collision>&) {}

AOTRUN_REGISTER_CLASS(StackTraceUtility, kCoreModule, "KovraEngine", "StackTraceUtility")
void StackTraceUtility::Describe(aotrun::ClassBuilder<StackTraceUtility>& builder)
{
    builder.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
}
void StackTraceUtility::ExtractStringFromExceptionInternal(aotrun::Object* exception, aotrun::Out<String*> message,
                                                           aotrun::Out<String*> stackTrace)
{
    auto* e = static_cast<aotrun::Exception*>(exception);
    *message = e != nullptr ? aotrun::ExceptionGetMessage(e) : nullptr;
    *stackTrace = e != nullptr ? aotrun::ExceptionGetStackTrace(e) : nullptr;
}

AOTRUN_REGISTER_CLASS(AttributeHelperEngine, kCoreModule, "KovraEngine", "AttributeHelperEngine")
void AttributeHelperEngine::Describe(aotrun::ClassBuilder<AttributeHelperEngine>& builder)
{
    builder.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
}
int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(aotrun::TypeObject* type)
{
    aotrun::Class* klass = aotrun::ClassFromTypeObject(type);
    if (klass == EarlyRecorder::StaticClass())
        return -5;
    if (klass == LateRecorder::StaticClass())
        return 5;
    return 0;
}

// --- lifecycle scripts ----------------------------------------------------------------------------------
void Recorder::Record(const char* event)
{
    BehaviourTest_Record(this, m_Tag, event);
}

AOTRUN_REGISTER_CLASS(Recorder, kTestAssembly, kTestNamespace, "Recorder")
void Recorder::Describe(aotrun::ClassBuilder<Recorder>& builder)
{
    builder.Field("m_Tag", &Recorder::m_Tag);
    builder.Method<&Recorder::Awake>("Awake");
    builder.Method<&Recorder::OnEnable>("OnEnable");
    builder.Method<&Recorder::Start>("Start");
    builder.Method<&Recorder::Update>("Update");
    builder.Method<&Recorder::FixedUpdate>("FixedUpdate");
    builder.Method<&Recorder::LateUpdate>("LateUpdate");
    builder.Method<&Recorder::OnDisable>("OnDisable");
    builder.Method<&Recorder::OnDestroy>("OnDestroy");
    builder.Method<&Recorder::Reset>("Reset");
}
AOTRUN_REGISTER_CLASS(EarlyRecorder, kTestAssembly, kTestNamespace, "EarlyRecorder")
void EarlyRecorder::Describe(aotrun::ClassBuilder<EarlyRecorder>&) {}
AOTRUN_REGISTER_CLASS(LateRecorder, kTestAssembly, kTestNamespace, "LateRecorder")
void LateRecorder::Describe(aotrun::ClassBuilder<LateRecorder>&) {}

AOTRUN_REGISTER_CLASS(StateRecorder, kTestAssembly, kTestNamespace, "StateRecorder")
void StateRecorder::Describe(aotrun::ClassBuilder<StateRecorder>&) {}

AOTRUN_REGISTER_CLASS(CoroutineRecorder, kTestAssembly, kTestNamespace, "CoroutineRecorder")
void CoroutineRecorder::Describe(aotrun::ClassBuilder<CoroutineRecorder>& builder)
{
    builder.Method<&CoroutineRecorder::StartRoutine>("Start");
}
aotrun::Generator CoroutineRecorder::StartRoutine()
{
    Record("Start");
    co_yield nullptr;
    Record("Start resumed");
}

AOTRUN_REGISTER_CLASS(SettingsRecorder, kTestAssembly, kTestNamespace, "SettingsRecorder")
void SettingsRecorder::Describe(aotrun::ClassBuilder<SettingsRecorder>& builder)
{
    builder.Field("m_Tag", &SettingsRecorder::m_Tag);
    builder.Method<&SettingsRecorder::Awake>("Awake");
    builder.Method<&SettingsRecorder::OnEnable>("OnEnable");
    builder.Method<&SettingsRecorder::OnDisable>("OnDisable");
    builder.Method<&SettingsRecorder::OnDestroy>("OnDestroy");
}
void SettingsRecorder::Awake()
{
    BehaviourTest_Record(this, m_Tag, "Awake");
}
void SettingsRecorder::OnEnable()
{
    BehaviourTest_Record(this, m_Tag, "OnEnable");
}
void SettingsRecorder::OnDisable()
{
    BehaviourTest_Record(this, m_Tag, "OnDisable");
}
void SettingsRecorder::OnDestroy()
{
    BehaviourTest_Record(this, m_Tag, "OnDestroy");
}

AOTRUN_REGISTER_CLASS(NewableSettings, kTestAssembly, kTestNamespace, "NewableSettings")
void NewableSettings::Describe(aotrun::ClassBuilder<NewableSettings>& builder)
{
    builder.Constructor<&NewableSettings::Ctor>();
    builder.Method<&NewableSettings::Awake>("Awake");
}
void NewableSettings::Ctor()
{
    CreateNativeForScriptableObject(this);
}
void NewableSettings::Awake()
{
    BehaviourTestEvents().push_back("NewableSettings Awake");
}

// --- method tables -----------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(SignatureErrors, kTestAssembly, kTestNamespace, "SignatureErrors")
void SignatureErrors::Describe(aotrun::ClassBuilder<SignatureErrors>& builder)
{
    builder.Method<&SignatureErrors::Update>("Update");
    builder.Method<&SignatureErrors::OnEnable>("OnEnable");
    builder.Method<&SignatureErrors::Start>("Start");
    builder.Method<&SignatureErrors::OnRenderImage>("OnRenderImage");
    builder.Method<&SignatureErrors::OnAudioFilterRead>("OnAudioFilterRead");
    builder.Method<&SignatureErrors::LateUpdate>("LateUpdate");
    builder.Method<&SignatureErrors::OnDestroy>("OnDestroy");
}
aotrun::Generator SignatureErrors::OnEnable()
{
    co_yield nullptr;
}
aotrun::Generator SignatureErrors::Start()
{
    co_yield nullptr;
}

AOTRUN_REGISTER_CLASS(GoodCallbacks, kTestAssembly, kTestNamespace, "GoodCallbacks")
void GoodCallbacks::Describe(aotrun::ClassBuilder<GoodCallbacks>& builder)
{
    builder.Method<&GoodCallbacks::OnRenderImage>("OnRenderImage");
    builder.Method<&GoodCallbacks::OnAudioFilterRead>("OnAudioFilterRead");
    builder.Method<&GoodCallbacks::Start>("Start");
    builder.Method<&GoodCallbacks::OnGUI>("OnGUI");
}

AOTRUN_REGISTER_CLASS(BaseMover, kTestAssembly, kTestNamespace, "BaseMover")
void BaseMover::Describe(aotrun::ClassBuilder<BaseMover>& builder)
{
    builder.Method<&BaseMover::Update>("Update");
    builder.Method<&BaseMover::FixedUpdate>("FixedUpdate");
}
AOTRUN_REGISTER_CLASS(DerivedMover, kTestAssembly, kTestNamespace, "DerivedMover")
void DerivedMover::Describe(aotrun::ClassBuilder<DerivedMover>& builder)
{
    builder.Method<&DerivedMover::Update>("Update");
}

AOTRUN_REGISTER_CLASS(MessageReceiver, kTestAssembly, kTestNamespace, "MessageReceiver")
void MessageReceiver::Describe(aotrun::ClassBuilder<MessageReceiver>& builder)
{
    builder.Method<&MessageReceiver::OnTestHit>("OnTestHit");
    builder.Method<&MessageReceiver::OnTestTouch>("OnTestTouch");
    builder.Method<&MessageReceiver::OnTestPing>("OnTestPing");
    builder.Method<&MessageReceiver::OnTestQuiet>("OnTestQuiet");
}
AOTRUN_REGISTER_CLASS(LooseReceiver, kTestAssembly, kTestNamespace, "LooseReceiver")
void LooseReceiver::Describe(aotrun::ClassBuilder<LooseReceiver>& builder)
{
    builder.Method<&LooseReceiver::OnTestHit>("OnTestHit");
    builder.Method<&LooseReceiver::OnTestTouch>("OnTestTouch");
}
AOTRUN_REGISTER_CLASS(RefReceiver, kTestAssembly, kTestNamespace, "RefReceiver")
void RefReceiver::Describe(aotrun::ClassBuilder<RefReceiver>& builder)
{
    builder.Method<&RefReceiver::OnTestHit>("OnTestHit");
    builder.Method<&RefReceiver::OnTestTouch>("OnTestTouch");
    builder.Method<&RefReceiver::OnTestPing>("OnTestPing");
}
AOTRUN_REGISTER_CLASS(OutReceiver, kTestAssembly, kTestNamespace, "OutReceiver")
void OutReceiver::Describe(aotrun::ClassBuilder<OutReceiver>& builder)
{
    builder.Method<&OutReceiver::OnTestHit>("OnTestHit");
    builder.Method<&OutReceiver::OnTestTouch>("OnTestTouch");
    builder.Method<&OutReceiver::OnTestPing>("OnTestPing");
}

AOTRUN_REGISTER_CLASS(LevelListener, kTestAssembly, kTestNamespace, "LevelListener")
void LevelListener::Describe(aotrun::ClassBuilder<LevelListener>& builder)
{
    builder.Method<&LevelListener::OnLevelWasLoaded>("OnLevelWasLoaded");
}
AOTRUN_REGISTER_CLASS(StateListener, kTestAssembly, kTestNamespace, "StateListener")
void StateListener::Describe(aotrun::ClassBuilder<StateListener>& builder)
{
    builder.Method<&StateListener::OnStateEnter>("OnStateEnter");
}

AOTRUN_REGISTER_CLASS(GlobalScript, kTestAssembly, "", "GlobalScript")
void GlobalScript::Describe(aotrun::ClassBuilder<GlobalScript>&) {}

// --- kinds -------------------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(AbstractBehaviour, kTestAssembly, kTestNamespace, "AbstractBehaviour")
void AbstractBehaviour::Describe(aotrun::ClassBuilder<AbstractBehaviour>&) {}
AOTRUN_REGISTER_CLASS(PlainObject, kTestAssembly, kTestNamespace, "PlainObject")
void PlainObject::Describe(aotrun::ClassBuilder<PlainObject>&) {}
AOTRUN_REGISTER_GENERIC_DEFINITION(GenericBehaviourDefinition, kTestAssembly, kTestNamespace, "GenericBehaviour`1")
AOTRUN_REGISTER_CLASS(nested::Outer, kTestAssembly, kTestNamespace, "Outer")
void nested::Outer::Describe(aotrun::ClassBuilder<nested::Outer>&) {}
AOTRUN_REGISTER_CLASS(nested::Outer::Inner, kTestAssembly, "", "Inner")
void nested::Outer::Inner::Describe(aotrun::ClassBuilder<nested::Outer::Inner>& builder)
{
    builder.NestedIn<nested::Outer>();
}

// --- helpers ---------------------------------------------------------------------------------------------------
ScriptBehaviour* AddScriptComponent(GameObject& go, aotrun::Class* scriptClass, const char* tag)
{
    auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(go, ScriptBehaviour::GetTypeStatic()));
    if (behaviour == nullptr)
        return nullptr;
    const SInt32 id = behaviour->GetInstanceID();
    SetNextScriptTag(tag);
    behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, scriptClass, nullptr);
    SetNextScriptTag(nullptr);
    return Object::IDToPointer(id) == behaviour ? behaviour : nullptr;
}

std::string ScriptTag(aotrun::Object* script)
{
    if (script == nullptr)
        return std::string();
    if (aotrun::ClassHasParent(aotrun::ObjectGetClass(script), Recorder::StaticClass()))
        return aotrun::StringToUtf8(static_cast<Recorder*>(script)->m_Tag);
    if (aotrun::ObjectGetClass(script) == SettingsRecorder::StaticClass())
        return aotrun::StringToUtf8(static_cast<SettingsRecorder*>(script)->m_Tag);
    return std::string();
}

ScriptBehaviour* NativeOf(aotrun::Object* script)
{
    return static_cast<ScriptBehaviour*>(static_cast<EngineObject*>(script)->m_CachedPtr);
}

void RunScriptFrame()
{
    size_t count = 0;
    const PlayerLoopStepFunction* steps = GetBaseClassesPlayerLoopSteps(&count);
    for (size_t i = 0; i < count; ++i)
        steps[i].function();
    RunDelayedCallsAtEndOfFrame();
    GetDelayedCallManager().NextFrame();
}
} // namespace behaviourtests
