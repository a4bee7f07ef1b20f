// Registration of the native halves of the core module's internal calls, one function per group.
// The player calls them at start-up, before the script runtime runs script code; calling one twice
// registers the same functions again, which changes nothing.
#pragma once

// KovraEngine.DebugLogHandler, KovraEngine.Debug.
void RegisterDebugBindings();
// KovraEngine.KovraLogWriter, KovraEngine.UnhandledExceptionHandler.
void RegisterScriptConsoleBindings();
// KovraEngine.Application.
void RegisterApplicationBindings();
// KovraEngine.Time.
void RegisterTimeBindings();
