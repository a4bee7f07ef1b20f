// The single log entry of the engine. Every message is a LogRecord passed to LogMessage, which
// prints it, forwards it to the registered log callbacks and, for mode bit kLogModeTrap, raises the
// trap signal afterwards. The LOG_* macros format printf-style on the stack and log one record.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Mode bits of a log record.
enum LogMode : int
{
    kLogModeError = 0x1,
    kLogModeLog = 0x4,
    kLogModeTrap = 0x10,                 // raise the trap signal after logging (0x11 = error + trap)
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeResourceError = 0x800,
    kLogModeFatal = 0x8000,
    kLogModeNoFileAndLine = 0x4000,      // script-originated: no file and line appended to the trace
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeAssert = 0x200000,
    kLogModeStackTraceSupplied = 0x400000,
};

// Log type handed to log callbacks.
enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

struct LogRecord
{
    const char* message = "";
    const char* strippedStackTrace = "";  // short stack trace
    const char* stackTrace = "";          // full stack trace
    int errorNumber = 0;
    const char* file = "";
    int line = 0;
    int mode = 0;
    SInt32 instanceID = 0;                // context object, 0 = none
    int identifier = 0;
    bool forward = true;                  // forward to the engine's log callbacks
};

// Logs one record. Every call logs; it always returns to the caller.
void LogMessage(const LogRecord& record);
// The log type a record's mode bits map to.
LogType LogTypeFromMode(int mode);

// printf-style helpers behind the macros; the message is cut at 10239 characters.
void LogMessageFormat(int mode, const char* file, int line, SInt32 instanceID, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#define LOG_ERROR(...) LogMessageFormat(kLogModeError, __FILE__, __LINE__, 0, __VA_ARGS__)
#define LOG_WARNING(...) LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, 0, __VA_ARGS__)
#define LOG_INFO(...) LogMessageFormat(kLogModeLog, __FILE__, __LINE__, 0, __VA_ARGS__)
#define LOG_ERROR_OBJECT(instanceID, ...) LogMessageFormat(kLogModeError, __FILE__, __LINE__, (instanceID), __VA_ARGS__)

// Programmer errors: checked once at the public entry point; stays on in development builds.
// A failed assert logs an assert record with the expression and continues.
#define ENGINE_ASSERT(expr)                                                                              \
    do                                                                                                    \
    {                                                                                                     \
        if (!(expr))                                                                                      \
            LogMessageFormat(kLogModeAssert, __FILE__, __LINE__, 0, "Assertion failed on expression: '%s'", #expr); \
    } while (0)
