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
    static DateTime get_UtcNow();
    static DateTime get_Now();
    int64_t get_Ticks() const { return int64_t(m_DateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return DateTimeKind(m_DateData >> 62); }
};
static_assert(sizeof(DateTime) == 8);
} // namespace aotrun
