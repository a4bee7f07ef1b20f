// The scripting layer's answers to what loading asks of script code (Runtime/Resources sits below
// this module and reaches scripts only through its hook tables): the script-side AsyncOperation
// object and its completion event, the loading thread's attachment to the script runtime, the
// liveness walk of the script heap for unused-asset collection, and the scene manager's script events.
// The script runtime manager installs them at wake-up, once the class tables exist, and removes them
// when it goes; main thread, while no load operation is queued.
#pragma once

void InstallScriptingResourcesHooks();
void UninstallScriptingResourcesHooks();

