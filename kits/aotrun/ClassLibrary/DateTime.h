// System.DateTime: 100-nanosecond ticks since 0001-01-01 with the kind in the top two bits, as
// script code reads and writes it (UTC ticks for timestamps, local time for display).
#pragma once

#include "kits/aotrun/Aotrun.h"

namespace aotrun
{
enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2
};

struct DateTime
{
    AOTRUN_CLASS(DateTime, void)
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000; // 1970-01-01 in ticks

    uint64_t m_DateData = 0; // low 62 bits ticks, top 2 bits kind

    static DateTime FromTicks(int64_t ticks, DateTimeKind kind)
    {
        DateTime value;
        value.m_DateData = uint64_t(ticks) | (uint64_t(kind) << 62);
        return value;
    }
    // The moment of a calendar date and time of day (proleptic Gregorian calendar); a part out of
    // range (year 1 to 9999, month 1 to 12, a day of that month, hour 0 to 23, minute and second 0
    // to 59) raises ArgumentOutOfRangeException.
    static DateTime FromDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                             DateTimeKind kind);
    static DateTime get_UtcNow();
    static DateTime get_Now();
    int64_t get_Ticks() const { return int64_t(m_DateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return DateTimeKind(m_DateData >> 62); }
};
static_assert(sizeof(DateTime) == 8);
} // namespace aotrun
