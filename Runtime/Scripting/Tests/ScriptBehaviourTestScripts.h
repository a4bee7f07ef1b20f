// The test assembly of the script asset and script component tests: stand-ins for the engine script
// classes the backend recognises ("KovraEngine.CoreModule.dll": Object, Component, Behaviour,
// ScriptBehaviour, ScriptableObject, RenderTexture, AttributeHelperEngine; "KovraEngine.PhysicsModule.dll":
// Collision), and test scripts in "TestScripts.dll" that record every lifecycle call they get, in
// order, in BehaviourTestEvents(). A test hooks an action to a script event with SetScriptAction.
// The test environment starts the runtime and wakes a script runtime manager over these assemblies.
#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/Tests/EngineStandIns.h"
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/Enumerator.h"

class GameObject;

namespace behaviourtests
{
using aotrun::String;

// "<tag> <event>" in call order.
std::vector<std::string>& BehaviourTestEvents();
// Called by every recording script after it recorded: (the script, its tag, the event).
typedef void (*ScriptAction)(aotrun::Object* script, const std::string& tag, const std::string& event);
void SetScriptAction(ScriptAction action);
// The tag the next recording script instance takes (then cleared).
void SetNextScriptTag(const char* tag);
String* TakeNextScriptTag();

// --- engine stand-ins ---------------------------------------------------------------------------------
using scriptingtests::EngineBehaviour;
using scriptingtests::EngineComponent;
using scriptingtests::EngineGameObject;
using scriptingtests::EngineObject;
using scriptingtests::EngineScriptableObject;
using scriptingtests::EngineScriptBehaviour;
class RenderTexture : public EngineObject
{
    AOTRUN_CLASS(RenderTexture, EngineObject)
};
class Collision : public aotrun::Object // "KovraEngine.PhysicsModule.dll"
{
    AOTRUN_CLASS(Collision, aotrun::Object)
};
// Hands an exception's message and trace to the exception log, as the engine's script side does.
class StackTraceUtility : public aotrun::Object
{
    AOTRUN_CLASS(StackTraceUtility, aotrun::Object)
    static void ExtractStringFromExceptionInternal(aotrun::Object* exception, aotrun::Out<String*> message,
                                                   aotrun::Out<String*> stackTrace);
};
// Default execution orders: EarlyRecorder -5, LateRecorder 5, everything else 0.
class AttributeHelperEngine : public aotrun::Object
{
    AOTRUN_CLASS(AttributeHelperEngine, aotrun::Object)
    static int32_t GetDefaultExecutionOrderFor(aotrun::TypeObject* type);
};

// --- lifecycle scripts ("TestScripts.dll", namespace "BehaviourTests") --------------------------------
// Records Awake, OnEnable, Start, Update, FixedUpdate, LateUpdate, OnDisable and OnDestroy.
class Recorder : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Recorder, EngineScriptBehaviour)
    void Awake() { Record("Awake"); }
    void OnEnable() { Record("OnEnable"); }
    void Start() { Record("Start"); }
    void Update() { Record("Update"); }
    void FixedUpdate() { Record("FixedUpdate"); }
    void LateUpdate() { Record("LateUpdate"); }
    void OnDisable() { Record("OnDisable"); }
    void OnDestroy() { Record("OnDestroy"); }
    void Reset() { Record("Reset"); }
    void Record(const char* event);

    String* m_Tag = TakeNextScriptTag(); // set before the script constructor runs
};
class EarlyRecorder : public Recorder
{
    AOTRUN_CLASS(EarlyRecorder, Recorder)
};
class LateRecorder : public Recorder
{
    AOTRUN_CLASS(LateRecorder, Recorder)
};
// Marked a state machine behaviour by the tests' new-cache callback (as the animation module does).
class StateRecorder : public Recorder
{
    AOTRUN_CLASS(StateRecorder, Recorder)
};
// Start is a coroutine that records "Start" and, when resumed, "Start resumed".
class CoroutineRecorder : public Recorder
{
    AOTRUN_CLASS(CoroutineRecorder, Recorder)
    aotrun::Generator StartRoutine();
};
// A scriptable object that records Awake, OnEnable, OnDisable and OnDestroy.
class SettingsRecorder : public EngineScriptableObject
{
    AOTRUN_CLASS(SettingsRecorder, EngineScriptableObject)
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    String* m_Tag = TakeNextScriptTag();
};

// Its script constructor asks for a native object, as the script API's ScriptableObject constructor
// does (CreateNativeForScriptableObject). Records "NewableSettings Awake".
class NewableSettings : public EngineScriptableObject
{
    AOTRUN_CLASS(NewableSettings, EngineScriptableObject)
    void Ctor();
    void Awake();
};

// --- method tables -------------------------------------------------------------------------------------
// Update takes a parameter, OnEnable is a coroutine, Start returns an enumerator, OnRenderImage takes
// three parameters, OnAudioFilterRead takes two integers; LateUpdate and OnDestroy are fine.
class SignatureErrors : public EngineScriptBehaviour
{
    AOTRUN_CLASS(SignatureErrors, EngineScriptBehaviour)
    void Update(int32_t) {}
    aotrun::Generator OnEnable();
    aotrun::Generator Start();
    void OnRenderImage(RenderTexture*, RenderTexture*, RenderTexture*) {}
    void OnAudioFilterRead(int32_t, int32_t) {}
    void LateUpdate() {}
    void OnDestroy() {}
};
// Accepted image and audio callbacks (the destination parameter as System.Object).
class GoodCallbacks : public EngineScriptBehaviour
{
    AOTRUN_CLASS(GoodCallbacks, EngineScriptBehaviour)
    void OnRenderImage(RenderTexture*, aotrun::Object*) {}
    void OnAudioFilterRead(aotrun::Array<float>*, int32_t) {}
    void Start() {}
    void OnGUI() {}
};
// Update of the base and of the derived class; the derived one lists an overload first.
class BaseMover : public EngineScriptBehaviour
{
    AOTRUN_CLASS(BaseMover, EngineScriptBehaviour)
    void Update() { BehaviourTestEvents().push_back("BaseMover Update"); }
    void FixedUpdate() { BehaviourTestEvents().push_back("BaseMover FixedUpdate"); }
};
class DerivedMover : public BaseMover
{
    AOTRUN_CLASS(DerivedMover, BaseMover)
    void Update() { BehaviourTestEvents().push_back("DerivedMover Update"); }
};

// Messages of the tests (declared by the test environment before the message table is built):
// "OnTestHit" (Collision, a script message with a mask bit), "OnTestTouch" (GameObject),
// "OnTestPing" (no parameter), "OnTestQuiet" (no parameter, not a script message), and
// "OnLevelWasLoaded" (an int).
const EngineMessage& TestHitMessage();
const EngineMessage& TestTouchMessage();
const EngineMessage& TestPingMessage();
class MessageReceiver : public EngineScriptBehaviour
{
    AOTRUN_CLASS(MessageReceiver, EngineScriptBehaviour)
    void OnTestHit(Collision*) {}
    void OnTestTouch(EngineGameObject*) {}
    void OnTestPing() {}
    void OnTestQuiet() {}
};
class LooseReceiver : public EngineScriptBehaviour
{
    AOTRUN_CLASS(LooseReceiver, EngineScriptBehaviour)
    void OnTestHit(aotrun::Object*) {}
    void OnTestTouch(aotrun::Object*) {}
};
class RefReceiver : public EngineScriptBehaviour
{
    AOTRUN_CLASS(RefReceiver, EngineScriptBehaviour)
    void OnTestHit(Collision*&) {}
    void OnTestTouch(int32_t) {}
    void OnTestPing(int32_t) {}
};
class OutReceiver : public EngineScriptBehaviour
{
    AOTRUN_CLASS(OutReceiver, EngineScriptBehaviour)
    void OnTestHit(aotrun::Out<Collision*>) {}
    void OnTestTouch(EngineGameObject*, int32_t) {}
    void OnTestPing() {}
};

// "OnLevelWasLoaded" (an int) and an entry the animation module may name.
class LevelListener : public EngineScriptBehaviour
{
    AOTRUN_CLASS(LevelListener, EngineScriptBehaviour)
    void OnLevelWasLoaded(int32_t) {}
};
class StateListener : public EngineScriptBehaviour
{
    AOTRUN_CLASS(StateListener, EngineScriptBehaviour)
    void OnStateEnter(EngineObject*) {}
};

// A class without a namespace.
class GlobalScript : public EngineScriptBehaviour
{
    AOTRUN_CLASS(GlobalScript, EngineScriptBehaviour)
};

// --- kinds ---------------------------------------------------------------------------------------------
class AbstractBehaviour : public EngineScriptBehaviour
{
    AOTRUN_CLASS(AbstractBehaviour, EngineScriptBehaviour)
    virtual void Act() = 0;
};
class PlainObject : public aotrun::Object
{
    AOTRUN_CLASS(PlainObject, aotrun::Object)
};
aotrun::Class* GenericBehaviourDefinition();
namespace nested
{
class Outer : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Outer, EngineScriptBehaviour)
    class Inner : public EngineScriptBehaviour
    {
        AOTRUN_CLASS(Inner, EngineScriptBehaviour)
    };
};
} // namespace nested

// --- helpers -------------------------------------------------------------------------------------------
// A script component of the class on the game object, its tag set (recording scripts) before any of
// its events; null when the component could not be added.
ScriptBehaviour* AddScriptComponent(GameObject& go, aotrun::Class* scriptClass, const char* tag = nullptr);
// The tag of a recording script instance, or "".
std::string ScriptTag(aotrun::Object* script);
// The native behaviour of a script instance (its m_CachedPtr).
ScriptBehaviour* NativeOf(aotrun::Object* script);
// One frame of the player loop's script steps, in the loop's order.
void RunScriptFrame();
} // namespace behaviourtests
