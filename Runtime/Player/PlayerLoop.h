// The player loop: one call runs one frame. The frame walks seven phases in order (Initialization,
// EarlyUpdate, FixedUpdate, PreUpdate, Update, PreLateUpdate, PostLateUpdate), each a fixed list of
// named steps ("Phase/Step"). Every step has one function entry in the step table: modules fill
// their entries at start-up and clear them at shutdown, and an empty entry does nothing. The
// FixedUpdate phase repeats while the time manager has a fixed step due. The loop refuses to be
// entered again from inside one of its steps.
#pragma once
#include <cstddef>

enum PlayerLoopPhase : int
{
    kPlayerLoopInitialization = 0,
    kPlayerLoopEarlyUpdate,
    kPlayerLoopFixedUpdate,
    kPlayerLoopPreUpdate,
    kPlayerLoopUpdate,
    kPlayerLoopPreLateUpdate,
    kPlayerLoopPostLateUpdate,
    kPlayerLoopPhaseCount
};

typedef void (*PlayerLoopStepCallback)();

const char* GetPlayerLoopPhaseName(PlayerLoopPhase phase);
// The steps of a phase in run order, by step name ("Step", without the phase).
size_t GetPlayerLoopStepCount(PlayerLoopPhase phase);
const char* GetPlayerLoopStepName(PlayerLoopPhase phase, size_t index);

// Fills (null: clears) the entry of the step named "Phase/Step". False, with a message, for an
// unknown name.
bool SetPlayerLoopStep(const char* qualifiedName, PlayerLoopStepCallback callback);
PlayerLoopStepCallback GetPlayerLoopStep(const char* qualifiedName);
// Clears every entry.
void ClearPlayerLoopSteps();
// Fills the entries of the steps the player itself and the modules below it provide (time,
// preloading, behaviour updates, delayed calls, end of frame, present, the input manager's update
// and end of frame).
void RegisterDefaultPlayerLoopSteps();

// One frame. Answers false (after the message) when called from inside a running frame.
bool PlayerLoop();
bool IsInsidePlayerLoop();

// Observes each phase and step as it starts (tests and profiling); null removes it. The phase
// observer sees FixedUpdate once per fixed step.
struct PlayerLoopObserver
{
    void (*phaseStarted)(PlayerLoopPhase phase, void* userData);
    void* userData;
};
void SetPlayerLoopObserver(const PlayerLoopObserver* observer);

// End-of-frame callbacks: run once at the end of this frame, or of the next when nextFrame is set.
// Any thread may enqueue; the list is lock-free. The node is the caller's until it has run.
struct EndOfFrameCallback
{
    void (*run)(EndOfFrameCallback& self);
    EndOfFrameCallback* next = nullptr;
};
void EnqueueEndOfFrameCallback(EndOfFrameCallback& callback, bool nextFrame);
// Runs this frame's list (the loop's end-of-frame step calls it); the next frame's list becomes
// this frame's.
void FlushEndOfFrameCallbacks();
// Shutdown: runs both lists.
void FlushAllEndOfFrameCallbacks();
