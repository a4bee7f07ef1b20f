// Dynamic batching of 10,000 quads (40,000 vertices of position, colour and one texture coordinate,
// 24 bytes each): every quad moved into world space with its own matrix and written back to back,
// as the batch does mesh by mesh; the same with normals, as a lit batch does. Beside them a memcpy
// of the same bytes (cache-resident) and of 64 MiB (main-memory bandwidth). Bytes processed are the
// bytes written.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BatchVertexTransform.h"

namespace
{
constexpr int kBenchQuads = 10000;
constexpr int kBenchVertices = 4 * kBenchQuads;

struct BenchQuads
{
    std::vector<UInt8> source;
    std::vector<Matrix4x4f> worlds;
    std::vector<UInt8> destination;
    UInt32 stride;
};

// Unlit: position, colour, uv (24 bytes). Lit: position, normal, colour, uv (36 bytes).
BenchQuads MakeBenchQuads(bool lit)
{
    BenchQuads quads;
    quads.stride = lit ? 36 : 24;
    quads.source.resize(size_t(kBenchVertices) * quads.stride);
    for (int v = 0; v < kBenchVertices; ++v)
    {
        float* vertex = reinterpret_cast<float*>(quads.source.data() + size_t(v) * quads.stride);
        vertex[0] = float(v & 1);
        vertex[1] = float((v >> 1) & 1);
        vertex[2] = 0.0f;
        if (lit)
        {
            vertex[3] = 0.0f;
            vertex[4] = 0.0f;
            vertex[5] = 1.0f;
        }
    }
    for (int q = 0; q < kBenchQuads; ++q)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(float(q % 100), float(q / 100), 0.0f));
        quads.worlds.push_back(world);
    }
    quads.destination.resize(quads.source.size());
    return quads;
}

void RunBenchQuads(benchmark::State& state, bool lit)
{
    BenchQuads quads = MakeBenchQuads(lit);
    const UInt64 flags = lit ? UInt64(kBatchCopyNormal) : 0;
    const UInt32 blockOffset = lit ? 24 : 12;
    for (auto _ : state)
    {
        UInt8* out = quads.destination.data();
        for (int q = 0; q < kBenchQuads; ++q)
        {
            const UInt8* vertices = quads.source.data() + size_t(q) * 4 * quads.stride;
            out = TransformBatchVertices(out, quads.worlds[q], 4, vertices, quads.stride, vertices + blockOffset,
                                         quads.stride, 12, flags);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(quads.destination.size()));
}

void BM_DynamicBatch10kQuads(benchmark::State& state)
{
    RunBenchQuads(state, false);
}

void BM_DynamicBatch10kLitQuads(benchmark::State& state)
{
    RunBenchQuads(state, true);
}

void BM_Memcpy10kQuadBytes(benchmark::State& state)
{
    BenchQuads quads = MakeBenchQuads(false);
    for (auto _ : state)
    {
        std::memcpy(quads.destination.data(), quads.source.data(), quads.source.size());
        benchmark::DoNotOptimize(quads.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(quads.destination.size()));
}
// Main-memory bandwidth: a copy far larger than the caches (the 10k quads fit in them).
void BM_MemcpyMainMemory64MiB(benchmark::State& state)
{
    std::vector<UInt8> source(64u << 20, 1);
    std::vector<UInt8> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destination.size()));
}
} // namespace

BENCHMARK(BM_DynamicBatch10kQuads);
BENCHMARK(BM_DynamicBatch10kLitQuads);
BENCHMARK(BM_Memcpy10kQuadBytes);
BENCHMARK(BM_MemcpyMainMemory64MiB);
