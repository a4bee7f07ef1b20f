// Table-driven CRC-32, four bytes per step ("slicing by 4"): four 256-entry tables built at
// compile time from the reflected polynomial, so the result is the same on every target.
#include "Runtime/Core/Hash/CRC32.h"

namespace
{
struct Crc32Tables
{
    UInt32 t[4][256];
};

constexpr Crc32Tables Crc32BuildTables()
{
    Crc32Tables tables{};
    for (UInt32 i = 0; i < 256; ++i)
    {
        UInt32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        tables.t[0][i] = c;
    }
    for (UInt32 i = 0; i < 256; ++i)
        for (int s = 1; s < 4; ++s)
            tables.t[s][i] = (tables.t[s - 1][i] >> 8) ^ tables.t[0][tables.t[s - 1][i] & 0xFF];
    return tables;
}

constexpr Crc32Tables s_crc32Tables = Crc32BuildTables();
} // namespace

UInt32 CRC32Update(UInt32 running, const void* data, size_t size)
{
    const UInt8* p = static_cast<const UInt8*>(data);
    const auto& t = s_crc32Tables.t;
    UInt32 c = running;
    while (size >= 4)
    {
        // Byte-wise assembly keeps this independent of alignment and byte order.
        c ^= UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
        p += 4;
        size -= 4;
    }
    while (size--)
        c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
    return c;
}
