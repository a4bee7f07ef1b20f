// Time members read and set the time manager through their internal calls.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/TimeManager.h"
#include "script-api/core/Time.h"
#include "script-api/core/YieldInstructions.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

#include <cstring>

namespace
{
struct TimeTests_Clock
{
    double now = 50.0;
    static double Read(void* self) { return static_cast<TimeTests_Clock*>(self)->now; }
};

class ScriptTimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Time = CreateObjectFromCode<TimeManager>(kMemManager);
        const TimeManagerClock clock = {&TimeTests_Clock::Read, &m_Clock};
        m_Time->SetClock(&clock);
        m_Time->Update();
        SetManager(kTimeManager, m_Time);
    }
    void TearDown() override
    {
        SetManager(kTimeManager, nullptr);
        DeleteObject(m_Time);
    }
    TimeTests_Clock m_Clock;
    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(ScriptTimeTest, ReadsFollowTheTimeManagerFrameByFrame)
{
    m_Time->SetTimeScale(0.5f);
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Clock.now += 0.1;
        m_Time->Update();
    }
    EXPECT_EQ(kovraengine::Time::get_frameCount(), m_Time->GetFrameCount());
    EXPECT_GT(kovraengine::Time::get_frameCount(), 0);
    EXPECT_FLOAT_EQ(kovraengine::Time::get_unscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(kovraengine::Time::get_deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(kovraengine::Time::get_time(), float(m_Time->GetCurTime()));
    EXPECT_FLOAT_EQ(kovraengine::Time::get_unscaledTime(), float(m_Time->GetUnscaledTime()));
    EXPECT_FLOAT_EQ(kovraengine::Time::get_realtimeSinceStartup(), 0.3f);
    EXPECT_FLOAT_EQ(kovraengine::Time::get_timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(kovraengine::Time::get_smoothDeltaTime(), m_Time->GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(kovraengine::Time::get_maximumParticleDeltaTime(), m_Time->GetMaximumParticleDeltaTime());
}

TEST_F(ScriptTimeTest, FixedStepIsClampedAndNegativeScaleIsRefused)
{
    struct Case
    {
        float set;
        float expected;
    };
    const Case cases[] = {{0.0f, 0.0001f}, {20.0f, 10.0f}, {0.05f, 0.05f}};
    for (const Case& c : cases)
    {
        kovraengine::Time::set_fixedDeltaTime(c.set);
        EXPECT_FLOAT_EQ(kovraengine::Time::get_fixedDeltaTime(), c.expected) << c.set;
    }
    kovraengine::Time::set_timeScale(2.0f);
    ScopedLogCapture capture;
    kovraengine::Time::set_timeScale(-1.0f);
    EXPECT_FLOAT_EQ(kovraengine::Time::get_timeScale(), 2.0f);
    EXPECT_TRUE(capture.Contains("Time.timeScale is out of range. The value cannot be less than 0.0"));
}

TEST(ScriptTime, WithoutATimeManagerReadsAreZeroAndSettingsAreDropped)
{
    ASSERT_EQ(GetManagerPtr(kTimeManager), nullptr);
    kovraengine::Time::set_timeScale(3.0f);
    EXPECT_EQ(kovraengine::Time::get_timeScale(), 0.0f);
    EXPECT_EQ(kovraengine::Time::get_frameCount(), 0);
}

namespace
{
bool s_timeTestsPredicate = false;
bool TimeTests_Predicate()
{
    return s_timeTestsPredicate;
}
} // namespace

TEST_F(ScriptTimeTest, RealtimeWaitStartsAtItsFirstTestAndGoesIdleWhenDone)
{
    auto* zero = aotrun::New<kovraengine::WaitForSecondsRealtime>(0.0f);
    EXPECT_FALSE(zero->get_keepWaiting());
    EXPECT_EQ(zero->m_WaitUntilTime, -1.0f);

    auto* wait = aotrun::New<kovraengine::WaitForSecondsRealtime>(0.5f);
    m_Clock.now += 10.0; // time before the first test does not count
    EXPECT_TRUE(wait->get_keepWaiting());
    m_Clock.now += 0.25;
    EXPECT_TRUE(wait->MoveNext());
    m_Clock.now += 0.25;
    EXPECT_FALSE(wait->get_keepWaiting());
    EXPECT_EQ(wait->m_WaitUntilTime, -1.0f);
    EXPECT_TRUE(wait->get_keepWaiting()); // yielded again: a new wait
}

TEST(WaitUntil, EndsWhenThePredicateHoldsAndRaisesWithoutOne)
{
    auto* wait = aotrun::New<kovraengine::WaitUntil>(
        aotrun::MakeDelegateStatic<kovraengine::WaitUntil::Predicate, &TimeTests_Predicate>());
    s_timeTestsPredicate = false;
    EXPECT_TRUE(wait->get_keepWaiting());
    s_timeTestsPredicate = true;
    EXPECT_FALSE(wait->get_keepWaiting());
    auto* none = aotrun::New<kovraengine::WaitUntil>();
    EXPECT_EQ(CoreTest_RaisedClass([&] { none->get_keepWaiting(); }), "NullReferenceException");
}

TEST(WaitForSeconds, SecondsAreTheFirstFieldWhereTheSchedulerReadsThem)
{
    auto* wait = aotrun::New<kovraengine::WaitForSeconds>(1.5f);
    float first;
    std::memcpy(&first, reinterpret_cast<const char*>(wait) + 16, sizeof(first));
    EXPECT_EQ(first, 1.5f);
}
