// Filling the instanced constant buffer of 10,000 instances (an object-to-world matrix and a colour
// per instance, 80-byte structs) from a draw's arrays and from renderer nodes with one shared
// property-block layout, next to a plain memcpy of the same bytes. Divide the times for the ratio;
// the goal is within 2x of the copy. The renderer fills read either the nodes and their blocks or
// the records gathered when the nodes were queued (whose cost, paid once per queued node, is
// measured apart); "shared" 0 gives every node its own block, 1 one block shared by all.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/InstancedPropertyFill.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr UInt32 kBenchInstances = 10000;
constexpr UInt32 kBenchStructSize = 80;

struct InstancedBenchSetup
{
    InstancedPropertyLayout layout;
    std::vector<UInt8> buffer = std::vector<UInt8>(kBenchInstances * kBenchStructSize);
    UInt8* buffers[1] = {};
    InstancedBenchSetup()
    {
        AddInstancedProperty(layout, FastPropertyName("kovra_ObjectToWorldArray"), 0, 0, 4, 4, kBenchStructSize, 0);
        AddInstancedProperty(layout, FastPropertyName("_BenchColor"), 0, 0, 1, 4, kBenchStructSize, 64);
        MarkMergedBuiltinGroups(layout);
        buffers[0] = buffer.data();
    }
};

void BM_InstancedFillFromArrays(benchmark::State& state)
{
    InstancedBenchSetup setup;
    ShaderPropertySheet* sheet = ShaderPropertySheet::CreateShared();
    std::vector<float> matrices(kBenchInstances * 16, 1.0f);
    std::vector<float> colours(kBenchInstances * 4, 0.5f);
    // Arrays hold at most 1023 elements, so a draw of 10,000 instances runs as chunks of 1000.
    constexpr UInt32 kChunk = 1000;
    sheet->SetArray(FastPropertyName("kovra_ObjectToWorldArray"), kShaderPropertyMatrix, matrices.data(), kChunk);
    sheet->SetArray(FastPropertyName("_BenchColor"), kShaderPropertyVector, colours.data(), kChunk);
    InstancedDrawArgs args;
    args.Init(sheet, nullptr, nullptr, nullptr, -1);
    sheet->Release();
    ShaderPropertySheet fallback;
    for (auto _ : state)
    {
        for (UInt32 chunk = 0; chunk < kBenchInstances; chunk += kChunk)
        {
            UInt8* chunkBuffers[1] = {setup.buffer.data() + chunk * kBenchStructSize};
            FillInstancedPropertiesFromArrays(setup.layout, chunkBuffers, 0, kChunk, fallback, args);
        }
        benchmark::DoNotOptimize(setup.buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBenchInstances * kBenchStructSize);
}
BENCHMARK(BM_InstancedFillFromArrays);

// 10,000 nodes with a colour in their property blocks, named one per instance by the slots.
struct RendererBenchSetup
{
    std::vector<RenderNode> nodes = std::vector<RenderNode>(kBenchInstances);
    std::vector<Vector4f> slots = std::vector<Vector4f>(kBenchInstances);
    std::vector<ShaderPropertySheet> blocks = std::vector<ShaderPropertySheet>(kBenchInstances);
    InstancedRendererBatch batch;

    explicit RendererBenchSetup(bool sharedBlock)
    {
        const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        for (UInt32 i = 0; i < kBenchInstances; ++i)
        {
            std::memcpy(&slots[i].x, &i, 4);
            blocks[i].SetVector(FastPropertyName("_BenchColor"), colour);
            nodes[i].customProperties = {sharedBlock ? &blocks[0] : &blocks[i], 0, 0x1234u};
        }
        batch.slots = slots.data();
        batch.slotCount = kBenchInstances;
        batch.nodes = nodes.data();
        batch.nodeCount = kBenchInstances;
    }
};

void BM_InstancedFillFromRenderers(benchmark::State& state)
{
    InstancedBenchSetup setup;
    RendererBenchSetup renderers(state.range(0) != 0);
    RenderNodeInstanceInputs inputs;
    if (state.range(1) != 0)
    {
        for (const RenderNode& node : renderers.nodes)
            inputs.Add(node);
        renderers.batch.inputs = inputs.Records();
        renderers.batch.inputValues = inputs.Values();
    }
    ShaderPropertySheet fallback;
    for (auto _ : state)
    {
        FillInstancedPropertiesFromRenderers(setup.layout, setup.buffers, 0, kBenchInstances, fallback,
                                             renderers.batch);
        benchmark::DoNotOptimize(setup.buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBenchInstances * kBenchStructSize);
}
BENCHMARK(BM_InstancedFillFromRenderers)->ArgNames({"shared", "gathered"})->ArgsProduct({{0, 1}, {0, 1}});

// Queueing 10,000 nodes as a renderer does (each node written from its renderer's values), with
// "gathered" 1 adding each node's record right after writing it, 0 without: the difference is what
// gathering costs the queue. The pools are kept between frames.
void BM_RenderNodeQueueing(benchmark::State& state)
{
    RendererBenchSetup renderers(state.range(0) != 0);
    std::vector<RenderNode> queued(kBenchInstances);
    RenderNodeInstanceInputs inputs;
    const bool gather = state.range(1) != 0;
    for (auto _ : state)
    {
        inputs.Clear();
        for (UInt32 i = 0; i < kBenchInstances; ++i)
        {
            queued[i] = renderers.nodes[i];
            if (gather)
                inputs.Add(queued[i]);
        }
        benchmark::DoNotOptimize(queued.data());
        benchmark::DoNotOptimize(inputs.Records());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderNodeQueueing)->ArgNames({"shared", "gathered"})->ArgsProduct({{0, 1}, {0, 1}});

void BM_InstancedFillMemcpyPeer(benchmark::State& state)
{
    std::vector<UInt8> source(kBenchInstances * kBenchStructSize, 0x3F);
    std::vector<UInt8> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBenchInstances * kBenchStructSize);
}
BENCHMARK(BM_InstancedFillMemcpyPeer);
} // namespace

