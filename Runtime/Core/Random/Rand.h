// Rand: the engine's xorshift128 generator (state x, y, z, w). Seeding runs the recurrence
// v' = v * 1812433253 + 1 from x = seed, so a seed reproduces the same sequence everywhere: particle
// streams, script Random and saved effects rely on that. RandomX4 holds four such generators as
// arrays per word, seeded seed, seed + 367, seed + 734, seed + 1101.
#pragma once
#include <bit>

#include "Runtime/Core/Platform/PlatformTypes.h"

inline constexpr UInt32 kRandSeedMultiplier = 1812433253u;
inline constexpr UInt32 kRandomX4SeedStep = 367u;

class Rand
{
public:
    explicit Rand(UInt32 seed = 0) { SetSeed(seed); }

    void SetSeed(UInt32 seed)
    {
        x = seed;
        y = x * kRandSeedMultiplier + 1;
        z = y * kRandSeedMultiplier + 1;
        w = z * kRandSeedMultiplier + 1;
    }

    // One xorshift128 step; the result is the new w.
    UInt32 Get()
    {
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1]: the low 23 bits times the float just above 2^-23, so only the largest value gives 1.
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFFu) * kFloatScale; }

    // min + (next mod (max - min)) for min < max, min - (next mod (min - max)) for max < min, in
    // unsigned arithmetic; min == max returns min without advancing the generator.
    SInt32 RangeInt(SInt32 min, SInt32 max)
    {
        if (min < max)
            return static_cast<SInt32>(static_cast<UInt32>(min) +
                                       Get() % (static_cast<UInt32>(max) - static_cast<UInt32>(min)));
        if (max < min)
            return static_cast<SInt32>(static_cast<UInt32>(min) -
                                       Get() % (static_cast<UInt32>(min) - static_cast<UInt32>(max)));
        return min;
    }

    static constexpr float kFloatScale = std::bit_cast<float>(0x34000001u);

    UInt32 x, y, z, w;
};

// Four interleaved generators (all x words, then all y, z, w) for four-wide particle code.
struct RandomX4
{
    UInt32 x[4];
    UInt32 y[4];
    UInt32 z[4];
    UInt32 w[4];

    void SetSeed(UInt32 seed)
    {
        for (UInt32 i = 0; i < 4; ++i)
        {
            const Rand r(seed + kRandomX4SeedStep * i);
            x[i] = r.x;
            y[i] = r.y;
            z[i] = r.z;
            w[i] = r.w;
        }
    }
};
