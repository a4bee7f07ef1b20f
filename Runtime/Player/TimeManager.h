// TimeManager (the kTimeManager global manager): game time, frame delta, the fixed-step clock and
// the frame counter. Each player-loop iteration calls Update once; the FixedUpdate phase then asks
// StepFixedTime until it answers false. Game time advances by the real frame time, clamped to the
// maximum allowed timestep and scaled by the time scale; the fixed clock follows it in steps of the
// fixed delta, so a long frame runs at most ceil(maximumTimestep / fixedDelta) fixed steps instead
// of spiralling. The clock it reads is injectable: the headless player and the tests step a virtual
// clock by a fixed amount per frame.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The time source: seconds on a monotonic clock. The default reads the platform's clock.
struct TimeManagerClock
{
    double (*now)(void* userData);
    void* userData;
};

class TimeManager : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(TimeManager, GlobalGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    TimeManager(MemLabelId label, ObjectCreationMode mode);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeWithMode(int mode) override;

    // Null restores the platform clock. Restarts the real-time origin and the frame timing.
    void SetClock(const TimeManagerClock* clock);

    // Once per frame, before any script runs.
    void Update();
    // The fixed-step loop condition: true (and the fixed clock advanced by one step) while a fixed
    // step is due; false ends the frame's fixed steps.
    bool StepFixedTime();
    bool IsInFixedStep() const { return m_InFixedStep; }

    // Paused time does not advance; the frame after the pause sees a zero delta.
    void SetPause(bool pause);
    bool IsPaused() const { return m_Paused; }
    // The time since level load starts again from now.
    void ResetLevelLoadTime();

    // Seconds; the delta answers the fixed delta while inside the fixed steps.
    double GetCurTime() const { return m_InFixedStep ? m_FixedTime : m_Time; }
    double GetTimeSinceLevelLoad() const { return GetCurTime() + m_LevelLoadOffset; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetFixedTime() const { return m_FixedTime; }
    float GetDeltaTime() const { return m_InFixedStep ? m_FixedDeltaTime : m_DeltaTime; }
    float GetInvDeltaTime() const;
    float GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_SmoothDeltaTime; }
    float GetFixedDeltaTime() const { return m_FixedDeltaTime; }
    float GetInvFixedDeltaTime() const { return m_InvFixedDeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    SInt32 GetFrameCount() const { return m_FrameCount; }
    // Seconds since the time manager started, on its clock.
    double GetRealtimeSinceStartup() const;

    // Clamped to [0.0001, 10]; raises the maximum timestep to at least the new value.
    void SetFixedDeltaTime(float seconds);
    // Never below the fixed delta.
    void SetMaximumDeltaTime(float seconds);
    void SetMaximumParticleDeltaTime(float seconds);
    // A negative scale is refused with a message; the old one stays.
    void SetTimeScale(float scale);

private:
    double Now() const;

    // Settings (serialized).
    float m_FixedDeltaTime = 0.02f;
    float m_MaximumTimestep = 1.0f / 3.0f;
    float m_MaximumParticleTimestep = 0.03f;
    float m_TimeScale = 1.0f;
    // State.
    float m_InvFixedDeltaTime = 50.0f;
    TimeManagerClock m_Clock;
    double m_StartTime = 0.0;
    double m_LastFrameRealtime = 0.0;
    double m_Time = 0.0;
    double m_UnscaledTime = 0.0;
    double m_FixedTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    float m_DeltaTime = 0.0f;
    float m_UnscaledDeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    SInt32 m_FrameCount = 0;
    bool m_FirstFrame = true;
    bool m_InFixedStep = false;
    bool m_Paused = false;
};

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedDeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
}

// Null before the time manager exists.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager(); // asserts that it exists
