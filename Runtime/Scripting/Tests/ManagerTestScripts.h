// The test assembly of the scripting-manager tests ("TestScripts.dll") with stand-ins for the engine
// script classes the manager calls by name (in "KovraEngine.CoreModule.dll" and "KovraEngine.dll"),
// a stand-in native script component (a Behaviour carrying the managed-object-host attribute,
// registered as "ScriptBehaviour"; the real one is a later work item) with the serialization hooks it
// needs, and helpers that create and wake a script runtime manager over these assemblies.
// Stand-ins record what was called, in order, in ManagerTestEvents().
#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/Tests/WrapperScriptReference.h"
#include "Runtime/Scripting/Tests/EngineStandIns.h"
#include "kits/aotrun/Aotrun.h"

namespace managertests
{
using aotrun::Array;
using aotrun::String;
using aotrun::TypeObject;

std::vector<std::string>& ManagerTestEvents();
// Appends to ManagerTestEvents and tells the observer, when one is set.
void RecordManagerTestEvent(const std::string& event);
typedef void (*ManagerTestObserver)(const std::string& event);
void SetManagerTestObserver(ManagerTestObserver observer);

// --- engine stand-ins ("KovraEngine.CoreModule.dll", namespace "KovraEngine") -------------------------
using scriptingtests::EngineBehaviour;
using scriptingtests::EngineComponent;
using scriptingtests::EngineGameObject;
using scriptingtests::EngineObject;
using scriptingtests::EngineScriptableObject;
using scriptingtests::EngineScriptBehaviour;

// Answers by class: see ManagerTestScripts.cpp. Counts its calls.
class AttributeHelperEngine : public aotrun::Object
{
    AOTRUN_CLASS(AttributeHelperEngine, aotrun::Object)
    static TypeObject* GetParentTypeDisallowingMultipleInclusion(TypeObject* type);
    static Array<TypeObject*>* GetRequiredComponents(TypeObject* type);
    static int32_t GetDefaultExecutionOrderFor(TypeObject* type);
    static int s_Calls;
};

class StackTraceUtility : public aotrun::Object
{
    AOTRUN_CLASS(StackTraceUtility, aotrun::Object)
    static String* ExtractStackTrace();
    static void SetProjectFolder(String* folder);
    static std::string s_ProjectFolder;
};

class KovraSynchronizationContext : public aotrun::Object
{
    AOTRUN_CLASS(KovraSynchronizationContext, aotrun::Object)
    static void InitializeSynchronizationContext();
};

// "KovraEngine.dll": registers the script side's handler for unhandled exceptions.
class UnhandledExceptionHandler : public aotrun::Object
{
    AOTRUN_CLASS(UnhandledExceptionHandler, aotrun::Object)
    static void RegisterUECatcher();
};

// --- test scripts ("TestScripts.dll", namespace "ManagerTests") ------------------------------------------
class ITarget
{
    AOTRUN_CLASS(ITarget, void)
    virtual int32_t Aim() = 0;

protected:
    ~ITarget() = default;
};

// A native component's script class that implements a script interface.
class SearchTarget : public EngineComponent, public ITarget
{
    AOTRUN_CLASS(SearchTarget, EngineComponent)
    int32_t Aim() override { return 1; }
};

class Mover : public EngineScriptBehaviour, public ITarget
{
    AOTRUN_CLASS(Mover, EngineScriptBehaviour)
    int32_t Aim() override { return 2; }
    void OnPing(String* text); // records "Mover <text>"
};
class FastMover : public Mover
{
    AOTRUN_CLASS(FastMover, Mover)
};
class Listener : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Listener, EngineScriptBehaviour)
    void OnPing(String* text); // records "Listener <text>"
};
class Settings : public EngineScriptableObject
{
    AOTRUN_CLASS(Settings, EngineScriptableObject)
};
class NotAnEngineObject : public aotrun::Object
{
    AOTRUN_CLASS(NotAnEngineObject, aotrun::Object)
};
// "ManagerTests.Transform": a script component class named like a native non-script class.
class ScriptNamedTransform : public EngineScriptBehaviour
{
    AOTRUN_CLASS(ScriptNamedTransform, EngineScriptBehaviour)
};
// Its parameterless constructor throws.
class Fragile : public aotrun::Object
{
    AOTRUN_CLASS(Fragile, aotrun::Object)
    void Ctor();
    int32_t m_Built = 0;
};
// A class with a field of an enum whose underlying type is 64-bit.
enum class WideFlags : int64_t
{
    None = 0,
    High = int64_t(1) << 40,
};
class HoldsWideFlags : public aotrun::Object
{
    AOTRUN_CLASS(HoldsWideFlags, aotrun::Object)
    WideFlags m_Flags = WideFlags::None;
};

// The script classes of the native "Reverb": the first namespace searched holds a class that is no
// engine object, two later ones hold engine classes; the earlier of those is the one that counts.
class ReverbNotEngine : public aotrun::Object
{
    AOTRUN_CLASS(ReverbNotEngine, aotrun::Object)
};
class ReverbAudio : public EngineComponent
{
    AOTRUN_CLASS(ReverbAudio, EngineComponent)
};
class ReverbVideo : public EngineComponent
{
    AOTRUN_CLASS(ReverbVideo, EngineComponent)
};

// --- native stand-ins ------------------------------------------------------------------------------------
// The script reference of the stand-in script component: its script instance is its wrapper.
typedef WrapperScriptReference StandInManagedRef;

class StandInScriptBehaviour : public Behaviour, public IManagedObjectHost
{
    KOVRA_DECLARE_OBJECT(StandInScriptBehaviour, Behaviour)
public:
    StandInScriptBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    bool IsScriptingObjectSelfCreated() const override { return true; }
    SerializableManagedRef* GetManagedReference() override { return &m_Reference; }
    void CleanupManagedInstance() override { m_Reference.CleanupInstance(*this); }
    void CleanupBeforeDestroy() override;

    StandInManagedRef m_Reference;
};

// A native component whose script class ("KovraEngine.SearchTarget") implements ITarget.
class SearchTargetComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(SearchTargetComponent, Kovra::Component)
public:
    SearchTargetComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
};

class ReverbComponent : public Kovra::Component
{
    KOVRA_DECLARE_OBJECT(ReverbComponent, Kovra::Component)
public:
    ReverbComponent(MemLabelId label, ObjectCreationMode mode) : Kovra::Component(label, mode) {}
};

// The script kinds a stand-in cache reports (those of a built script cache).
inline constexpr SInt32 kStandInKindComponent = 0;
inline constexpr SInt32 kStandInKindScriptableObject = 1;

// A script component of the class on the game object (or, for a null game object, a scriptable
// object without one): the native object, its script instance bound as its wrapper, and its cache.
StandInScriptBehaviour* AddStandInScript(GameObject* go, aotrun::Class* scriptClass,
                                         SInt32 kind = kStandInKindComponent);
// A text asset standing for a script asset of the class (what FindComponentWithScript is given).
Object* MakeStandInScriptAsset(aotrun::Class* scriptClass);

// The assembly list of the tests: "KovraEngine.dll" first, the core module searched after it (kind
// bit 1), the test scripts, and one assembly that no class was registered in.
dynamic_array<core::string> ManagerTestAssemblyNames();
dynamic_array<SInt32> ManagerTestAssemblyKinds();
// A registered manager with that list (or the test list), not yet woken.
ScriptRuntimeManager* CreateManagerTestManager();
// Created and woken with the test list; logs of the wake-up (the core table misses most of its
// entries in the test assembly) are swallowed.
ScriptRuntimeManager* CreateAwakeManagerTestManager();
void DestroyManagerTestManager(ScriptRuntimeManager* manager);
// The elements of an array of object references, in order (none for null).
std::vector<ScriptingObjectPtr> ScriptArrayElements(ScriptingArrayPtr array);
} // namespace managertests
AOTRUN_ENUM(managertests::WideFlags)
