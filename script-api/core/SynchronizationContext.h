// The main thread's synchronization context: work posted from any thread is queued and run on the
// main thread by the engine's once-per-frame execute step, in posting order; work posted while a
// step runs waits for the next step. A send from another thread blocks until the main thread has
// run it (also when it fails); a send from the main thread runs at once. Failing posted work is
// logged and does not stop the rest.
// The class library's part (the context base with its per-thread current context, the manual-reset
// event and the callback delegate) is the small subset this needs.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "kits/aotrun/ClassLibrary/List.h"

namespace kovraengine
{
class SendOrPostCallback : public aotrun::DelegateOf<void(aotrun::Object*)>
{
    AOTRUN_CLASS(SendOrPostCallback, aotrun::MulticastDelegate)
};

// A manual-reset event over the object's monitor.
class ManualResetEvent : public aotrun::Object
{
    AOTRUN_CLASS(ManualResetEvent, aotrun::Object)
    bool m_Signalled = false;
    void Set();
    void Reset();
    bool WaitOne();
};

class SynchronizationContext : public aotrun::Object
{
    AOTRUN_CLASS(SynchronizationContext, aotrun::Object)
    virtual SynchronizationContext* CreateCopy();
    virtual void Send(SendOrPostCallback* callback, aotrun::Object* state);
    virtual void Post(SendOrPostCallback* callback, aotrun::Object* state);
    virtual void OperationStarted() {}
    virtual void OperationCompleted() {}

    // One context per thread; this runtime keeps the context of the one thread that installed it
    // (the main thread): other threads see none.
    static SynchronizationContext* get_Current();
    static void SetSynchronizationContext(SynchronizationContext* context);
    static SynchronizationContext* s_Current;
    static int32_t s_CurrentThreadId;
};

class KovraSynchronizationContext : public SynchronizationContext
{
    AOTRUN_CLASS(KovraSynchronizationContext, SynchronizationContext)

    class WorkRequest : public aotrun::Object
    {
        AOTRUN_CLASS(WorkRequest, aotrun::Object)
        SendOrPostCallback* m_DelegateCallback = nullptr;
        aotrun::Object* m_DelegateState = nullptr;
        ManualResetEvent* m_WaitHandle = nullptr;
        void Invoke();
    };
    using RequestList = aotrun::List<WorkRequest*>;

    KovraSynchronizationContext() = default;
    explicit KovraSynchronizationContext(int32_t mainThreadID);
    KovraSynchronizationContext(RequestList* queue, int32_t mainThreadID);

    RequestList* m_AsyncWorkQueue = nullptr;
    RequestList* m_CurrentFrameWork = nullptr;
    int32_t m_MainThreadID = 0;
    int32_t m_TrackedCount = 0;

    SynchronizationContext* CreateCopy() override;
    void Send(SendOrPostCallback* callback, aotrun::Object* state) override;
    void Post(SendOrPostCallback* callback, aotrun::Object* state) override;
    void OperationStarted() override;
    void OperationCompleted() override;
    void Exec();
    bool HasPendingTasks();

    static void InitializeSynchronizationContext();
    static void ExecuteTasks();
    static bool ExecutePendingTasks(int64_t millisecondsTimeout);
};

// Script objects that refer to native data without being engine objects.
class TrackedReference : public aotrun::Object
{
    AOTRUN_CLASS(TrackedReference, aotrun::Object)
    intptr_t m_NativePtr = 0;
    static bool op_Equality(TrackedReference* x, TrackedReference* y);
    static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
    bool Equals(aotrun::Object* other) override;
    int32_t GetHashCode() override { return int32_t(m_NativePtr); }
};
} // namespace kovraengine
