// Feeds arbitrary bytes to the boot configuration reader as a "boot.config" file, then asks for
// options the way start-up code does. The reader goes through the file system, so each input is
// written to one scratch file first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Player/BootConfig.h"

namespace
{
const std::string& BootConfigFuzz_ScratchPath()
{
    static const std::string s_path = []
    {
        char pattern[] = "/tmp/kovra_boot_config_fuzz_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            abort();
        close(fd);
        return std::string(pattern);
    }();
    return s_path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = BootConfigFuzz_ScratchPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    static const char* const kArgs[] = {"-batchmode", "-gfx-threads=2", "-log", "player.log"};
    BootConfig config;
    if (!ReadBootConfigFile(config, kArgs, 4, path.c_str()))
        return 0;
    // The first line's name, whatever it is, plus the usual queries.
    std::string firstName(reinterpret_cast<const char*>(data), size);
    firstName = firstName.substr(0, firstName.find_first_of("=\r\n"));
    firstName = firstName.substr(0, firstName.find('\0'));
    for (const char* name : {firstName.c_str(), "gfx-threads", "log", "batchmode", ""})
    {
        (void)config.HasKey(name);
        for (size_t i = 0; i < config.GetValueCount(name) && i < 4; ++i)
            (void)config.GetValue(name, i);
        (void)config.ParseBool(name, true);
        (void)config.ParseUInt32(name, 7);
    }
    return 0;
}
