// Messages of the memory module (pool oversize requests, page allocator exhaustion, leaked
// temporary allocations) go through one hook, because the log system sits above memory in the
// library graph. The logging module installs a handler that turns them into log records; until
// then they are written to the console. Tests install their own to check the text.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// The values are the log system's mode bits, so a handler can pass them straight through.
enum MemoryLogMode : int
{
    kMemoryLogError = 0x1,
    kMemoryLogWarning = 0x200,
};

typedef void (*MemoryLogHandler)(int mode, const char* message, const char* file, int line);

// Installs handler (null restores the console writer); returns the previous handler. Any thread.
MemoryLogHandler SetMemoryLogHandler(MemoryLogHandler handler);
// Formats printf-style on the stack (cut at 1023 characters) and hands the line to the handler.
void MemoryLogFormat(int mode, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define MEMORY_LOG_ERROR(...) MemoryLogFormat(kMemoryLogError, __FILE__, __LINE__, __VA_ARGS__)
#define MEMORY_LOG_WARNING(...) MemoryLogFormat(kMemoryLogWarning, __FILE__, __LINE__, __VA_ARGS__)

// Writes a byte count as the engine's memory figures read: "Unknown" below 0, "%lld B" up to 511,
// then KB and MB with one decimal, GB with two.
void FormatMemoryBytes(SInt64 bytes, char* buffer, size_t bufferSize);
