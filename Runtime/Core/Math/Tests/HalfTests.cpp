// FloatToHalf against an independent double-precision rounding, and the HalfToFloat round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Half.h"

namespace
{
float BitsToFloat(UInt32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Round to nearest, ties away from zero, computed on the exact value in double precision.
UInt16 ReferenceFloatToHalf(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const UInt16 sign = static_cast<UInt16>((bits >> 16) & 0x8000u);
    if (std::isnan(value))
        return static_cast<UInt16>(sign | 0x7E00u); // compared as "is NaN" below
    const double x = std::fabs(static_cast<double>(value));
    if (x >= 65520.0) // 65504 + half an ulp (16): ties away round to infinity
        return static_cast<UInt16>(sign | 0x7C00u);
    if (x < std::ldexp(1.0, -14))
    {
        const double k = std::floor(std::ldexp(x, 24) + 0.5); // subnormal steps of 2^-24
        return static_cast<UInt16>(sign | static_cast<UInt16>(k));
    }
    int e;
    std::frexp(x, &e); // x = f * 2^e, f in [0.5, 1)
    const int exponent = e - 1;
    const double k = std::floor(std::ldexp(x, 10 - exponent) + 0.5); // in [1024, 2048]
    return static_cast<UInt16>(sign | (((exponent + 15) << 10) + (static_cast<int>(k) - 1024)));
}

bool IsHalfNaN(UInt16 h)
{
    return (h & 0x7C00u) == 0x7C00u && (h & 0x3FFu) != 0;
}
} // namespace

TEST(FloatToHalf, MatchesReferenceRoundingOverSampledFloats)
{
    // Every 251st bit pattern (17 million floats over all exponents, both signs) plus the
    // neighbourhood of every exponent boundary.
    int mismatches = 0;
    auto check = [&](UInt32 bits)
    {
        const float f = BitsToFloat(bits);
        const UInt16 expected = ReferenceFloatToHalf(f);
        const UInt16 actual = FloatToHalf(f);
        const bool ok = std::isnan(f) ? IsHalfNaN(actual) && (actual & 0x8000u) == (expected & 0x8000u)
                                      : actual == expected;
        if (!ok && ++mismatches <= 5)
            ADD_FAILURE() << "bits 0x" << std::hex << bits << " expected 0x" << expected << " got 0x"
                          << actual;
    };
    for (UInt64 bits = 0; bits <= 0xFFFFFFFFull; bits += 251)
        check(static_cast<UInt32>(bits));
    for (UInt32 e = 0; e < 256; ++e)
        for (UInt32 m : {0u, 1u, 0xFFFu, 0x1000u, 0x1001u, 0x2000u, 0x3000u, 0x7FEFFFu, 0x7FF000u, 0x7FFFFFu})
        {
            check((e << 23) | m);
            check(0x80000000u | (e << 23) | m);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatToHalf, EdgeValues)
{
    struct Case
    {
        float value;
        UInt16 half;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},  // largest half
        {65519.99f, 0x7BFF}, // just below the rounding point
        {65520.0f, 0x7C00},  // tie: away from zero, to infinity
        {1e10f, 0x7C00},
        {-INFINITY, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001},           // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001},           // exactly half of it: tie rounds up
        {std::ldexp(0.99f, -25), 0x0000},          // below half: zero
        {std::ldexp(1.0f, -14), 0x0400},           // smallest normal
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},    // halfway between 1 and the next half: up
        {1.0f + std::ldexp(1.0f, -12), 0x3C00},    // below halfway: down
        {-(1.0f + std::ldexp(1.0f, -11)), 0xBC01}, // ties away from zero for negatives too
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToHalf(c.value), c.half);
    }
}

TEST(FloatToHalf, NaNStaysNaNWhateverThePayload)
{
    for (UInt32 payload : {1u, 0x1FFFu, 0x400000u, 0x7FFFFFu})
    {
        const UInt16 h = FloatToHalf(BitsToFloat(0x7F800000u | payload));
        EXPECT_TRUE(IsHalfNaN(h)) << std::hex << payload;
        EXPECT_EQ(h & 0x8000u, 0u);
        EXPECT_TRUE(IsHalfNaN(FloatToHalf(BitsToFloat(0xFF800000u | payload))));
    }
}

TEST(HalfToFloat, RoundTripsEveryHalf)
{
    for (UInt32 h = 0; h < 0x10000u; ++h)
    {
        const float f = HalfToFloat(static_cast<UInt16>(h));
        if (IsHalfNaN(static_cast<UInt16>(h)))
        {
            ASSERT_TRUE(std::isnan(f)) << h;
            continue;
        }
        ASSERT_EQ(FloatToHalf(f), h) << h;
    }
    // Exact widening of a few values by their definition.
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
}
