// Delayed calls (the kDelayedCallManager manager): callbacks scheduled for an object to run after a
// delay, once or repeatedly, at the player-loop steps whose run mask shares a bit with the call's
// mode. The call's object is named by instance ID; when it no longer exists at run time only the
// clean-up runs.
// Callbacks may schedule and cancel calls, themselves included; a call scheduled during a run waits
// for a later run.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"

// Mode / run-mask bits.
enum DelayedCallMode : int
{
    kRunFixedFrameRate = 1,      // due time on the fixed-step clock
    kRunDynamicFrameRate = 2,    // due time on the frame clock
    kRunStartupFrame = 4,
    kWaitForNextFrame = 8,       // never in the frame it was scheduled in
    kAfterLoadingCompleted = 16,
    kEndOfFrame = 32,
};

class DelayedCallManager : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
public:
    // Answers 1 when a one-shot call's user data should be cleaned up.
    typedef int (*Callback)(Object* object, void* userData);
    typedef void (*CleanupFunction)(void* userData);
    typedef bool (*MatchFunction)(void* callUserData, void* matchValue);

    enum Clock : int { kFixedClock = 0, kFrameClock = 1, kRealtimeClock = 2 };

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    void Schedule(Callback callback, SInt32 objectInstanceID, void* userData, CleanupFunction cleanup, int mode,
                  float delaySeconds, float repeatRateSeconds);
    void Update(int runMask);
    // Removes matching calls (any user data when match is null) and runs their clean-up.
    void CancelCalls(SInt32 objectInstanceID, Callback callback, MatchFunction match, void* matchValue);
    // Removes every call of the object whose callback is one of the two.
    void CancelCalls(SInt32 objectInstanceID, Callback first, Callback second);
    bool HasCalls(SInt32 objectInstanceID, Callback callback, MatchFunction match, void* matchValue) const;

    // The player sets the clocks and counts frames.
    void SetClockTime(Clock clock, double seconds) { m_Clocks[clock] = seconds; }
    void NextFrame() { ++m_Frame; }
    size_t GetCallCount() const;

private:
    struct Call
    {
        double dueTime;
        float repeatRate;
        int mode;
        UInt64 frame;       // frame it was scheduled in
        UInt64 run;         // run counter while it was scheduled, 0 outside runs
        Callback callback;
        SInt32 objectInstanceID;
        void* userData;
        CleanupFunction cleanup;
        bool cancelled;
    };
    double ClockFor(int mode) const;
    bool Matches(const Call& c, SInt32 id, Callback callback, MatchFunction match, void* matchValue) const;

    dynamic_array<Call> m_Calls;
    dynamic_array<Call> m_Running;   // calls taken out by the current run
    size_t m_RunningIndex = 0;
    double m_Clocks[3] = {0.0, 0.0, 0.0};
    UInt64 m_Frame = 0;
    UInt64 m_RunCounter = 0;
    bool m_IsRunning = false;
};

// The kDelayedCallManager manager, created on first use.
DelayedCallManager& GetDelayedCallManager();
// Destroys the object after the delay (on the frame clock).
void DestroyObjectDelayed(Object* object, float delaySeconds);
