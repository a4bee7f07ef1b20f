// XXH32 with the engine's seed: the content hash of device caches, the temporary-texture pool, the
// sprite atlas, analytics and string keys of hash maps. Kept out of line so <xxhash.h> does not
// spread through the tree.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

inline constexpr UInt32 kXXH32EngineSeed = 0x8F37154Bu;

UInt32 ComputeXXH32(const void* data, size_t size, UInt32 seed = kXXH32EngineSeed);
