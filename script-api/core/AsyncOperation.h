// KovraEngine.AsyncOperation: the script handle of an engine operation that completes over several
// frames (native state in m_NativePtr). Completion handlers run once: the engine's completion call
// invokes them and then drops them.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "script-api/core/Coroutine.h"

namespace kovraengine
{
class AsyncOperation : public YieldInstruction
{
    AOTRUN_CLASS(AsyncOperation, YieldInstruction)
    class CompletedHandler : public aotrun::DelegateOf<void(AsyncOperation*)>
    {
        AOTRUN_CLASS(CompletedHandler, aotrun::MulticastDelegate)
    };

    intptr_t m_NativePtr = 0;
    CompletedHandler* m_completeCallback = nullptr;

    bool get_isDone();
    float get_progress();
    int32_t get_priority();
    void set_priority(int32_t value);
    bool get_allowSceneActivation();
    void set_allowSceneActivation(bool value);
    // A handler added to a finished operation runs at once.
    void add_completed(CompletedHandler* handler);
    void remove_completed(CompletedHandler* handler);
    // Called by the engine, by name, when the operation completes.
    void InvokeCompletionEvent();
    static void InternalDestroy(intptr_t nativePtr);
    void Finalize() override;
};
} // namespace kovraengine
