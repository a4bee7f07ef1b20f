// Seed of the process-wide random state: 16 bytes from the system's random device, or, where no
// device gives 16 bytes, a 128-bit hash of values that differ between runs and between calls.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Fills outState16 (16 bytes) from "/dev/urandom", else "/dev/random" opened non-blocking, else
// the fallback hash (time of day, monotonic clock, engine version text, a process-wide counter, the
// process id and the device identifier). `engineVersion` may be null.
void SeedGlobalRandom(void* outState16, const char* engineVersion = nullptr);
