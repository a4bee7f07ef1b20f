// SpookyHash V2. Messages under 192 bytes take the short path (4 x 64-bit state, 32 bytes per
// round); longer ones run the 12 x 64-bit mix over 96-byte blocks and finish the zero-padded tail
// block, whose last byte holds the tail length. Words are read as little-endian through memcpy,
// so unaligned input is fine.
#include "Runtime/Core/Hash/SpookyHash.h"

#include <cstring>

namespace
{
constexpr UInt64 kSpookyConst = 0xDEADBEEFDEADBEEFull;
constexpr size_t kSpookyNumVars = 12;
constexpr size_t kSpookyBlockSize = kSpookyNumVars * 8; // 96
constexpr size_t kSpookyBufSize = 2 * kSpookyBlockSize; // 192: the long path starts here

inline UInt64 SpookyRot(UInt64 x, int k)
{
    return (x << k) | (x >> (64 - k));
}

inline UInt64 SpookyRead64(const UInt8* p)
{
    UInt64 v;
    std::memcpy(&v, p, 8);
    return v;
}
inline UInt64 SpookyRead32(const UInt8* p)
{
    UInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void SpookyShortMix(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3)
{
    // clang-format off
        h2 = SpookyRot(h2, 50); h2 += h3; h0 ^= h2;
        h3 = SpookyRot(h3, 52); h3 += h0; h1 ^= h3;
        h0 = SpookyRot(h0, 30); h0 += h1; h2 ^= h0;
        h1 = SpookyRot(h1, 41); h1 += h2; h3 ^= h1;
        h2 = SpookyRot(h2, 54); h2 += h3; h0 ^= h2;
        h3 = SpookyRot(h3, 48); h3 += h0; h1 ^= h3;
        h0 = SpookyRot(h0, 38); h0 += h1; h2 ^= h0;
        h1 = SpookyRot(h1, 37); h1 += h2; h3 ^= h1;
        h2 = SpookyRot(h2, 62); h2 += h3; h0 ^= h2;
        h3 = SpookyRot(h3, 34); h3 += h0; h1 ^= h3;
        h0 = SpookyRot(h0, 5);  h0 += h1; h2 ^= h0;
        h1 = SpookyRot(h1, 36); h1 += h2; h3 ^= h1;
    // clang-format on
}

inline void SpookyShortEnd(UInt64& h0, UInt64& h1, UInt64& h2, UInt64& h3)
{
    // clang-format off
        h3 ^= h2; h2 = SpookyRot(h2, 15); h3 += h2;
        h0 ^= h3; h3 = SpookyRot(h3, 52); h0 += h3;
        h1 ^= h0; h0 = SpookyRot(h0, 26); h1 += h0;
        h2 ^= h1; h1 = SpookyRot(h1, 51); h2 += h1;
        h3 ^= h2; h2 = SpookyRot(h2, 28); h3 += h2;
        h0 ^= h3; h3 = SpookyRot(h3, 9);  h0 += h3;
        h1 ^= h0; h0 = SpookyRot(h0, 47); h1 += h0;
        h2 ^= h1; h1 = SpookyRot(h1, 54); h2 += h1;
        h3 ^= h2; h2 = SpookyRot(h2, 32); h3 += h2;
        h0 ^= h3; h3 = SpookyRot(h3, 25); h0 += h3;
        h1 ^= h0; h0 = SpookyRot(h0, 63); h1 += h0;
    // clang-format on
}

void SpookyShort(const UInt8* p, size_t length, UInt64* hash1, UInt64* hash2)
{
    size_t remainder = length % 32;
    UInt64 a = *hash1;
    UInt64 b = *hash2;
    UInt64 c = kSpookyConst;
    UInt64 d = kSpookyConst;

    if (length > 15)
    {
        const UInt8* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += SpookyRead64(p);
            d += SpookyRead64(p + 8);
            SpookyShortMix(a, b, c, d);
            a += SpookyRead64(p + 16);
            b += SpookyRead64(p + 24);
        }
        if (remainder >= 16)
        {
            c += SpookyRead64(p);
            d += SpookyRead64(p + 8);
            SpookyShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes, and the length in the top byte of d.
    d += static_cast<UInt64>(length) << 56;
    switch (remainder)
    {
    case 15:
        d += static_cast<UInt64>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<UInt64>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<UInt64>(p[12]) << 32;
        [[fallthrough]];
    case 12:
        d += SpookyRead32(p + 8);
        c += SpookyRead64(p);
        break;
    case 11:
        d += static_cast<UInt64>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<UInt64>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<UInt64>(p[8]);
        [[fallthrough]];
    case 8:
        c += SpookyRead64(p);
        break;
    case 7:
        c += static_cast<UInt64>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<UInt64>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<UInt64>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += SpookyRead32(p);
        break;
    case 3:
        c += static_cast<UInt64>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<UInt64>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<UInt64>(p[0]);
        break;
    case 0:
        c += kSpookyConst;
        d += kSpookyConst;
        break;
    }
    SpookyShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

struct SpookyState
{
    UInt64 h[kSpookyNumVars];
};

inline void SpookyMix(const UInt8* p, SpookyState& st)
{
    UInt64 data[kSpookyNumVars];
    std::memcpy(data, p, sizeof(data));
    UInt64& s0 = st.h[0];
    UInt64& s1 = st.h[1];
    UInt64& s2 = st.h[2];
    UInt64& s3 = st.h[3];
    UInt64& s4 = st.h[4];
    UInt64& s5 = st.h[5];
    UInt64& s6 = st.h[6];
    UInt64& s7 = st.h[7];
    UInt64& s8 = st.h[8];
    UInt64& s9 = st.h[9];
    UInt64& s10 = st.h[10];
    UInt64& s11 = st.h[11];
    // clang-format off
        s0 += data[0];   s2 ^= s10;  s11 ^= s0;  s0 = SpookyRot(s0, 11);   s11 += s1;
        s1 += data[1];   s3 ^= s11;  s0 ^= s1;   s1 = SpookyRot(s1, 32);   s0 += s2;
        s2 += data[2];   s4 ^= s0;   s1 ^= s2;   s2 = SpookyRot(s2, 43);   s1 += s3;
        s3 += data[3];   s5 ^= s1;   s2 ^= s3;   s3 = SpookyRot(s3, 31);   s2 += s4;
        s4 += data[4];   s6 ^= s2;   s3 ^= s4;   s4 = SpookyRot(s4, 17);   s3 += s5;
        s5 += data[5];   s7 ^= s3;   s4 ^= s5;   s5 = SpookyRot(s5, 28);   s4 += s6;
        s6 += data[6];   s8 ^= s4;   s5 ^= s6;   s6 = SpookyRot(s6, 39);   s5 += s7;
        s7 += data[7];   s9 ^= s5;   s6 ^= s7;   s7 = SpookyRot(s7, 57);   s6 += s8;
        s8 += data[8];   s10 ^= s6;  s7 ^= s8;   s8 = SpookyRot(s8, 55);   s7 += s9;
        s9 += data[9];   s11 ^= s7;  s8 ^= s9;   s9 = SpookyRot(s9, 54);   s8 += s10;
        s10 += data[10]; s0 ^= s8;   s9 ^= s10;  s10 = SpookyRot(s10, 22); s9 += s11;
        s11 += data[11]; s1 ^= s9;   s10 ^= s11; s11 = SpookyRot(s11, 46); s10 += s0;
    // clang-format on
}

inline void SpookyEndPartial(SpookyState& st)
{
    UInt64& h0 = st.h[0];
    UInt64& h1 = st.h[1];
    UInt64& h2 = st.h[2];
    UInt64& h3 = st.h[3];
    UInt64& h4 = st.h[4];
    UInt64& h5 = st.h[5];
    UInt64& h6 = st.h[6];
    UInt64& h7 = st.h[7];
    UInt64& h8 = st.h[8];
    UInt64& h9 = st.h[9];
    UInt64& h10 = st.h[10];
    UInt64& h11 = st.h[11];
    // clang-format off
        h11 += h1;  h2 ^= h11; h1 = SpookyRot(h1, 44);
        h0 += h2;   h3 ^= h0;  h2 = SpookyRot(h2, 15);
        h1 += h3;   h4 ^= h1;  h3 = SpookyRot(h3, 34);
        h2 += h4;   h5 ^= h2;  h4 = SpookyRot(h4, 21);
        h3 += h5;   h6 ^= h3;  h5 = SpookyRot(h5, 38);
        h4 += h6;   h7 ^= h4;  h6 = SpookyRot(h6, 33);
        h5 += h7;   h8 ^= h5;  h7 = SpookyRot(h7, 10);
        h6 += h8;   h9 ^= h6;  h8 = SpookyRot(h8, 13);
        h7 += h9;   h10 ^= h7; h9 = SpookyRot(h9, 38);
        h8 += h10;  h11 ^= h8; h10 = SpookyRot(h10, 53);
        h9 += h11;  h0 ^= h9;  h11 = SpookyRot(h11, 42);
        h10 += h0;  h1 ^= h10; h0 = SpookyRot(h0, 54);
    // clang-format on
}

// V2's end adds the final block into the state before three partial rounds.
inline void SpookyEnd(const UInt8* p, SpookyState& st)
{
    UInt64 data[kSpookyNumVars];
    std::memcpy(data, p, sizeof(data));
    for (size_t i = 0; i < kSpookyNumVars; ++i)
        st.h[i] += data[i];
    SpookyEndPartial(st);
    SpookyEndPartial(st);
    SpookyEndPartial(st);
}
} // namespace

namespace SpookyHash
{
void Hash128(const void* data, size_t size, UInt64* seed1, UInt64* seed2)
{
    const UInt8* p = static_cast<const UInt8*>(data);
    if (size < kSpookyBufSize)
    {
        SpookyShort(p, size, seed1, seed2);
        return;
    }

    SpookyState st;
    for (size_t i = 0; i < kSpookyNumVars; i += 3)
    {
        st.h[i] = *seed1;
        st.h[i + 1] = *seed2;
        st.h[i + 2] = kSpookyConst;
    }

    const UInt8* end = p + (size / kSpookyBlockSize) * kSpookyBlockSize;
    for (; p < end; p += kSpookyBlockSize)
        SpookyMix(p, st);

    // The tail block: zero padded, its last byte the tail length.
    const size_t remainder = size - static_cast<size_t>(end - static_cast<const UInt8*>(data));
    UInt8 buf[kSpookyBlockSize];
    std::memcpy(buf, end, remainder);
    std::memset(buf + remainder, 0, kSpookyBlockSize - remainder);
    buf[kSpookyBlockSize - 1] = static_cast<UInt8>(remainder);
    SpookyEnd(buf, st);
    *seed1 = st.h[0];
    *seed2 = st.h[1];
}

UInt64 Hash64(const void* data, size_t size, UInt64 seed)
{
    UInt64 h1 = seed;
    UInt64 h2 = seed;
    Hash128(data, size, &h1, &h2);
    return h1;
}

UInt32 Hash32(const void* data, size_t size, UInt32 seed)
{
    UInt64 h1 = seed;
    UInt64 h2 = seed;
    Hash128(data, size, &h1, &h2);
    return static_cast<UInt32>(h1);
}
} // namespace SpookyHash
