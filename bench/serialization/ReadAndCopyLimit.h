// The physical limit of reading objects from a serialized file: the whole file with one read(),
// then one memcpy of each object's bytes (ranges: absolute start and size of each object).
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Core/Platform/PlatformTypes.h"

inline void ReadFileAndCopyObjects(benchmark::State& state, const std::string& path,
                                   const std::vector<std::pair<UInt32, UInt32>>& ranges, size_t largestObject)
{
    std::vector<UInt8> buffer;
    std::vector<UInt8> object(largestObject);
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        const off_t size = lseek(fd, 0, SEEK_END);
        lseek(fd, 0, SEEK_SET);
        buffer.resize(size_t(size));
        if (read(fd, buffer.data(), buffer.size()) != size)
            state.SkipWithError("short read");
        close(fd);
        for (const auto& range : ranges)
        {
            std::memcpy(object.data(), buffer.data() + range.first, range.second);
            benchmark::DoNotOptimize(object.data());
        }
    }
}
