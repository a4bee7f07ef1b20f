// AsyncOperation: the base of every asynchronous engine operation that scripts can wait for (scene
// loads, unused-asset collection, asset-bundle loads). It is shared between the main thread and the
// loading thread through an atomic reference count: every holder (the creator, the preload manager's
// lists, a waiting coroutine, the script-side object) owns one reference, and whoever drops the last
// one destroys the operation and frees it with the label it was allocated under (KOVRA_NEW(T,
// label)(label, ...)). Callbacks, completion and the script-side object are main-thread only.
#pragma once
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
public:
    // Called at completion with the context object (never null when called) and the user data.
    typedef void (*CompletionCallback)(Object* context, void* userData);
    // Called once the registration ends, whether or not the completion callback ran.
    typedef void (*ReleaseCallback)(void* userData);

    explicit AsyncOperation(MemLabelId label);
    // Releases the script-side handle when it still holds one.
    ~AsyncOperation() override;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0; // 0 to 1
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    // Called once when the operation completes: the completion callback (when its context object
    // still exists), the release callback, then the script-side completion event, after which the
    // script-side handle is released.
    virtual void InvokeCompletionCallback();

    // Replaces any earlier registration without calling anything: a caller that must not replace
    // one checks HasCompletionCallback first. All nulls clear the registration. The context object
    // is kept by instance ID (0 for none: the callback then never runs, only the release callback).
    void SetCompletionCallback(CompletionCallback callback, Object* context, void* userData,
                               ReleaseCallback release);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    // For an operation discarded without completing: the release callback runs, the completion
    // callback does not.
    void DropCompletionCallback();

    // Takes a strong handle on the script-side object (the internal calls that create it call this).
    void SetScriptingWrapper(void* scriptObject);
    void ReleaseScriptingWrapper();
    bool HasScriptingWrapper() const { return m_ScriptingWrapper.kind != ManagedObjectHandle::kEmpty; }

private:
    void CallReleaseCallbackAndClear();

    CompletionCallback m_CompletionCallback = nullptr;
    ReleaseCallback m_ReleaseCallback = nullptr;
    void* m_UserData = nullptr;
    SInt32 m_ContextInstanceID = 0;
    ManagedObjectHandle m_ScriptingWrapper;
};

// The native half of the script object's finaliser: releases the handle, then the script object's
// reference. Nothing for null.
void AsyncOperationInternalDestroy(AsyncOperation* operation);
