// Hash functions against published vectors (CRC-32 check value, the SpookyHash V2 reference table,
// CityHash64 over the reference test-data generator, XXH32 and FNV-1a vectors), continuation of
// CRC-32 and SpookyHash across calls, and the integer and pointer hashes of the hash containers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Hash/CityHash.h"
#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Hash/SpookyHash.h"
#include "Runtime/Core/Hash/XXHash.h"

namespace
{
// Bit-at-a-time CRC-32: the definition the table-driven code must agree with.
UInt32 ReferenceCrc32(const UInt8* p, size_t n)
{
    UInt32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
    {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

std::vector<UInt8> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<UInt8> bytes(n);
    for (UInt8& b : bytes)
        b = static_cast<UInt8>(rng());
    return bytes;
}
} // namespace

TEST(CRC32, PublishedValuesAndEveryEntryPointAgree)
{
    struct Case
    {
        const char* text;
        UInt32 expected;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
    {
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), c.text, n)), c.expected) << c.text;
        EXPECT_EQ(Crc32::Finish(Crc32::UpdateBytes(Crc32::Begin(), c.text, n)), c.expected) << c.text;
        // The animation callers: start from all ones, complement themselves.
        EXPECT_EQ(~Crc32::Update(0xFFFFFFFFu, c.text, c.text + n), c.expected) << c.text;
    }
}

TEST(CRC32, ChainedUpdatesEqualOnePassAtEverySplit)
{
    const std::vector<UInt8> data = RandomBytes(1000, 3);
    const UInt32 whole = ReferenceCrc32(data.data(), data.size());
    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), data.data(), data.size())), whole);
    // Splits at every offset of the first bytes exercise each alignment of the 4-byte loop.
    for (size_t split : {0, 1, 2, 3, 4, 5, 7, 8, 13, 500, 999, 1000})
    {
        UInt32 running = Crc32::Begin();
        running = Crc32::Update(running, data.data(), data.data() + split);
        running = Crc32::UpdateBytes(running, data.data() + split, data.size() - split);
        EXPECT_EQ(Crc32::Finish(running), whole) << "split " << split;
    }
    for (size_t n = 0; n < 40; ++n)
        EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), data.data() + 1, n)), ReferenceCrc32(data.data() + 1, n))
            << n;
}

TEST(SpookyHash, ReferenceTableVectors)
{
    // Hash32 of the bytes 128, 129, ... with seed 0, from the V2 reference test table; the lengths
    // cover the short path (< 192 bytes, every remainder branch) and the long path with and
    // without a partial last block.
    UInt8 buf[512];
    for (int i = 0; i < 512; ++i)
        buf[i] = static_cast<UInt8>(i + 128);
    struct Case
    {
        size_t length;
        UInt32 expected;
    };
    const Case cases[] = {
        {0, 0x6bf50919u},   {1, 0x70de1d26u},   {2, 0xa2b37298u},   {3, 0x35bc5fbfu},   {4, 0x8223b279u},
        {5, 0x5bcb315eu},   {6, 0x53fe88a1u},   {7, 0xf9f1a233u},   {8, 0xee193982u},   {11, 0x9ed60886u},
        {12, 0x5f23d1dau},  {15, 0x83ec01f9u},  {16, 0xf274736cu},  {31, 0x027bca7cu},  {32, 0xe5cfc8b6u},
        {33, 0xce01d9d7u},  {95, 0x3abae1cbu},  {96, 0x1499b81au},  {191, 0xe13d9e19u}, {192, 0x77e012bdu},
        {193, 0x2d05114cu}, {287, 0xc22c642du}, {288, 0x47880140u}, {300, 0x37e2b1dau}, {511, 0xcc1c8250u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpookyHash::Hash32(buf, c.length, 0), c.expected) << "length " << c.length;
}

TEST(SpookyHash, SeedsChainAcrossCalls)
{
    struct Case
    {
        const char* text;
        UInt64 seed1, seed2;
        UInt64 expected1, expected2;
    };
    // 128-bit results (little-endian words) of the reference implementation.
    const Case cases[] = {
        {"Test Message", 0, 0, 0x7e9360b617291d79ull, 0xde1211d09ed7e092ull},
        {"Test message", 3141592653589793238ull, 2718281828459045235ull, 0x41a60356ca3495abull,
         0x1d98b8c16eae69c3ull},
        {"The quick brown fox", 0, 0, 0x135ecd3a4ccc0db6ull, 0x967db5b3f900b2b9ull},
    };
    for (const Case& c : cases)
    {
        UInt64 h1 = c.seed1, h2 = c.seed2;
        SpookyHash::Hash128(c.text, std::strlen(c.text), &h1, &h2);
        EXPECT_EQ(h1, c.expected1) << c.text;
        EXPECT_EQ(h2, c.expected2) << c.text;
    }
    // A second call continues from the first call's result (long path).
    UInt8 block[250];
    for (int i = 0; i < 250; ++i)
        block[i] = static_cast<UInt8>(i * 31);
    UInt64 h1 = 0, h2 = 0;
    SpookyHash::Hash128("The quick brown fox", 19, &h1, &h2);
    SpookyHash::Hash128(block, sizeof(block), &h1, &h2);
    EXPECT_EQ(h1, 0xa1cd318ce265d2f0ull);
    EXPECT_EQ(h2, 0xadd3e61fdba46573ull);
    // The 64- and 32-bit forms are the first word of the 128-bit hash with both seeds equal.
    UInt64 s1 = 5, s2 = 5;
    SpookyHash::Hash128(block, sizeof(block), &s1, &s2);
    EXPECT_EQ(SpookyHash::Hash64(block, sizeof(block), 5), s1);
    EXPECT_EQ(SpookyHash::Hash32(block, sizeof(block), 5), static_cast<UInt32>(s1));
}

TEST(CityHash64, ReferenceTestDataVectors)
{
    // The reference test harness hashes `length` bytes at offset length * length of this
    // pseudo-random buffer; the lengths cover every size class of the algorithm.
    static std::vector<UInt8> data(1 << 20);
    const UInt64 k0 = 0xc3a5c85c97cb3127ull;
    UInt64 a = 9, b = 777;
    for (size_t i = 0; i < data.size(); ++i)
    {
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * k0;
        b = (b ^ (b >> 41)) * k0 + i;
        data[i] = static_cast<UInt8>(b >> 37);
    }
    struct Case
    {
        size_t length;
        UInt64 expected;
    };
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404full},   {1, 0x541150e87f415e96ull},   {2, 0x0f3786a4b25827c1ull},
        {3, 0xef923a7a1af78eabull},   {4, 0x11df592596f41d88ull},   {5, 0x831f448bdc5600b3ull},
        {7, 0x1b5a063fb4c7f9f1ull},   {8, 0xa0f10149a0e538d6ull},   {9, 0xfb8d9c70660b910bull},
        {15, 0x44473e03be306c88ull},  {16, 0x03ead5f21d344056ull},  {17, 0x6abbfde37ee03b5bull},
        {31, 0x55bdb0e71e3edebdull},  {32, 0x0782fa1b08b475e7ull},  {33, 0xc5dc19b876d37a80ull},
        {63, 0x12807833c463737cull},  {64, 0xe88419922b87176full},  {65, 0x105191e0ec8f7f60ull},
        {127, 0xcbaa3cb8f64f54e0ull}, {128, 0xb2e23e8116c2ba9full}, {129, 0x8aa77f52d7868eb9ull},
        {200, 0x07fc98006e25cac9ull}, {299, 0x76a01ca05ae918b5ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CityHash64(data.data() + c.length * c.length, c.length), c.expected)
            << "length " << c.length;
    EXPECT_EQ(CityHash64(data.data(), data.size()), 0x5fb5e48ac7b7fa4full);
}

TEST(XXH32, PublishedVectorsAndEngineSeed)
{
    EXPECT_EQ(ComputeXXH32("", 0, 0), 0x02CC5D05u);
    EXPECT_EQ(ComputeXXH32("abc", 3, 0), 0x32D153FFu);
    EXPECT_EQ(kXXH32EngineSeed, 0x8F37154Bu);
    // The default is the engine seed, and the seed matters.
    const char* key = "render-texture-descriptor";
    EXPECT_EQ(ComputeXXH32(key, std::strlen(key)), ComputeXXH32(key, std::strlen(key), 0x8F37154Bu));
    EXPECT_NE(ComputeXXH32(key, std::strlen(key)), ComputeXXH32(key, std::strlen(key), 0));
}

TEST(FNV1a32, PublishedVectors)
{
    struct Case
    {
        const char* text;
        UInt32 expected;
    };
    const Case cases[] = {{"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"foobar", 0xBF9CF968u}};
    for (const Case& c : cases)
        EXPECT_EQ(FNV1a32(c.text, std::strlen(c.text)), c.expected) << c.text;
    // Chaining through the running value equals one pass.
    EXPECT_EQ(FNV1a32("bar", 3, FNV1a32("foo", 3)), 0xBF9CF968u);
}

TEST(HashFunctions, IntegerAndPointerHashes)
{
    // The integer mix is a bijection: no two 32-bit keys share a hash word before masking.
    std::unordered_set<UInt32> seen;
    for (UInt32 k = 0; k < 200000; ++k)
        seen.insert(HashInteger32(k * 2654435761u));
    EXPECT_EQ(seen.size(), 200000u);
    // Consecutive keys spread over the low bits the table masks with.
    int counts[64] = {};
    for (UInt32 k = 0; k < 64 * 256; ++k)
        ++counts[(HashInteger32(k) >> 2) & 63];
    for (int c : counts)
    {
        EXPECT_GT(c, 256 / 2);
        EXPECT_LT(c, 256 * 2);
    }

    struct PointerCase
    {
        uintptr_t address;
        UInt32 expected;
    };
    const PointerCase pointerCases[] = {
        {0x0, 0x0},
        {0x1, 0x5497FDB4},     // multiplier with the low two bits cleared
        {0x100000000ull, 0x0}, // the product's high half is dropped
        {0x10, 0x497FDB50},    // (0x5497FDB5 << 4) truncated to 32 bits
    };
    for (const PointerCase& c : pointerCases)
        EXPECT_EQ(HashPointer(reinterpret_cast<const void*>(c.address)), c.expected) << c.address;
}
