// 16-bit half floats (IEEE 754 binary16). FloatToHalf goes through a 256-entry table indexed by the
// float's biased exponent: each entry holds the half's base bits shifted left by one (the extra low
// bit is the rounding bit) and, in bits 16-20, how far to shift the 23-bit mantissa (implicit bit
// already folded into the base for subnormal results). Then
//     half = sign | ((base | mantissa >> shift) + 1) >> 1
// which rounds to nearest with ties away from zero, carries into the exponent, overflows to
// infinity and flushes below half the smallest subnormal to zero. The table is constant-initialised
// (built at compile time), so vertex conversion threads read it without locks or start-up order.
#pragma once
#include <cstring>

#include "Runtime/Core/Platform/PlatformTypes.h"

struct HalfConversionTable
{
    UInt32 entries[256];
};

const HalfConversionTable& GetHalfConversionTable();

UInt16 FloatToHalf(float value);

// Exact widening: subnormals, infinities and NaN payloads preserved.
inline float HalfToFloat(UInt16 half)
{
    const UInt32 sign = static_cast<UInt32>(half & 0x8000u) << 16;
    const UInt32 exponent = (half >> 10) & 0x1Fu;
    UInt32 mantissa = half & 0x3FFu;
    UInt32 bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal half: normalise the mantissa into a normal float.
        UInt32 e = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}
