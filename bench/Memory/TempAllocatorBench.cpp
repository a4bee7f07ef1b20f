// Temporary allocation against malloc/free. Each pattern runs the same sizes through malloc/free
// and through the engine's temporary paths, so each engine figure reads as a ratio to its malloc
// neighbour: Single (one block, freed at once), Nested16 (16 blocks freed in reverse, the scope
// pattern) and, with 4 threads, the same single pattern under concurrency.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TempAllocation.h"

namespace
{
inline void TempBench_Touch(void* p)
{
    static_cast<volatile char*>(p)[0] = 1;
    benchmark::DoNotOptimize(p);
}

void BM_Single_MallocFree(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = std::malloc(size);
        TempBench_Touch(p);
        std::free(p);
    }
}

void BM_Single_StackAllocator(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    StackAllocator stack(kDefaultThreadTempAllocatorSize);
    for (auto _ : state)
    {
        void* p = stack.Allocate(size, 16, kMemTempAlloc);
        TempBench_Touch(p);
        stack.Deallocate(p);
    }
}

void BM_Single_AllocateTempAlloc(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = AllocateMemory(size, 16, kMemTempAlloc);
        TempBench_Touch(p);
        FreeMemory(p, kMemTempAlloc);
    }
}

void BM_Single_TempAllocationScope(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        TempAllocationScope scope(size);
        TempBench_Touch(scope.GetData());
    }
}

void BM_Single_AllocateTempJobAlloc(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = AllocateMemory(size, 16, kMemTempJobAlloc);
        TempBench_Touch(p);
        FreeMemory(p, kMemTempJobAlloc);
    }
}

void BM_Single_AllocateHeapLabel(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = AllocateMemory(size, 16, kMemDefault);
        TempBench_Touch(p);
        FreeMemory(p, kMemDefault);
    }
}

const int kNestedDepth = 16;

void BM_Nested16_MallocFree(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kNestedDepth];
    for (auto _ : state)
    {
        for (int i = 0; i < kNestedDepth; ++i)
        {
            blocks[i] = std::malloc(size + size_t(i) * 8);
            TempBench_Touch(blocks[i]);
        }
        for (int i = kNestedDepth; i-- > 0;)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kNestedDepth);
}

void BM_Nested16_AllocateTempAlloc(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kNestedDepth];
    for (auto _ : state)
    {
        for (int i = 0; i < kNestedDepth; ++i)
        {
            blocks[i] = AllocateMemory(size + size_t(i) * 8, 16, kMemTempAlloc);
            TempBench_Touch(blocks[i]);
        }
        for (int i = kNestedDepth; i-- > 0;)
            FreeMemory(blocks[i], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kNestedDepth);
}
} // namespace

// 64 and 1024 bytes: typical scratch; 3000: just past the scope's stack threshold.
BENCHMARK(BM_Single_MallocFree)->Arg(64)->Arg(1024)->Arg(3000);
BENCHMARK(BM_Single_StackAllocator)->Arg(64)->Arg(1024)->Arg(3000);
BENCHMARK(BM_Single_AllocateTempAlloc)->Arg(64)->Arg(1024)->Arg(3000);
BENCHMARK(BM_Single_TempAllocationScope)->Arg(64)->Arg(1024)->Arg(3000);
BENCHMARK(BM_Single_AllocateTempJobAlloc)->Arg(64)->Arg(1024)->Arg(3000);
BENCHMARK(BM_Single_AllocateHeapLabel)->Arg(64)->Arg(1024)->Arg(3000);
BENCHMARK(BM_Nested16_MallocFree)->Arg(64)->Arg(1024);
BENCHMARK(BM_Nested16_AllocateTempAlloc)->Arg(64)->Arg(1024);
BENCHMARK(BM_Single_MallocFree)->Arg(1024)->Threads(4)->UseRealTime();
BENCHMARK(BM_Single_AllocateTempAlloc)->Arg(1024)->Threads(4)->UseRealTime();
BENCHMARK(BM_Single_AllocateTempJobAlloc)->Arg(1024)->Threads(4)->UseRealTime();
BENCHMARK(BM_Single_AllocateHeapLabel)->Arg(1024)->Threads(4)->UseRealTime();
