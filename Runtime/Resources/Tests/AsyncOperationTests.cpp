// AsyncOperation: the completion callback and its release callback, the script-side object's
// handle and completion event (through the stand-in script runtime), and reference counting.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Resources/Tests/ResourcesTestSupport.h"

namespace
{
struct AsyncOpTest_Calls
{
    std::vector<std::string> log;
    Object* lastContext = nullptr;
};

void AsyncOpTest_Completed(Object* context, void* userData)
{
    auto* calls = static_cast<AsyncOpTest_Calls*>(userData);
    calls->lastContext = context;
    calls->log.push_back("completed");
}

void AsyncOpTest_Released(void* userData)
{
    static_cast<AsyncOpTest_Calls*>(userData)->log.push_back("released");
}

ResTestAsset* AsyncOpTest_NewContext()
{
    return static_cast<ResTestAsset*>(Object::CreateInstanceOfType(&ResTestAsset::s_Type, kMemBaseObject));
}
} // namespace

class AsyncOperationTest : public testing::Test
{
protected:
    void SetUp() override { ResTestScriptRuntime::Get().Install(); }
    void TearDown() override { ResTestScriptRuntime::Get().Uninstall(); }
    ResTestJournal m_Journal;
};

TEST_F(AsyncOperationTest, CompletionCallsBackOnceThenSendsTheScriptEventOnce)
{
    ResTestScriptRuntime& runtime = ResTestScriptRuntime::Get();
    ResTestOperation* op = NewResTestOperation("op", m_Journal);
    ResTestAsset* context = AsyncOpTest_NewContext();
    AsyncOpTest_Calls calls;
    int scriptObject = 0;
    op->SetScriptingWrapper(&scriptObject);
    op->SetCompletionCallback(&AsyncOpTest_Completed, context, &calls, &AsyncOpTest_Released);
    EXPECT_TRUE(op->HasScriptingWrapper());
    EXPECT_EQ(runtime.acquired, 1);

    op->InvokeCompletionCallback();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"completed", "released"}));
    EXPECT_EQ(calls.lastContext, context);
    EXPECT_EQ(runtime.completionEvents, (std::vector<void*>{&scriptObject}));
    // The completed operation no longer keeps its script object alive.
    EXPECT_FALSE(op->HasScriptingWrapper());
    EXPECT_EQ(runtime.released, 1);
    EXPECT_FALSE(op->HasCompletionCallback());

    // A second completion (never done by the manager) finds nothing left to call.
    op->InvokeCompletionCallback();
    EXPECT_EQ(calls.log.size(), 2u);
    EXPECT_EQ(runtime.completionEvents.size(), 1u);
    op->Release();
    DeleteObject(context);
}

TEST_F(AsyncOperationTest, DestroyedContextSkipsTheCallbackButReleases)
{
    ResTestOperation* op = NewResTestOperation("op", m_Journal);
    ResTestAsset* context = AsyncOpTest_NewContext();
    AsyncOpTest_Calls calls;
    op->SetCompletionCallback(&AsyncOpTest_Completed, context, &calls, &AsyncOpTest_Released);
    DeleteObject(context);
    op->InvokeCompletionCallback();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"released"}));
    // No script object: no event.
    EXPECT_TRUE(ResTestScriptRuntime::Get().completionEvents.empty());
    op->Release();
}

// A handle that keeps no cached object is resolved at completion: a live target gets the event, a
// collected one none; either way the handle is released.
TEST_F(AsyncOperationTest, UncachedHandleIsResolvedAtCompletion)
{
    ResTestScriptRuntime& runtime = ResTestScriptRuntime::Get();
    runtime.cacheObjects = false;
    int alive = 0;
    int collected = 0;
    runtime.collected.insert(&collected);
    for (int* scriptObject : {&alive, &collected})
    {
        ResTestOperation* op = NewResTestOperation("op", m_Journal);
        op->SetScriptingWrapper(scriptObject);
        op->InvokeCompletionCallback();
        EXPECT_FALSE(op->HasScriptingWrapper());
        op->Release();
    }
    EXPECT_EQ(runtime.completionEvents, (std::vector<void*>{&alive}));
    EXPECT_EQ(runtime.released, 2);
}

TEST_F(AsyncOperationTest, DropCompletionCallbackRunsOnlyTheReleaseCallback)
{
    ResTestOperation* op = NewResTestOperation("op", m_Journal);
    ResTestAsset* context = AsyncOpTest_NewContext();
    AsyncOpTest_Calls calls;
    op->SetCompletionCallback(&AsyncOpTest_Completed, context, &calls, &AsyncOpTest_Released);
    op->DropCompletionCallback();
    op->DropCompletionCallback();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"released"}));
    // Registering all nulls clears without calling anything.
    op->SetCompletionCallback(&AsyncOpTest_Completed, context, &calls, &AsyncOpTest_Released);
    op->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    op->InvokeCompletionCallback();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"released"}));
    op->Release();
    DeleteObject(context);
}

TEST_F(AsyncOperationTest, LastReferenceDestroysAndScriptFinaliserReleasesHandleFirst)
{
    ResTestScriptRuntime& runtime = ResTestScriptRuntime::Get();
    const int destroyedBefore = ResTestOperation::s_Destroyed;
    ResTestOperation* op = NewResTestOperation("op", m_Journal);
    int scriptObject = 0;
    op->SetScriptingWrapper(&scriptObject);
    op->Retain(); // the script object's reference
    op->Release(); // the creator's
    EXPECT_EQ(ResTestOperation::s_Destroyed, destroyedBefore);
    EXPECT_EQ(runtime.released, 0);
    AsyncOperationInternalDestroy(op);
    EXPECT_EQ(runtime.released, 1);
    EXPECT_EQ(ResTestOperation::s_Destroyed, destroyedBefore + 1);
    AsyncOperationInternalDestroy(nullptr);
}
