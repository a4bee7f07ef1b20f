// A queue of job groups and the worker threads that run them. A group is one function over an
// index range (or a list of pairs) plus an optional completion that runs once after the last
// index; it becomes runnable when all its dependency fences are done. Threads waiting on a fence
// run queued jobs meanwhile, so a job may wait on other jobs without deadlocking the workers.
// A queue with no workers runs every group inline, on the scheduling thread.
// The main queue (workers named "Worker") is created at engine start; before that, and with 0
// workers, scheduling runs jobs inline.
#pragma once
#include <atomic>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SpinLock.h"
#include "Runtime/Core/Threads/Thread.h"

// What a group runs. Exactly one of single, forEach and pairs is set (or none: an empty group
// that completes once its dependencies have).
struct JobGroupDesc
{
    JobFunc* single = nullptr;               // single(data), count is 1
    JobForEachFunc* forEach = nullptr;       // forEach(data, i) for i < count
    const ParallelJobEntry* pairs = nullptr; // pairs[i].function(pairs[i].data); copied
    void* data = nullptr;
    UInt32 count = 0;
    JobFunc* completion = nullptr; // completion(data) once after the last index
};

class JobQueue
{
public:
    enum ShutdownMode
    {
        kShutdownRequest = 1, // workers leave once the queue has run dry; not waited for
        kShutdownJoin = 2,    // the same, and join them
    };

    JobQueue(int workerCount, UInt32 tempAllocSize = kDefaultThreadTempAllocatorSize, int processor = -1,
             ThreadPriority priority = kNormalPriority, const char* threadName = "JobQueue",
             const char* workerName = "Worker");
    // Joins the workers and runs whatever is left, so no fence stays pending forever.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    int GetWorkerCount() const { return m_WorkerCount; }
    const char* GetName() const { return m_Name; }

    // Schedules one group after the given fences (empty ones are skipped) and, when
    // useDefaultFence, after the default fence. wakeWorkers false queues the group without waking
    // sleeping workers (JobBatch wakes them at its kick); waiting threads can still run it.
    JobFence ScheduleGroup(const JobGroupDesc& desc, const JobFence* dependencies, int dependencyCount,
                           bool useDefaultFence, bool wakeWorkers = true);
    // Runs one queued job on the calling thread (for a large parallel group, a few of its
    // indices); false when none was queued.
    bool ExecuteOneJob();
    // A hint, read without locking: some group has indices left to hand out.
    bool HasReadyWork() const { return m_HasReadyWork.load(std::memory_order_relaxed); }
    // Wakes up to count sleeping workers.
    void WakeWorkers(int count);

    // The fence every group scheduled without kJobFlagNoDefaultDependency runs after. The engine
    // sets it (for instance to the previous frame's sync point); empty by default.
    void SetDefaultFence(const JobFence& fence);
    JobFence GetDefaultFence();

    void SetWorkerPriority(ThreadPriority priority);
    // How many times an idle worker looks for work (yielding in between) before it sleeps; the
    // start-up option max-num-loops-no-job-before-going-idle sets it. Spinning saves the wake-up
    // system calls when jobs come in bursts.
    void SetMaxLoopsWithoutJobBeforeIdle(int loops)
    {
        m_LoopsBeforeIdle.store(loops < 0 ? 0 : loops, std::memory_order_relaxed);
    }
    static const int kDefaultLoopsBeforeIdle = 64;
    void Shutdown(ShutdownMode mode);

    // Internal, for the group graph: a group whose dependencies are all done, and a group's end.
    void EnqueueReadyGroup(JobGroup* group, bool wakeWorkers);
    void OnGroupFinished() { m_OutstandingGroups.fetch_sub(1, std::memory_order_acq_rel); }

private:
    static void* WorkerMain(void* queue);
    void WorkerLoop();

    // Held for a few instructions at a time by every thread that queues or takes work, so a spin
    // lock: a blocking mutex went to the kernel on most hand-overs with several workers.
    SpinLock m_ReadyLock; // guards the ready list, m_Sleepers, m_Quit
    SpinLock m_DefaultFenceLock;
    JobGroup* m_ReadyHead = nullptr; // groups with indices left to hand out, oldest first
    JobGroup* m_ReadyTail = nullptr;
    int m_Sleepers = 0;
    std::atomic<bool> m_HasReadyWork{false}; // m_ReadyHead != null, readable without the mutex
    std::atomic<int> m_LoopsBeforeIdle{kDefaultLoopsBeforeIdle};
    bool m_Quit = false;
    JobFence m_DefaultFence;
    PlatformSemaphore m_WorkSemaphore;
    std::atomic<int> m_OutstandingGroups{0};
    Thread* m_Workers = nullptr;
    int m_WorkerCount = 0;
    char m_Name[32];
};

// The main job queue. CreateJobQueue starts it with workerCount "Worker" threads (0 = inline);
// DestroyJobQueue runs what is left and stops it. GetJobQueue answers the inline queue while none
// exists.
void CreateJobQueue(int workerCount);
void DestroyJobQueue();
JobQueue& GetJobQueue();
// Worker threads of the main queue; 0 means jobs run inline.
int GetJobWorkerCount();
// Processors minus one (the main thread works too), at most 16.
int GetDefaultJobWorkerCount();
