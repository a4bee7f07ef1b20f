// Forwards to the system xxHash library.
#include "Runtime/Core/Hash/XXHash.h"

#include <xxhash.h>

UInt32 ComputeXXH32(const void* data, size_t size, UInt32 seed)
{
    return XXH32(data, size, seed);
}
