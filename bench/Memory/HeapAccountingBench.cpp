// The heap path's accounting under contention: 1, 4 and 8 threads allocate and free under one
// shared label, next to malloc/free doing the same work. Each engine figure reads as a ratio to its
// malloc neighbour with the same thread count; a growing ratio means the per-label counters, not
// the system heap, are what the threads queue on.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Core/Memory/Memory.h"

namespace
{
inline void HeapAccountingBench_Touch(void* p)
{
    static_cast<volatile char*>(p)[0] = 1;
    benchmark::DoNotOptimize(p);
}

void BM_SharedLabel_MallocFree(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = std::malloc(size);
        HeapAccountingBench_Touch(p);
        std::free(p);
    }
}

void BM_SharedLabel_AllocateHeapLabel(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = AllocateMemory(size, 16, kMemDefault);
        HeapAccountingBench_Touch(p);
        FreeMemory(p, kMemDefault);
    }
}

// Keeps 32 blocks live per thread and replaces one per iteration, so the label's live total moves
// up and down instead of returning to the same value each iteration.
const int kSharedLabelWindow = 32;

void BM_SharedLabelWindow32_MallocFree(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kSharedLabelWindow] = {};
    int next = 0;
    for (auto _ : state)
    {
        std::free(blocks[next]);
        blocks[next] = std::malloc(size + size_t(next) * 16);
        HeapAccountingBench_Touch(blocks[next]);
        next = (next + 1) % kSharedLabelWindow;
    }
    for (void* p : blocks)
        std::free(p);
}

void BM_SharedLabelWindow32_AllocateHeapLabel(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kSharedLabelWindow] = {};
    int next = 0;
    for (auto _ : state)
    {
        FreeMemory(blocks[next], kMemDefault);
        blocks[next] = AllocateMemory(size + size_t(next) * 16, 16, kMemDefault);
        HeapAccountingBench_Touch(blocks[next]);
        next = (next + 1) % kSharedLabelWindow;
    }
    for (void* p : blocks)
        FreeMemory(p, kMemDefault);
}
} // namespace

// 64 bytes: the common small object; 1024: a typical container buffer.
BENCHMARK(BM_SharedLabel_MallocFree)->Arg(64)->Arg(1024)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_SharedLabel_AllocateHeapLabel)
    ->Arg(64)
    ->Arg(1024)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_SharedLabelWindow32_MallocFree)->Arg(64)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_SharedLabelWindow32_AllocateHeapLabel)
    ->Arg(64)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();
