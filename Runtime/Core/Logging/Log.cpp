// LogMessage and the console output: stack traces from the script callback, printing through the
// console hook, forwarding to the log-message handler (depth-capped per thread) and the trap hook.
// Hooks live in atomics so any thread can log while another installs one.
#include "Runtime/Core/Logging/Log.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/MemoryLog.h"
#include "Runtime/Core/Platform/Console.h"

namespace
{
const size_t kLogFormatBufferSize = 10240;
const size_t kLogTraceBufferSize = 4096;
// A forwarded callback may log (depth 2); a log made from inside that nested forward is printed
// but not forwarded, so a handler that logs unconditionally cannot recurse without bound.
const int kLogMaxForwardDepth = 2;
const int kLogDefaultLineCut = 1023;

void LogDefaultTrap()
{
    std::raise(SIGTRAP);
}

std::atomic<ScriptStackTraceCallback> s_scriptStackTraceCallback{nullptr};
std::atomic<LogForwardHandler> s_logForwardHandler{nullptr};
std::atomic<LogTrapHook> s_logTrapHook{&LogDefaultTrap};
std::atomic<ConsoleOutputHook> s_consoleOutputHook{nullptr};
std::atomic<int> s_stackTraceLogTypes[kLogTypeCount] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                        kStackTraceLogScriptOnly, kStackTraceLogScriptOnly,
                                                        kStackTraceLogScriptOnly};
thread_local int s_logForwardDepth = 0;

struct LogOnceKey
{
    std::string message;
    int mode;
    SInt32 instanceID;
    bool operator<(const LogOnceKey& other) const
    {
        if (mode != other.mode)
            return mode < other.mode;
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        return message < other.message;
    }
};
std::mutex s_logOnceMutex;
// Created on first use and deliberately never destroyed by a static destructor: code may log once
// from other static destructors at exit.
std::set<LogOnceKey>* s_logOnceSet = nullptr;

// The console sink every console line goes through: the hook first, then the stream.
void LogConsole_WriteV(LogType type, bool toErrorStream, const char* format, va_list args)
{
    if (ConsoleOutputHook hook = s_consoleOutputHook.load(std::memory_order_acquire))
    {
        va_list hookArgs;
        va_copy(hookArgs, args);
        const bool handled = hook(type, format, hookArgs);
        va_end(hookArgs);
        if (handled)
            return;
    }
    char stackBuffer[kLogFormatBufferSize + 256];
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int needed = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, measureArgs);
    va_end(measureArgs);
    if (needed < 0)
        return;
    if (static_cast<size_t>(needed) < sizeof(stackBuffer))
    {
        toErrorStream ? PlatformWriteConsoleError(stackBuffer) : PlatformWriteConsole(stackBuffer);
        return;
    }
    std::string large(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, args);
    toErrorStream ? PlatformWriteConsoleError(large.c_str()) : PlatformWriteConsole(large.c_str());
}

void LogConsole_Write(LogType type, bool toErrorStream, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogConsole_Write(LogType type, bool toErrorStream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogConsole_WriteV(type, toErrorStream, format, args);
    va_end(args);
}

const char* LogNonNull(const char* text)
{
    return text ? text : "";
}

// The memory module cannot include the log system (it sits below it); its messages arrive here.
void Log_MemoryMessage(int mode, const char* message, const char* file, int line)
{
    LogRecord record;
    record.message = message;
    record.file = file;
    record.line = line;
    record.mode = mode;
    LogMessage(record);
}

// Start-up of the log system: runs when this unit is linked in, i.e. whenever anything logs.
struct LogStartup
{
    LogStartup() { SetMemoryLogHandler(&Log_MemoryMessage); }
};
LogStartup s_logStartup;
} // namespace

void LogTraceText::Assign(const char* text)
{
    if (data == nullptr || capacity == 0)
        return;
    const size_t length = text ? std::strlen(text) : 0;
    const size_t kept = length < capacity ? length : capacity - 1;
    if (kept > 0)
        std::memmove(data, text, kept);
    data[kept] = '\0';
}

LogType LogTypeFromMode(int mode)
{
    if (mode & kLogModeException)
        return kLogTypeException;
    if (mode & kLogModeAssert)
        return kLogTypeAssert;
    if (mode & (kLogModeError | kLogModeScriptingError | kLogModeResourceError | kLogModeFatal))
        return kLogTypeError;
    if (mode & kLogModeScriptingWarning)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void SetScriptStackTraceCallback(ScriptStackTraceCallback callback)
{
    s_scriptStackTraceCallback.store(callback, std::memory_order_release);
}

void SetStackTraceLogType(LogType type, StackTraceLogType traceType)
{
    if (type < 0 || type >= kLogTypeCount)
        return;
    s_stackTraceLogTypes[type].store(traceType, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= kLogTypeCount)
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(s_stackTraceLogTypes[type].load(std::memory_order_relaxed));
}

LogForwardHandler SetLogForwardHandler(LogForwardHandler handler)
{
    return s_logForwardHandler.exchange(handler, std::memory_order_acq_rel);
}

LogTrapHook SetLogTrapHook(LogTrapHook hook)
{
    return s_logTrapHook.exchange(hook ? hook : &LogDefaultTrap, std::memory_order_acq_rel);
}

ConsoleOutputHook SetConsoleOutputHook(ConsoleOutputHook hook)
{
    return s_consoleOutputHook.exchange(hook, std::memory_order_acq_rel);
}

void LogMessage(const LogRecord& input)
{
    LogRecord record = input;
    record.message = LogNonNull(record.message);
    record.strippedStackTrace = LogNonNull(record.strippedStackTrace);
    record.stackTrace = LogNonNull(record.stackTrace);
    record.file = LogNonNull(record.file);
    record.auxiliaryText = LogNonNull(record.auxiliaryText);
    const LogType type = LogTypeFromMode(record.mode);

    // The caller's own traces win; otherwise the script side fills them when this type asks for one.
    char strippedTrace[kLogTraceBufferSize];
    char fullTrace[kLogTraceBufferSize];
    const bool wantsTrace = (record.mode & (kLogModeNoStackTrace | kLogModeStackTraceSupplied)) == 0 &&
                            GetStackTraceLogType(type) != kStackTraceLogNone;
    if (wantsTrace)
    {
        if (ScriptStackTraceCallback callback = s_scriptStackTraceCallback.load(std::memory_order_acquire))
        {
            strippedTrace[0] = '\0';
            fullTrace[0] = '\0';
            LogTraceText strippedOut{strippedTrace, sizeof(strippedTrace)};
            LogTraceText fullOut{fullTrace, sizeof(fullTrace)};
            int line = record.line;
            callback(record.message, &strippedOut, &fullOut, record.errorNumber, record.file, &line,
                     record.mode);
            record.line = line;
            record.strippedStackTrace = strippedTrace;
            record.stackTrace = fullTrace;
        }
    }

    if (!ScopedLogCapture::Offer(record))
    {
        const bool toErrorStream = type != kLogTypeLog;
        if (record.stackTrace[0] != '\0')
            LogConsole_Write(type, toErrorStream, "%s\n%s\n", record.message, record.stackTrace);
        else
            LogConsole_Write(type, toErrorStream, "%s\n", record.message);
    }

    if (record.forward && s_logForwardDepth < kLogMaxForwardDepth)
    {
        if (LogForwardHandler handler = s_logForwardHandler.load(std::memory_order_acquire))
        {
            ++s_logForwardDepth;
            handler(record, type);
            --s_logForwardDepth;
        }
    }

    if (record.mode & kLogModeTrap)
        s_logTrapHook.load(std::memory_order_acquire)();
}

void LogMessageFormat(int mode, const char* file, int line, SInt32 instanceID, const char* format, ...)
{
    char text[kLogFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogRecord record;
    record.message = text;
    record.file = file ? file : "";
    record.line = line;
    record.mode = mode;
    record.instanceID = instanceID;
    LogMessage(record);
}

void LogMessageOnce(const char* message, int mode, SInt32 instanceID)
{
    message = LogNonNull(message);
    {
        std::lock_guard<std::mutex> lock(s_logOnceMutex);
        if (s_logOnceSet == nullptr)
            s_logOnceSet = new std::set<LogOnceKey>();
        if (!s_logOnceSet->insert(LogOnceKey{message, mode, instanceID}).second)
            return;
    }
    LogRecord record;
    record.message = message;
    record.mode = mode;
    record.instanceID = instanceID;
    LogMessage(record);
}

void ClearLogMessageOnceHistory()
{
    std::lock_guard<std::mutex> lock(s_logOnceMutex);
    delete s_logOnceSet;
    s_logOnceSet = nullptr;
}

void PrintConsoleMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogConsole_WriteV(kLogTypeLog, false, format, args);
    va_end(args);
}

void PrintConsoleLines(const char* text, int maxLength)
{
    if (text == nullptr)
        return;
    const size_t cut =
        maxLength < 0 ? static_cast<size_t>(kLogDefaultLineCut) : static_cast<size_t>(maxLength);
    const char* lineStart = text;
    for (;;)
    {
        const char* lineEnd = std::strchr(lineStart, '\n');
        const size_t length = lineEnd ? static_cast<size_t>(lineEnd - lineStart) : std::strlen(lineStart);
        if (length > 0)
        {
            const size_t printed = length < cut ? length : cut;
            if (printed > 0)
                PrintConsoleMessage("%.*s\n", static_cast<int>(printed), lineStart);
        }
        if (lineEnd == nullptr)
            break;
        lineStart = lineEnd + 1;
    }
}

void ConsolePrintPlain(const char* utf8Text)
{
    LogConsole_Write(kLogTypeLog, false, "%s", LogNonNull(utf8Text));
}
