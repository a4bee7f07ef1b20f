// The single log entry of the engine. Every message is a LogRecord passed to LogMessage, which asks
// the script stack-trace callback for traces (per the log type's stack-trace mode), prints it,
// forwards it to the log-message handler when the record's forward flag is set and, for mode bit
// kLogModeTrap, calls the trap hook afterwards. The LOG_* macros format printf-style on the stack and
// log one record. Thread-safe: any thread may log; hooks are swapped atomically.
#pragma once
#include <cstdarg>

#include "Runtime/Core/Platform/PlatformTypes.h"

// Mode bits of a log record. Several bits mean the same log type (errors come as 0x1, 0x100, 0x800;
// plain logs as 0x4 and 0x400): LogTypeFromMode folds them.
enum LogMode : int
{
    kLogModeError = 0x1,
    kLogModeLog = 0x4,
    kLogModeTrap = 0x10, // call the trap hook after logging (0x11 = error + trap)
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeResourceError = 0x800,
    kLogModeFatal = 0x8000,         // 0x8011: an error after which the process traps
    kLogModeNoFileAndLine = 0x4000, // script-originated: no file and line appended to the trace
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeAssert = 0x200000,
    kLogModeStackTraceSupplied = 0x400000,
};

// Log type handed to log callbacks and console hooks.
enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeCount = 5,
};

// How much stack trace a log type collects.
enum StackTraceLogType : int
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

struct LogRecord
{
    const char* message = "";
    const char* strippedStackTrace = ""; // short stack trace
    const char* stackTrace = "";         // full stack trace
    int errorNumber = 0;
    const char* file = "";
    int line = 0;
    int mode = 0;
    SInt32 instanceID = 0; // context object, 0 = none
    int identifier = 0;
    bool forward = true;            // forward to the engine's log callbacks
    const char* auxiliaryText = ""; // e.g. the class name of a script exception
};

// Logs one record. Every call logs; it always returns to the caller (unless the trap hook stops
// the process for kLogModeTrap).
void LogMessage(const LogRecord& record);
// The log type a record's mode bits map to. Precedence: exception, assert, error (0x1, 0x100, 0x800,
// 0x8000), warning (0x200), else log (0x4, 0x400 or no type bit).
LogType LogTypeFromMode(int mode);

// printf-style helpers behind the macros; the message is cut at 10239 characters.
void LogMessageFormat(int mode, const char* file, int line, SInt32 instanceID, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Logs (message, mode, instanceID) only the first time that exact triple is seen. The set of seen
// triples lives from the first call until ClearLogMessageOnceHistory (or process exit).
void LogMessageOnce(const char* message, int mode, SInt32 instanceID);
void ClearLogMessageOnceHistory();

// --- Script stack traces -------------------------------------------------------------------------

// Fixed-capacity text the stack-trace callback writes a trace into; Assign cuts to the capacity.
struct LogTraceText
{
    char* data;
    size_t capacity; // bytes including the terminator
    void Assign(const char* text);
};

typedef void (*ScriptStackTraceCallback)(const char* message, LogTraceText* outStrippedTrace,
                                         LogTraceText* outFullTrace, int errorNumber, const char* file,
                                         int* line, int mode);
// Installs the one script stack-trace callback, or removes it with null.
void SetScriptStackTraceCallback(ScriptStackTraceCallback callback);
void SetStackTraceLogType(LogType type, StackTraceLogType traceType);
StackTraceLogType GetStackTraceLogType(LogType type);

// --- Forwarding ----------------------------------------------------------------------------------

// Receives records whose forward flag is set, with their log type. At most two nested logs deep per
// thread are forwarded (a log made by the handler is forwarded; one made while that one is forwarded
// is printed only). Returns the previous handler. The engine's callback record installs its
// log-message list here.
typedef void (*LogForwardHandler)(const LogRecord& record, LogType type);
LogForwardHandler SetLogForwardHandler(LogForwardHandler handler);

// Called after a record with kLogModeTrap was logged. Default: raise(SIGTRAP). Returns the previous.
typedef void (*LogTrapHook)();
LogTrapHook SetLogTrapHook(LogTrapHook hook);

// --- Console -------------------------------------------------------------------------------------

// Sees every console line first (log records, console messages, plain prints); returning true
// consumes the line. Returns the previous hook.
typedef bool (*ConsoleOutputHook)(LogType type, const char* format, va_list args);
ConsoleOutputHook SetConsoleOutputHook(ConsoleOutputHook hook);

// A plain printf-style console line: not a log record, no stack trace, not forwarded.
void PrintConsoleMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints text line by line ("%s\n" each), skipping empty lines and cutting each line at maxLength
// characters (1023 when maxLength is -1).
void PrintConsoleLines(const char* text, int maxLength);
// Prints UTF-8 text as is ("%s") at the plain level.
void ConsolePrintPlain(const char* utf8Text);

#define LOG_ERROR(...) LogMessageFormat(kLogModeError, __FILE__, __LINE__, 0, __VA_ARGS__)
#define LOG_WARNING(...) LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, 0, __VA_ARGS__)
#define LOG_INFO(...) LogMessageFormat(kLogModeLog, __FILE__, __LINE__, 0, __VA_ARGS__)
#define LOG_ERROR_OBJECT(instanceID, ...)                                                                    \
    LogMessageFormat(kLogModeError, __FILE__, __LINE__, (instanceID), __VA_ARGS__)

// Programmer errors: checked once at the public entry point; stays on in development builds.
// A failed assert logs an assert record with the expression and continues.
#define ENGINE_ASSERT(expr)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (!(expr))                                                                                         \
            LogMessageFormat(kLogModeAssert, __FILE__, __LINE__, 0, "Assertion failed on expression: '%s'",  \
                             #expr);                                                                         \
    } while (0)
