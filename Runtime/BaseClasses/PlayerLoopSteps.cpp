// Player-loop step functions over the behaviour managers and the delayed-call manager.
#include "Runtime/BaseClasses/PlayerLoopSteps.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Core/Logging/Log.h"

void ScriptRunBehaviourUpdate()
{
    GetBehaviourManager().Update();
}

void ScriptRunBehaviourFixedUpdate()
{
    GetFixedBehaviourManager().Update();
}

void ScriptRunBehaviourLateUpdate()
{
    GetLateBehaviourManager().Update();
}

void ScriptRunDelayedStartupFrame()
{
    GetDelayedCallManager().Update(kRunStartupFrame);
}

void ScriptRunDelayedFixedFrameRate()
{
    GetDelayedCallManager().Update(kRunFixedFrameRate);
}

void ScriptRunDelayedDynamicFrameRate()
{
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
}

void RunDelayedCallsAfterSceneLoad()
{
    GetDelayedCallManager().Update(kAfterLoadingCompleted);
}

void RunDelayedCallsAtEndOfFrame()
{
    GetDelayedCallManager().Update(kEndOfFrame);
}

namespace
{
// The frame-rate delayed calls run twice a frame: after the behaviour update and again after the
// late update, so calls scheduled by late updates do not wait a whole frame.
const PlayerLoopStepFunction s_baseClassesPlayerLoopSteps[] = {
    {"EarlyUpdate/ScriptRunDelayedStartupFrame", &ScriptRunDelayedStartupFrame},
    {"FixedUpdate/ScriptRunBehaviourFixedUpdate", &ScriptRunBehaviourFixedUpdate},
    {"FixedUpdate/ScriptRunDelayedFixedFrameRate", &ScriptRunDelayedFixedFrameRate},
    {"Update/ScriptRunBehaviourUpdate", &ScriptRunBehaviourUpdate},
    {"Update/ScriptRunDelayedDynamicFrameRate", &ScriptRunDelayedDynamicFrameRate},
    {"PreLateUpdate/ScriptRunBehaviourLateUpdate", &ScriptRunBehaviourLateUpdate},
    {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", &ScriptRunDelayedDynamicFrameRate},
};
} // namespace

const PlayerLoopStepFunction* GetBaseClassesPlayerLoopSteps(size_t* outCount)
{
    ENGINE_ASSERT(outCount != nullptr);
    *outCount = sizeof(s_baseClassesPlayerLoopSteps) / sizeof(s_baseClassesPlayerLoopSteps[0]);
    return s_baseClassesPlayerLoopSteps;
}
