// Tests of LogMessage: mode to log type, forwarding and its nesting cap, stack-trace callback rules,
// LogMessageOnce de-duplication, the console hook and the trap hook.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryLog.h"

namespace
{
struct ForwardedLog
{
    std::string message;
    LogType type;
    std::string stackTrace;
    std::string strippedStackTrace;
};
std::vector<ForwardedLog> s_forwarded;
std::vector<std::string> s_consoleLines;
std::vector<LogType> s_consoleTypes;
int s_trapCount = 0;
size_t s_capturedAtTrap = 0;
ScopedLogCapture* s_activeCapture = nullptr;
int s_traceCallbackCount = 0;

void RecordForward(const LogRecord& record, LogType type)
{
    s_forwarded.push_back({record.message, type, record.stackTrace, record.strippedStackTrace});
}

void RecordForwardAndLogAgain(const LogRecord& record, LogType type)
{
    RecordForward(record, type);
    LogRecord nested;
    nested.message = "nested";
    nested.mode = kLogModeLog;
    LogMessage(nested);
}

bool ConsumingHook(LogType type, const char* format, va_list args)
{
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, args);
    s_consoleLines.push_back(text);
    s_consoleTypes.push_back(type);
    return true;
}

bool PassThroughHook(LogType type, const char* format, va_list args)
{
    ConsumingHook(type, format, args);
    return false;
}

void CountingTrap()
{
    ++s_trapCount;
    s_capturedAtTrap = s_activeCapture ? s_activeCapture->Count() : 0;
}

void FakeScriptTrace(const char* message, LogTraceText* outStripped, LogTraceText* outFull, int, const char*,
                     int* line, int)
{
    ++s_traceCallbackCount;
    outStripped->Assign("short trace");
    outFull->Assign((std::string("full trace of ") + message).c_str());
    *line = 77;
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_forwarded.clear();
        s_consoleLines.clear();
        s_consoleTypes.clear();
        s_trapCount = 0;
        s_capturedAtTrap = 0;
        s_traceCallbackCount = 0;
        ClearLogMessageOnceHistory();
    }
    void TearDown() override
    {
        SetLogForwardHandler(nullptr);
        SetConsoleOutputHook(nullptr);
        SetLogTrapHook(nullptr);
        SetScriptStackTraceCallback(nullptr);
        for (int t = 0; t < kLogTypeCount; ++t)
            SetStackTraceLogType(static_cast<LogType>(t), kStackTraceLogScriptOnly);
        s_activeCapture = nullptr;
    }
};

LogRecord MakeRecord(const char* message, int mode, bool forward = true)
{
    LogRecord record;
    record.message = message;
    record.mode = mode;
    record.forward = forward;
    return record;
}
} // namespace

TEST_F(LogTest, ForwardsWithTheLogTypeOfTheModeBits)
{
    struct ModeCase
    {
        int mode;
        LogType type;
    };
    const ModeCase cases[] = {
        {kLogModeError, kLogTypeError},
        {kLogModeScriptingError, kLogTypeError},
        {kLogModeResourceError, kLogTypeError},
        {kLogModeError | kLogModeFatal, kLogTypeError},
        {kLogModeScriptingWarning, kLogTypeWarning},
        {kLogModeLog, kLogTypeLog},
        {kLogModeScriptingLog, kLogTypeLog},
        {0, kLogTypeLog},
        {kLogModeAssert, kLogTypeAssert},
        {kLogModeException, kLogTypeException},
        {kLogModeException | kLogModeError | kLogModeNoFileAndLine, kLogTypeException},
        {kLogModeAssert | kLogModeError, kLogTypeAssert},
        {kLogModeScriptingWarning | kLogModeScriptingError, kLogTypeError},
    };
    ScopedLogCapture capture;
    SetLogForwardHandler(&RecordForward);
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        s_forwarded.clear();
        LogMessage(MakeRecord("m", c.mode));
        ASSERT_EQ(s_forwarded.size(), 1u);
        EXPECT_EQ(s_forwarded[0].type, c.type);
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type);
    }
    // Without the forward flag the record is still logged, but not forwarded.
    s_forwarded.clear();
    capture.Clear();
    LogMessage(MakeRecord("quiet", kLogModeError, false));
    EXPECT_TRUE(s_forwarded.empty());
    EXPECT_TRUE(capture.Contains("quiet"));
}

TEST_F(LogTest, NestedForwardingStopsAtTwoLevelsPerThread)
{
    ScopedLogCapture capture;
    SetLogForwardHandler(&RecordForwardAndLogAgain);
    LogMessage(MakeRecord("outer", kLogModeError));
    // Outer and the first nested log are forwarded; the second nested log is only logged.
    ASSERT_EQ(s_forwarded.size(), 2u);
    EXPECT_EQ(s_forwarded[0].message, "outer");
    EXPECT_EQ(s_forwarded[1].message, "nested");
    EXPECT_EQ(s_forwarded[1].type, kLogTypeLog);
    EXPECT_EQ(capture.Count(), 3u);

    // The depth is released: the next top-level log forwards again, also on another thread.
    s_forwarded.clear();
    LogMessage(MakeRecord("again", kLogModeScriptingWarning));
    EXPECT_EQ(s_forwarded.size(), 2u);
    s_forwarded.clear();
    std::thread([] { LogMessage(MakeRecord("other thread", kLogModeLog)); }).join();
    EXPECT_EQ(s_forwarded.size(), 2u);
}

TEST_F(LogTest, ScriptStackTraceFollowsTheTraceModeAndRecordBits)
{
    struct TraceCase
    {
        int mode;
        StackTraceLogType errorTraceType;
        const char* suppliedTrace;
        bool callbackRuns;
        const char* forwardedTrace;
    };
    const TraceCase cases[] = {
        {kLogModeError, kStackTraceLogScriptOnly, "", true, "full trace of msg"},
        {kLogModeError, kStackTraceLogFull, "", true, "full trace of msg"},
        {kLogModeError, kStackTraceLogNone, "", false, ""},
        {kLogModeError | kLogModeNoStackTrace, kStackTraceLogFull, "", false, ""},
        {kLogModeError | kLogModeStackTraceSupplied, kStackTraceLogFull, "mine", false, "mine"},
        // The error type's setting does not apply to warnings (still ScriptOnly).
        {kLogModeScriptingWarning, kStackTraceLogNone, "", true, "full trace of msg"},
    };
    ScopedLogCapture capture;
    SetLogForwardHandler(&RecordForward);
    SetScriptStackTraceCallback(&FakeScriptTrace);
    for (const TraceCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        s_forwarded.clear();
        s_traceCallbackCount = 0;
        SetStackTraceLogType(kLogTypeError, c.errorTraceType);
        LogRecord record = MakeRecord("msg", c.mode);
        record.stackTrace = c.suppliedTrace;
        LogMessage(record);
        EXPECT_EQ(s_traceCallbackCount, c.callbackRuns ? 1 : 0);
        ASSERT_EQ(s_forwarded.size(), 1u);
        EXPECT_EQ(s_forwarded[0].stackTrace, c.forwardedTrace);
        EXPECT_EQ(s_forwarded[0].strippedStackTrace, c.callbackRuns ? "short trace" : "");
    }
    // Removing the callback leaves records without traces.
    SetScriptStackTraceCallback(nullptr);
    s_forwarded.clear();
    LogMessage(MakeRecord("msg", kLogModeError));
    ASSERT_EQ(s_forwarded.size(), 1u);
    EXPECT_EQ(s_forwarded[0].stackTrace, "");
}

TEST_F(LogTest, TraceTextIsCutToItsCapacity)
{
    char buffer[4];
    LogTraceText text{buffer, sizeof(buffer)};
    text.Assign("abcdef");
    EXPECT_STREQ(buffer, "abc");
    text.Assign(nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST_F(LogTest, LogMessageOnceKeysOnMessageModeAndInstance)
{
    struct OnceCase
    {
        const char* message;
        int mode;
        SInt32 instanceID;
        bool logs;
    };
    const OnceCase cases[] = {
        {"texture missing", kLogModeScriptingError, 0, true},
        {"texture missing", kLogModeScriptingError, 0, false},
        {"texture missing", kLogModeScriptingWarning, 0, true},
        {"texture missing", kLogModeScriptingError, 42, true},
        {"texture missing", kLogModeScriptingError, 42, false},
        {"texture missing!", kLogModeScriptingError, 0, true},
        {"", kLogModeError, 0, true},
        {"", kLogModeError, 0, false},
    };
    ScopedLogCapture capture;
    for (const OnceCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        const size_t before = capture.Count();
        LogMessageOnce(c.message, c.mode, c.instanceID);
        ASSERT_EQ(capture.Count(), before + (c.logs ? 1 : 0));
        if (c.logs)
        {
            const CapturedLogRecord last = capture.Records().back();
            EXPECT_EQ(last.message, c.message);
            EXPECT_EQ(last.mode, c.mode);
            EXPECT_EQ(last.instanceID, c.instanceID);
        }
    }
    // Clearing the history starts a new de-duplication set.
    ClearLogMessageOnceHistory();
    const size_t before = capture.Count();
    LogMessageOnce("texture missing", kLogModeScriptingError, 0);
    EXPECT_EQ(capture.Count(), before + 1);
}

TEST_F(LogTest, ConsoleHookSeesEveryLineAndMayConsumeIt)
{
    SetConsoleOutputHook(&ConsumingHook);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PrintConsoleMessage("value %d\n", 12);
    ConsolePrintPlain("plain text");
    LogMessage(MakeRecord("an error", kLogModeError));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    ASSERT_EQ(s_consoleLines.size(), 3u);
    EXPECT_EQ(s_consoleLines[0], "value 12\n");
    EXPECT_EQ(s_consoleLines[1], "plain text");
    EXPECT_EQ(s_consoleLines[2], "an error\n");
    EXPECT_EQ(s_consoleTypes[2], kLogTypeError);

    // A hook that declines leaves the line to the console.
    SetConsoleOutputHook(&PassThroughHook);
    s_consoleLines.clear();
    testing::internal::CaptureStdout();
    ConsolePrintPlain("through");
    PrintConsoleMessage("%s-%s\n", "a", "b");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "througha-b\n");
    EXPECT_EQ(s_consoleLines.size(), 2u);
}

TEST_F(LogTest, PrintConsoleLinesSkipsEmptyLinesAndCuts)
{
    struct LinesCase
    {
        std::string text;
        int maxLength;
        std::vector<std::string> expected;
    };
    const std::string longLine(1500, 'x');
    // Built in place: g++ 12 wrongly warns of an out-of-bounds copy for `std::string(n, c) + "\n"`.
    std::string cutAt1023(1023, 'x'), cutAt1200(1200, 'x');
    cutAt1023.push_back('\n');
    cutAt1200.push_back('\n');
    const LinesCase cases[] = {
        {"a\n\nbb\nccc", 2, {"a\n", "bb\n", "cc\n"}},
        {"\n\n", 10, {}},
        {"one\ntwo\n", -1, {"one\n", "two\n"}},
        {longLine, -1, {cutAt1023}},
        {longLine, 1200, {cutAt1200}},
    };
    SetConsoleOutputHook(&ConsumingHook);
    for (const LinesCase& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 20));
        s_consoleLines.clear();
        PrintConsoleLines(c.text.c_str(), c.maxLength);
        EXPECT_EQ(s_consoleLines, c.expected);
    }
}

TEST_F(LogTest, TrapBitCallsTheTrapHookAfterLogging)
{
    struct TrapCase
    {
        int mode;
        int traps;
    };
    const TrapCase cases[] = {
        {kLogModeError | kLogModeTrap, 1},
        {kLogModeError | kLogModeTrap | kLogModeFatal, 1},
        {kLogModeError, 0},
        {kLogModeFatal | kLogModeError, 0},
        {kLogModeScriptingWarning, 0},
    };
    SetLogTrapHook(&CountingTrap);
    for (const TrapCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ScopedLogCapture capture;
        s_activeCapture = &capture;
        s_trapCount = 0;
        s_capturedAtTrap = 0;
        LogMessage(MakeRecord("boom", c.mode));
        EXPECT_EQ(s_trapCount, c.traps);
        if (c.traps)
        {
            EXPECT_EQ(s_capturedAtTrap, 1u); // the record was logged before the trap
        }
        s_activeCapture = nullptr;
    }
}

TEST_F(LogTest, DefaultTrapRaisesSigtrap)
{
    EXPECT_EXIT(
        {
            SetConsoleOutputHook(&ConsumingHook);
            LogMessage(MakeRecord("fatal", kLogModeError | kLogModeTrap | kLogModeFatal));
            std::exit(0);
        },
        testing::KilledBySignal(SIGTRAP), "");
}

TEST_F(LogTest, MemoryModuleMessagesBecomeLogRecords)
{
    ScopedLogCapture capture;
    SetLogForwardHandler(&RecordForward);
    MemoryLogFormat(kMemoryLogError, "Pool.cpp", 12,
                    "requested larger amount than block size! requested: %d, blocksize: %d", 64, 32);
    MemoryLogFormat(kMemoryLogWarning, "Pool.cpp", 13, "a warning");
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "requested larger amount than block size! requested: 64, blocksize: 32");
    ASSERT_EQ(s_forwarded.size(), 2u);
    EXPECT_EQ(s_forwarded[0].type, kLogTypeError);
    EXPECT_EQ(s_forwarded[1].type, kLogTypeWarning);
}
