// PreloadManagerOperation: the contract between an operation and the preload manager. The loading
// thread runs Perform; the main thread then calls IntegrateMainThread every step until it answers
// true and the operation may complete (performed, activation allowed or forced), then
// CompleteMainThread once. The state field is the hand-over between the two threads: the loading
// thread writes 1 after Perform, the main thread 2 at completion, each after a full barrier.
#pragma once
#include <atomic>

#include "Runtime/Resources/AsyncOperation.h"

enum PreloadOperationState : int
{
    kPreloadOperationWaiting = 0,   // queued, or being performed
    kPreloadOperationPerformed = 1, // the loading thread finished Perform
    kPreloadOperationCompleted = 2, // completed on the main thread
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    bool IsDone() const override { return GetState() == kPreloadOperationCompleted; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Receives the operation's durations in milliseconds once it completed.
    virtual void RecordTimings(float performMs, float completeMs, float integrateMs, float totalMs)
    {
        (void)performMs;
        (void)completeMs;
        (void)integrateMs;
        (void)totalMs;
    }
    // Loading thread: the reading work.
    virtual void Perform() = 0;
    // Main thread, every step until it answers true; may run while Perform still runs.
    virtual bool IntegrateMainThread(int budgetMs)
    {
        (void)budgetMs;
        return true;
    }
    // Main thread, once, when the operation completes.
    virtual void CompleteMainThread() {}
    // True makes the next per-frame step complete every queued operation at once.
    virtual bool RequiresImmediateCompletion() const { return false; }
    // False makes the loading thread wait after Perform until this operation's final step has run.
    virtual bool LetsThreadContinue() const { return true; }
    virtual const char* GetDebugName() const { return ""; }

    PreloadOperationState GetState() const
    {
        return static_cast<PreloadOperationState>(m_State.load(std::memory_order_acquire));
    }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // The progress field itself, for readers that update it while they read (LoadProgress).
    std::atomic<float>& GetProgressField() { return m_Progress; }

private:
    friend class PreloadManager;

    std::atomic<int> m_State{kPreloadOperationWaiting};
    UInt64 m_PerformStartTicks = 0;  // written by the loading thread before the state becomes 1
    UInt64 m_IntegrationTicks = 0;   // main thread, summed over every integration step
    UInt64 m_PerformTicks = 0;       // written by the loading thread before the state becomes 1
    std::atomic<int> m_Priority{0};  // higher is taken first; scripts may change it while queued
    std::atomic<float> m_Progress{0.0f};
};
