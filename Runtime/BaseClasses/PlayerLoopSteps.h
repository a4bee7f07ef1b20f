// The player-loop steps this module supplies: the three behaviour update passes and the delayed-call
// runs, each a plain function the player loop registers under its step name. A delayed call runs at
// the steps whose run mask shares a bit with its mode (1 fixed step, 2 frame, 4 start-up frame,
// 16 after a scene load completes, 32 end of frame).
#pragma once
#include <cstddef>

struct PlayerLoopStepFunction
{
    const char* name; // "<phase>/<step>", as the player loop names it
    void (*function)();
};
// The named steps (the same function may serve several names); the table is static.
const PlayerLoopStepFunction* GetBaseClassesPlayerLoopSteps(size_t* outCount);

void ScriptRunBehaviourUpdate();         // behaviour manager pass
void ScriptRunBehaviourFixedUpdate();    // fixed behaviour manager pass
void ScriptRunBehaviourLateUpdate();     // late behaviour manager pass
void ScriptRunDelayedStartupFrame();     // delayed calls, run mask 4
void ScriptRunDelayedFixedFrameRate();   // delayed calls, run mask 1
void ScriptRunDelayedDynamicFrameRate(); // delayed calls, run mask 2
// Not loop steps of their own: the scene loader and the end of the frame call these.
void RunDelayedCallsAfterSceneLoad(); // run mask 16
void RunDelayedCallsAtEndOfFrame();   // run mask 32
