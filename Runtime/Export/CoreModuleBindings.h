// The native halves of the core module's internal calls (engine objects, game objects, components,
// behaviours, the script component, transforms). The player registers them before the script
// runtime starts (StartScriptingRuntime takes this function).
#pragma once

void RegisterCoreModuleInternalCalls();
