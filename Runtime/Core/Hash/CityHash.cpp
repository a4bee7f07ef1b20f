// CityHash64: separate paths for 0-16, 17-32 and 33-64 bytes; longer input runs a 56-byte state
// over 64-byte chunks, seeded from the last 64 bytes so the tail is covered without padding.
#include "Runtime/Core/Hash/CityHash.h"

#include <cstring>

namespace
{
constexpr UInt64 kCityK0 = 0xC3A5C85C97CB3127ull;
constexpr UInt64 kCityK1 = 0xB492B66FBE98F273ull;
constexpr UInt64 kCityK2 = 0x9AE16A3B2F90404Full;
constexpr UInt64 kCityMul = 0x9DDFEA08EB382D69ull;

inline UInt64 CityFetch64(const UInt8* p)
{
    UInt64 v;
    std::memcpy(&v, p, 8);
    return v;
}
inline UInt64 CityFetch32(const UInt8* p)
{
    UInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline UInt64 CityRotate(UInt64 v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (64 - shift)));
}
inline UInt64 CityShiftMix(UInt64 v)
{
    return v ^ (v >> 47);
}
inline UInt64 CityByteSwap(UInt64 v)
{
    return __builtin_bswap64(v);
}

inline UInt64 CityHashLen16(UInt64 u, UInt64 v, UInt64 mul)
{
    UInt64 a = (u ^ v) * mul;
    a ^= (a >> 47);
    UInt64 b = (v ^ a) * mul;
    b ^= (b >> 47);
    b *= mul;
    return b;
}
inline UInt64 CityHashLen16(UInt64 u, UInt64 v)
{
    return CityHashLen16(u, v, kCityMul);
}

UInt64 CityHashLen0to16(const UInt8* s, size_t len)
{
    if (len >= 8)
    {
        const UInt64 mul = kCityK2 + len * 2;
        const UInt64 a = CityFetch64(s) + kCityK2;
        const UInt64 b = CityFetch64(s + len - 8);
        const UInt64 c = CityRotate(b, 37) * mul + a;
        const UInt64 d = (CityRotate(a, 25) + b) * mul;
        return CityHashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const UInt64 mul = kCityK2 + len * 2;
        const UInt64 a = CityFetch32(s);
        return CityHashLen16(len + (a << 3), CityFetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        const UInt8 a = s[0];
        const UInt8 b = s[len >> 1];
        const UInt8 c = s[len - 1];
        const UInt32 y = static_cast<UInt32>(a) + (static_cast<UInt32>(b) << 8);
        const UInt32 z = static_cast<UInt32>(len) + (static_cast<UInt32>(c) << 2);
        return CityShiftMix(y * kCityK2 ^ z * kCityK0) * kCityK2;
    }
    return kCityK2;
}

UInt64 CityHashLen17to32(const UInt8* s, size_t len)
{
    const UInt64 mul = kCityK2 + len * 2;
    const UInt64 a = CityFetch64(s) * kCityK1;
    const UInt64 b = CityFetch64(s + 8);
    const UInt64 c = CityFetch64(s + len - 8) * mul;
    const UInt64 d = CityFetch64(s + len - 16) * kCityK2;
    return CityHashLen16(CityRotate(a + b, 43) + CityRotate(c, 30) + d, a + CityRotate(b + kCityK2, 18) + c,
                         mul);
}

UInt64 CityHashLen33to64(const UInt8* s, size_t len)
{
    const UInt64 mul = kCityK2 + len * 2;
    UInt64 a = CityFetch64(s) * kCityK2;
    UInt64 b = CityFetch64(s + 8);
    const UInt64 c = CityFetch64(s + len - 24);
    const UInt64 d = CityFetch64(s + len - 32);
    const UInt64 e = CityFetch64(s + 16) * kCityK2;
    const UInt64 f = CityFetch64(s + 24) * 9;
    const UInt64 g = CityFetch64(s + len - 8);
    const UInt64 h = CityFetch64(s + len - 16) * mul;
    const UInt64 u = CityRotate(a + g, 43) + (CityRotate(b, 30) + c) * 9;
    const UInt64 v = ((a + g) ^ d) + f + 1;
    const UInt64 w = CityByteSwap((u + v) * mul) + h;
    const UInt64 x = CityRotate(e + f, 42) + c;
    const UInt64 y = (CityByteSwap((v + w) * mul) + g) * mul;
    const UInt64 z = e + f + c;
    a = CityByteSwap((x + z) * mul + y) + b;
    b = CityShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

struct CityPair
{
    UInt64 first;
    UInt64 second;
};

inline CityPair CityWeakHashLen32WithSeeds(UInt64 w, UInt64 x, UInt64 y, UInt64 z, UInt64 a, UInt64 b)
{
    a += w;
    b = CityRotate(b + a + z, 21);
    const UInt64 c = a;
    a += x;
    a += y;
    b += CityRotate(a, 44);
    return {a + z, b + c};
}
inline CityPair CityWeakHashLen32WithSeeds(const UInt8* s, UInt64 a, UInt64 b)
{
    return CityWeakHashLen32WithSeeds(CityFetch64(s), CityFetch64(s + 8), CityFetch64(s + 16),
                                      CityFetch64(s + 24), a, b);
}
} // namespace

UInt64 CityHash64(const void* data, size_t size)
{
    const UInt8* s = static_cast<const UInt8*>(data);
    size_t len = size;
    if (len <= 32)
        return len <= 16 ? CityHashLen0to16(s, len) : CityHashLen17to32(s, len);
    if (len <= 64)
        return CityHashLen33to64(s, len);

    UInt64 x = CityFetch64(s + len - 40);
    UInt64 y = CityFetch64(s + len - 16) + CityFetch64(s + len - 56);
    UInt64 z = CityHashLen16(CityFetch64(s + len - 48) + len, CityFetch64(s + len - 24));
    CityPair v = CityWeakHashLen32WithSeeds(s + len - 64, len, z);
    CityPair w = CityWeakHashLen32WithSeeds(s + len - 32, y + kCityK1, x);
    x = x * kCityK1 + CityFetch64(s);

    // Whole 64-byte chunks, the last partial one excluded (it was folded in above).
    len = (len - 1) & ~static_cast<size_t>(63);
    do
    {
        x = CityRotate(x + y + v.first + CityFetch64(s + 8), 37) * kCityK1;
        y = CityRotate(y + v.second + CityFetch64(s + 48), 42) * kCityK1;
        x ^= w.second;
        y += v.first + CityFetch64(s + 40);
        z = CityRotate(z + w.first, 33) * kCityK1;
        v = CityWeakHashLen32WithSeeds(s, v.second * kCityK1, x + w.first);
        w = CityWeakHashLen32WithSeeds(s + 32, z + w.second, y + CityFetch64(s + 16));
        const UInt64 t = z;
        z = x;
        x = t;
        s += 64;
        len -= 64;
    } while (len != 0);
    return CityHashLen16(CityHashLen16(v.first, w.first) + CityShiftMix(y) * kCityK1 + z,
                         CityHashLen16(v.second, w.second) + x);
}
