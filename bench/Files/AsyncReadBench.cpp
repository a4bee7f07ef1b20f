// Throughput of AsyncReadManager reading a 256 MiB file in chunks, next to plain read() calls in a
// loop over the same file into the same destination. The file is written in each benchmark's
// setup under /tmp and removed in its teardown; after the write it sits in the page cache, so the
// figures compare per-request overhead and copying, not the disk.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Threads/Semaphore.h"

namespace
{
constexpr size_t kFileBytes = 256u << 20;

std::string BenchFilePath()
{
    return "/tmp/kovra-asyncread-bench-" + std::to_string(getpid()) + ".bin";
}

struct BenchData
{
    char* destination = nullptr;
};
BenchData s_data;

void CreateBenchFile(const benchmark::State&)
{
    const std::string path = BenchFilePath();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        abort();
    std::string block(1u << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 31);
    for (size_t written = 0; written < kFileBytes; written += block.size())
        fwrite(block.data(), 1, block.size(), file);
    fclose(file);
    // One read pass first, so every benchmark starts with the file in the page cache.
    const int descriptor = open(path.c_str(), O_RDONLY);
    std::string sink(1u << 20, '\0');
    while (read(descriptor, sink.data(), sink.size()) > 0)
    {
    }
    close(descriptor);
    s_data.destination = static_cast<char*>(malloc(kFileBytes));
    memset(s_data.destination, 1, kFileBytes); // fault the pages in before timing
}

void RemoveBenchFile(const benchmark::State&)
{
    unlink(BenchFilePath().c_str());
    free(s_data.destination);
    s_data.destination = nullptr;
}

void BM_ReadLoop(benchmark::State& state)
{
    const size_t chunk = static_cast<size_t>(state.range(0));
    const std::string path = BenchFilePath();
    for (auto _ : state)
    {
        const int descriptor = open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (done < kFileBytes)
        {
            const ssize_t n = read(descriptor, s_data.destination + done, chunk);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(descriptor);
        if (done != kFileBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(s_data.destination);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

struct AsyncBenchBatch
{
    std::atomic<size_t> remaining{0};
    std::atomic<size_t> failed{0};
    PlatformSemaphore allDone;
};

void AsyncBench_Completed(AsyncReadCommand& command, SInt32 status)
{
    AsyncBenchBatch* batch = static_cast<AsyncBenchBatch*>(command.userData);
    if (status != AsyncReadCommand::kStatusDone)
        ++batch->failed;
    if (--batch->remaining == 0)
        batch->allDone.Signal();
}

void BM_AsyncReadManager(benchmark::State& state)
{
    const size_t chunk = static_cast<size_t>(state.range(0));
    const size_t count = kFileBytes / chunk;
    const std::string path = BenchFilePath();
    AsyncReadManager manager;
    AsyncReadCommand* commands = new AsyncReadCommand[count];
    AsyncBenchBatch batch;
    for (size_t i = 0; i < count; ++i)
    {
        commands[i].path = path.c_str();
        commands[i].buffer = s_data.destination + i * chunk;
        commands[i].size = chunk;
        commands[i].offset = i * chunk;
        commands[i].userData = &batch;
        commands[i].callback = AsyncBench_Completed;
    }
    for (auto _ : state)
    {
        batch.remaining = count;
        for (size_t i = 0; i < count; ++i)
            manager.QueueRead(commands[i]);
        batch.allDone.Wait();
        // Files stay cached between iterations like they would between a game's reads; closing
        // here makes each iteration pay one open, as the read() loop does.
        manager.CloseCachedFile(path.c_str());
        benchmark::DoNotOptimize(s_data.destination);
    }
    // Spot-check that the bytes really arrived where they belong.
    for (size_t offset = 0; offset < kFileBytes; offset += 12345677)
    {
        if (s_data.destination[offset] != static_cast<char>((offset % (1u << 20)) * 31))
            state.SkipWithError("wrong bytes");
    }
    if (batch.failed.load() != 0)
        state.SkipWithError("failed reads");
    delete[] commands;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}
} // namespace

BENCHMARK(BM_ReadLoop)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Setup(CreateBenchFile)
    ->Teardown(RemoveBenchFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_AsyncReadManager)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Setup(CreateBenchFile)
    ->Teardown(RemoveBenchFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
