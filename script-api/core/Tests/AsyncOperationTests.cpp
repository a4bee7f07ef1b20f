// The script handle of an engine operation: reads through its native operation, completion
// handlers that run once (also when the engine calls by name), and a handle without native state.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Resources/AsyncOperation.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "script-api/core/AsyncOperation.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
class AsyncTests_Operation : public AsyncOperation
{
public:
    AsyncTests_Operation() : AsyncOperation(kMemTempAlloc) {}
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.25f; }
    bool done = false;
};

int s_asyncTestsCompletions = 0;
void AsyncTests_Completed(kovraengine::AsyncOperation*)
{
    ++s_asyncTestsCompletions;
}

void AsyncTests_Raising(kovraengine::AsyncOperation*)
{
    ++s_asyncTestsCompletions;
    aotrun::RaiseByName("System", "InvalidOperationException", "handler failed");
}

kovraengine::AsyncOperation::CompletedHandler* AsyncTests_Handler()
{
    return aotrun::MakeDelegateStatic<kovraengine::AsyncOperation::CompletedHandler, &AsyncTests_Completed>();
}
} // namespace

TEST(ScriptAsyncOperation, CompletionHandlersRunOnceAndAtOnceWhenAlreadyDone)
{
    auto* native = new AsyncTests_Operation();
    auto* operation = aotrun::New<kovraengine::AsyncOperation>();
    operation->m_NativePtr = reinterpret_cast<intptr_t>(native);
    EXPECT_FALSE(operation->get_isDone());
    EXPECT_FLOAT_EQ(operation->get_progress(), 0.25f);

    s_asyncTestsCompletions = 0;
    operation->add_completed(AsyncTests_Handler());
    operation->add_completed(AsyncTests_Handler());
    EXPECT_EQ(s_asyncTestsCompletions, 0);
    native->done = true;
    CallAsyncOperationInvokeCompletionEvent(operation); // the engine's call, by name
    EXPECT_EQ(s_asyncTestsCompletions, 2);
    CallAsyncOperationInvokeCompletionEvent(operation);
    EXPECT_EQ(s_asyncTestsCompletions, 2); // dropped after the first completion
    operation->add_completed(AsyncTests_Handler());
    EXPECT_EQ(s_asyncTestsCompletions, 3); // finished: runs at once
    operation->m_NativePtr = 0;
    native->Release();
}

TEST(ScriptAsyncOperation, HandleWithoutNativeOperationRaisesForTheReceiver)
{
    auto* operation = aotrun::New<kovraengine::AsyncOperation>();
    aotrun::Exception* raised = coretests::Raised([&] { operation->get_isDone(); });
    ASSERT_NE(raised, nullptr);
    ASSERT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised));
    EXPECT_EQ(CoreTest_Utf8(static_cast<aotrun::ArgumentException*>(raised)->m_ParamName), "_kovra_self");
}

TEST(ScriptAsyncOperation, HandlerThatRaisesKeepsTheHandlersAndTheEngineGetsTheException)
{
    auto* operation = aotrun::New<kovraengine::AsyncOperation>();
    s_asyncTestsCompletions = 0;
    operation->m_completeCallback =
        aotrun::MakeDelegateStatic<kovraengine::AsyncOperation::CompletedHandler, &AsyncTests_Raising>();
    for (int call = 1; call <= 2; ++call)
    {
        ScriptingExceptionPtr exception = nullptr;
        CallAsyncOperationInvokeCompletionEvent(operation, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_TRUE(coretests::IsA<aotrun::InvalidOperationException>(static_cast<aotrun::Exception*>(exception)));
        EXPECT_NE(operation->m_completeCallback, nullptr); // cleared only after the handlers returned
        EXPECT_EQ(s_asyncTestsCompletions, call);
    }
}
