// The time manager's arithmetic on a virtual clock: setting rules, scale, smoothing, the clamp and
// the fixed-step catch-up.
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
struct TimeTestClock
{
    double now = 100.0;
    static double Read(void* self) { return static_cast<TimeTestClock*>(self)->now; }
};

class TimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = CreateObjectFromCode<TimeManager>(kMemManager);
        const TimeManagerClock clock = {&TimeTestClock::Read, &m_Clock};
        m_Time->SetClock(&clock);
        m_Time->Update(); // the first frame has no delta
    }
    void TearDown() override { DeleteObject(m_Time); }
    // One frame of the given real length; answers the number of fixed steps it runs.
    int Frame(double seconds)
    {
        m_Clock.now += seconds;
        m_Time->Update();
        int steps = 0;
        while (m_Time->StepFixedTime())
            ++steps;
        return steps;
    }
    TimeTestClock m_Clock;
    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, FixedDeltaIsClampedAndRaisesTheMaximumStep)
{
    struct Case
    {
        float set;
        float expected;
    };
    const Case cases[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {0.05f, 0.05f}, {20.0f, 10.0f}};
    for (const Case& c : cases)
    {
        m_Time->SetMaximumDeltaTime(0.1f);
        m_Time->SetFixedDeltaTime(c.set);
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.expected) << c.set;
        EXPECT_FLOAT_EQ(m_Time->GetInvFixedDeltaTime(), 1.0f / c.expected) << c.set;
        EXPECT_GE(m_Time->GetMaximumDeltaTime(), c.expected) << c.set;
    }
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.001f); // below the fixed step: held at it
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 0.02f);
}

TEST_F(TimeManagerTest, NegativeTimeScaleIsRefusedWithMessage)
{
    m_Time->SetTimeScale(0.5f);
    ScopedLogCapture log;
    m_Time->SetTimeScale(-1.0f);
    EXPECT_TRUE(log.Contains("Time.timeScale is out of range. The value cannot be less than 0.0"));
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.5f);
}

TEST_F(TimeManagerTest, ScaleAppliesToGameTimeNotToUnscaledTime)
{
    m_Time->SetTimeScale(0.5f);
    Frame(0.1);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(m_Time->GetUnscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.05, 1e-9);
    EXPECT_NEAR(m_Time->GetUnscaledTime(), 0.1, 1e-12);
    EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 20.0f);
    m_Time->SetTimeScale(0.0f);
    EXPECT_EQ(Frame(0.1), 0);
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 0.0f);
    EXPECT_NEAR(m_Time->GetRealtimeSinceStartup(), 0.2, 1e-9);
    EXPECT_EQ(m_Time->GetFrameCount(), 3);
}

TEST_F(TimeManagerTest, SmoothDeltaMovesAFifthOfTheWayEachFrame)
{
    Frame(0.01);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.002f); // from the first frame's 0
    Frame(0.06);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.002f + (0.06f - 0.002f) * 0.2f);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpExactlyAndTheClampBoundsThem)
{
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.1f);
    // 1/60 s frames at a 0.02 s fixed step: 5 fixed steps every 6 frames, never early or late.
    const int expected[] = {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    int total = 0;
    for (int frame = 0; frame < 12; ++frame)
    {
        const int steps = Frame(1.0 / 60.0);
        EXPECT_EQ(steps, expected[frame]) << "frame " << frame;
        total += steps;
    }
    EXPECT_EQ(total, 10);
    // A 2 s hitch counts as the 0.1 s maximum: five fixed steps, not a hundred.
    EXPECT_EQ(Frame(2.0), 5);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(m_Time->GetUnscaledDeltaTime(), 2.0f);
}

TEST_F(TimeManagerTest, DeltaReadsTheFixedStepInsideFixedSteps)
{
    m_Time->SetFixedDeltaTime(0.02f);
    m_Clock.now += 0.05;
    m_Time->Update();
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.02, 1e-7);
    ASSERT_TRUE(m_Time->StepFixedTime());
    ASSERT_FALSE(m_Time->StepFixedTime());
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.05f);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.05, 1e-9);
}

TEST_F(TimeManagerTest, PauseStopsTimeAndLevelLoadResets)
{
    Frame(0.5);
    m_Time->ResetLevelLoadTime();
    EXPECT_DOUBLE_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    m_Time->SetPause(true);
    EXPECT_EQ(Frame(1.0), 0);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    m_Time->SetPause(false);
    Frame(0.25);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.25f); // the paused second is not made up
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.25, 1e-9);
}
} // namespace
