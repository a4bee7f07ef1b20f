// Seeding of the global random state. The device read is the normal path; the fallback only has
// to make two processes (and two calls in one process) start differently, hence the mix of clocks,
// process id and an atomically raised counter.
#include "Runtime/Core/Random/GlobalRandom.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "GlobalRandomSeed.h"
#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Hash/SpookyHash.h"
#include "Runtime/Core/Platform/Ticks.h"

namespace
{
std::atomic<UInt32> s_globalRandomCounter{0};

UInt32 GlobalRandom_HashText(const char* text)
{
    return text ? FNV1a32(text, std::strlen(text)) : 0;
}

// The machine's identifier text (systemd's machine id); empty when the system has none.
UInt32 GlobalRandom_DeviceIdentifierHash()
{
    char text[64] = {};
    const int fd = open("/etc/machine-id", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    return got > 0 ? FNV1a32(text, static_cast<size_t>(got)) : 0;
}
} // namespace

bool GlobalRandom_ReadDevice(const char* path, bool nonBlocking, UInt8* out16)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0));
    if (fd < 0)
        return false;
    size_t have = 0;
    while (have < 16)
    {
        const ssize_t got = read(fd, out16 + have, 16 - have);
        if (got <= 0)
            break; // error, would block, or end of file: whatever came is not enough
        have += static_cast<size_t>(got);
    }
    close(fd);
    return have == 16;
}

void GlobalRandom_HashFallback(const char* engineVersion, UInt8* out16)
{
    struct
    {
        UInt64 timeOfDaySeconds;
        UInt64 timeOfDayMicroseconds;
        UInt64 monotonicTicks;
        UInt32 versionHash;
        UInt32 counter;
        UInt32 processId;
        UInt32 deviceHash;
    } block;
    std::memset(&block, 0, sizeof(block));
    timeval now = {};
    gettimeofday(&now, nullptr);
    block.timeOfDaySeconds = static_cast<UInt64>(now.tv_sec);
    block.timeOfDayMicroseconds = static_cast<UInt64>(now.tv_usec);
    block.monotonicTicks = GetPlatformTicks();
    block.versionHash = GlobalRandom_HashText(engineVersion);
    block.counter = s_globalRandomCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    block.processId = static_cast<UInt32>(getpid());
    block.deviceHash = GlobalRandom_DeviceIdentifierHash();

    UInt64 h1 = 0;
    UInt64 h2 = 0;
    SpookyHash::Hash128(&block, sizeof(block), &h1, &h2);
    std::memcpy(out16, &h1, 8);
    std::memcpy(out16 + 8, &h2, 8);
}

void GlobalRandom_Seed(const char* primaryDevice, const char* secondaryDevice, const char* engineVersion,
                       UInt8* out16)
{
    if (GlobalRandom_ReadDevice(primaryDevice, false, out16))
        return;
    if (GlobalRandom_ReadDevice(secondaryDevice, true, out16))
        return;
    GlobalRandom_HashFallback(engineVersion, out16);
}

void SeedGlobalRandom(void* outState16, const char* engineVersion)
{
    GlobalRandom_Seed("/dev/urandom", "/dev/random", engineVersion, static_cast<UInt8*>(outState16));
}
