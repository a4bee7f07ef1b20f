// CityHash64 (version 1.1 of the published algorithm): a 64-bit non-cryptographic hash, used for
// the analytics session id. Input is read as little-endian words regardless of alignment.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

UInt64 CityHash64(const void* data, size_t size);
