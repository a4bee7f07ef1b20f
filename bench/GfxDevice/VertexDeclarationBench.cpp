// A vertex-declaration cache hit (the path of every draw after warm-up) in both storage modes and
// through the MRU cache, next to a find in a standard hash map keyed by the same 56-byte layouts
// with the same hash. Divide the times for the ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
constexpr int kBenchLayouts = 64;

VertexChannelsInfo BenchLayout(int i)
{
    VertexChannelsInfo layout{};
    layout.channels[0] = {0, 0, 1, 3};
    layout.channels[3] = {static_cast<UInt8>(i % 4), static_cast<UInt8>(i * 4), 2, 2};
    return layout;
}

const std::vector<VertexChannelsInfo>& BenchLayouts()
{
    static std::vector<VertexChannelsInfo> layouts;
    if (layouts.empty())
        for (int i = 0; i < kBenchLayouts; ++i)
            layouts.push_back(BenchLayout(i));
    return layouts;
}

class BenchCache : public VertexDeclarationCache
{
public:
    explicit BenchCache(int mode) : VertexDeclarationCache(mode) {}
    ~BenchCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        return new VertexDeclaration(channels);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

struct LayoutHash
{
    size_t operator()(const VertexChannelsInfo& layout) const { return GfxGenericHash(layout); }
};

void CacheHit(benchmark::State& state, int mode)
{
    BenchCache cache(mode);
    const auto& layouts = BenchLayouts();
    for (const auto& layout : layouts)
        cache.GetVertexDeclaration(layout);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.GetVertexDeclaration(layouts[i]));
        i = (i + 1) % layouts.size();
    }
}

void BM_VertexDeclarationCacheHitLockFree(benchmark::State& state) { CacheHit(state, 2); }
void BM_VertexDeclarationCacheHitMap(benchmark::State& state) { CacheHit(state, 0); }

void BM_StdUnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<VertexChannelsInfo, VertexDeclaration*, LayoutHash> map;
    const auto& layouts = BenchLayouts();
    for (const auto& layout : layouts)
        map.emplace(layout, new VertexDeclaration(layout));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(layouts[i])->second);
        i = (i + 1) % layouts.size();
    }
    for (auto& entry : map)
        delete entry.second;
}

VertexDeclaration* BenchLookup(void* device, const VertexChannelsInfo& channels)
{
    return static_cast<BenchCache*>(device)->GetVertexDeclaration(channels);
}

// Two alternating layouts: the MRU's intended case (a batcher switching between a few formats).
void BM_VertexDeclarationMRUHit(benchmark::State& state)
{
    BenchCache cache(2);
    VertexDeclarationMRU mru;
    ResetVertexDeclarationMRU(mru);
    const auto& layouts = BenchLayouts();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(LookupVertexDeclaration(mru, &cache, &BenchLookup, layouts[i]));
        i ^= 1;
    }
}
} // namespace

BENCHMARK(BM_VertexDeclarationCacheHitLockFree);
BENCHMARK(BM_VertexDeclarationCacheHitMap);
BENCHMARK(BM_StdUnorderedMapFind);
BENCHMARK(BM_VertexDeclarationMRUHit);
