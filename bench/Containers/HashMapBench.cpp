// core::hash_map against std::unordered_map: insert into an empty table (growth included), find of
// present and of absent keys, and erase, at 1k and 1M distinct random 32-bit keys. Each engine
// benchmark is registered next to its standard-library peer; divide the two times for the ratio.
// Each container uses its default hash (integer mix here, identity for the standard one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/Core/Containers/hash_map.h"

namespace
{
typedef core::hash_map<SInt32, SInt32> CoreMap;
typedef std::unordered_map<SInt32, SInt32> StdMap;

// Distinct keys; the second half are never inserted (for misses).
const std::vector<SInt32>& Keys(size_t count)
{
    static std::vector<SInt32> small, large;
    std::vector<SInt32>& keys = count <= 1000 ? small : large;
    if (keys.empty())
    {
        std::mt19937 rng(static_cast<unsigned>(count));
        std::unordered_set<SInt32> seen;
        while (keys.size() < count * 2)
        {
            const SInt32 k = static_cast<SInt32>(rng());
            if (seen.insert(k).second)
                keys.push_back(k);
        }
    }
    return keys;
}

template <typename Map>
void Fill(Map& map, const std::vector<SInt32>& keys, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        map.insert({keys[i], static_cast<SInt32>(i)});
}

template <typename Map>
void BM_Insert(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<SInt32>& keys = Keys(count);
    for (auto _ : state)
    {
        Map map;
        Fill(map, keys, count);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

template <typename Map>
void BM_FindHit(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<SInt32>& keys = Keys(count);
    Map map;
    Fill(map, keys, count);
    std::vector<SInt32> order(keys.begin(), keys.begin() + count);
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    for (auto _ : state)
    {
        SInt64 sum = 0;
        for (SInt32 k : order)
            sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

template <typename Map>
void BM_FindMiss(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<SInt32>& keys = Keys(count);
    Map map;
    Fill(map, keys, count);
    for (auto _ : state)
    {
        size_t found = 0;
        for (size_t i = count; i < 2 * count; ++i)
            found += map.find(keys[i]) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

template <typename Map>
void BM_Erase(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<SInt32>& keys = Keys(count);
    for (auto _ : state)
    {
        state.PauseTiming();
        Map map;
        Fill(map, keys, count);
        state.ResumeTiming();
        for (size_t i = 0; i < count; ++i)
            map.erase(keys[i]);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        {
            Map done(std::move(map)); // free outside the timed part
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
} // namespace

#define KOVRA_HASH_BENCH_PAIR(fn)                                                                            \
    BENCHMARK_TEMPLATE(fn, CoreMap)->Arg(1000)->Unit(benchmark::kMicrosecond);                               \
    BENCHMARK_TEMPLATE(fn, StdMap)->Arg(1000)->Unit(benchmark::kMicrosecond);                                \
    BENCHMARK_TEMPLATE(fn, CoreMap)->Arg(1000000)->Unit(benchmark::kMillisecond);                            \
    BENCHMARK_TEMPLATE(fn, StdMap)->Arg(1000000)->Unit(benchmark::kMillisecond)

KOVRA_HASH_BENCH_PAIR(BM_Insert);
KOVRA_HASH_BENCH_PAIR(BM_FindHit);
KOVRA_HASH_BENCH_PAIR(BM_FindMiss);
KOVRA_HASH_BENCH_PAIR(BM_Erase);
