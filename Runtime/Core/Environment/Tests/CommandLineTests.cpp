// Tests of the command line: the switch table and what each switch sets, case-insensitive matching,
// the stack-trace switches and their error path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Environment/CommandLine.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
void ParseArguments(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

void ResetStackTraceTypes()
{
    for (int t = 0; t < kLogTypeCount; ++t)
        SetStackTraceLogType(static_cast<LogType>(t), kStackTraceLogScriptOnly);
}

void ExpectAllStackTraceTypes(StackTraceLogType expected)
{
    for (int t = 0; t < kLogTypeCount; ++t)
        EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(t)), expected) << "log type " << t;
}
} // namespace

TEST(CommandLine, SwitchTable)
{
    struct SwitchCase
    {
        std::vector<std::string> arguments;
        bool interactive;
        bool headless;
        bool batchMode;
    };
    const SwitchCase cases[] = {
        {{"player"}, true, false, false},
        {{"player", "-batchmode"}, false, false, true},
        {{"player", "-BATCHMODE", "-NoGraphics"}, false, true, true},
        {{"player", "-nographics", "-batchmode"}, false, true, true},
        {{"player", "-headless"}, true, true, false},
        {{"player", "-nographics"}, true, false, false},
        {{"player", "-automated"}, false, false, false},
        {{"player", "-runTests"}, false, false, false},
        {{"player", "-runeditortests"}, false, false, false},
        {{"player", "batchmode"}, true, false, false},   // no dash: a plain argument
        {{"player", "--batchmode"}, true, false, false}, // two dashes: another name
        {{"player", "-batchmodeX"}, true, false, false}, // whole-argument match only
        {{"-batchmode"}, true, false, false},            // the program name is never a switch
        {{}, true, false, false},
    };
    for (const SwitchCase& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? std::string("<none>") : c.arguments.back());
        SetBatchMode(false);
        ParseArguments(c.arguments);
        EXPECT_EQ(IsInteractiveSession(), c.interactive);
        EXPECT_EQ(IsInteractiveRun(), c.interactive);
        EXPECT_EQ(IsHeadlessPlayer(), c.headless);
        EXPECT_EQ(IsBatchMode(), c.batchMode);
    }
    SetBatchMode(false);
    ParseArguments({});
}

TEST(CommandLine, ArgumentsAreCopiedAndMatchedIgnoringCase)
{
    char buffer[32];
    std::strcpy(buffer, "-No-Extensions");
    const char* argv[] = {"player", buffer, "-Custom"};
    ParseCommandLine(3, argv);
    std::strcpy(buffer, "-overwritten");
    EXPECT_TRUE(HasCommandLineArgument("no-extensions"));
    EXPECT_TRUE(HasCommandLineArgument("NO-EXTENSIONS"));
    EXPECT_TRUE(HasCommandLineArgument("custom"));
    EXPECT_FALSE(HasCommandLineArgument("overwritten"));
    EXPECT_FALSE(HasCommandLineArgument("player"));
    EXPECT_FALSE(HasCommandLineArgument(""));
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
    ParseArguments({});
    EXPECT_FALSE(HasCommandLineArgument("custom"));
}

TEST(CommandLine, StackTraceSwitchesSetEveryLogType)
{
    struct TraceCase
    {
        std::vector<std::string> arguments;
        StackTraceLogType expected;
        bool warns;
    };
    const TraceCase cases[] = {
        {{"player", "-stackTraceLogType", "None"}, kStackTraceLogNone, false},
        {{"player", "-stackTraceLogType", "full"}, kStackTraceLogFull, false},
        {{"player", "-stackTraceLogType", "ScriptOnly"}, kStackTraceLogScriptOnly, false},
        {{"player", "-forceFullStacktrace"}, kStackTraceLogFull, false},
        {{"player", "-stackTraceLogType", "None", "-forceFullStacktrace"}, kStackTraceLogFull, false},
        {{"player", "-stackTraceLogType", "Verbose"}, kStackTraceLogScriptOnly, true},
        {{"player", "-stackTraceLogType"}, kStackTraceLogScriptOnly, true},
    };
    for (const TraceCase& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        ResetStackTraceTypes();
        ScopedLogCapture capture;
        ParseArguments(c.arguments);
        ExpectAllStackTraceTypes(c.expected);
        EXPECT_EQ(capture.Count(), c.warns ? 1u : 0u);
        if (c.warns)
        {
            EXPECT_TRUE(capture.Contains("Unknown -stackTraceLogType value"));
            EXPECT_EQ(LogTypeFromMode(capture.Records()[0].mode), kLogTypeWarning);
        }
    }
    ResetStackTraceTypes();
    ParseArguments({});
}
