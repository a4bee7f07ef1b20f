// The memory module's message hook and its console default. The hook lives in an atomic so a
// handler can be installed while other threads allocate.
#include "Runtime/Core/Memory/MemoryLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Runtime/Core/Platform/Console.h"

namespace
{
void MemoryLog_ConsoleHandler(int mode, const char* message, const char* file, int line)
{
    char text[1200];
    std::snprintf(text, sizeof(text), "%s\n(%s:%d)\n", message, file ? file : "", line);
    if (mode & kMemoryLogError)
        PlatformWriteConsoleError(text);
    else
        PlatformWriteConsole(text);
}

std::atomic<MemoryLogHandler> s_memoryLogHandler{&MemoryLog_ConsoleHandler};
} // namespace

MemoryLogHandler SetMemoryLogHandler(MemoryLogHandler handler)
{
    return s_memoryLogHandler.exchange(handler ? handler : &MemoryLog_ConsoleHandler);
}

void MemoryLogFormat(int mode, const char* file, int line, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    s_memoryLogHandler.load()(mode, message, file, line);
}

void FormatMemoryBytes(SInt64 bytes, char* buffer, size_t bufferSize)
{
    if (bytes < 0)
        std::snprintf(buffer, bufferSize, "Unknown");
    else if (bytes <= 511)
        std::snprintf(buffer, bufferSize, "%lld B", static_cast<long long>(bytes));
    else if (bytes <= 0x7FFFF)
        std::snprintf(buffer, bufferSize, "%01.1f KB", double(bytes) / 1024.0);
    else if (bytes <= 0x1FFFFFFF)
        std::snprintf(buffer, bufferSize, "%01.1f MB", double(bytes / 1024) / 1024.0);
    else
        std::snprintf(buffer, bufferSize, "%01.2f GB", double(bytes / 1048576) / 1024.0);
}
