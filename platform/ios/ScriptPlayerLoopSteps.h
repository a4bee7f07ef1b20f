// The player-loop steps that call into script code, and the platform's part of a scene activation.
// They sit here, above both the player loop and the script runtime, because neither knows the
// other.
#pragma once

// "PreUpdate/SendMouseEvents": once per frame, when the build settings say scripts use mouse
// events, lets the script side send them (render-texture cameras skipped).
// "Update/ScriptRunDelayedTasks": runs the tasks posted to the main thread's synchronization
// context. Also installs the scene-activation hooks: a single scene load takes the focus from the
// on-screen keyboard's text input.
void InstallScriptPlayerLoopSteps();
