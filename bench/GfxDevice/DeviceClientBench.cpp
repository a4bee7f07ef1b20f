// Device calls through the client with its render thread next to the same calls made directly on
// the same device: small state changes, draws, and bulk data through the command stream (inline
// and streamed) next to a plain memcpy of the same bytes. The device executes nothing, so the
// client's figures are its own cost on the calling thread (CPU time is the calling thread's).
// Commands go in frames of a few thousand. The "frames" form lets the worker drain between frames
// outside the timed region, as a render thread that keeps up does: the figure is the writer's own
// cost. The "sustained" form never stops, so the ring fills and the writer waits for the worker:
// the figure is the rate of the whole pipeline. The load average at the start is a counter: the
// figures only compare within one run on an idle machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

namespace
{
// Every operation answers neutrally; the base's bodies run where it has them.
class BenchSinkDevice : public GfxThreadableDevice
{
public:
#define KOVRA_BENCH_RETURN_BASE(returnType, name, arguments) return GfxDevice::name arguments;
#define KOVRA_BENCH_RETURN_PURE(returnType, name, arguments)                                                 \
    BenchIgnore arguments;                                                                                    \
    return BenchNeutral<returnType>();
#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments)                                  \
    returnType name parameters override { KOVRA_BENCH_RETURN_##kind(returnType, name, arguments) }
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_SLOT
#undef KOVRA_BENCH_RETURN_PURE
#undef KOVRA_BENCH_RETURN_BASE

private:
    template <class... T>
    static void BenchIgnore(const T&...)
    {
    }
    template <class T>
    static T BenchNeutral()
    {
        if constexpr (!std::is_void_v<T>)
            return T{};
    }
};

// Arg 0: the device itself; 1: the client with its render thread.
std::unique_ptr<GfxDevice> BenchMakeDevice(int through)
{
    if (through == 0)
        return std::make_unique<BenchSinkDevice>();
    return std::make_unique<GfxDeviceClient>(new BenchSinkDevice(), true);
}

void BenchNoteLoad(benchmark::State& state)
{
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

// Range 0: 0 direct, 1 through the client with its worker; range 1: 0 frames, 1 sustained.
// Every form pauses the same way between frames, so the timer's own cost is the same in each.
template <class Frame>
void BenchRunFrames(benchmark::State& state, GfxDevice& device, int commandsPerFrame, Frame frame)
{
    BenchNoteLoad(state);
    const bool sustained = state.range(1) != 0;
    for (auto _ : state)
    {
        frame();
        state.PauseTiming();
        if (!sustained)
            device.SyncWithGPU();
        state.ResumeTiming();
    }
    device.SyncWithGPU();
    state.SetItemsProcessed(state.iterations() * commandsPerFrame);
    state.SetLabel(state.range(0) == 0 ? "direct" : sustained ? "client+worker, sustained" : "client+worker, frames");
}

constexpr int kBenchFrameLoops = 4096;

void BM_SmallStateChanges(benchmark::State& state)
{
    std::unique_ptr<GfxDevice> device = BenchMakeDevice(int(state.range(0)));
    // Rectangles come from memory, as a camera's viewport does. One built in the call just before
    // it would be read back by the client (never by the do-nothing device) while its stores are
    // still in flight: a stall of the benchmark's making, not of the client's.
    RectInt viewports[16];
    for (int v = 0; v < 16; ++v)
        viewports[v] = RectInt{v, 0, 640, 480};
    int i = 0;
    BenchRunFrames(state, *device, 4 * kBenchFrameLoops, [&] {
        for (int n = 0; n < kBenchFrameLoops; ++n, ++i)
        {
            device->SetViewport(viewports[i & 15]);
            device->SetWireframe((i & 1) != 0);
            device->SetStencilState(nullptr, i & 7);
            device->SetGlobalDepthBias(float(i & 3), 0.5f);
        }
    });
}
BENCHMARK(BM_SmallStateChanges)->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_MatrixAndDraw(benchmark::State& state)
{
    std::unique_ptr<GfxDevice> device = BenchMakeDevice(int(state.range(0)));
    Matrix4x4f world;
    const VertexStream stream{nullptr, 32, 0};
    DrawBuffersRange range{0, 0, 36, 0, 0, 24, 1, 0};
    BenchRunFrames(state, *device, 2 * kBenchFrameLoops, [&] {
        for (int n = 0; n < kBenchFrameLoops; ++n)
        {
            world.m_Data[12] += 1.0f;
            device->SetWorldMatrix(world);
            device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, nullptr);
        }
    });
}
BENCHMARK(BM_MatrixAndDraw)->Args({0, 0})->Args({1, 0})->Args({1, 1});

// Arg 0 bytes; arg 1: 0 memcpy, 1 through the stream (inline up to 4 MiB, streamed above).
void BM_BulkData(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    std::vector<UInt8> source(size, 7);
    std::vector<UInt8> target(size);
    std::unique_ptr<GfxDevice> device = state.range(1) == 0 ? nullptr : BenchMakeDevice(1);
    BenchNoteLoad(state);
    for (auto _ : state)
    {
        if (device)
            device->UpdateConstantBuffer(1, source.data(), size);
        else
            std::memcpy(target.data(), source.data(), size);
        benchmark::ClobberMemory();
    }
    if (device)
        device->SyncWithGPU();
    state.SetBytesProcessed(state.iterations() * int64_t(size));
    state.SetLabel(state.range(1) == 0 ? "memcpy" : size > 0x400000 ? "stream, streamed" : "stream, inline");
}
BENCHMARK(BM_BulkData)->Args({64 << 10, 0})->Args({64 << 10, 1})->Args({6 << 20, 0})->Args({6 << 20, 1});
} // namespace
