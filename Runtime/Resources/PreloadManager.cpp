// PreloadManager: the queue, the loading thread and the main-thread integration step (see the
// header for the ordering rules).
#include "Runtime/Resources/PreloadManager.h"

#include <atomic>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Resources/AsyncUploadHooks.h"
#include "Runtime/Resources/PreloadManagerOperation.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"

namespace
{
PreloadManager* s_preloadManager = nullptr;
std::atomic<PreloadThreadStackSizeFunction> s_preloadStackSizeFunction{nullptr};

constexpr UInt32 kPreloadThreadTempAllocatorSize = 0x40000;
constexpr int kPreloadForcedStepBudgetMs = 16;
constexpr int kPreloadUnlimitedBudgetMs = 0x7fffffff;

float PreloadManager_TicksToMs(UInt64 ticks)
{
    return static_cast<float>(TicksToSeconds(ticks) * 1000.0);
}
} // namespace

int GetPreloadBudgetMs(int priorityClass)
{
    switch (priorityClass)
    {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 10;
    case 3:
        return 4;
    case 4:
        return 50;
    default:
        return 4;
    }
}

PreloadManager::PreloadManager() : m_Waiting(kMemDynamicArray), m_Integrating(kMemDynamicArray)
{
    m_Thread.SetName("KovraPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    StopAndDrain();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    ENGINE_ASSERT(operation != nullptr);
    if (operation == nullptr)
        return;
    {
        MutexLockGuard lock(m_QueueMutex);
        operation->Retain();
        m_Waiting.push_back(operation);
    }
    m_WakeSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    MutexLockGuard lock(m_QueueMutex);
    return !m_Waiting.empty() || !m_Integrating.empty();
}

size_t PreloadManager::GetWaitingCount()
{
    MutexLockGuard lock(m_QueueMutex);
    return m_Waiting.size();
}

size_t PreloadManager::GetIntegratingCount()
{
    MutexLockGuard lock(m_QueueMutex);
    return m_Integrating.size();
}

void PreloadManager::StartThreadIfNeeded(bool shuttingDown)
{
    if (shuttingDown || m_Thread.IsRunning())
        return;
    {
        MutexLockGuard lock(m_QueueMutex);
        if (m_Waiting.empty())
            return;
    }
    const ResourcesScriptingHooks* hooks = GetResourcesScriptingHooks();
    m_AttachContext = hooks != nullptr && hooks->captureThreadAttachContext != nullptr
                          ? hooks->captureThreadAttachContext()
                          : nullptr;
    const PreloadThreadStackSizeFunction stackSize = s_preloadStackSizeFunction.load(std::memory_order_acquire);
    m_Thread.SetTempAllocatorSize(kPreloadThreadTempAllocatorSize);
    m_Thread.Run(&PreloadManager::LoadingThreadMain, this, stackSize != nullptr ? stackSize() : 0);
}

void* PreloadManager::LoadingThreadMain(void* self)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(self);
    const ResourcesScriptingHooks* hooks = GetResourcesScriptingHooks();
    void* attachScope = hooks != nullptr && hooks->openThreadAttachScope != nullptr
                            ? hooks->openThreadAttachScope(manager.m_AttachContext)
                            : nullptr;
    manager.m_AttachContext = nullptr;
    for (;;)
    {
        manager.m_WakeSemaphore.Wait();
        hooks = GetResourcesScriptingHooks();
        void* tempScope =
            hooks != nullptr && hooks->openTempMemScope != nullptr ? hooks->openTempMemScope() : nullptr;
        const bool quit = manager.m_Thread.IsQuitRequested();
        if (!quit)
        {
            manager.PerformNextOperation();
            GetMemoryManager().ThreadTempAllocatorMaintenance();
        }
        if (hooks != nullptr && hooks->closeTempMemScope != nullptr)
            hooks->closeTempMemScope(tempScope);
        if (quit)
            break;
    }
    hooks = GetResourcesScriptingHooks();
    if (hooks != nullptr && hooks->closeThreadAttachScope != nullptr)
        hooks->closeThreadAttachScope(attachScope);
    return nullptr;
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    MutexLockGuard lock(m_QueueMutex);
    if (m_Waiting.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_Waiting[0]->GetPriority();
    for (size_t i = 1; i < m_Waiting.size(); ++i)
    {
        const int priority = m_Waiting[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Waiting[best];
    m_Waiting.erase(m_Waiting.begin() + best);
    m_Integrating.push_back(operation);
    return operation;
}

void PreloadManager::PerformNextOperation()
{
    PreloadManagerOperation* operation = TakeNextOperation();
    if (operation == nullptr)
        return;
    operation->m_PerformStartTicks = GetPlatformTicks();
    operation->Perform();
    operation->m_PerformTicks = GetPlatformTicks() - operation->m_PerformStartTicks;
    // Asked before the state is published: from then on the main thread may complete the operation
    // and drop the last reference.
    const bool continues = operation->LetsThreadContinue();
    operation->m_State.store(kPreloadOperationPerformed, std::memory_order_seq_cst);
    if (!continues)
        m_CompletionSemaphore.Wait();
}

bool PreloadManager::UpdateStep(int flags, int budgetMs)
{
    StartThreadIfNeeded((flags & kPreloadStepShuttingDown) != 0);
    if (const AsyncUploadHooks* uploads = GetAsyncUploadHooks())
        if (uploads->timeSlicedUpdate != nullptr)
            uploads->timeSlicedUpdate();

    if (m_InHeadWork)
        return false;
    PreloadManagerOperation* operation = nullptr;
    {
        MutexLockGuard lock(m_QueueMutex);
        if (m_Integrating.empty())
            return false;
        operation = m_Integrating[0];
    }
    // Read first: an operation the thread finishes during this step's integration still gets one
    // more integration before it may complete.
    const int state = operation->m_State.load(std::memory_order_seq_cst);
    const UInt64 integrateStart = GetPlatformTicks();
    m_InHeadWork = true;
    const bool integrated = operation->IntegrateMainThread(budgetMs);
    m_InHeadWork = false;
    operation->m_IntegrationTicks += GetPlatformTicks() - integrateStart;
    if (!integrated)
        return false;
    const bool hold = (flags & (kPreloadStepShuttingDown | kPreloadStepForceCompletion)) == 0 &&
                      !operation->GetAllowSceneActivation();
    if (state != kPreloadOperationPerformed || hold)
        return false;

    const UInt64 completeStart = GetPlatformTicks();
    {
        MutexLockGuard lock(m_QueueMutex);
        m_Integrating.erase(m_Integrating.begin());
    }
    m_InHeadWork = true;
    operation->CompleteMainThread();
    m_InHeadWork = false;
    if (!operation->LetsThreadContinue())
        m_CompletionSemaphore.Signal();
    const UInt64 now = GetPlatformTicks();
    operation->RecordTimings(PreloadManager_TicksToMs(operation->m_PerformTicks),
                             PreloadManager_TicksToMs(now - completeStart),
                             PreloadManager_TicksToMs(operation->m_IntegrationTicks),
                             PreloadManager_TicksToMs(now - operation->m_PerformStartTicks));
    operation->m_State.store(kPreloadOperationCompleted, std::memory_order_seq_cst);
    operation->InvokeCompletionCallback();
    operation->Release();
    return true;
}

bool PreloadManager::AnyRequiresImmediateCompletion()
{
    MutexLockGuard lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_Waiting)
        if (operation->RequiresImmediateCompletion())
            return true;
    for (PreloadManagerOperation* operation : m_Integrating)
        if (operation->RequiresImmediateCompletion())
            return true;
    return false;
}

void PreloadManager::UpdatePreloading()
{
    if (AnyRequiresImmediateCompletion())
    {
        CompleteAllOperations();
        return;
    }
    const int budget = GetPreloadBudgetMs(m_Thread.GetPriority());
    const UInt64 start = GetPlatformTicks();
    int remaining = budget;
    while (UpdateStep(kPreloadStepNone, remaining))
    {
        const int elapsedMs = static_cast<int>(TicksToSeconds(GetPlatformTicks() - start) * 1000.0);
        remaining = budget - elapsedMs;
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::CompleteAllOperations()
{
    if (m_InHeadWork)
    {
        // The operation being integrated cannot complete before the work that asked returns, so
        // waiting here would never end.
        LOG_ERROR("Loading operations cannot be completed at once from inside the integration of a "
                  "loading operation; they complete in the following frames.");
        return;
    }
    const ThreadPriority previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kHighPriority);
    while (HasPendingOperations())
    {
        UpdateStep(kPreloadStepForceCompletion, kPreloadForcedStepBudgetMs);
        Thread::Sleep(0.010);
        Thread::Sleep(0.001);
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::StopAndDrain()
{
    m_Thread.RequestQuit();
    m_WakeSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            MutexLockGuard lock(m_QueueMutex);
            integrating = !m_Integrating.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        UpdateStep(kPreloadStepShuttingDown, kPreloadUnlimitedBudgetMs);
        Thread::Sleep(0.010);
    }
    m_Thread.Join();
    m_WakeSemaphore.Reset();

    MutexLockGuard lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_Waiting)
    {
        operation->DropCompletionCallback();
        operation->Release();
    }
    m_Waiting.clear();
    m_AttachContext = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_preloadManager == nullptr)
        s_preloadManager = new PreloadManager();
    return *s_preloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_preloadManager;
}

void SetPreloadThreadPriority(int priorityClass)
{
    GetPreloadManager().SetThreadPriority(static_cast<ThreadPriority>(priorityClass));
}

void StopPreloadManager()
{
    if (s_preloadManager != nullptr)
        s_preloadManager->StopAndDrain();
}

void DestroyPreloadManager()
{
    if (s_preloadManager == nullptr)
        return;
    PreloadManager* manager = s_preloadManager;
    s_preloadManager = nullptr;
    delete manager;
}

void SetPreloadThreadStackSizeFunction(PreloadThreadStackSizeFunction function)
{
    s_preloadStackSizeFunction.store(function, std::memory_order_release);
}
