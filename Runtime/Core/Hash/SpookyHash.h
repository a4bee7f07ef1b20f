// SpookyHash V2: a fast 128-bit non-cryptographic hash (analytics data-block ids, GI hashing, the
// sprite atlas' render-data keys, the fallback seed of the global random state). The two 64-bit
// seeds are read and overwritten with the result, so a second call continues from the first.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

namespace SpookyHash
{
// Reads *seed1/*seed2 as the seed and stores the 128-bit result there.
void Hash128(const void* data, size_t size, UInt64* seed1, UInt64* seed2);
// The first 64 (or 32) bits of Hash128 with both seeds set to `seed`.
UInt64 Hash64(const void* data, size_t size, UInt64 seed);
UInt32 Hash32(const void* data, size_t size, UInt32 seed);
} // namespace SpookyHash
