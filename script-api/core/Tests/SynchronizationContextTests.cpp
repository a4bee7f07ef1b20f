// The main thread's synchronization context: ordering of posted work, blocking sends from other
// threads, tracked operations, and tracked-reference equality.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/SynchronizationContext.h"
#include "script-api/core/Tests/CoreTestHelpers.h"
#include "platform/ios/ScriptPlayerLoopSteps.h"

namespace
{
using kovraengine::KovraSynchronizationContext;
using kovraengine::SendOrPostCallback;

std::vector<std::string> s_syncTestsRuns;
KovraSynchronizationContext* s_syncTestsContext = nullptr;

void SyncTests_Record(aotrun::Object* state)
{
    const std::string name = CoreTest_Utf8(aotrun::Cast<aotrun::String>(state));
    s_syncTestsRuns.push_back(name);
    if (name == "A") // work posted by running work waits for the next step
        s_syncTestsContext->Post(aotrun::MakeDelegateStatic<SendOrPostCallback, &SyncTests_Record>(), aotrun::Str("C"));
    if (name == "fail")
        aotrun::Raise(aotrun::New<aotrun::InvalidOperationException>(aotrun::Str("work failed")));
}

SendOrPostCallback* SyncTests_Callback()
{
    return aotrun::MakeDelegateStatic<SendOrPostCallback, &SyncTests_Record>();
}

KovraSynchronizationContext* SyncTests_Current()
{
    auto* context = aotrun::TryCast<KovraSynchronizationContext>(kovraengine::SynchronizationContext::get_Current());
    s_syncTestsContext = context;
    s_syncTestsRuns.clear();
    return context;
}

// A worker that sends one piece of work and records when its send returned.
void SyncTests_SendFromWorker(aotrun::GCHandle contextHandle, const char* state, std::atomic<bool>* returned)
{
    aotrun::ThreadAttach(aotrun::GetDomain());
    auto* context = static_cast<KovraSynchronizationContext*>(aotrun::GCHandleGetTarget(contextHandle));
    context->Send(SyncTests_Callback(), aotrun::Str(state));
    returned->store(true);
}

void SyncTests_WaitForQueuedWork(KovraSynchronizationContext* context)
{
    while (!context->HasPendingTasks())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST(KovraSynchronizationContext, InstalledAtStartAndPostedWorkRunsInOrderAtTheNextStep)
{
    KovraSynchronizationContext* context = SyncTests_Current();
    ASSERT_NE(context, nullptr); // installed by the runtime manager's start
    context->Post(SyncTests_Callback(), aotrun::Str("A"));
    context->CreateCopy()->Post(SyncTests_Callback(), aotrun::Str("B")); // a copy feeds the same queue
    EXPECT_TRUE(s_syncTestsRuns.empty());
    KovraSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{"A", "B"}));
    KovraSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(context->HasPendingTasks());
}

TEST(KovraSynchronizationContext, ThePlayerLoopStepRunsPostedWork)
{
    KovraSynchronizationContext* context = SyncTests_Current();
    ASSERT_NE(context, nullptr);
    InstallScriptPlayerLoopSteps();
    PlayerLoopStepCallback step = GetPlayerLoopStep("Update/ScriptRunDelayedTasks");
    ASSERT_NE(step, nullptr);
    context->Post(SyncTests_Callback(), aotrun::Str("B"));
    step();
    EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{"B"}));
    ClearPlayerLoopSteps();
}

TEST(KovraSynchronizationContext, FailingWorkIsLoggedAndTheRestStillRuns)
{
    KovraSynchronizationContext* context = SyncTests_Current();
    ASSERT_NE(context, nullptr);
    context->Post(SyncTests_Callback(), aotrun::Str("fail"));
    context->Post(nullptr, nullptr);
    context->Post(SyncTests_Callback(), aotrun::Str("after"));
    ScopedLogCapture capture;
    KovraSynchronizationContext::ExecuteTasks();
    EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{"fail", "after"}));
    EXPECT_EQ(capture.Count(), 2u); // the failing work and the null callback
}

TEST(KovraSynchronizationContext, SendFromAWorkerBlocksUntilTheMainThreadRanIt)
{
    const char* const states[] = {"sent", "fail"};
    for (const char* state : states)
    {
        SCOPED_TRACE(state);
        KovraSynchronizationContext* context = SyncTests_Current();
        ASSERT_NE(context, nullptr);
        aotrun::GCHandle handle = aotrun::GCHandleNew(context, true);
        std::atomic<bool> returned{false};
        std::thread worker(&SyncTests_SendFromWorker, handle, state, &returned);
        SyncTests_WaitForQueuedWork(context);
        EXPECT_FALSE(returned.load()); // queued, not run: the sender still waits
        ScopedLogCapture capture;
        KovraSynchronizationContext::ExecuteTasks();
        worker.join();
        aotrun::GCHandleFree(handle);
        EXPECT_TRUE(returned.load());
        EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{state}));
    }
}

TEST(KovraSynchronizationContext, SendOnTheMainThreadRunsAtOnceAndPropagates)
{
    KovraSynchronizationContext* context = SyncTests_Current();
    ASSERT_NE(context, nullptr);
    context->Send(SyncTests_Callback(), aotrun::Str("now"));
    EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{"now"}));
    EXPECT_EQ(CoreTest_RaisedClass([&] { context->Send(SyncTests_Callback(), aotrun::Str("fail")); }),
              "InvalidOperationException");
}

TEST(KovraSynchronizationContext, TrackedOperationsKeepTasksPending)
{
    KovraSynchronizationContext* context = SyncTests_Current();
    ASSERT_NE(context, nullptr);
    context->OperationStarted();
    EXPECT_TRUE(context->HasPendingTasks());
    context->Post(SyncTests_Callback(), aotrun::Str("once"));
    EXPECT_FALSE(KovraSynchronizationContext::ExecutePendingTasks(0));
    EXPECT_EQ(s_syncTestsRuns, (std::vector<std::string>{"once"})); // at most one step with limit 0
    context->OperationCompleted();
    EXPECT_FALSE(context->HasPendingTasks());
    EXPECT_TRUE(KovraSynchronizationContext::ExecutePendingTasks(0));
}

TEST(TrackedReference, EqualityByNativePointer)
{
    auto make = [](intptr_t pointer)
    {
        auto* reference = aotrun::New<kovraengine::TrackedReference>();
        reference->m_NativePtr = pointer;
        return reference;
    };
    struct Case
    {
        kovraengine::TrackedReference* a;
        kovraengine::TrackedReference* b;
        bool equal;
    };
    const Case cases[] = {
        {nullptr, nullptr, true}, {make(0), nullptr, true},   {nullptr, make(0), true}, {make(8), nullptr, false},
        {make(8), make(8), true}, {make(8), make(16), false}, {make(0), make(0), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(kovraengine::TrackedReference::op_Equality(c.a, c.b), c.equal);
        EXPECT_EQ(kovraengine::TrackedReference::op_Inequality(c.a, c.b), !c.equal);
        if (c.a)
        {
            EXPECT_EQ(c.a->Equals(c.b), c.equal);
        }
    }
    // An argument of another type compares as null.
    EXPECT_TRUE(make(0)->Equals(aotrun::Str("other type")));
    EXPECT_FALSE(make(8)->Equals(aotrun::Str("other type")));
}
