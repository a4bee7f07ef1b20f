// AsyncOperation (see the header).
#include "Runtime/Resources/AsyncOperation.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"

AsyncOperation::AsyncOperation(MemLabelId label) : ThreadSharedObject<AsyncOperation>(label)
{
}

AsyncOperation::~AsyncOperation()
{
    ReleaseScriptingWrapper();
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* context, void* userData,
                                           ReleaseCallback release)
{
    m_CompletionCallback = callback;
    m_ContextInstanceID = context != nullptr ? context->GetInstanceID() : 0;
    m_UserData = userData;
    m_ReleaseCallback = release;
}

void AsyncOperation::CallReleaseCallbackAndClear()
{
    // Cleared before the call: a release callback that drops the last reference of this operation
    // or registers again must find the registration already over.
    ReleaseCallback release = m_ReleaseCallback;
    void* userData = m_UserData;
    m_CompletionCallback = nullptr;
    m_ReleaseCallback = nullptr;
    m_UserData = nullptr;
    m_ContextInstanceID = 0;
    if (release != nullptr)
        release(userData);
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback != nullptr)
    {
        // The context object may have been destroyed while the operation ran (a coroutine whose
        // behaviour went away): then only the release callback runs.
        Object* context = DereferencePPtr(m_ContextInstanceID);
        if (context != nullptr)
            m_CompletionCallback(context, m_UserData);
        CallReleaseCallbackAndClear();
    }

    const ResourcesScriptingHooks* hooks = GetResourcesScriptingHooks();
    if (m_ScriptingWrapper.kind == ManagedObjectHandle::kEmpty || hooks == nullptr)
        return;
    void* scriptObject = m_ScriptingWrapper.object;
    if (scriptObject == nullptr && hooks->resolveHandle != nullptr)
        scriptObject = hooks->resolveHandle(m_ScriptingWrapper);
    if (scriptObject != nullptr && hooks->invokeCompletionEvent != nullptr)
        hooks->invokeCompletionEvent(scriptObject);
    // A completed operation no longer keeps its script object alive, and the event is never sent twice.
    ReleaseScriptingWrapper();
}

void AsyncOperation::DropCompletionCallback()
{
    if (m_CompletionCallback != nullptr)
        CallReleaseCallbackAndClear();
}

void AsyncOperation::SetScriptingWrapper(void* scriptObject)
{
    ReleaseScriptingWrapper();
    const ResourcesScriptingHooks* hooks = GetResourcesScriptingHooks();
    if (scriptObject == nullptr || hooks == nullptr || hooks->acquireStrongHandle == nullptr)
        return;
    hooks->acquireStrongHandle(m_ScriptingWrapper, scriptObject);
}

void AsyncOperation::ReleaseScriptingWrapper()
{
    if (m_ScriptingWrapper.kind == ManagedObjectHandle::kEmpty)
        return;
    const ResourcesScriptingHooks* hooks = GetResourcesScriptingHooks();
    if (hooks != nullptr && hooks->releaseHandle != nullptr)
        hooks->releaseHandle(m_ScriptingWrapper);
    m_ScriptingWrapper = ManagedObjectHandle();
}

void AsyncOperationInternalDestroy(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    operation->ReleaseScriptingWrapper();
    operation->Release();
}
