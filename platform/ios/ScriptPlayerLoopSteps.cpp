#include "platform/ios/ScriptPlayerLoopSteps.h"

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "platform/ios/OnScreenKeyboard.h"

namespace
{
void SendMouseEventsStep()
{
    // The player is always playing; only the build's flag decides.
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->usesOnMouseEvents)
        CallDoSendMouseEvents(1);
}

void RunDelayedTasksStep()
{
    CallExecuteTasks();
}

const SceneActivationHooks s_platformSceneActivation = {
    &HideKeyboardInput, // closeOnScreenKeyboard
    nullptr,            // audioSceneChanged: no audio
    nullptr,            // resetInputState
    nullptr,            // playerPostSceneLoad
    nullptr,            // resetLevelLoadTime
};
} // namespace

void InstallScriptPlayerLoopSteps()
{
    SetPlayerLoopStep("PreUpdate/SendMouseEvents", &SendMouseEventsStep);
    SetPlayerLoopStep("Update/ScriptRunDelayedTasks", &RunDelayedTasksStep);
    SetSceneActivationHooks(&s_platformSceneActivation);
}
