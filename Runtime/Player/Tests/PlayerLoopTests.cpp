// The player loop: its phases and steps, the step table, the recursion refusal, the fixed-step
// loop, the delayed-call masks and the end-of-frame lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/NewInputBackend.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
std::vector<std::string> s_loopJournal;
PlayerLoopPhase s_loopCurrentPhase = kPlayerLoopPhaseCount;

void LoopTest_PhaseStarted(PlayerLoopPhase phase, void*)
{
    s_loopCurrentPhase = phase;
    s_loopJournal.push_back(GetPlayerLoopPhaseName(phase));
}
const PlayerLoopObserver s_loopTestObserver = {&LoopTest_PhaseStarted, nullptr};

struct LoopTestClock
{
    double now = 10.0;
    static double Read(void* self) { return static_cast<LoopTestClock*>(self)->now; }
};

class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = CreateObjectFromCode<TimeManager>(kMemManager);
        const TimeManagerClock clock = {&LoopTestClock::Read, &m_Clock};
        m_Time->SetClock(&clock);
        m_Time->SetFixedDeltaTime(0.02f);
        m_Time->SetMaximumDeltaTime(0.1f);
        ClearPlayerLoopSteps();
        RegisterDefaultPlayerLoopSteps();
        SetPlayerLoopObserver(&s_loopTestObserver);
        s_loopJournal.clear();
    }
    void TearDown() override
    {
        SetPlayerLoopObserver(nullptr);
        ClearPlayerLoopSteps();
        DeleteObject(m_Time);
    }
    void Frame(double seconds)
    {
        m_Clock.now += seconds;
        ASSERT_TRUE(PlayerLoop());
    }
    int CountJournal(const char* entry) const
    {
        int n = 0;
        for (const std::string& e : s_loopJournal)
            n += e == entry ? 1 : 0;
        return n;
    }
    LoopTestClock m_Clock;
    TimeManager* m_Time = nullptr;
};

TEST(PlayerLoopTable, PhasesHaveTheirStepsInOrder)
{
    const size_t counts[] = {5, 32, 12, 9, 4, 10, 40};
    for (int p = 0; p < kPlayerLoopPhaseCount; ++p)
        EXPECT_EQ(GetPlayerLoopStepCount(static_cast<PlayerLoopPhase>(p)), counts[p]) << p;
    EXPECT_STREQ(GetPlayerLoopStepName(kPlayerLoopEarlyUpdate, 30), "SpriteAtlasManagerUpdate");
    EXPECT_STREQ(GetPlayerLoopStepName(kPlayerLoopPreLateUpdate, 9), "ConstraintManagerUpdate");
    const char* const preUpdate[] = {"PhysicsUpdate", "Physics2DUpdate", "CheckTexFieldInput",
                                     "IMGUISendQueuedEvents", "NewInputUpdate", "SendMouseEvents",
                                     "AIUpdate", "WindUpdate", "UpdateVideo"};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_STREQ(GetPlayerLoopStepName(kPlayerLoopPreUpdate, i), preUpdate[i]);
    // The canvases' rect transforms are updated directly before the canvases.
    for (size_t i = 0; i + 1 < GetPlayerLoopStepCount(kPlayerLoopPostLateUpdate); ++i)
    {
        if (strcmp(GetPlayerLoopStepName(kPlayerLoopPostLateUpdate, i + 1), "PlayerUpdateCanvases") == 0)
        {
            EXPECT_STREQ(GetPlayerLoopStepName(kPlayerLoopPostLateUpdate, i), "UpdateCanvasRectTransform");
        }
    }
    // Steps without an engine function are not in the loop.
    for (size_t i = 0; i < GetPlayerLoopStepCount(kPlayerLoopPostLateUpdate); ++i)
    {
        EXPECT_STRNE(GetPlayerLoopStepName(kPlayerLoopPostLateUpdate, i), "UpdateSubstance");
        EXPECT_STRNE(GetPlayerLoopStepName(kPlayerLoopPostLateUpdate, i), "XRPostPresent");
    }
}

TEST(PlayerLoopTable, UnknownStepNamesAreRefused)
{
    ScopedLogCapture log;
    EXPECT_FALSE(SetPlayerLoopStep("Update/NoSuchStep", +[] {}));
    EXPECT_FALSE(SetPlayerLoopStep("NoPhase/ScriptRunBehaviourUpdate", +[] {}));
    EXPECT_FALSE(SetPlayerLoopStep("ScriptRunBehaviourUpdate", +[] {}));
    EXPECT_TRUE(log.Contains("Unknown player loop step 'Update/NoSuchStep'."));
    EXPECT_EQ(GetPlayerLoopStep("Update/NoSuchStep"), nullptr);
}

TEST_F(PlayerLoopTest, StepsRunInPhaseOrderAndFixedStepsRepeat)
{
    // A recorder in one step of each phase, plus an empty entry that must do nothing.
    const char* const recorded[] = {"Initialization/SynchronizeState", "EarlyUpdate/UpdateInputManager",
                                    "FixedUpdate/PhysicsFixedUpdate",  "PreUpdate/PhysicsUpdate",
                                    "Update/DirectorUpdate",           "PreLateUpdate/ConstraintManagerUpdate",
                                    "PostLateUpdate/ProfilerEndFrame"};
    for (const char* name : recorded)
        ASSERT_TRUE(SetPlayerLoopStep(name, +[] { s_loopJournal.push_back("step"); }));
    ASSERT_TRUE(SetPlayerLoopStep("Update/ScriptRunDelayedTasks", nullptr));
    Frame(0.0);     // first frame: no delta, no fixed step
    Frame(0.05);    // two fixed steps
    const std::vector<std::string> expected = {
        "Initialization", "step", "EarlyUpdate", "step", "PreUpdate", "step", "Update", "step",
        "PreLateUpdate", "step", "PostLateUpdate", "step",
        "Initialization", "step", "EarlyUpdate", "step", "FixedUpdate", "step", "FixedUpdate", "step",
        "PreUpdate", "step", "Update", "step", "PreLateUpdate", "step", "PostLateUpdate", "step"};
    EXPECT_EQ(s_loopJournal, expected);
}

TEST_F(PlayerLoopTest, FixedStepCountsFollowFrameTimesAndTheClamp)
{
    struct Case
    {
        double frame;
        int fixedSteps;
    };
    // 0.02 s fixed step, 0.1 s maximum.
    const Case cases[] = {{0.0, 0}, {0.019, 0}, {0.001, 1}, {0.06, 3}, {0.5, 5}, {0.01, 0}, {0.01, 1}};
    for (const Case& c : cases)
    {
        s_loopJournal.clear();
        Frame(c.frame);
        EXPECT_EQ(CountJournal("FixedUpdate"), c.fixedSteps) << c.frame;
    }
    EXPECT_EQ(m_Time->GetFrameCount(), 7);
}

TEST_F(PlayerLoopTest, ReentryIsRefusedWithTheMessage)
{
    static int s_innerResult;
    s_innerResult = -1;
    ASSERT_TRUE(SetPlayerLoopStep("Update/DirectorUpdate", +[] { s_innerResult = PlayerLoop() ? 1 : 0; }));
    ScopedLogCapture log;
    Frame(0.016);
    EXPECT_EQ(s_innerResult, 0);
    EXPECT_TRUE(log.Contains("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                             "recursively. Please contact Customer Support with a sample project so that we can "
                             "reproduce the problem and troubleshoot it."));
    EXPECT_FALSE(IsInsidePlayerLoop());
    EXPECT_EQ(CountJournal("Update"), 1); // the inner call ran nothing
}

int LoopTest_RecordDelayedCall(Object*, void* userData)
{
    std::vector<PlayerLoopPhase>* phases = static_cast<std::vector<PlayerLoopPhase>*>(userData);
    phases->push_back(s_loopCurrentPhase);
    return 0;
}

TEST_F(PlayerLoopTest, DelayedCallsRunInTheStepsOfTheirMask)
{
    struct Case
    {
        int mode;
        std::vector<PlayerLoopPhase> phases; // where the call ran during one 0.05 s frame
    };
    const Case cases[] = {
        {kRunStartupFrame, {kPlayerLoopEarlyUpdate}},
        {kRunFixedFrameRate, {kPlayerLoopFixedUpdate}},
        {kEndOfFrame, {kPlayerLoopPostLateUpdate}},
    };
    Frame(0.0);
    for (const Case& c : cases)
    {
        std::vector<PlayerLoopPhase> phases;
        GetDelayedCallManager().Schedule(&LoopTest_RecordDelayedCall, 0, &phases, nullptr, c.mode, 0.0f, 0.0f);
        Frame(0.05);
        EXPECT_EQ(phases, c.phases) << c.mode;
    }
    // The frame-rate mask runs after the behaviour update, in Update, on the frame clock.
    std::vector<PlayerLoopPhase> phases;
    GetDelayedCallManager().Schedule(&LoopTest_RecordDelayedCall, 0, &phases, nullptr, kRunDynamicFrameRate, 0.08f,
                                     0.0f);
    Frame(0.05);
    EXPECT_TRUE(phases.empty());
    Frame(0.05);
    EXPECT_EQ(phases, std::vector<PlayerLoopPhase>{kPlayerLoopUpdate});
}

struct LoopTestEndOfFrame : EndOfFrameCallback
{
    int runs = 0;
};

TEST_F(PlayerLoopTest, EndOfFrameCallbacksRunThisFrameOrTheNext)
{
    LoopTestEndOfFrame now, later;
    now.run = later.run = +[](EndOfFrameCallback& self) { ++static_cast<LoopTestEndOfFrame&>(self).runs; };
    EnqueueEndOfFrameCallback(now, false);
    EnqueueEndOfFrameCallback(later, true);
    Frame(0.016);
    EXPECT_EQ(now.runs, 1);
    EXPECT_EQ(later.runs, 0);
    Frame(0.016);
    EXPECT_EQ(now.runs, 1);
    EXPECT_EQ(later.runs, 1);
    // Shutdown runs both lists.
    EnqueueEndOfFrameCallback(now, false);
    EnqueueEndOfFrameCallback(later, true);
    FlushAllEndOfFrameCallbacks();
    EXPECT_EQ(now.runs, 2);
    EXPECT_EQ(later.runs, 2);
}

// Device events queued between frames reach their consumer from the default loop: in the frame's
// update, and again in each fixed step for what arrived since.
std::vector<std::string> s_loopDeviceDeliveries;

TEST_F(PlayerLoopTest, DeviceEventsReachTheirConsumerInTheFrameAndTheFixedSteps)
{
    SetNewInputEventHandler(+[](NewInputUpdateType update, const UInt8*, size_t, size_t count) {
        s_loopDeviceDeliveries.push_back(std::string(GetPlayerLoopPhaseName(s_loopCurrentPhase)) + ":" +
                                         (update == kNewInputFixedUpdate ? "fixed" : "dynamic") + ":" +
                                         std::to_string(count));
    });
    s_loopDeviceDeliveries.clear();
    StartNewInputBackend();
    const int device = RegisterInputDevice("{}", nullptr);
    ASSERT_GT(device, 0);
    auto queueText = [&] { ASSERT_TRUE(QueueTextEvent(kInputTextEvent, device, 'k', 0)); };
    queueText();
    queueText();
    Frame(0.0); // no fixed step: the update takes both
    queueText();
    Frame(0.02); // one fixed step takes it first
    RemoveInputDevice(device, -1);
    StopNewInputBackend();
    SetNewInputEventHandler(nullptr);
    const std::vector<std::string> expected = {"PreUpdate:dynamic:2", "FixedUpdate:fixed:1"};
    EXPECT_EQ(s_loopDeviceDeliveries, expected);
}
} // namespace
