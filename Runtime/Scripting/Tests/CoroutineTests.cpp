// Coroutines: yield timing on a fake clock and in the player-loop phases, nested coroutines and
// waiters, asynchronous operations, stopping (by name, enumerator, object, all, deactivation,
// destruction), self-waits, exceptions, and the life of the record behind a script-side object.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Resources/AsyncOperation.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/Tests/CoroutineTestScripts.h"

using namespace coroutinetests;

namespace
{
class CoroutineTestOperation : public AsyncOperation
{
public:
    explicit CoroutineTestOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
    bool m_Done = false;
};

class CoroutineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallScriptCoroutines();
        static const bool s_registered = [] {
            size_t count = 0;
            const CoroutineInternalCall* calls = GetCoroutineInternalCalls(&count);
            for (size_t i = 0; i < count; ++i)
                RegisterInternalCall(calls[i].name, calls[i].function);
            return true;
        }();
        (void)s_registered;
        CoroutineEvents().clear();
        DelayedCallManager& calls = GetDelayedCallManager();
        for (auto clock : {DelayedCallManager::kFixedClock, DelayedCallManager::kFrameClock, DelayedCallManager::kRealtimeClock})
            calls.SetClockTime(clock, 0.0);
        m_BaselineRecords = GetLiveCoroutineRecordCount();
        m_GameObject = CreateGameObject("Runner");
        m_GameObjectInstanceID = m_GameObject->GetInstanceID();
        m_Behaviour = behaviourtests::AddScriptComponent(*m_GameObject, CoroutineRunner::StaticClass());
        ASSERT_NE(m_Behaviour, nullptr);
        m_Script = static_cast<CoroutineRunner*>(static_cast<aotrun::Object*>(m_Behaviour->GetInstance()));
        ASSERT_NE(m_Script, nullptr);
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr && Object::IDToPointer(m_GameObjectID()) == m_GameObject)
            DestroyObjectImmediate(m_GameObject);
        ReleasePendingCoroutines();
        UninstallScriptCoroutines();
        SetCoroutinePhase("none", 0);
    }
    SInt32 m_GameObjectID() const { return m_GameObjectInstanceID; }

    // One frame at the given time (seconds) on every clock, as the player loop runs it: the frame
    // count and clocks first, then the fixed step, Update, LateUpdate and the end of the frame, each
    // named in the recorded events.
    void Frame(double time)
    {
        ++m_Frame;
        DelayedCallManager& calls = GetDelayedCallManager();
        calls.NextFrame();
        calls.SetClockTime(DelayedCallManager::kFixedClock, time);
        calls.SetClockTime(DelayedCallManager::kFrameClock, time);
        calls.SetClockTime(DelayedCallManager::kRealtimeClock, time);
        SetCoroutinePhase("fixed", m_Frame);
        ScriptRunDelayedFixedFrameRate();
        ScriptRunBehaviourFixedUpdate();
        SetCoroutinePhase("update", m_Frame);
        ScriptRunDelayedDynamicFrameRate();
        ScriptRunBehaviourUpdate();
        SetCoroutinePhase("late", m_Frame);
        ScriptRunBehaviourLateUpdate();
        SetCoroutinePhase("eof", m_Frame);
        RunDelayedCallsAtEndOfFrame();
        SetCoroutinePhase("start", m_Frame);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(m_Time += 0.02);
    }
    ScriptingObjectPtr Enumerator(aotrun::Generator generator)
    {
        return static_cast<ScriptingObjectPtr>(generator.ToEnumerator());
    }
    // Started as a script does that keeps the Coroutine object.
    ScriptingObjectPtr StartKept(aotrun::Generator generator)
    {
        return StartCoroutineFromEnumerator(*m_Behaviour, Enumerator(generator));
    }
    // Started as a script does that drops it: its finaliser has run by the time the test looks.
    void Start(aotrun::Generator generator)
    {
        ReleaseCoroutineScriptReference(GetCoroutineFromScriptObject(StartKept(generator)));
    }
    size_t LiveRecords() const { return GetLiveCoroutineRecordCount() - m_BaselineRecords; }

    GameObject* m_GameObject = nullptr;
    SInt32 m_GameObjectInstanceID = 0;
    ScriptBehaviour* m_Behaviour = nullptr;
    CoroutineRunner* m_Script = nullptr;
    size_t m_BaselineRecords = 0;
    int m_Frame = 0;
    double m_Time = 0.0;
};

using Events = std::vector<std::string>;

TEST_F(CoroutineTest, YieldNullResumesInTheNextFramesUpdateNeverTheSameFrame)
{
    SetCoroutinePhase("start", 0);
    Start(m_Script->YieldNull());
    Frames(3);
    EXPECT_EQ(CoroutineEvents(), (Events{"a@start#0", "b@update#1", "c@update#2"}));
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 0u);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, WaitForSecondsResumesAtTheFirstFrameAtOrAfterTheTime)
{
    SetCoroutinePhase("start", 0);
    Frame(10.0);
    Start(m_Script->WaitSeconds(1.0f));
    Frame(10.5);
    Frame(10.999);
    EXPECT_EQ(CoroutineEvents(), (Events{"wait@start#1"}));
    Frame(11.0);
    Frame(11.5);
    EXPECT_EQ(CoroutineEvents(), (Events{"wait@start#1", "waited@update#4"}));
}

TEST_F(CoroutineTest, WaitForSecondsWithNaNIsReportedAndNeverResumes)
{
    ScopedLogCapture capture;
    Start(m_Script->WaitSeconds(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(capture.Contains("float.NaN has been passed into WaitForSeconds"));
    Frame(1000.0);
    EXPECT_EQ(CoroutineEvents().size(), 1u);
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 1u);
}

TEST_F(CoroutineTest, FixedUpdateAndEndOfFrameYieldsResumeInTheirPhases)
{
    SetCoroutinePhase("start", 0);
    Start(m_Script->WaitFixed());
    Start(m_Script->WaitEndOfFrame());
    Frame(0.02);
    EXPECT_EQ(CoroutineEvents(), (Events{"fixed@start#0", "eof@start#0", "fixed done@fixed#1", "eof done@eof#1"}));
}

TEST_F(CoroutineTest, NestedEnumeratorRunsToTheEndBeforeTheOuterResumesInTheSameStep)
{
    SetCoroutinePhase("start", 0);
    Start(m_Script->Outer());
    Frames(2);
    EXPECT_EQ(CoroutineEvents(), (Events{"outer@start#0", "inner@start#0", "inner done@update#1",
                                         "outer done@update#1"}));
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, WaiterResumesWhenTheAwaitedCoroutineFinishes)
{
    SetCoroutinePhase("start", 0);
    m_Script->m_Other = static_cast<EngineCoroutine*>(static_cast<aotrun::Object*>(StartKept(m_Script->YieldNull())));
    ASSERT_NE(m_Script->m_Other, nullptr);
    Start(m_Script->WaitOther());
    Frames(3);
    EXPECT_EQ(CoroutineEvents(), (Events{"a@start#0", "waiter@start#0", "b@update#1", "c@update#2",
                                         "waiter done@update#2"}));
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineResumesAtOnce)
{
    SetCoroutinePhase("start", 0);
    ScriptingObjectPtr finished = StartKept(m_Script->YieldNull());
    Frames(2);
    m_Script->m_Other = static_cast<EngineCoroutine*>(static_cast<aotrun::Object*>(finished));
    Start(m_Script->WaitOther());
    EXPECT_EQ(CoroutineEvents().back(), "waiter done@start#2");
}

TEST_F(CoroutineTest, SecondWaiterOnOneCoroutineIsReportedAndNotResumed)
{
    m_Script->m_Other = static_cast<EngineCoroutine*>(static_cast<aotrun::Object*>(StartKept(m_Script->YieldNull())));
    Start(m_Script->WaitOther());
    ScopedLogCapture capture;
    Start(m_Script->WaitOther());
    EXPECT_TRUE(capture.Contains("Another coroutine is already waiting for this coroutine!"));
    Frames(3);
    EXPECT_EQ(std::count(CoroutineEvents().begin(), CoroutineEvents().end(), "waiter done@update#2"), 1);
    // The refused waiter holds nothing: every record but the script-held one is gone.
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 0u);
}

TEST_F(CoroutineTest, AsyncOperationResumesTheCoroutineAtCompletion)
{
    auto* operation = KOVRA_NEW(CoroutineTestOperation, kMemDefault)(kMemDefault);
    m_Script->m_Operation = aotrun::New<EngineAsyncOperation>();
    m_Script->m_Operation->m_Ptr = operation;
    Start(m_Script->WaitOperation());
    Frames(2);
    EXPECT_EQ(CoroutineEvents().size(), 1u);
    EXPECT_TRUE(operation->HasCompletionCallback());
    operation->m_Done = true;
    operation->InvokeCompletionCallback();
    EXPECT_EQ(CoroutineEvents().back().substr(0, 7), "op done");
    EXPECT_EQ(LiveRecords(), 0u);
    operation->Release(); // the creator's reference; the coroutine's went with its record
}

TEST_F(CoroutineTest, StoppingAWaitingCoroutineDropsTheOperationRegistration)
{
    auto* operation = KOVRA_NEW(CoroutineTestOperation, kMemDefault)(kMemDefault);
    m_Script->m_Operation = aotrun::New<EngineAsyncOperation>();
    m_Script->m_Operation->m_Ptr = operation;
    Start(m_Script->WaitOperation());
    StopAllCoroutines(*m_Behaviour);
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(LiveRecords(), 0u);
    operation->m_Done = true;
    operation->InvokeCompletionCallback();
    EXPECT_EQ(CoroutineEvents().size(), 1u);
    operation->Release();
}

// Each way of stopping, on a behaviour running an outer coroutine that waits on a nested one: nothing
// of either resumes and every record is freed.
TEST_F(CoroutineTest, StopCascadesToTheNestedCoroutine)
{
    enum StopWay { kByEnumerator, kByName, kByObject, kAll, kDeactivate, kDestroy };
    for (StopWay way : {kByEnumerator, kByName, kByObject, kAll, kDeactivate, kDestroy})
    {
        SCOPED_TRACE(way);
        TearDown();
        SetUp();
        ScriptingObjectPtr enumerator = Enumerator(m_Script->Outer());
        ScriptingObjectPtr object = way == kByName ? StartCoroutineByName(*m_Behaviour, "Outer", nullptr)
                                                   : StartCoroutineFromEnumerator(*m_Behaviour, enumerator);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 2u);
        switch (way)
        {
        case kByEnumerator: StopCoroutineByEnumerator(*m_Behaviour, enumerator); break;
        case kByName: StopCoroutineByName(*m_Behaviour, "Outer"); break;
        case kByObject: StopCoroutineByObject(*m_Behaviour, GetCoroutineFromScriptObject(object)); break;
        case kAll: StopAllCoroutines(*m_Behaviour); break;
        case kDeactivate: m_GameObject->SetActive(false); break;
        case kDestroy: DestroyObjectImmediate(m_Behaviour); break;
        }
        const size_t events = CoroutineEvents().size();
        if (way != kDestroy)
        {
            EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 0u);
        }
        Frames(3);
        EXPECT_EQ(CoroutineEvents().size(), events);
        ReleaseCoroutineScriptReference(GetCoroutineFromScriptObject(object));
        EXPECT_EQ(LiveRecords(), 0u);
        EXPECT_EQ(GetDelayedCallManager().GetCallCount(), 0u);
    }
}

TEST_F(CoroutineTest, StopByNameStopsOnlyCoroutinesOfThatMethod)
{
    StartCoroutineByName(*m_Behaviour, "YieldNull", nullptr);
    StartCoroutineByName(*m_Behaviour, "Inner", nullptr);
    StopCoroutineByName(*m_Behaviour, "YieldNull");
    StopCoroutineByName(*m_Behaviour, "NoSuchMethod");
    Frames(2);
    EXPECT_EQ(CoroutineEvents(), (Events{"a@none#0", "inner@none#0", "inner done@update#1"}));
}

TEST_F(CoroutineTest, DisablingTheBehaviourKeepsItsCoroutinesRunning)
{
    Start(m_Script->YieldNull());
    m_Behaviour->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(CoroutineEvents().size(), 3u);
}

TEST_F(CoroutineTest, InactiveGameObjectRefusesToStartAndSaysWhy)
{
    m_GameObject->SetActive(false);
    ScopedLogCapture capture;
    EXPECT_EQ(StartKept(m_Script->YieldNull()), nullptr);
    EXPECT_EQ(StartCoroutineByName(*m_Behaviour, "YieldNull", nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("Coroutine couldn't be started because the the game object 'Runner' is inactive!"));
    EXPECT_TRUE(capture.Contains("Coroutine 'YieldNull' couldn't be started because the the game object 'Runner' is inactive!"));
    EXPECT_TRUE(CoroutineEvents().empty());
}

TEST_F(CoroutineTest, StartByNameCases)
{
    ScopedLogCapture capture;
    EXPECT_EQ(StartCoroutineByName(*m_Behaviour, "Missing", nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("Coroutine 'Missing' couldn't be started!"));
    // A method returning no enumerator runs once and gives no coroutine.
    EXPECT_EQ(StartCoroutineByName(*m_Behaviour, "NotACoroutine", nullptr), nullptr);
    // A coroutine that finishes in its first step gives none either.
    EXPECT_EQ(StartCoroutineByName(*m_Behaviour, "Finishes", nullptr), nullptr);
    EXPECT_NE(StartCoroutineByName(*m_Behaviour, "WithArgument", static_cast<ScriptingObjectPtr>(m_Script)), nullptr);
    EXPECT_EQ(CoroutineEvents(), (Events{"plain@none#0", "finishes@none#0", "arg set@none#0"}));
    EXPECT_EQ(LiveRecords(), 1u);
}

TEST_F(CoroutineTest, ExceptionEndsTheCoroutineAndIsLogged)
{
    ScopedLogCapture capture;
    Start(m_Script->Throws());
    Frames(2);
    EXPECT_TRUE(capture.Contains("coroutine failure"));
    EXPECT_EQ(CoroutineEvents().size(), 1u);
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 0u);
}

TEST_F(CoroutineTest, CoroutineStoppingItselfInItsStepEndsThere)
{
    Start(m_Script->StopsItself());
    ScriptingObjectPtr object = StartCoroutineByName(*m_Behaviour, "StopsItself", nullptr);
    EXPECT_EQ(object, nullptr);
    Frames(2);
    EXPECT_EQ(CoroutineEvents(), (Events{"stopper@none#0", "stopper@none#0", "stopper resumed@update#1"}));
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, EnumeratorYieldingItselfIsRefusedNotRunInsideItself)
{
    ScopedLogCapture capture;
    auto* yielder = aotrun::New<SelfYielder>();
    StartCoroutineFromEnumerator(*m_Behaviour, static_cast<ScriptingObjectPtr>(static_cast<aotrun::Object*>(yielder)));
    EXPECT_TRUE(capture.Contains("A coroutine can not wait for itself"));
    EXPECT_EQ(yielder->m_Steps, 1);
    Frames(2);
    EXPECT_EQ(yielder->m_Steps, 1);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, CoroutineYieldingItsOwnCoroutineObjectIsRefused)
{
    ScriptingObjectPtr self = StartKept(m_Script->YieldOwnCoroutine());
    m_Script->m_Self = static_cast<EngineCoroutine*>(static_cast<aotrun::Object*>(self));
    ScopedLogCapture capture;
    Frames(3);
    EXPECT_TRUE(capture.Contains("A coroutine can not wait for itself"));
    EXPECT_EQ(CoroutineEvents().size(), 1u);
    StopAllCoroutines(*m_Behaviour);
    ReleaseCoroutineScriptReference(GetCoroutineFromScriptObject(self));
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, ScriptObjectKeepsTheRecordUntilItsFinaliserWhicheverEndsFirst)
{
    // Finished first, then finalised: freed by the finaliser.
    Coroutine* finished = GetCoroutineFromScriptObject(StartKept(m_Script->YieldNull()));
    Frames(2);
    EXPECT_TRUE(IsCoroutineDone(finished));
    EXPECT_EQ(LiveRecords(), 1u);
    ReleaseCoroutineScriptReference(finished);
    EXPECT_EQ(LiveRecords(), 0u);
    // Finalised while running: freed by its last release, and never while linked.
    Coroutine* running = GetCoroutineFromScriptObject(StartKept(m_Script->YieldNull()));
    ReleaseCoroutineScriptReference(running);
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 1u);
    Frames(2);
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 0u);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, FinaliserThreadReleaseWaitsForTheMainThread)
{
    Coroutine* finished = GetCoroutineFromScriptObject(StartKept(m_Script->YieldNull()));
    Frames(2);
    std::thread finaliser([finished] { ReleaseCoroutineScriptReference(finished); });
    finaliser.join();
    EXPECT_EQ(LiveRecords(), 1u);
    ReleasePendingCoroutines();
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(CoroutineTest, StartReturningAnEnumeratorContinuesAsACoroutineThroughTheHooks)
{
    ScriptBehaviour* recorder =
        behaviourtests::AddScriptComponent(*m_GameObject, behaviourtests::CoroutineRecorder::StaticClass(), "R");
    ASSERT_NE(recorder, nullptr);
    behaviourtests::BehaviourTestEvents().clear();
    Frames(2);
    const auto& events = behaviourtests::BehaviourTestEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "R Start resumed"), events.end());
}

TEST_F(CoroutineTest, InternalCallStartsFromAnEnumerator)
{
    aotrun::Object* object = CallStartCoroutineManaged2(m_Script, m_Script->YieldNull().ToEnumerator());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(aotrun::ObjectGetClass(object), EngineCoroutine::StaticClass());
    EXPECT_EQ(GetCoroutineCount(*m_Behaviour), 1u);
}
} // namespace
