// FloatToHalf and its exponent table; the entry layout is described in Half.h.
#include "Runtime/Core/Math/Half.h"

namespace
{
constexpr UInt32 kHalfShiftBit = 16;

constexpr UInt32 Half_MakeEntry(UInt32 base, UInt32 shift)
{
    return base | (shift << kHalfShiftBit);
}

constexpr HalfConversionTable Half_BuildTable()
{
    HalfConversionTable table{};
    for (int e = 0; e < 256; ++e)
    {
        const int unbiased = e - 127;
        UInt32 entry;
        if (e == 0 || unbiased < -25)
            entry = Half_MakeEntry(0, 24); // zero, float subnormals, below half the smallest half
        else if (unbiased < -14)
        {
            // Half subnormal: value * 2^25 = (1.m) * 2^(unbiased + 25); the implicit bit lands at
            // bit (23 - shift) of the doubled result.
            const UInt32 shift = static_cast<UInt32>(-unbiased - 2);
            entry = Half_MakeEntry(1u << (23 - shift), shift);
        }
        else if (unbiased <= 15)
            entry = Half_MakeEntry(static_cast<UInt32>(unbiased + 15) << 11, 12);
        else
            entry = Half_MakeEntry(0x7C00u << 1, 24); // overflow and infinity
        table.entries[e] = entry;
    }
    return table;
}

constinit const HalfConversionTable s_halfConversionTable = Half_BuildTable();
} // namespace

const HalfConversionTable& GetHalfConversionTable()
{
    return s_halfConversionTable;
}

UInt16 FloatToHalf(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const UInt32 sign = (bits >> 16) & 0x8000u;
    const UInt32 mantissa = bits & 0x7FFFFFu;
    const UInt32 exponent = (bits >> 23) & 0xFFu;
    // NaN cannot go through the table: payload bits below the half's mantissa would vanish and turn
    // it into infinity, and an all-ones payload would round into the sign. Keep the top payload bits
    // and force the quiet bit so the result stays NaN.
    if (exponent == 0xFF && mantissa != 0)
        return static_cast<UInt16>(sign | 0x7E00u | (mantissa >> 13));
    const UInt32 entry = s_halfConversionTable.entries[exponent];
    const UInt32 base = entry & 0xFFFFu;
    const UInt32 shift = entry >> kHalfShiftBit;
    return static_cast<UInt16>(sign | (((base | (mantissa >> shift)) + 1) >> 1));
}
