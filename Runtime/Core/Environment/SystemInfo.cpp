// UUIDs, process ID and device identifier on Linux.
#include "Runtime/Core/Environment/SystemInfo.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Platform/Ticks.h"

namespace
{
std::atomic<UInt64> s_uuidFallbackCounter{0};
std::atomic<bool> s_uuidFallbackWarned{false};

// True when all `size` bytes were read.
bool SystemInfo_ReadRandomDevice(const char* path, int extraFlags, UInt8* out, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got > 0)
            done += static_cast<size_t>(got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(fd);
    return done == size;
}

UInt64 SystemInfo_SplitMix(UInt64& state)
{
    UInt64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool SystemInfo_ReadFirstLine(const char* path, char* buffer, size_t size)
{
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    const bool ok = std::fgets(buffer, static_cast<int>(size), file) != nullptr;
    std::fclose(file);
    if (!ok)
        return false;
    size_t length = std::strlen(buffer);
    while (length > 0 &&
           (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' '))
        buffer[--length] = '\0';
    return length > 0;
}
} // namespace

void NewUUIDBytes(UInt8 outBytes[16])
{
    if (!SystemInfo_ReadRandomDevice("/dev/urandom", 0, outBytes, 16) &&
        !SystemInfo_ReadRandomDevice("/dev/random", O_NONBLOCK, outBytes, 16))
    {
        if (!s_uuidFallbackWarned.exchange(true))
            LOG_WARNING(
                "No random device could be read; UUIDs are derived from the clocks and the process ID");
        UInt64 state = GetPlatformTicks() ^ (GetSystemTimeTicks() << 1) ^
                       (static_cast<UInt64>(::getpid()) << 48) ^
                       (s_uuidFallbackCounter.fetch_add(1) * 0xD6E8FEB86659FD93ull);
        const UInt64 first = SystemInfo_SplitMix(state);
        const UInt64 second = SystemInfo_SplitMix(state);
        std::memcpy(outBytes, &first, 8);
        std::memcpy(outBytes + 8, &second, 8);
    }
    // Version 4 (random) and the RFC 4122 variant, as the platform's UUID generator produces.
    outBytes[6] = static_cast<UInt8>((outBytes[6] & 0x0F) | 0x40);
    outBytes[8] = static_cast<UInt8>((outBytes[8] & 0x3F) | 0x80);
}

UInt32 GetCurrentProcessID()
{
    return static_cast<UInt32>(::getpid());
}

core::string GetDeviceIdentifier()
{
    char buffer[256];
    if (SystemInfo_ReadFirstLine("/etc/machine-id", buffer, sizeof(buffer)) ||
        SystemInfo_ReadFirstLine("/var/lib/dbus/machine-id", buffer, sizeof(buffer)))
        return core::string(buffer);
    return core::string();
}
