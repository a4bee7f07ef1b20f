// The process command line: recorded once at start-up by ParseCommandLine, then queried from any
// thread. Switches are "-" + name, matched ignoring ASCII case. The switches the engine itself reads
// ("batchmode", "headless", "nographics", "runTests", "runEditorTests", "automated",
// "stackTraceLogType <None|ScriptOnly|Full>", "forceFullStacktrace") take effect while parsing.
#pragma once

// Records the arguments (argv[0] is the program and never a switch) and applies the switches:
// "batchmode" sets batch mode; "stackTraceLogType" sets every log type's stack-trace mode;
// "forceFullStacktrace" sets them all to full. Replaces an earlier parse.
void ParseCommandLine(int argc, const char* const* argv);

// True when one of the arguments equals "-" + name, ignoring ASCII case.
bool HasCommandLineArgument(const char* name);

// False when "-batchmode", "-automated", "-runTests" or "-runEditorTests" was given.
bool IsInteractiveSession();
inline bool IsInteractiveRun()
{
    return IsInteractiveSession();
}
// "-headless", or "-batchmode" together with "-nographics".
bool IsHeadlessPlayer();

// Batch mode: set by "-batchmode" or by the player; the render step skips rendering in batch mode.
void SetBatchMode(bool enabled);
bool IsBatchMode();
