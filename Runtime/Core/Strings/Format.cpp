// Formatting into engine strings. Everything formats into a fixed stack buffer first and copies the
// result once, so a formatted string costs exactly one allocation (none when it fits inline).
#include "Runtime/Core/Strings/Format.h"

#include "Runtime/Core/Memory/MemoryLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

core::string Format(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        return core::string();
    const size_t length = size_t(written) < sizeof(buffer) ? size_t(written) : sizeof(buffer) - 1;
    return core::string(buffer, length, kMemString);
}

core::string FormatWithPlaceholdersList(const char* format, const char* const* args, size_t argCount)
{
    core::string result;
    if (format == nullptr)
        return result;
    const char* run = format; // start of the characters not yet copied
    const char* p = format;
    while (*p != 0)
    {
        if (*p != '{' || p[1] < '0' || p[1] > '9')
        {
            ++p;
            continue;
        }
        size_t index = 0;
        const char* q = p + 1;
        bool overflow = false;
        while (*q >= '0' && *q <= '9')
        {
            if (index > argCount)
                overflow = true; // already past every argument; keep scanning the digits
            else
                index = index * 10 + size_t(*q - '0');
            ++q;
        }
        if (*q != '}' || overflow || index >= argCount)
        {
            p = q;
            continue;
        }
        result.append(run, size_t(p - run));
        result.append(args[index] ? args[index] : "");
        p = q + 1;
        run = p;
    }
    result.append(run, size_t(p - run));
    return result;
}

core::string FormatBytes(SInt64 count)
{
    // The memory manager formats byte counts for its own messages without the string module;
    // both must print the same text, so the rule lives there.
    char buffer[64];
    FormatMemoryBytes(count, buffer, sizeof(buffer));
    return core::string(buffer);
}

namespace
{
template <typename V>
core::string Format_Number(const char* format, V value)
{
    char buffer[kNumberToStringBufferSize];
    const int written = std::snprintf(buffer, sizeof(buffer), format, value);
    if (written < 0)
        return core::string();
    return core::string(buffer, size_t(written) < sizeof(buffer) ? size_t(written) : sizeof(buffer) - 1,
                        kMemString);
}
} // namespace

core::string IntToString(SInt32 value)
{
    return Format_Number("%i", int(value));
}
core::string UIntToString(UInt32 value)
{
    return Format_Number("%u", unsigned(value));
}
core::string UInt32ToString(UInt32 value)
{
    return Format_Number("%u", unsigned(value));
}
core::string Int64ToString(SInt64 value)
{
    return Format_Number("%lli", (long long)value);
}
core::string UInt64ToString(UInt64 value)
{
    return Format_Number("%llu", (unsigned long long)value);
}
core::string DoubleToString(double value)
{
    return Format_Number("%f", value);
}
