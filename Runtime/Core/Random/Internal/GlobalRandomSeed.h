// The seeding steps behind SeedGlobalRandom, with the device paths as parameters so tests can take
// the fallback path. Private to the random module and its tests.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Reads exactly 16 bytes from `path` (non-blocking when asked); false when fewer could be read.
bool GlobalRandom_ReadDevice(const char* path, bool nonBlocking, UInt8* out16);
// The fallback: SpookyHash-128 of a block of run- and call-specific values.
void GlobalRandom_HashFallback(const char* engineVersion, UInt8* out16);
// SeedGlobalRandom with other device paths.
void GlobalRandom_Seed(const char* primaryDevice, const char* secondaryDevice, const char* engineVersion,
                       UInt8* out16);
