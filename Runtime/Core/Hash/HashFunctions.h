// Small hashes for lookups: the 32-bit integer mix used for integer keys, the pointer hash, FNV-1a,
// and the core::hash / core::equal_to functors the open-addressing containers take their key hash
// and equality from. Other modules add core::hash specialisations for their key types (strings do).
// Only the hash tables' buckets care that these are 32-bit: they keep the top 30 bits of the value.
#pragma once
#include <type_traits>

#include "Runtime/Core/Platform/PlatformTypes.h"

// Robert Jenkins' 32-bit integer hash (six add/xor-shift rounds): every input bit affects the low
// bits the tables mask with, so sequential ids spread over the buckets.
inline UInt32 HashInteger32(UInt32 a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

// 64-bit keys are folded to 32 bits first so both halves count.
inline UInt32 HashInteger64(UInt64 value)
{
    return HashInteger32(static_cast<UInt32>(value ^ (value >> 32)));
}

// Low 32 bits of (address * 0x5497FDB5), low two bits cleared (allocations are aligned, the
// multiply moves the varying middle bits up).
inline UInt32 HashPointer(const void* pointer)
{
    const UInt64 product = static_cast<UInt64>(reinterpret_cast<uintptr_t>(pointer)) * 0x5497FDB5ull;
    return static_cast<UInt32>(product) & ~3u;
}

inline constexpr UInt32 kFNV1a32Basis = 0x811C9DC5u;
inline constexpr UInt32 kFNV1a32Prime = 16777619u;

// FNV-1a over the bytes; chains through `hash` (start with kFNV1a32Basis).
inline UInt32 FNV1a32(const void* data, size_t size, UInt32 hash = kFNV1a32Basis)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * kFNV1a32Prime;
    return hash;
}

namespace core
{
// Key hash for the engine's hash containers; specialise for new key types.
template <typename T>
struct hash;

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) struct hash<T>
{
    UInt32 operator()(T value) const
    {
        if constexpr (sizeof(T) > 4)
            return HashInteger64(static_cast<UInt64>(value));
        else
            return HashInteger32(static_cast<UInt32>(value));
    }
};

template <typename T>
struct hash<T*>
{
    UInt32 operator()(const T* pointer) const { return HashPointer(pointer); }
};

template <typename T>
struct equal_to
{
    bool operator()(const T& a, const T& b) const { return a == b; }
};
} // namespace core
