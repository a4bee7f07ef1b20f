// The lifecycle of a script behaviour: Awake, OnEnable and the delayed Start when it joins its
// managers, the update calls, OnDisable when it leaves them, OnDestroy, and the awake of disabled
// components and scriptable objects. After every script call the instance held on the stack is
// checked before anything of the behaviour is touched again: the call may have destroyed it.
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
const ScriptBehaviourCoroutineHooks* s_scriptBehaviourCoroutineHooks = nullptr;

// The run mask of the delayed Start: the fixed-step, frame and start-up-frame steps, whichever
// comes first. Due at once.
constexpr int kScriptBehaviourStartRunMask = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
constexpr float kScriptBehaviourStartDelaySeconds = -10.0f;

int ScriptBehaviour_DelayedStart(Object* object, void*)
{
    if (object != nullptr)
        static_cast<ScriptBehaviour*>(object)->CallStart();
    return 0;
}

bool ScriptBehaviour_HasStart(const ScriptBehaviour& behaviour)
{
    return behaviour.GetMethod(kScriptMethodStart) != nullptr || behaviour.GetMethod(kScriptMethodMain) != nullptr;
}
} // namespace

void SetScriptBehaviourCoroutineHooks(const ScriptBehaviourCoroutineHooks* hooks)
{
    s_scriptBehaviourCoroutineHooks = hooks;
}

// --- calls -----------------------------------------------------------------------------------------------

ScriptingObjectPtr ScriptBehaviour::InvokeMethod(ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                                 ScriptingExceptionPtr* outException)
{
    ManagedInvocation invocation(instance, method);
    invocation.m_ContextInstanceID = GetInstanceID();
    return invocation.Invoke(outException);
}

void ScriptBehaviour::InvokeStartingCoroutine(ScriptingObjectPtr instance, ScriptingMethodPtr method)
{
    ScriptingObjectPtr result = InvokeMethod(instance, method);
    if (result == nullptr || !IsInstanceAlive(instance) || !IsCoroutineMethod(method))
        return;
    if (s_scriptBehaviourCoroutineHooks != nullptr && s_scriptBehaviourCoroutineHooks->startCoroutineFromEnumerator)
        s_scriptBehaviourCoroutineHooks->startCoroutineFromEnumerator(*this, result, method);
}

bool ScriptBehaviour::CallMethod(ScriptingMethodPtr method)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return true;
    ManagedInvocation invocation(instance, method);
    invocation.m_ContextInstanceID = GetInstanceID();
    invocation.AdjustArgumentCount();
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    return exception == nullptr;
}

bool ScriptBehaviour::CallMethodByName(const char* methodName)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingMethodPtr method =
        ScriptingFindMethodInHierarchy(ScriptingObjectGetClass(instance), methodName, kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    CallMethod(method);
    return true;
}

bool ScriptBehaviour::CallStart()
{
    if (m_DidStart)
        return true;
    m_DidStart = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return true;
    if (ScriptingMethodPtr main = GetMethod(kScriptMethodMain))
    {
        InvokeStartingCoroutine(instance, main);
        if (!IsInstanceAlive(instance))
            return true;
    }
    if (ScriptingMethodPtr start = GetMethod(kScriptMethodStart))
        InvokeStartingCoroutine(instance, start);
    return true;
}

void ScriptBehaviour::CallAwake()
{
    m_DidAwake = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_ManagedRef.GetMethodTable() == nullptr)
        return;
    if (ScriptingMethodPtr internalAwake = GetMethod(kScriptMethodInternalAwake))
    {
        CallMethod(internalAwake);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (ScriptingMethodPtr awake = GetMethod(kScriptMethodAwake))
    {
        // A failed Awake leaves a half-initialised script: it must not receive updates.
        if (!CallMethod(awake) && IsInstanceAlive(instance))
            SetEnabled(false);
    }
}

ScriptingObjectPtr ScriptBehaviour::GetStartedInstance()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_DidStart != 0)
        return instance;
    CallStart();
    return IsInstanceAlive(instance) ? instance : nullptr;
}

void ScriptBehaviour::CallUpdateMethod(int methodIndex)
{
    if (m_ManagedRef.IsStateMachineBehaviour())
        return;
    ScriptingObjectPtr instance = GetStartedInstance();
    if (instance == nullptr)
        return;
    // Only for a game object active in the hierarchy. A behaviour the update passes reach is added to
    // its managers, which Behaviour keeps true exactly while it is enabled on an active game object
    // (deactivation takes it out at once): its own flag answers without loading the game object,
    // which cost a cache miss per behaviour on BM_ScriptBehaviourUpdate.
    ScriptingMethodPtr method = GetMethod(methodIndex);
    if (method == nullptr || !IsAddedToManager() || GetGameObjectPtr() == nullptr)
        return;
    // Update entries take no parameters (the cache refused every other signature), so the runtime
    // is called directly: the argument-count check of ManagedInvocation has nothing to check here.
    ScriptingExceptionPtr exception = nullptr;
    aotrun::Invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogManagedException(exception, GetInstanceID());
}

void ScriptBehaviour::CallOnRenderObject()
{
    ScriptingObjectPtr instance = GetStartedInstance();
    ScriptingMethodPtr method = instance != nullptr ? GetMethod(kScriptMethodOnRenderObject) : nullptr;
    if (method != nullptr && IsActive())
        InvokeMethod(instance, method);
}

void ScriptBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    if (IsStateMachineBehaviour())
        return;
    ScriptingObjectPtr instance = GetStartedInstance();
    if (instance == nullptr)
        return;
    ScriptingMethodPtr method = GetMethod(kScriptMethodOnRenderImage);
    if (method == nullptr)
        return;
    ManagedInvocation invocation(instance, method);
    invocation.m_ContextInstanceID = GetInstanceID();
    invocation.AddObject(GetOrCreateScriptingWrapper(source));
    invocation.AddObject(GetOrCreateScriptingWrapper(destination));
    invocation.Invoke();
}

// --- managers ----------------------------------------------------------------------------------------------

void ScriptBehaviour::AddToManagerLists()
{
    const ScriptAssetCache* cache = m_ManagedRef.GetCache();
    if (cache == nullptr || m_ManagedRef.GetMethodTable() == nullptr)
        return;
    const int order = cache->GetExecutionOrder();
    if (GetMethod(kScriptMethodUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kScriptMethodOnGUI) != nullptr)
        AddToGUIList();
}

void ScriptBehaviour::RemoveFromManagerLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void ScriptBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || IsStateMachineBehaviour())
        return;
    if (ScriptBehaviour_HasStart(*this))
        GetDelayedCallManager().Schedule(&ScriptBehaviour_DelayedStart, GetInstanceID(), nullptr, nullptr,
                                         kScriptBehaviourStartRunMask, kScriptBehaviourStartDelaySeconds, 0.0f);
    AddToManagerLists();
    if (m_DidAwake == 0)
    {
        CallAwake();
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    if (m_ManagedRef.GetMethodTable() == nullptr)
        return;
    if (ScriptingMethodPtr enableInternal = GetMethod(kScriptMethodOnEnableInternal); enableInternal != nullptr && IsActive())
    {
        InvokeMethod(instance, enableInternal);
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr enable = GetMethod(kScriptMethodOnEnable))
    {
        if (IsActive())
            InvokeMethod(instance, enable);
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    SetAudioFilterBypass(false);
}

void ScriptBehaviour::RemoveFromManager()
{
    RemoveFromManagerLists();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || IsStateMachineBehaviour())
        return;
    if (IsInstanceAlive(instance) && m_DidAwake != 0)
    {
        CallMethod(GetMethod(kScriptMethodOnDisable));
        if (IsInstanceAlive(instance) && m_DidAwake != 0)
            CallMethod(GetMethod(kScriptMethodOnDisableInternal));
    }
    // A Start that has not run yet waits for the next enable.
    if (!IsInstanceAlive(instance))
        return;
    if (ScriptBehaviour_HasStart(*this))
        GetDelayedCallManager().CancelCalls(GetInstanceID(), &ScriptBehaviour_DelayedStart, nullptr, nullptr);
    SetAudioFilterBypass(true);
}

void ScriptBehaviour::Deactivate(int deactivateOperation)
{
    if (s_scriptBehaviourCoroutineHooks != nullptr && s_scriptBehaviourCoroutineHooks->stopAllCoroutines)
    {
        const SInt32 id = GetInstanceID();
        s_scriptBehaviourCoroutineHooks->stopAllCoroutines(*this);
        if (Object::IDToPointer(id) != this)
            return;
    }
    Super::Deactivate(deactivateOperation);
}

void ScriptBehaviour::AwakeWithMode(int awakeMode)
{
    const SInt32 id = GetInstanceID();
    if (GameObject* go = GetGameObjectPtr())
        go->UpdateSupportedMessages();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Super::AwakeWithMode(awakeMode);
        return;
    }
    const bool isStateMachine = IsStateMachineBehaviour();
    if ((awakeMode & kAnimationAwakeFromLoad) != 0 && IsActive() && !isStateMachine)
        if (ScriptingMethodPtr applied = GetMethod(kScriptMethodOnDidApplyAnimationProperties))
        {
            InvokeMethod(instance, applied);
            if (!IsInstanceAlive(instance))
                return;
        }
    if (!isStateMachine && GetEnabled() && IsActive())
    {
        Super::AwakeWithMode(awakeMode); // joins the managers: AddToManager calls Awake and OnEnable
        return;
    }
    const ScriptAssetCache* cache = m_ManagedRef.GetCache();
    const bool inactiveAwake = !isStateMachine && m_DidAwake == 0 && IsActive();
    const bool objectAwake =
        m_DidAwake == 0 && cache != nullptr && !isStateMachine && IsScriptableObjectKind(cache->GetKind());
    const bool stateMachineAwake = isStateMachine && m_DidAwake == 0 && GetEnabled() && cache != nullptr &&
                                   (cache->IsSharedBetweenAnimators() || !IsPersistent());
    if (inactiveAwake || objectAwake || stateMachineAwake)
    {
        CallAwake();
        if (!IsInstanceAlive(instance))
            return;
    }
    if (objectAwake || stateMachineAwake)
    {
        if (ScriptingMethodPtr enableInternal = GetMethod(kScriptMethodOnEnableInternal))
            InvokeMethod(instance, enableInternal);
        if (ScriptingMethodPtr enable = GetMethod(kScriptMethodOnEnable); enable != nullptr && IsInstanceAlive(instance))
            InvokeMethod(instance, enable);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (Object::IDToPointer(id) == this)
        Super::AwakeWithMode(awakeMode);
}

void ScriptBehaviour::WillDestroyComponent()
{
    if (m_IsDestroying != 0)
    {
        LOG_ERROR_OBJECT(GetInstanceID(),
                         "DestroyImmediate should not be called on the same game object when destroying a "
                         "ScriptBehaviour");
        return;
    }
    m_IsDestroying = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_DidAwake == 0)
        return;
    // Components got their OnDisable when they left their managers; scriptable objects get it here.
    const ScriptAssetCache* cache = m_ManagedRef.GetCache();
    if (cache != nullptr && IsScriptableObjectKind(cache->GetKind()))
    {
        CallMethod(GetMethod(kScriptMethodOnDisable));
        if (IsInstanceAlive(instance))
            CallMethod(GetMethod(kScriptMethodOnDisableInternal));
    }
    if (IsInstanceAlive(instance))
        CallMethod(GetMethod(kScriptMethodOnDestroy));
}

bool ScriptBehaviour::CallDisableBeforeRelease()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return true;
    const ScriptAssetCache* cache = m_ManagedRef.GetCache();
    const bool isStateMachine = IsStateMachineBehaviour();
    const bool objectKind = cache != nullptr && IsScriptableObjectKind(cache->GetKind());
    const bool sharedStateMachine =
        isStateMachine && cache != nullptr && (cache->IsSharedBetweenAnimators() || !IsPersistent());
    if ((!isStateMachine && objectKind) || sharedStateMachine)
    {
        CallMethod(GetMethod(kScriptMethodOnDisable));
        if (IsInstanceAlive(instance))
            CallMethod(GetMethod(kScriptMethodOnDisableInternal));
    }
    return IsInstanceAlive(instance);
}
