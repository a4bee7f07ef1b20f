// CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, start value all ones, complemented at the
// end), used for animation path and attribute ids, property-name ids and data checks. The running
// value can be continued over several ranges before it is finished: hashing "ab" then "c" equals
// hashing "abc". Two spellings of the same entry points exist because callers use both.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

inline constexpr UInt32 kCRC32Start = 0xFFFFFFFFu;

// C-style entry points: crc = CRC32Begin(); crc = CRC32Update(crc, ...); result = CRC32End(crc).
inline UInt32 CRC32Begin()
{
    return kCRC32Start;
}
UInt32 CRC32Update(UInt32 running, const void* data, size_t size);
inline UInt32 CRC32End(UInt32 running)
{
    return ~running;
}

// The same algorithm for callers that hold a running value and complement it themselves.
namespace Crc32
{
inline UInt32 Begin()
{
    return kCRC32Start;
}
inline UInt32 UpdateBytes(UInt32 running, const void* data, size_t size)
{
    return CRC32Update(running, data, size);
}
// The bytes [first, last).
inline UInt32 Update(UInt32 running, const void* first, const void* last)
{
    return CRC32Update(
        running, first,
        static_cast<size_t>(static_cast<const UInt8*>(last) - static_cast<const UInt8*>(first)));
}
inline UInt32 Finish(UInt32 running)
{
    return ~running;
}
} // namespace Crc32
