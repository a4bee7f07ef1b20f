// What the native halves of the script log calls decide, for the engine's own use.
#pragma once

// The log mode bits of a script log type (0 error, 1 assert, 2 warning, 3 log, 4 exception); any
// other value logs as an assert.
int ScriptLogTypeToLogMode(int scriptLogType);

// The three texts of the last unhandled script exception taken on the main thread, for the crash
// reporter's record "R" (empty until one was taken).
struct UnhandledScriptExceptionTexts
{
    const char* typeName;
    const char* message;
    const char* stackTrace;
};
UnhandledScriptExceptionTexts GetUnhandledScriptExceptionTexts();
