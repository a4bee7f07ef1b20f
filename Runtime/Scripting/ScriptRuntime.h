// Start and shutdown of the script runtime. The application shell starts it before any engine
// manager exists: every internal call is registered first (script code may resolve one as soon as
// the runtime runs), then the runtime's root domain "AOTRUN Root Domain" is created. The player's
// clean-up shuts it down after the script runtime manager has gone.
#pragma once

// The engine's whole list of internal calls, each registered through RegisterInternalCall. The list
// and the registry sit above this module (Runtime/Export), so the caller hands the list in.
typedef void (*RegisterInternalCallsFunction)();

// configFolder and dataFolder: the shell passes the bundle's "Data/Managed" folder for both. The
// arguments are the shell's own. registerInternalCalls runs first, before the runtime exists.
// Answers false only when the runtime itself cannot start; the shell then ends the process with
// "AOTRUN intialization failed".
bool StartScriptingRuntime(const char* configFolder, const char* dataFolder, int argumentCount,
                           const char* const* arguments, RegisterInternalCallsFunction registerInternalCalls);
// Removes the log system's script stack-trace provider, then shuts the runtime down.
void ShutdownScriptingRuntime();

// The native classes of this module (text asset, scripting managers), for the type registry;
// call before the registry is finalised.
void RegisterScriptingTypes();
