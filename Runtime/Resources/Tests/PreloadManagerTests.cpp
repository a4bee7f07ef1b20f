// The preload manager with its real loading thread: the order operations are taken and completed
// in, held activation, immediate completion, per-frame budgets by priority class, a thread held by
// an operation that does not let it continue, stopping with never-performed operations, and
// operations whose creator let go early.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/Tests/ResourcesTestSupport.h"

namespace
{
struct PreloadTest_Callbacks
{
    int completed = 0;
    int released = 0;
};
void PreloadTest_Completed(Object*, void* userData)
{
    ++static_cast<PreloadTest_Callbacks*>(userData)->completed;
}
void PreloadTest_Released(void* userData)
{
    ++static_cast<PreloadTest_Callbacks*>(userData)->released;
}

// Completes operations until none is pending; the manager's own thread does the performing.
void PreloadTest_Drain(PreloadManager& manager)
{
    manager.CompleteAllOperations();
}

std::vector<std::string> PreloadTest_Only(const std::vector<std::string>& entries, const char* prefix)
{
    std::vector<std::string> kept;
    for (const std::string& entry : entries)
        if (entry.rfind(prefix, 0) == 0)
            kept.push_back(entry);
    return kept;
}
} // namespace

class PreloadManagerTest : public testing::Test
{
protected:
    void SetUp() override { ResTestScriptRuntime::Get().Install(); }
    void TearDown() override { ResTestScriptRuntime::Get().Uninstall(); }

    // Starts the loading thread with an operation of its own and completes it, so a test can queue
    // while the thread already runs.
    void StartThread(PreloadManager& manager)
    {
        ResTestOperation* starter = NewResTestOperation("starter", m_Journal);
        manager.AddToQueue(starter);
        starter->Release();
        PreloadTest_Drain(manager);
        ASSERT_TRUE(manager.IsLoadingThreadRunning());
        m_Journal.Take();
    }
    ResTestJournal m_Journal;
};

// The thread takes the highest priority first (ties: the earliest queued); completion follows the
// order it took them in.
TEST_F(PreloadManagerTest, TakesHighestPriorityFirstAndCompletesInTakenOrder)
{
    PreloadManager manager;
    ResTestGate gate;
    ResTestOperation* busy = NewResTestOperation("busy", m_Journal);
    busy->m_Gate = &gate;
    manager.AddToQueue(busy);
    // Queuing alone does not start the thread: the next per-frame step does.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_EQ(busy->GetState(), kPreloadOperationWaiting);
    manager.UpdatePreloading();
    gate.WaitReached();

    ResTestOperation* ops[3] = {NewResTestOperation("p0", m_Journal, 0), NewResTestOperation("p5a", m_Journal, 5),
                                NewResTestOperation("p5b", m_Journal, 5)};
    for (ResTestOperation* op : ops)
        manager.AddToQueue(op);
    EXPECT_EQ(manager.GetWaitingCount(), 3u);
    gate.Open();
    PreloadTest_Drain(manager);
    const std::vector<std::string> journal = m_Journal.Take();
    EXPECT_EQ(PreloadTest_Only(journal, "perform"),
              (std::vector<std::string>{"perform busy", "perform p5a", "perform p5b", "perform p0"}));
    EXPECT_EQ(PreloadTest_Only(journal, "complete"),
              (std::vector<std::string>{"complete busy", "complete p5a", "complete p5b", "complete p0"}));
    for (ResTestOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        op->Release();
    }
    busy->Release();
}

// A held activation keeps its operation first: later operations are performed but not completed
// until activation is allowed.
TEST_F(PreloadManagerTest, HeldActivationBlocksLaterCompletions)
{
    PreloadManager manager;
    ResTestOperation* scene = NewResTestOperation("scene", m_Journal);
    scene->SetAllowSceneActivation(false);
    ResTestOperation* bundle = NewResTestOperation("bundle", m_Journal);
    manager.AddToQueue(scene);
    manager.AddToQueue(bundle);
    manager.UpdatePreloading();
    ASSERT_TRUE(WaitUntilPerformed(*scene));
    ASSERT_TRUE(WaitUntilPerformed(*bundle));
    for (int frame = 0; frame < 5; ++frame)
        manager.UpdatePreloading();
    EXPECT_FALSE(scene->IsDone());
    EXPECT_FALSE(bundle->IsDone());
    EXPECT_GE(scene->m_Budgets.size(), 5u); // integrated every frame meanwhile
    EXPECT_TRUE(bundle->m_Budgets.empty()); // never the head
    EXPECT_EQ(manager.GetIntegratingCount(), 2u);

    scene->SetAllowSceneActivation(true);
    for (int frame = 0; frame < 5 && !bundle->IsDone(); ++frame)
        manager.UpdatePreloading();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_TRUE(bundle->IsDone());
    EXPECT_EQ(PreloadTest_Only(m_Journal.Take(), "complete"),
              (std::vector<std::string>{"complete scene", "complete bundle"}));
    scene->Release();
    bundle->Release();
}

// Forced completion (a synchronous load) and an operation that demands immediate completion both
// complete a held activation.
TEST_F(PreloadManagerTest, ForcedAndImmediateCompletionOverrideHeldActivation)
{
    for (bool immediate : {false, true})
    {
        SCOPED_TRACE(immediate ? "immediate" : "forced");
        PreloadManager manager;
        ResTestOperation* scene = NewResTestOperation("scene", m_Journal);
        scene->SetAllowSceneActivation(false);
        ResTestOperation* later = NewResTestOperation("later", m_Journal);
        later->m_RequiresImmediate = immediate;
        manager.AddToQueue(scene);
        manager.AddToQueue(later);
        if (immediate)
            manager.UpdatePreloading(); // one frame returns with everything completed
        else
            manager.CompleteAllOperations();
        EXPECT_TRUE(scene->IsDone());
        EXPECT_TRUE(later->IsDone());
        EXPECT_FALSE(manager.HasPendingOperations());
        EXPECT_EQ(PreloadTest_Only(m_Journal.Take(), "complete"),
                  (std::vector<std::string>{"complete scene", "complete later"}));
        scene->Release();
        later->Release();
    }
}

// The per-frame budget follows the loading thread's priority class, and the step loop stops once it
// is used up.
TEST_F(PreloadManagerTest, FrameBudgetFollowsThePriorityClass)
{
    struct Case
    {
        int priorityClass;
        int budgetMs;
    };
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priorityClass);
        PreloadManager manager;
        StartThread(manager);
        manager.SetThreadPriority(static_cast<ThreadPriority>(c.priorityClass));
        ResTestOperation* ops[4];
        for (int i = 0; i < 4; ++i)
        {
            ops[i] = NewResTestOperation("op", m_Journal);
            ops[i]->m_IntegrateSleepMs = 3;
            manager.AddToQueue(ops[i]);
        }
        for (ResTestOperation* op : ops)
            ASSERT_TRUE(WaitUntilPerformed(*op));
        manager.UpdatePreloading();
        ASSERT_FALSE(ops[0]->m_Budgets.empty());
        EXPECT_EQ(ops[0]->m_Budgets[0], c.budgetMs);
        int completed = 0;
        for (ResTestOperation* op : ops)
            completed += op->IsDone() ? 1 : 0;
        if (c.priorityClass == 0)
        {
            EXPECT_EQ(completed, 1); // 3 ms of integration already spends the 2 ms
        }
        if (c.priorityClass == 4)
        {
            EXPECT_EQ(completed, 4);
            // Each later step receives what is left of the frame's budget.
            EXPECT_LE(ops[1]->m_Budgets[0], 50 - 3);
        }
        PreloadTest_Drain(manager);
        for (ResTestOperation* op : ops)
            op->Release();
        EXPECT_EQ(GetPreloadBudgetMs(c.priorityClass), c.budgetMs);
    }
}

// An operation that does not let the thread continue holds the thread until its final step ran:
// nothing queued after it is read meanwhile.
TEST_F(PreloadManagerTest, OperationThatHoldsTheThreadBlocksLaterReads)
{
    PreloadManager manager;
    ResTestOperation* holder = NewResTestOperation("holder", m_Journal);
    holder->m_LetsThreadContinue = false;
    holder->SetAllowSceneActivation(false);
    ResTestOperation* next = NewResTestOperation("next", m_Journal);
    manager.AddToQueue(holder);
    manager.AddToQueue(next);
    manager.UpdatePreloading();
    ASSERT_TRUE(WaitUntilPerformed(*holder));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(next->GetState(), kPreloadOperationWaiting);
    EXPECT_EQ(manager.GetWaitingCount(), 1u);
    holder->SetAllowSceneActivation(true);
    manager.UpdatePreloading();
    EXPECT_TRUE(holder->IsDone());
    ASSERT_TRUE(WaitUntilPerformed(*next));
    PreloadTest_Drain(manager);
    EXPECT_EQ(m_Journal.Take(), (std::vector<std::string>{"perform holder", "complete holder", "perform next",
                                                          "complete next"}));
    holder->Release();
    next->Release();
}

// Stopping lets the thread finish what it performs, completes what it took and releases what it
// never took: release callbacks run, completion callbacks never do, and the queue's references go.
TEST_F(PreloadManagerTest, StopAndDrainReleasesNeverPerformedOperations)
{
    PreloadManager manager;
    ResTestGate gate;
    PreloadTest_Callbacks callbacks[3];
    ResTestAsset* context = static_cast<ResTestAsset*>(Object::CreateInstanceOfType(&ResTestAsset::s_Type, kMemBaseObject));
    ResTestOperation* running = NewResTestOperation("running", m_Journal);
    running->m_Gate = &gate;
    ResTestOperation* kept = NewResTestOperation("kept", m_Journal);
    ResTestOperation* dropped = NewResTestOperation("dropped", m_Journal);
    ResTestOperation* ops[3] = {running, kept, dropped};
    for (int i = 0; i < 3; ++i)
    {
        ops[i]->SetCompletionCallback(&PreloadTest_Completed, context, &callbacks[i], &PreloadTest_Released);
        manager.AddToQueue(ops[i]);
    }
    dropped->Release(); // only the queue holds it now
    manager.UpdatePreloading();
    gate.WaitReached();
    const int destroyedBefore = ResTestOperation::s_Destroyed;
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gate.Open();
    });
    manager.StopAndDrain();
    opener.join();

    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_TRUE(running->IsDone());
    EXPECT_EQ(callbacks[0].completed, 1);
    EXPECT_EQ(callbacks[0].released, 1);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(callbacks[i].completed, 0);
        EXPECT_EQ(callbacks[i].released, 1);
    }
    EXPECT_FALSE(kept->IsDone());
    EXPECT_EQ(ResTestOperation::s_Destroyed, destroyedBefore + 1); // "dropped": its last reference went
    const std::vector<std::string> journal = m_Journal.Take();
    EXPECT_EQ(PreloadTest_Only(journal, "perform"), (std::vector<std::string>{"perform running"}));
    running->Release();
    kept->Release();
    EXPECT_EQ(ResTestOperation::s_Destroyed, destroyedBefore + 3);
    DeleteObject(context);
    // The loading thread attached to the script runtime once and left its scope; every temporary
    // memory scope it opened was closed.
    EXPECT_EQ(ResTestScriptRuntime::Get().attachScopesOpened, 1);
    EXPECT_EQ(ResTestScriptRuntime::Get().attachScopesClosed, 1);
    EXPECT_EQ(ResTestScriptRuntime::Get().tempScopes, 0);
}

// The creator may let go of an operation right after queuing it: the manager keeps it alive until
// it completed, then destroys it.
TEST_F(PreloadManagerTest, OperationReleasedByItsCreatorLivesUntilCompletion)
{
    PreloadManager manager;
    PreloadTest_Callbacks callbacks;
    ResTestAsset* context = static_cast<ResTestAsset*>(Object::CreateInstanceOfType(&ResTestAsset::s_Type, kMemBaseObject));
    ResTestOperation* op = NewResTestOperation("orphan", m_Journal);
    op->SetCompletionCallback(&PreloadTest_Completed, context, &callbacks, &PreloadTest_Released);
    const int destroyedBefore = ResTestOperation::s_Destroyed;
    manager.AddToQueue(op);
    op->Release();
    EXPECT_EQ(ResTestOperation::s_Destroyed, destroyedBefore);
    PreloadTest_Drain(manager);
    EXPECT_EQ(callbacks.completed, 1);
    EXPECT_EQ(ResTestOperation::s_Destroyed, destroyedBefore + 1);
    EXPECT_EQ(m_Journal.Take(), (std::vector<std::string>{"perform orphan", "complete orphan", "destroy orphan"}));
    DeleteObject(context);
}

// A synchronous load asked for from inside an operation's integration cannot wait for that
// operation: it is refused with a message instead of hanging, and the loads complete later.
TEST_F(PreloadManagerTest, CompleteAllFromInsideAnIntegrationIsRefusedWithoutHanging)
{
    static PreloadManager* s_manager = nullptr;
    PreloadManager manager;
    s_manager = &manager;
    ResTestOperation* op = NewResTestOperation("outer", m_Journal);
    op->m_OnIntegrate = [](ResTestOperation& self)
    {
        if (self.m_Budgets.size() == 1)
            s_manager->CompleteAllOperations();
    };
    ScopedLogCapture log;
    manager.AddToQueue(op);
    manager.CompleteAllOperations();
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(log.Contains("cannot be completed at once from inside the integration"));
    op->Release();
    s_manager = nullptr;
}

// A completion callback may queue and synchronously complete another load.
TEST_F(PreloadManagerTest, CompletionCallbackMayCompleteANewLoad)
{
    static PreloadManager* s_manager = nullptr;
    static ResTestJournal* s_journal = nullptr;
    static ResTestOperation* s_inner = nullptr;
    PreloadManager manager;
    s_manager = &manager;
    s_journal = &m_Journal;
    ResTestAsset* context = static_cast<ResTestAsset*>(Object::CreateInstanceOfType(&ResTestAsset::s_Type, kMemBaseObject));
    ResTestOperation* outer = NewResTestOperation("outer", m_Journal);
    outer->SetCompletionCallback(
        [](Object*, void*)
        {
            s_inner = NewResTestOperation("inner", *s_journal);
            s_manager->AddToQueue(s_inner);
            s_manager->CompleteAllOperations();
        },
        context, nullptr, nullptr);
    manager.AddToQueue(outer);
    manager.CompleteAllOperations();
    ASSERT_NE(s_inner, nullptr);
    EXPECT_TRUE(s_inner->IsDone());
    EXPECT_EQ(PreloadTest_Only(m_Journal.Take(), "complete"),
              (std::vector<std::string>{"complete outer", "complete inner"}));
    s_inner->Release();
    outer->Release();
    DeleteObject(context);
    s_manager = nullptr;
}
