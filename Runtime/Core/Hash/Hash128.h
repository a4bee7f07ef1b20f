// 128-bit content hash: type hashes and script IDs in serialized files, asset-bundle identity.
// Stored as 16 bytes; serialized as "bytes[0]" .. "bytes[15]".
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct Hash128
{
    union
    {
        UInt8 bytes[16];
        UInt32 u32[4];
        UInt64 u64[2];
    } hashData = {};

    constexpr Hash128() = default;
    Hash128(UInt64 lo, UInt64 hi)
    {
        hashData.u64[0] = lo;
        hashData.u64[1] = hi;
    }
    bool IsValid() const { return hashData.u64[0] != 0 || hashData.u64[1] != 0; }
    friend bool operator==(const Hash128& a, const Hash128& b)
    {
        return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
    }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        return a.hashData.u64[1] != b.hashData.u64[1] ? a.hashData.u64[1] < b.hashData.u64[1]
                                                      : a.hashData.u64[0] < b.hashData.u64[0];
    }
};
static_assert(sizeof(Hash128) == 16);
