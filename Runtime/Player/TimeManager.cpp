// The time manager: frame timing, the fixed-step clock and the settings that shape them.
#include "Runtime/Player/TimeManager.h"

#include <algorithm>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(TimeManager, kTimeManagerClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(TimeManager)

namespace
{
constexpr float kMinimumFixedDeltaTime = 0.0001f;
constexpr float kMaximumFixedDeltaTime = 10.0f;
// Weight of the newest frame in the smoothed delta (an exponential moving average).
constexpr float kSmoothDeltaWeight = 0.2f;
// Fixed steps are due when the fixed clock is within this of game time: float fixed deltas summed
// in doubles must not lose a step to rounding (0.02f * 5 sits just below 0.1).
constexpr double kFixedStepTolerance = 1e-7;

double TimeManager_PlatformNow(void*)
{
    return GetTimeSinceStartup();
}
const TimeManagerClock kTimeManager_PlatformClock = {&TimeManager_PlatformNow, nullptr};
}

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Clock(kTimeManager_PlatformClock)
{
    m_StartTime = Now();
}

void TimeManager::AwakeWithMode(int mode)
{
    Super::AwakeWithMode(mode);
    // Loaded values pass through the setters' rules, as script-set ones do.
    const float fixedDelta = m_FixedDeltaTime;
    const float maximum = m_MaximumTimestep;
    SetFixedDeltaTime(fixedDelta);
    SetMaximumDeltaTime(maximum);
    if (m_TimeScale < 0.0f)
        m_TimeScale = 1.0f;
    SetManager(kTimeManager, this);
}

void TimeManager::SetClock(const TimeManagerClock* clock)
{
    m_Clock = clock != nullptr ? *clock : kTimeManager_PlatformClock;
    m_StartTime = Now();
    m_FirstFrame = true;
}

double TimeManager::Now() const
{
    return m_Clock.now(m_Clock.userData);
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return Now() - m_StartTime;
}

float TimeManager::GetInvDeltaTime() const
{
    const float delta = GetDeltaTime();
    return delta != 0.0f ? 1.0f / delta : 0.0f;
}

void TimeManager::Update()
{
    m_InFixedStep = false;
    const double now = Now();
    double realDelta = m_FirstFrame ? 0.0 : std::max(0.0, now - m_LastFrameRealtime);
    m_LastFrameRealtime = now;
    if (m_Paused)
        realDelta = 0.0;

    m_UnscaledDeltaTime = static_cast<float>(realDelta);
    m_UnscaledTime += realDelta;
    // The clamp bounds the game time (and so the fixed steps) one long frame may add.
    const double clamped = std::min(realDelta, static_cast<double>(m_MaximumTimestep));
    const double delta = clamped * m_TimeScale;
    m_DeltaTime = static_cast<float>(delta);
    m_Time += delta;
    if (m_FirstFrame)
        m_SmoothDeltaTime = m_DeltaTime;
    else
        m_SmoothDeltaTime += (m_DeltaTime - m_SmoothDeltaTime) * kSmoothDeltaWeight;
    m_FirstFrame = false;
    ++m_FrameCount;
}

bool TimeManager::StepFixedTime()
{
    if (m_FixedTime + m_FixedDeltaTime <= m_Time + kFixedStepTolerance)
    {
        m_FixedTime += m_FixedDeltaTime;
        m_InFixedStep = true;
        return true;
    }
    m_InFixedStep = false;
    return false;
}

void TimeManager::SetPause(bool pause)
{
    m_Paused = pause;
}

void TimeManager::ResetLevelLoadTime()
{
    m_LevelLoadOffset = -m_Time;
}

void TimeManager::SetFixedDeltaTime(float seconds)
{
    m_FixedDeltaTime = std::clamp(seconds, kMinimumFixedDeltaTime, kMaximumFixedDeltaTime);
    m_InvFixedDeltaTime = 1.0f / m_FixedDeltaTime;
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedDeltaTime);
}

void TimeManager::SetMaximumDeltaTime(float seconds)
{
    m_MaximumTimestep = std::max(seconds, m_FixedDeltaTime);
}

void TimeManager::SetMaximumParticleDeltaTime(float seconds)
{
    m_MaximumParticleTimestep = std::max(seconds, kMinimumFixedDeltaTime);
}

void TimeManager::SetTimeScale(float scale)
{
    if (!(scale >= 0.0f))
    {
        LOG_ERROR("Time.timeScale is out of range. The value cannot be less than %.1f", 0.0);
        return;
    }
    m_TimeScale = scale;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtr(kTimeManager));
}

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetManager(kTimeManager));
}
