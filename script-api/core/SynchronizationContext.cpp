#include "script-api/core/SynchronizationContext.h"

#include <chrono>
#include <thread>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Logging.h"

namespace kovraengine
{
// --- class-library part --------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(SendOrPostCallback, "mscorlib.dll", "System.Threading", "SendOrPostCallback")
void SendOrPostCallback::Describe(aotrun::ClassBuilder<SendOrPostCallback>&) {}

AOTRUN_REGISTER_CLASS(ManualResetEvent, "mscorlib.dll", "System.Threading", "ManualResetEvent")
void ManualResetEvent::Describe(aotrun::ClassBuilder<ManualResetEvent>& builder)
{
    builder.Method<&ManualResetEvent::Set>("Set");
    builder.Method<&ManualResetEvent::Reset>("Reset");
    builder.Method<&ManualResetEvent::WaitOne>("WaitOne");
}

void ManualResetEvent::Set()
{
    aotrun::MonitorScope lock(this);
    m_Signalled = true;
    aotrun::MonitorPulseAll(this);
}

void ManualResetEvent::Reset()
{
    aotrun::MonitorScope lock(this);
    m_Signalled = false;
}

bool ManualResetEvent::WaitOne()
{
    aotrun::MonitorScope lock(this);
    while (!m_Signalled)
        aotrun::MonitorWait(this);
    return true;
}

SynchronizationContext* SynchronizationContext::s_Current = nullptr;
int32_t SynchronizationContext::s_CurrentThreadId = 0;

AOTRUN_REGISTER_CLASS(SynchronizationContext, "mscorlib.dll", "System.Threading", "SynchronizationContext")
void SynchronizationContext::Describe(aotrun::ClassBuilder<SynchronizationContext>& builder)
{
    builder.Method<&SynchronizationContext::CreateCopy>("CreateCopy");
    builder.Method<&SynchronizationContext::Send>("Send");
    builder.Method<&SynchronizationContext::Post>("Post");
    builder.Method<&SynchronizationContext::OperationStarted>("OperationStarted");
    builder.Method<&SynchronizationContext::OperationCompleted>("OperationCompleted");
    builder.Method<&SynchronizationContext::get_Current>("get_Current");
    builder.Method<&SynchronizationContext::SetSynchronizationContext>("SetSynchronizationContext");
}

SynchronizationContext* SynchronizationContext::CreateCopy()
{
    return aotrun::New<SynchronizationContext>();
}

void SynchronizationContext::Send(SendOrPostCallback* callback, aotrun::Object* state)
{
    if (callback == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException", "Object reference not set to an instance of an object.");
    callback->Invoke(state);
}

void SynchronizationContext::Post(SendOrPostCallback* callback, aotrun::Object* state)
{
    // The base context runs posted work on a thread of its own.
    aotrun::GCHandle handle = aotrun::GCHandleNew(callback, true);
    aotrun::GCHandle stateHandle = aotrun::GCHandleNew(state, true);
    std::thread(
        [handle, stateHandle]
        {
            aotrun::ThreadAttach(aotrun::GetDomain());
            auto* work = static_cast<SendOrPostCallback*>(aotrun::GCHandleGetTarget(handle));
            try
            {
                if (work)
                    work->Invoke(aotrun::GCHandleGetTarget(stateHandle));
            }
            catch (const aotrun::ScriptException& e)
            {
                aotrun::ReportUnhandledException(e.Get());
            }
            aotrun::GCHandleFree(handle);
            aotrun::GCHandleFree(stateHandle);
        })
        .detach();
}

SynchronizationContext* SynchronizationContext::get_Current()
{
    return s_CurrentThreadId == aotrun::ThreadGetManagedId() ? s_Current : nullptr;
}

void SynchronizationContext::SetSynchronizationContext(SynchronizationContext* context)
{
    s_Current = context;
    s_CurrentThreadId = aotrun::ThreadGetManagedId();
}

// --- KovraSynchronizationContext ----------------------------------------------------------------------------
namespace
{
constexpr int32_t kSyncContext_QueueCapacity = 20;
}

AOTRUN_REGISTER_CLASS(KovraSynchronizationContext::WorkRequest, kCoreModuleAssembly, "KovraEngine", "WorkRequest")
void KovraSynchronizationContext::WorkRequest::Describe(aotrun::ClassBuilder<WorkRequest>& builder)
{
    builder.NestedIn<KovraSynchronizationContext>();
    builder.Field("m_DelegateCallback", &WorkRequest::m_DelegateCallback, aotrun::kFieldPrivate);
    builder.Field("m_DelegateState", &WorkRequest::m_DelegateState, aotrun::kFieldPrivate);
    builder.Field("m_WaitHandle", &WorkRequest::m_WaitHandle, aotrun::kFieldPrivate);
    builder.Method<&WorkRequest::Invoke>("Invoke");
}

void KovraSynchronizationContext::WorkRequest::Invoke()
{
    try
    {
        if (m_DelegateCallback == nullptr)
            aotrun::RaiseByName("System", "NullReferenceException",
                                "Object reference not set to an instance of an object.");
        m_DelegateCallback->Invoke(m_DelegateState);
    }
    catch (const aotrun::ScriptException& e)
    {
        Debug::LogException(e.Get());
    }
    // A blocked sender wakes up also when its work failed.
    if (m_WaitHandle != nullptr)
        m_WaitHandle->Set();
}

AOTRUN_REGISTER_CLASS(KovraSynchronizationContext, kCoreModuleAssembly, "KovraEngine", "KovraSynchronizationContext")
void KovraSynchronizationContext::Describe(aotrun::ClassBuilder<KovraSynchronizationContext>& builder)
{
    builder.Sealed();
    builder.Field("m_AsyncWorkQueue", &KovraSynchronizationContext::m_AsyncWorkQueue, aotrun::kFieldPrivate);
    builder.Field("m_CurrentFrameWork", &KovraSynchronizationContext::m_CurrentFrameWork, aotrun::kFieldPrivate);
    builder.Field("m_MainThreadID", &KovraSynchronizationContext::m_MainThreadID, aotrun::kFieldPrivate);
    builder.Field("m_TrackedCount", &KovraSynchronizationContext::m_TrackedCount, aotrun::kFieldPrivate);
    builder.Method<&KovraSynchronizationContext::CreateCopy>("CreateCopy");
    builder.Method<&KovraSynchronizationContext::Send>("Send");
    builder.Method<&KovraSynchronizationContext::OperationStarted>("OperationStarted");
    builder.Method<&KovraSynchronizationContext::OperationCompleted>("OperationCompleted");
    builder.Method<&KovraSynchronizationContext::Post>("Post");
    builder.Method<&KovraSynchronizationContext::Exec>("Exec");
    builder.Method<&KovraSynchronizationContext::HasPendingTasks>("HasPendingTasks");
    builder.Method<&KovraSynchronizationContext::InitializeSynchronizationContext>("InitializeSynchronizationContext");
    builder.Method<&KovraSynchronizationContext::ExecuteTasks>("ExecuteTasks");
    builder.Method<&KovraSynchronizationContext::ExecutePendingTasks>("ExecutePendingTasks");
}

KovraSynchronizationContext::KovraSynchronizationContext(int32_t mainThreadID)
    : m_AsyncWorkQueue(aotrun::New<RequestList>(kSyncContext_QueueCapacity)),
      m_CurrentFrameWork(aotrun::New<RequestList>(kSyncContext_QueueCapacity)), m_MainThreadID(mainThreadID)
{
}

KovraSynchronizationContext::KovraSynchronizationContext(RequestList* queue, int32_t mainThreadID)
    : m_AsyncWorkQueue(queue), m_CurrentFrameWork(aotrun::New<RequestList>(kSyncContext_QueueCapacity)),
      m_MainThreadID(mainThreadID)
{
}

SynchronizationContext* KovraSynchronizationContext::CreateCopy()
{
    return aotrun::New<KovraSynchronizationContext>(m_AsyncWorkQueue, m_MainThreadID);
}

void KovraSynchronizationContext::Send(SendOrPostCallback* callback, aotrun::Object* state)
{
    if (m_MainThreadID == aotrun::ThreadGetManagedId())
    {
        callback->Invoke(state);
        return;
    }
    ManualResetEvent* waitHandle = aotrun::New<ManualResetEvent>();
    WorkRequest* request = aotrun::New<WorkRequest>();
    request->m_DelegateCallback = callback;
    request->m_DelegateState = state;
    request->m_WaitHandle = waitHandle;
    {
        aotrun::MonitorScope lock(m_AsyncWorkQueue);
        m_AsyncWorkQueue->Add(request);
    }
    waitHandle->WaitOne();
}

void KovraSynchronizationContext::Post(SendOrPostCallback* callback, aotrun::Object* state)
{
    WorkRequest* request = aotrun::New<WorkRequest>();
    request->m_DelegateCallback = callback;
    request->m_DelegateState = state;
    aotrun::MonitorScope lock(m_AsyncWorkQueue);
    m_AsyncWorkQueue->Add(request);
}

void KovraSynchronizationContext::OperationStarted()
{
    __atomic_add_fetch(&m_TrackedCount, 1, __ATOMIC_SEQ_CST);
}

void KovraSynchronizationContext::OperationCompleted()
{
    __atomic_sub_fetch(&m_TrackedCount, 1, __ATOMIC_SEQ_CST);
}

void KovraSynchronizationContext::Exec()
{
    {
        aotrun::MonitorScope lock(m_AsyncWorkQueue);
        for (int32_t i = 0; i < m_AsyncWorkQueue->get_Count(); ++i)
            m_CurrentFrameWork->Add(m_AsyncWorkQueue->get_Item(i));
        m_AsyncWorkQueue->Clear();
    }
    for (int32_t i = 0; i < m_CurrentFrameWork->get_Count(); ++i)
        m_CurrentFrameWork->get_Item(i)->Invoke();
    m_CurrentFrameWork->Clear();
}

bool KovraSynchronizationContext::HasPendingTasks()
{
    bool queued;
    {
        aotrun::MonitorScope lock(m_AsyncWorkQueue);
        queued = m_AsyncWorkQueue->get_Count() != 0;
    }
    return queued || __atomic_load_n(&m_TrackedCount, __ATOMIC_SEQ_CST) != 0;
}

void KovraSynchronizationContext::InitializeSynchronizationContext()
{
    if (SynchronizationContext::get_Current() == nullptr)
        SynchronizationContext::SetSynchronizationContext(
            aotrun::New<KovraSynchronizationContext>(aotrun::ThreadGetManagedId()));
}

namespace
{
// The current context when it is exactly the engine's class (a derived class is someone else's).
KovraSynchronizationContext* SyncContext_CurrentExact()
{
    SynchronizationContext* current = SynchronizationContext::get_Current();
    if (current == nullptr || aotrun::ObjectGetClass(current) != KovraSynchronizationContext::StaticClass())
        return nullptr;
    return static_cast<KovraSynchronizationContext*>(current);
}
} // namespace

void KovraSynchronizationContext::ExecuteTasks()
{
    if (KovraSynchronizationContext* context = SyncContext_CurrentExact())
        context->Exec();
}

bool KovraSynchronizationContext::ExecutePendingTasks(int64_t millisecondsTimeout)
{
    KovraSynchronizationContext* context = SyncContext_CurrentExact();
    if (context == nullptr)
        return true;
    const auto start = std::chrono::steady_clock::now();
    while (context->HasPendingTasks())
    {
        const int64_t elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > millisecondsTimeout)
            break;
        context->Exec();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !context->HasPendingTasks();
}

// --- TrackedReference ----------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(TrackedReference, kCoreModuleAssembly, "KovraEngine", "TrackedReference")
void TrackedReference::Describe(aotrun::ClassBuilder<TrackedReference>& builder)
{
    builder.Field("m_NativePtr", &TrackedReference::m_NativePtr, aotrun::kFieldPrivate);
    builder.Method<&TrackedReference::op_Equality>("op_Equality");
    builder.Method<&TrackedReference::op_Inequality>("op_Inequality");
}

bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_NativePtr == 0;
    if (y == nullptr)
        return x->m_NativePtr == 0;
    return x->m_NativePtr == y->m_NativePtr;
}

bool TrackedReference::Equals(aotrun::Object* other)
{
    return op_Equality(aotrun::TryCast<TrackedReference>(other), this);
}
} // namespace kovraengine
