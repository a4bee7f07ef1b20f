// LogMessage: the engine's single log entry (console output and capture for tests).
#include "Runtime/Core/Logging/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <signal.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Platform/Console.h"

namespace
{
const size_t kLogFormatBufferSize = 10240;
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

void LogMessage(const LogRecord& record)
{
    if (!ScopedLogCapture::Offer(record))
    {
        const LogType type = LogTypeFromMode(record.mode);
        char line[kLogFormatBufferSize + 64];
        std::snprintf(line, sizeof(line), "%s\n", record.message ? record.message : "");
        if (type == kLogTypeLog)
            PlatformWriteConsole(line);
        else
            PlatformWriteConsoleError(line);
    }
    if (record.mode & kLogModeTrap)
        raise(SIGTRAP);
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
