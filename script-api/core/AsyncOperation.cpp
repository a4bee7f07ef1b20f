#include "script-api/core/AsyncOperation.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(AsyncOperation::CompletedHandler, kCoreModuleAssembly, "KovraEngine", "CompletedHandler")
void AsyncOperation::CompletedHandler::Describe(aotrun::ClassBuilder<CompletedHandler>& builder)
{
    builder.NestedIn<AsyncOperation>();
}

AOTRUN_REGISTER_CLASS(AsyncOperation, kCoreModuleAssembly, "KovraEngine", "AsyncOperation")
void AsyncOperation::Describe(aotrun::ClassBuilder<AsyncOperation>& builder)
{
    builder.Finalizer();
    builder.Field("m_NativePtr", &AsyncOperation::m_NativePtr, aotrun::kFieldPrivate);
    builder.Field("m_completeCallback", &AsyncOperation::m_completeCallback, aotrun::kFieldPrivate);
    builder.Method<&AsyncOperation::InternalDestroy>("InternalDestroy");
    builder.Method<&AsyncOperation::get_isDone>("get_isDone");
    builder.Method<&AsyncOperation::get_progress>("get_progress");
    builder.Method<&AsyncOperation::get_priority>("get_priority");
    builder.Method<&AsyncOperation::set_priority>("set_priority");
    builder.Method<&AsyncOperation::get_allowSceneActivation>("get_allowSceneActivation");
    builder.Method<&AsyncOperation::set_allowSceneActivation>("set_allowSceneActivation");
    builder.Method<&AsyncOperation::InvokeCompletionEvent>("InvokeCompletionEvent");
    builder.Method<&AsyncOperation::add_completed>("add_completed");
    builder.Method<&AsyncOperation::remove_completed>("remove_completed");
}

bool AsyncOperation::get_isDone()
{
    return KOVRA_ICALL(bool (*)(AsyncOperation*), "KovraEngine.AsyncOperation::get_isDone()")(this);
}
float AsyncOperation::get_progress()
{
    return KOVRA_ICALL(float (*)(AsyncOperation*), "KovraEngine.AsyncOperation::get_progress()")(this);
}
int32_t AsyncOperation::get_priority()
{
    return KOVRA_ICALL(int32_t (*)(AsyncOperation*), "KovraEngine.AsyncOperation::get_priority()")(this);
}
void AsyncOperation::set_priority(int32_t value)
{
    KOVRA_ICALL(void (*)(AsyncOperation*, int32_t), "KovraEngine.AsyncOperation::set_priority(System.Int32)")(this,
                                                                                                               value);
}
bool AsyncOperation::get_allowSceneActivation()
{
    return KOVRA_ICALL(bool (*)(AsyncOperation*), "KovraEngine.AsyncOperation::get_allowSceneActivation()")(this);
}
void AsyncOperation::set_allowSceneActivation(bool value)
{
    KOVRA_ICALL(void (*)(AsyncOperation*, bool),
                "KovraEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)")(this, value);
}

void AsyncOperation::InternalDestroy(intptr_t nativePtr)
{
    KOVRA_ICALL(void (*)(intptr_t), "KovraEngine.AsyncOperation::InternalDestroy(System.IntPtr)")(nativePtr);
}

void AsyncOperation::Finalize()
{
    // The release comes first; the base finaliser runs also when it raised.
    try
    {
        InternalDestroy(m_NativePtr);
    }
    catch (const aotrun::ScriptException&)
    {
    }
    m_NativePtr = 0;
    YieldInstruction::Finalize();
}

void AsyncOperation::add_completed(CompletedHandler* handler)
{
    if (get_isDone())
    {
        if (handler != nullptr)
            handler->Invoke(this);
        return;
    }
    m_completeCallback = static_cast<CompletedHandler*>(aotrun::MulticastDelegate::Combine(m_completeCallback, handler));
}

void AsyncOperation::remove_completed(CompletedHandler* handler)
{
    m_completeCallback = static_cast<CompletedHandler*>(aotrun::MulticastDelegate::Remove(m_completeCallback, handler));
}

void AsyncOperation::InvokeCompletionEvent()
{
    if (m_completeCallback == nullptr)
        return;
    m_completeCallback->Invoke(this);
    m_completeCallback = nullptr; // after the call: a raising handler leaves the handlers set
}
} // namespace kovraengine
