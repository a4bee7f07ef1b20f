// The test assembly of the loading-hook tests: stand-ins of the engine script classes that loading
// reaches ("KovraEngine.CoreModule.dll": Object, AsyncOperation, StackTraceUtility, and
// SceneManagement's Scene, LoadSceneMode and SceneManager), script classes of the tests
// ("TestScripts.dll") that hold engine objects in fields and statics, and the native classes the
// tests load, keep and collect. What the stand-ins receive is recorded as text in
// LoadingHooksTestEvents().
#pragma once
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/Tests/WrapperScriptReference.h"
#include "kits/aotrun/Aotrun.h"

namespace loadinghooktests
{
std::vector<std::string>& LoadingHooksTestEvents();

// --- "KovraEngine.CoreModule.dll" ------------------------------------------------------------------
class EngineObject : public aotrun::Object // KovraEngine.Object
{
    AOTRUN_CLASS(EngineObject, aotrun::Object)
    void* m_CachedPtr = nullptr;
};

// KovraEngine.AsyncOperation: m_Ptr holds the native operation. Its completion event records
// "completed main|worker done|pending" and raises InvalidOperationException while s_Raise is set.
class AsyncOperation : public aotrun::Object
{
    AOTRUN_CLASS(AsyncOperation, aotrun::Object)
    void* m_Ptr = nullptr;
    void InvokeCompletionEvent();
    static bool s_Raise;
};

// KovraEngine.StackTraceUtility: formats a logged exception's message and trace.
class StackTraceUtility : public aotrun::Object
{
    AOTRUN_CLASS(StackTraceUtility, aotrun::Object)
    static void ExtractStringFromExceptionInternal(aotrun::Object* exception, aotrun::Out<aotrun::String*> message,
                                                   aotrun::Out<aotrun::String*> stackTrace);
};

// KovraEngine.SceneManagement: the scene events record "loaded(handle,mode)", "unloaded(handle)" and
// "active(previous,new)", the texts the loading layer's own scene tests use.
struct Scene
{
    AOTRUN_CLASS(Scene, void)
    int32_t m_Handle = 0;
};
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
class SceneManager : public aotrun::Object
{
    AOTRUN_CLASS(SceneManager, aotrun::Object)
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previous, Scene next);
};

// --- "TestScripts.dll", namespace "LoadingHookTests" --------------------------------------------------
// A plain script object (no engine object) that holds an engine object and another bag.
class Bag : public aotrun::Object
{
    AOTRUN_CLASS(Bag, aotrun::Object)
    EngineObject* m_Item = nullptr;
    Bag* m_Next = nullptr;
};
// The script instance of a script-backed native component.
class Carrier : public EngineObject
{
    AOTRUN_CLASS(Carrier, EngineObject)
    Bag* m_Bag = nullptr;
};
// Reached only through the runtime's static fields.
class Registry : public aotrun::Object
{
    AOTRUN_CLASS(Registry, aotrun::Object)
    static Bag* s_Kept;
};

// --- native classes ------------------------------------------------------------------------------------
// A script-backed component: its script instance is its bound wrapper (a Carrier).
class ScriptedCarrier : public Behaviour, public IManagedObjectHost
{
    KOVRA_DECLARE_OBJECT(ScriptedCarrier, Behaviour)
public:
    ScriptedCarrier(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    SerializableManagedRef* GetManagedReference() override { return &m_Reference; }
    void CleanupManagedInstance() override { m_Reference.CleanupInstance(*this); }
    WrapperScriptReference m_Reference;
};

// An asset the collection may unload; it may reference another object.
class HookTestAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(HookTestAsset, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    HookTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Ref, "m_Ref");
    }
    PPtr<Object> m_Ref;
};

// The assembly list of the tests' script runtime manager.
dynamic_array<core::string> LoadingHooksTestAssemblyNames();
dynamic_array<SInt32> LoadingHooksTestAssemblyKinds();
} // namespace loadinghooktests
AOTRUN_ENUM(loadinghooktests::LoadSceneMode)
