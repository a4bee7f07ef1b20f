// ScriptBehaviour: the native object that hosts one script instance. On a game object it is a script
// component: Awake, OnEnable, Start, the three update calls, OnDisable and OnDestroy reach the script
// in the engine's order, driven by the Behaviour enabled-state protocol, the behaviour managers and
// the delayed-call manager. Without a game object it is the native side of a scriptable object.
// Which methods the script has comes from its class's ScriptAssetCache, read here as a table.
// Script code may destroy the behaviour or its game object during any call: after each script call
// the behaviour first checks, through the instance kept on the stack, that the instance is still
// alive (still bound to this native object) and stops otherwise, touching nothing of itself.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/SerializableManagedRef.h"

class ScriptBehaviour;
class EngineMessage;
struct Coroutine;
struct MessageData;

// The script reference of a script behaviour: the script asset, its class's cache and, from the
// cache, the method table. The instance itself is the owner's cached script object.
class ManagedScriptBehaviourRef : public SerializableManagedRef
{
public:
    bool HasNoInstance(Object& owner) const override;
    bool HasInstance(Object& owner) const override { return !HasNoInstance(owner); }
    void* GetInstance(Object& owner) const override;
    void SetInstance(Object& owner, void* instance) override;
    void CleanupInstance(Object& owner) override;
    // An enabled behaviour leaves its managers around the rebuild and joins them again after it: the
    // old instance gets OnDisable, the new one OnEnable.
    void RebuildInstance(Object& owner, void* scriptClass, void* wrapper) override;
    void ReportMissingScript(Object& owner) override;
    core::string GetScriptErrorText() const override;
    // On a game object only components; without one a scriptable object keeps being one.
    bool AcceptScript(Object& owner, SInt32 scriptInstanceID, void* wrapper) override;
    bool CanInstantiate(Object* scriptAsset, void* scriptClass) override;
    bool IsStatusAccepted(Object&, SInt32 status) const override { return IsUsableScriptKind(status); }
    void SetScriptCache(ScriptAssetCache* cache) override;

    // Null without a cache or for a class of negative kind.
    const ScriptingMethodPtr* GetMethodTable() const { return m_MethodTable; }
    ScriptAssetCache* GetCache() const { return m_ScriptCache; }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }

private:
    const ScriptingMethodPtr* m_MethodTable = nullptr; // the cache's table, copied for the frame paths
    bool m_IsStateMachineBehaviour = false;
};

// Coroutines live in another part of the backend. It installs these so that a Start returning an
// enumerator continues as a coroutine and deactivation stops the behaviour's coroutines; until then a
// returned enumerator is dropped and there is nothing to stop.
struct ScriptBehaviourCoroutineHooks
{
    // A script method of the behaviour returned this enumerator.
    void (*startCoroutineFromEnumerator)(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator,
                                         ScriptingMethodPtr method);
    void (*stopAllCoroutines)(ScriptBehaviour& behaviour);
};
// Null uninstalls. The hooks must outlive their installation.
void SetScriptBehaviourCoroutineHooks(const ScriptBehaviourCoroutineHooks* hooks);

class ScriptBehaviour : public Behaviour, public IManagedObjectHost
{
    KOVRA_DECLARE_OBJECT(ScriptBehaviour, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    ScriptBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~ScriptBehaviour() override;

    // Object
    void CleanupBeforeDestroy() override;
    void AwakeWithMode(int awakeMode) override;
    void ResetFromGameObject() override;
    // The script side makes its own wrapper: the instance is the wrapper.
    bool IsScriptingObjectSelfCreated() const override { return true; }
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsManagedObjectHost() const override { return true; }
    // Component
    UInt32 GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int deactivateOperation) override;
    // Behaviour
    void Update() override { CallUpdateMethod(kScriptMethodUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kScriptMethodFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kScriptMethodLateUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;
    // IManagedObjectHost
    SerializableManagedRef* GetManagedReference() override { return &m_ManagedRef; }
    void CleanupManagedInstance() override { m_ManagedRef.CleanupInstance(*this); }

    // The script instance: the cached script object (null when none).
    ScriptingObjectPtr GetInstance() const
    {
        return GetManagedObjectHandleTarget(GetCachedScriptingObjectHandle());
    }
    // While a script instance is alive its native pointer leads back here; destruction clears it.
    static bool IsInstanceAlive(ScriptingObjectPtr instance)
    {
        return GetCachedPtrFromScriptingWrapper(instance) != nullptr;
    }
    ManagedScriptBehaviourRef& GetManagedScriptReference() { return m_ManagedRef; }
    ScriptAssetCache* GetScriptCache() const { return m_ManagedRef.GetCache(); }
    ScriptingMethodPtr GetMethod(int index) const
    {
        const ScriptingMethodPtr* table = m_ManagedRef.GetMethodTable();
        return table != nullptr ? table[index] : nullptr;
    }
    bool IsStateMachineBehaviour() const { return m_ManagedRef.IsStateMachineBehaviour(); }
    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }

    // Calls the method on the instance without arguments (none when there is no instance), logging an
    // exception with this behaviour as context; true when nothing was raised.
    bool CallMethod(ScriptingMethodPtr method);
    // A parameterless method of that name in the class or its bases; false when there is none.
    bool CallMethodByName(const char* methodName);
    // A call of a script method chosen at run time (SendMessage, Invoke, StartCoroutine by name),
    // with at most one argument (null for none). An exception is logged with this behaviour as context
    // and answers null; otherwise a method declared to return an enumerator continues as a coroutine,
    // which is answered (null when it finished in its first step or the method is no coroutine).
    Coroutine* CallMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    // The call itself, answering the method's result; the exception goes to the caller, unlogged. An
    // argument that does not fit the single parameter is converted where the conversion is exact in
    // kind (Int32, Single, Double among each other; a floating value reaches Int32 only when it is a
    // number inside Int32's range, truncated toward zero), otherwise handed to the script side's member
    // invocation. A wrong argument count or an unconvertible value is logged and the call skipped.
    ScriptingObjectPtr InvokeWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                          ScriptingExceptionPtr* outException);
    // The message handler of script components, registered for every script message: calls the
    // message's method of the class's method table with the message's argument. A message method
    // returning an enumerator runs as a coroutine.
    static void HandleScriptMessage(void* receiver, const EngineMessage& message, MessageData& data);
    // True when the behaviour has an instance and its method table has the message's method.
    static bool CanHandleScriptMessage(void* receiver, const EngineMessage& message);
    // Registers both for the script messages; the class's post-registration hook calls it.
    static void RegisterMessageHandlers();

    // Main, then Start, once: a returned enumerator continues as a coroutine. Also the delayed call
    // AddToManager schedules, and the first step of every update, GUI and render call.
    bool CallStart();
    // Awake (__internalAwake first); a raised exception disables the behaviour.
    void CallAwake();
    void CallUpdateMethod(int methodIndex);
    void CallOnRenderObject();
    // The camera's image-effect callback: OnRenderImage with the wrappers of both textures.
    void RenderImageFilter(Object* source, Object* destination);
    // The GUI module's call for a listed behaviour: Start when needed, then the module's DoGUI with the
    // behaviour's OnGUI. False without an instance or OnGUI.
    bool RunOnGUI(int callArgument0, int callArgument1, int callArgument2);
    // Created on first use (72 bytes, zeroed; its layout is the GUI module's), freed with the behaviour.
    ObjectGUIState& GetOrCreateGUIState();
    SInt32 GetGUIEventMask() const { return m_GUIEventMask; }
    BehaviourListNode& GetGUINode() { return m_GUINode; }
    BehaviourListNode& GetRenderObjectNode() { return m_RenderObjectNode; }
    // The audio module's filter behind OnAudioFilterRead: created for a script with OnAudioFilterRead on
    // an active game object; null without the audio module or when none could be made.
    AudioFilterDSP* GetOrCreateAudioCustomFilter();
    AudioFilterDSP* GetAudioCustomFilterDSP(); // of an existing filter only
    void SetAudioFilterBypass(bool bypass);
    // Before the script objects are released (unused-asset collection, player shutdown): OnDisable of
    // scriptable objects and shared state machine behaviours. True when the instance is still alive.
    bool CallDisableBeforeRelease();
    // Joining and leaving the update managers (and the render and GUI lists) by the method table.
    void AddToManagerLists();
    void RemoveFromManagerLists();

    // ResetToDefaults, ResetFromGameObject, then (when asked) AwakeWithMode with mode
    // kInstantiateOrCreateFromCodeAwakeFromLoad: how scriptable objects are made.
    static void ResetAndAwake(Object& object, bool awake);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The instance ready for a frame call: Start runs first when it has not (and may destroy the
    // behaviour). Null when there is none or it did not survive.
    ScriptingObjectPtr GetStartedInstance();
    // Invokes without arguments, logging an exception with this behaviour as context. A returned
    // enumerator of a coroutine method is handed to the coroutine hooks when the instance lives.
    ScriptingObjectPtr InvokeMethod(ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                    ScriptingExceptionPtr* outException = nullptr);
    void InvokeStartingCoroutine(ScriptingObjectPtr instance, ScriptingMethodPtr method);
    void AddToGUIList();
    void FreeGUIState();
    void ReleaseAudioCustomFilter();

    // Read by every update call: kept next to the base classes' fields, away from the cold ones.
    UInt8 m_DidAwake = 0;
    UInt8 m_DidStart = 0;
    UInt8 m_UseGUILayout = 1;
    UInt8 m_IsDestroying = 0; // set by WillDestroyComponent; never cleared
    SInt32 m_GUIEventMask = 1;
    ManagedScriptBehaviourRef m_ManagedRef;
    core::string m_Name; // a scriptable object's name; components answer their game object's
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    ObjectGUIState* m_GUIState = nullptr;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
};

// True for a registered object (instance ID not 0) of ScriptBehaviour or a subclass.
bool IsObjectScriptBehaviour(const Object* object);

// The instance method of that name in the class or its bases (any parameter count), through a
// process-wide cache keyed by class and name: one search per (class, name), misses included.
// Emptied when the script type caches are cleared. Main thread only.
ScriptingMethodPtr FindScriptMethodCached(ScriptingClassPtr klass, const char* name);
struct ScriptMethodCacheStats
{
    size_t entries;  // (class, name) pairs held
    size_t searches; // class searches made since start-up
};
ScriptMethodCacheStats GetScriptMethodCacheStats();

// The native classes of script assets and script components, with the script component class's
// post-registration and clean-up hooks, and the by-name calls through which delayed calls reach
// script components; call before the type registry is finalised.
void RegisterScriptComponentTypes();
