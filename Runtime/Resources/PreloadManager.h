// PreloadManager: every asynchronous load goes through it. The main thread queues operations; the
// loading thread "KovraPreload" takes them one at a time, highest priority first (ties: earliest
// queued), and performs them; the main thread integrates the results within a per-frame budget and
// completes operations strictly in the order the thread took them: only the head of the
// integration list is ever worked on, so an operation held back (scene activation not allowed)
// blocks the completion of every later one while the thread goes on performing them.
// The queue mutex guards both lists and is never held while an operation runs.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

class PreloadManagerOperation;

enum PreloadStepFlags : int
{
    kPreloadStepNone = 0,
    kPreloadStepShuttingDown = 1, // the thread is not started again; activation is not held back
    kPreloadStepForceCompletion = 2,
};

class PreloadManager
{
public:
    PreloadManager();
    // Stops and drains first when that was not done.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Main thread. The queue takes a reference of its own; the caller keeps its own. The thread
    // starts at the next step that finds work.
    void AddToQueue(PreloadManagerOperation* operation);
    // Main thread, once per frame (and by callers polling an operation): completes everything when
    // a queued operation requires immediate completion, else integrates within the budget of the
    // loading thread's priority class.
    void UpdatePreloading();
    // Main thread: returns when both lists are empty; held activations are completed too.
    void CompleteAllOperations();
    // One integration step of the head operation; true when it completed one.
    bool UpdateStep(int flags, int budgetMs);
    bool HasPendingOperations();
    // Quit and shutdown: lets the thread finish the operation it runs, completes every operation it
    // took, then stops it; operations it never took are released without completing (their release
    // callbacks run, their completion callbacks never do).
    void StopAndDrain();

    // The loading thread's priority class; the same class selects the per-frame budget.
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    size_t GetWaitingCount();
    size_t GetIntegratingCount();

private:
    void StartThreadIfNeeded(bool shuttingDown);
    static void* LoadingThreadMain(void* self);
    void PerformNextOperation();
    PreloadManagerOperation* TakeNextOperation();
    bool AnyRequiresImmediateCompletion();

    Thread m_Thread;
    PlatformSemaphore m_WakeSemaphore;       // once per queued operation and once by the quit request
    PlatformSemaphore m_CompletionSemaphore; // after an operation that does not let the thread continue
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_Waiting;     // queuing order; one reference each
    dynamic_array<PreloadManagerOperation*> m_Integrating; // the order the thread took them
    void* m_AttachContext = nullptr; // handed from StartThreadIfNeeded to the thread's attach scope
    // Set while the head operation integrates or completes: a step nested in that work (a load
    // requested from inside it) must not work on the same operation again.
    bool m_InHeadWork = false;
};

// Milliseconds of integration per frame for a priority class: 2, 4, 10, 4, 50 for classes 0 to 4,
// 4 for any other value.
int GetPreloadBudgetMs(int priorityClass);

// The process's manager, created (without starting its thread) on first call.
PreloadManager& GetPreloadManager();
// Null while none exists.
PreloadManager* GetPreloadManagerPtr();
// The script property Application.backgroundLoadingPriority.
void SetPreloadThreadPriority(int priorityClass);
// Quit path: StopAndDrain when the manager exists.
void StopPreloadManager();
// Player shutdown: StopAndDrain, then the manager is freed.
void DestroyPreloadManager();

// The loading thread's stack size in bytes (0: the platform default) is read when the thread
// starts; the player installs a reader of the start-up option "preload-manager-thread-stack-size".
typedef UInt32 (*PreloadThreadStackSizeFunction)();
void SetPreloadThreadStackSizeFunction(PreloadThreadStackSizeFunction function);
