// Building engine strings from values: printf-style Format, "{0}" placeholders, byte counts for
// memory reports and the number-to-text family. Format output is cut at kFormatBufferSize - 1
// characters so a runaway argument can never make a message allocate without bound.
#pragma once
#include "Runtime/Core/Strings/String.h"

inline constexpr size_t kFormatBufferSize = 10240;       // bytes, NUL included
inline constexpr size_t kNumberToStringBufferSize = 256; // bytes, NUL included

// printf-style text into a new string (label String); at most 10239 characters.
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces every "{i}" (decimal index) by args[i]. A placeholder whose index has no argument, and any
// other brace, is copied unchanged. A null argument counts as empty.
core::string FormatWithPlaceholdersList(const char* format, const char* const* args, size_t argCount);
template <typename... Args>
core::string FormatWithPlaceholders(const char* format, const Args&... args)
{
    const char* const list[sizeof...(Args) + 1] = {static_cast<const char*>(args)..., nullptr};
    return FormatWithPlaceholdersList(format, list, sizeof...(Args));
}

// Human-readable byte count: "Unknown" (negative), "%lld B" (<= 511), "%01.1f KB" (<= 0x7FFFF),
// "%01.1f MB" (<= 0x1FFFFFFF), else "%01.2f GB"; the MB and GB forms divide by 1024 resp. 1048576
// as integers first, so 4294967295 prints "4.00 GB".
core::string FormatBytes(SInt64 count);

core::string IntToString(SInt32 value);    // "%i"
core::string UIntToString(UInt32 value);   // "%u"
core::string UInt32ToString(UInt32 value); // "%u"
core::string Int64ToString(SInt64 value);  // "%lli"
core::string UInt64ToString(UInt64 value); // "%llu"
core::string DoubleToString(double value); // "%f", six decimals
