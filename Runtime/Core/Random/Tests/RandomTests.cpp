// Rand / RandomX4 seeding and stepping (the state values particle effects and scripts reproduce),
// the float conversion's upper end, RangeInt in both directions and at the int limits, and the
// global seed's device and fallback paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "GlobalRandomSeed.h"
#include "Runtime/Core/Random/GlobalRandom.h"
#include "Runtime/Core/Random/Rand.h"

TEST(Rand, SeedingMatchesTheClosedForms)
{
    const Rand zero(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 0x6C078966u);
    EXPECT_EQ(zero.w, 0x714ACB3Fu);
    // z and w in closed form (another statement of the same recurrence); wrap-around included.
    for (UInt32 s : {1u, 2u, 367u, 0x12345678u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    {
        const Rand r(s);
        EXPECT_EQ(r.x, s);
        EXPECT_EQ(r.y, s * 1812433253u + 1u);
        EXPECT_EQ(r.z, s * 88293849u + 1812433254u) << s;
        EXPECT_EQ(r.w, s * 1790253981u + 1900727103u) << s;
    }
}

TEST(Rand, FirstOutputsMatchThePerParticleForm)
{
    // The particle code computes the first output inline as
    // x4 ^ (x4 >> 19) ^ t ^ (t >> 8) with t = x1 ^ (x1 << 11) and x4 = x1 * 0x6AB51B9D + 0x714ACB3F.
    for (UInt32 seed : {0u, 1u, 99u, 0xCAFEBABEu, 0xFFFFFFFFu})
    {
        Rand r(seed);
        const UInt32 t = seed ^ (seed << 11);
        const UInt32 x4 = seed * 0x6AB51B9Du + 0x714ACB3Fu;
        EXPECT_EQ(r.Get(), x4 ^ (x4 >> 19) ^ t ^ (t >> 8)) << seed;
        EXPECT_EQ(r.x, seed * 1812433253u + 1u); // the state shifted by one word
    }
    Rand zero(0);
    EXPECT_EQ(zero.Get(), 0x714AC516u); // 0x714ACB3F ^ (0x714ACB3F >> 19)
}

TEST(Rand, FloatReachesOneOnlyAtTheLargestValue)
{
    // With x = 0 the step gives w ^ (w >> 19); w = v ^ (v >> 19) makes the next output v.
    struct Case
    {
        UInt32 output;
        bool isOne;
    };
    const Case cases[] = {{0x007FFFFFu, true},
                          {0xFF7FFFFFu, true},
                          {0x007FFFFEu, false},
                          {0x00000000u, false},
                          {0x00400000u, false}};
    for (const Case& c : cases)
    {
        Rand r(0);
        r.x = 0;
        r.w = c.output ^ (c.output >> 19);
        const float f = r.GetFloat();
        EXPECT_EQ(r.w, c.output);
        if (c.isOne)
            EXPECT_EQ(f, 1.0f) << std::hex << c.output;
        else
            EXPECT_LT(f, 1.0f) << std::hex << c.output;
        EXPECT_GE(f, 0.0f);
    }
    Rand r(1234);
    for (int i = 0; i < 100000; ++i)
    {
        const float f = r.GetFloat();
        ASSERT_TRUE(f >= 0.0f && f <= 1.0f) << f;
    }
}

TEST(Rand, RangeInt)
{
    struct Case
    {
        SInt32 min, max;
    };
    const Case cases[] = {{0, 10}, {-5, 5}, {10, 0}, {5, -5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN},
                          {-1, 0}, {7, 8}};
    for (const Case& c : cases)
    {
        for (UInt32 seed = 0; seed < 50; ++seed)
        {
            Rand r(seed);
            Rand probe = r;
            const SInt64 next = probe.Get();
            const SInt64 span = c.min < c.max ? SInt64(c.max) - c.min : SInt64(c.min) - c.max;
            const SInt64 expected = c.min < c.max ? c.min + next % span : c.min - next % span;
            const SInt32 got = r.RangeInt(c.min, c.max);
            ASSERT_EQ(got, expected) << c.min << ".." << c.max << " seed " << seed;
            // Stays within the bounds, the larger one excluded.
            if (c.min < c.max)
                ASSERT_TRUE(got >= c.min && got < c.max);
            else
                ASSERT_TRUE(got <= c.min && got > c.max);
        }
    }
    // Equal bounds: the bound itself, and the generator does not advance.
    Rand r(42);
    const Rand before = r;
    EXPECT_EQ(r.RangeInt(9, 9), 9);
    EXPECT_EQ(r.RangeInt(INT_MIN, INT_MIN), INT_MIN);
    EXPECT_TRUE(r.x == before.x && r.y == before.y && r.z == before.z && r.w == before.w);
}

TEST(RandomX4, StreamsAreOffsetBy367)
{
    for (UInt32 seed : {0u, 1000u, 0xFFFFFF00u}) // the last wraps inside the four streams
    {
        RandomX4 r4;
        r4.SetSeed(seed);
        for (UInt32 i = 0; i < 4; ++i)
        {
            const Rand one(seed + 367u * i);
            EXPECT_EQ(r4.x[i], one.x);
            EXPECT_EQ(r4.y[i], one.y);
            EXPECT_EQ(r4.z[i], one.z);
            EXPECT_EQ(r4.w[i], one.w);
        }
        EXPECT_EQ(r4.x[3], seed + 1101u);
    }
}

TEST(GlobalRandom, DevicePathAndFallback)
{
    UInt8 a[16] = {}, b[16] = {};
    const UInt8 zeros[16] = {};
    SeedGlobalRandom(a);
    SeedGlobalRandom(b, "1.0.0");
    EXPECT_NE(std::memcmp(a, zeros, 16), 0);
    EXPECT_NE(std::memcmp(a, b, 16), 0);

    // A short source is not enough: 15 bytes fail, 16 are taken as they are.
    const std::string path = ::testing::TempDir() + "kovra_random_seed_bytes";
    for (size_t length : {15u, 16u, 40u})
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (size_t i = 0; i < length; ++i)
            std::fputc(static_cast<int>(i + 1), f);
        std::fclose(f);
        UInt8 out[16] = {};
        const bool ok = GlobalRandom_ReadDevice(path.c_str(), true, out);
        EXPECT_EQ(ok, length >= 16) << length;
        for (int i = 0; ok && i < 16; ++i)
            EXPECT_EQ(out[i], i + 1);
    }
    std::remove(path.c_str());

    // Neither device usable: the hashed fallback still differs between calls.
    UInt8 c[16] = {}, d[16] = {};
    GlobalRandom_Seed("/dev/null", "/nonexistent/random", "1.0.0", c);
    GlobalRandom_Seed("/dev/null", "/nonexistent/random", "1.0.0", d);
    EXPECT_NE(std::memcmp(c, zeros, 16), 0);
    EXPECT_NE(std::memcmp(c, d, 16), 0);
}
