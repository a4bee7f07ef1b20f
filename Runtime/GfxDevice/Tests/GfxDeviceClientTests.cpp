// The device client against the oracle: one call script run directly on a device, through the
// client without a render thread and through the client with its worker gives the same device
// log and the same answers. The threaded runs use a 4 KiB ring, so wraps, producer waits and the
// streamed form of bulk data happen in every run. Then the hand-shakes: fences, presents,
// ownership, stopping the render thread, and a command id the worker does not know.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateDraws.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kClientTestRing = 4096;

typedef ClientOracleMode ClientTestMode;
const ClientTestMode kClientTestDirect = kClientOracleDirect;
const ClientTestMode kClientTestPassThrough = kClientOraclePassThrough;
const ClientTestMode kClientTestThreaded = kClientOracleThreaded;

struct ClientTestRig : ClientOracleRig
{
    explicit ClientTestRig(ClientTestMode mode) : ClientOracleRig(mode, kClientTestRing) {}
};

typedef std::function<void(GfxDevice&, ClientOracleDevice&, std::vector<std::string>&)> ClientTestScript;

struct ClientTestOutcome
{
    std::vector<std::string> log;
    std::vector<std::string> answers;
};

ClientTestOutcome ClientTests_Run(ClientTestMode mode, const ClientTestScript& script)
{
    ClientTestRig rig(mode);
    ClientTestOutcome outcome;
    script(rig.Api(), *rig.device, outcome.answers);
    rig.Api().SyncWithGPU(); // everything written has been executed
    outcome.log = rig.device->WorkLog();
    return outcome;
}

// Reports the first record that differs rather than both whole logs.
void ClientTests_ExpectSameLog(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                               const char* name, const char* mode)
{
    const size_t n = expected.size() < actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (expected[i] != actual[i])
        {
            ADD_FAILURE() << name << ", " << mode << ": record " << i << " is " << actual[i].substr(0, 200)
                          << "; directly " << expected[i].substr(0, 200);
            return;
        }
    }
    EXPECT_EQ(expected.size(), actual.size()) << name << ", " << mode;
}

void ClientTests_ExpectSameEverywhere(const ClientTestScript& script, const char* name)
{
    const ClientTestOutcome direct = ClientTests_Run(kClientTestDirect, script);
    const ClientTestOutcome passThrough = ClientTests_Run(kClientTestPassThrough, script);
    const ClientTestOutcome threaded = ClientTests_Run(kClientTestThreaded, script);
    EXPECT_GT(direct.log.size(), 1u) << name;
    ClientTests_ExpectSameLog(direct.log, passThrough.log, name, "without a thread");
    ClientTests_ExpectSameLog(direct.log, threaded.log, name, "with the render thread");
    EXPECT_EQ(direct.answers, passThrough.answers) << name;
    EXPECT_EQ(direct.answers, threaded.answers) << name;
}

std::string ClientTests_Text(const RectInt& r)
{
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

std::string ClientTests_Text(const Matrix4x4f& m)
{
    std::string text;
    for (float f : m.m_Data)
        text += std::to_string(f) + " ";
    return text;
}

Matrix4x4f ClientTests_Matrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = seed + 0.25f * float(i) - (i % 5 == 0 ? 3.0f : 0.0f);
    return m;
}

std::vector<UInt8> ClientTests_Bytes(size_t size, UInt32 seed)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8((i * 131u + seed * 7u) >> 2);
    return bytes;
}

struct ClientTestFamily
{
    const char* name;
    ClientTestScript script;
};

const ClientTestFamily kClientTestFamilies[] = {
    {"state objects",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         GfxBlendState blend;
         blend.renderTarget[0].srcBlend = kBlendSrcAlpha;
         GfxDepthState depth;
         depth.depthWrite = false;
         GfxStencilState stencil;
         stencil.stencilEnable = true;
         GfxRasterState raster;
         raster.cullMode = kCullFront;
         const DeviceBlendState* b = api.CreateBlendState(blend);
         const DeviceDepthState* d = api.CreateDepthState(depth);
         const DeviceStencilState* s = api.CreateStencilState(stencil);
         const DeviceRasterState* r = api.CreateRasterState(raster);
         api.SetBlendState(b);
         api.SetDepthState(d);
         api.SetStencilState(s, 7);
         api.SetRasterState(r);
         api.SetRasterState(nullptr);
         answers.push_back(std::to_string(b->sourceState.renderTarget[0].srcBlend));
         answers.push_back(std::to_string(r->sourceState.cullMode));
     }},
    {"matrices and stereo",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         api.SetWorldMatrix(ClientTests_Matrix(1));
         api.SetViewMatrix(ClientTests_Matrix(2));
         api.SetProjectionMatrix(ClientTests_Matrix(3));
         api.SetFlipProjectionY(true);
         api.SetProjectionMatrix(ClientTests_Matrix(4));
         api.UpdateViewProjectionMatrix();
         api.SetStereoMatrix(1, 2, ClientTests_Matrix(5));
         api.UpdateStereoViewProjection(1);
         api.SetStereoViewport(0, RectInt{1, 2, 3, 4});
         const RectInt rects[2] = {{1, 1, 5, 5}, {6, 6, 7, 7}};
         api.SetStereoScissorRects(rects);
         api.SetStereoActiveEyeMask(1);
         api.SaveStereoState();
         api.RestoreStereoState();
         answers.push_back(ClientTests_Text(api.GetViewMatrix()));
         answers.push_back(ClientTests_Text(api.GetProjectionMatrix()));
         answers.push_back(ClientTests_Text(api.GetDeviceProjectionMatrix()));
         answers.push_back(ClientTests_Text(api.GetWorldViewMatrix()));
     }},
    {"single-pass stereo",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         api.SetStereoViewport(0, RectInt{1, 2, 30, 40});
         api.SetStereoViewport(1, RectInt{31, 2, 30, 40});
         api.SetSinglePassStereo(1);
         api.SetStereoTarget(1);
         api.SetStereoConstantBufferBinding(5, 6, 7, 1088);
         api.SetStereoMatrix(0, 0, ClientTests_Matrix(2));
         api.SetStereoMatrix(0, 1, ClientTests_Matrix(3));
         api.SetStereoMatrix(2, 5, ClientTests_Matrix(4));
         api.SetSinglePassStereo(2);
         api.SetSinglePassStereo(0);
         Matrix4x4f out;
         api.GetStereoMatrix(0, 3, out);
         answers.push_back(ClientTests_Text(out));
         api.GetStereoMatrix(2, 5, out);
         answers.push_back(ClientTests_Text(out));
         answers.push_back(std::to_string(api.GetStateValues().stereoMode));
     }},
    {"viewport, scissor and flags",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         api.SetViewport(RectInt{1, 2, 300, 200});
         api.SetScissorRect(RectInt{5, 6, 7, 8});
         answers.push_back(std::to_string(api.IsScissorEnabled()));
         api.DisableScissor();
         answers.push_back(std::to_string(api.IsScissorEnabled()));
         api.SetWireframe(true);
         api.SetSRGBWrite(true);
         api.SetReverseCulling(true);
         api.SetForceCullMode(kCullFront);
         api.SetNegativeScaleWinding(true);
         api.SetGlobalDepthBias(1.5f, -2.0f);
         api.SetDeviceHint(3);
         api.InvalidateState();
         api.BlendBarrier();
         float bias = 0, slope = 0;
         api.GetGlobalDepthBias(bias, slope);
         answers.push_back(ClientTests_Text(api.GetViewport()) + "|" + ClientTests_Text(api.GetScissorRect()) + "|" +
                           std::to_string(api.GetWireframe()) + std::to_string(api.GetSRGBWrite()) + "|" +
                           std::to_string(bias) + " " + std::to_string(slope));
     }},
    {"bindings and clears",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>&)
     {
         GfxTextureBinding textures[3];
         for (int i = 0; i < 3; ++i)
             textures[i] = GfxTextureBinding{TextureID(20 + i), i, UInt32(i * 3), 0};
         api.SetTextures(kShaderFragment, 3, textures);
         api.SetTextures(kShaderVertex, 0, nullptr);
         const GfxSamplerBinding samplers[2] = {{9, 1}, {4, 2}};
         api.SetTextureSamplerBindings(kShaderFragment, 2, samplers);
         const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
         api.Clear(kGfxClearAll, colour, 1.0f, 3);
         api.Clear(kGfxClearDepth, colour, 0.5f, 0);
     }},
    {"buffers and constant data in all three bulk forms",
     [](GfxDevice& api, ClientOracleDevice& device, std::vector<std::string>& answers)
     {
         GfxBufferDesc desc;
         desc.size = 3000; // above the 2 KiB in-place limit of the ring: streamed
         desc.target = kGfxBufferTargetVertex;
         GfxBuffer* buffer = api.CreateBuffer(desc);
         const std::vector<UInt8> initial = ClientTests_Bytes(3000, 1);
         api.InitializeBuffer(buffer, initial.data(), 0);
         GfxBufferDesc smallDesc;
         smallDesc.size = 64;
         GfxBuffer* small = api.CreateBuffer(smallDesc);
         const std::vector<UInt8> smallData = ClientTests_Bytes(64, 2);
         api.InitializeBuffer(small, smallData.data(), 1); // by reference
         api.InitializeBuffer(small, nullptr, 0);
         for (size_t size : {size_t(16), size_t(2048), size_t(2049), size_t(2900)})
         {
             UInt8* window = static_cast<UInt8*>(api.BeginBufferWrite(buffer, 100, size));
             const std::vector<UInt8> bytes = ClientTests_Bytes(size, UInt32(size));
             if (window != nullptr && size != 0)
                 std::memcpy(window, bytes.data(), size);
             api.EndBufferWrite(buffer, size);
         }
         for (size_t size : {size_t(0), size_t(12), size_t(2048), size_t(2049), size_t(5000)})
         {
             const std::vector<UInt8> bytes = ClientTests_Bytes(size, UInt32(size) + 5);
             api.UpdateConstantBuffer(UInt64(size) << 32 | 3, size != 0 ? bytes.data() : nullptr, size);
         }
         api.SyncWithGPU();
         const std::vector<UInt8> contents = device.BufferContents(buffer);
         answers.push_back(std::string(contents.begin(), contents.end()));
         api.DeleteBuffer(small);
         api.DeleteBuffer(buffer);
     }},
    {"draws",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>&)
     {
         GfxBufferDesc desc;
         desc.size = 256;
         GfxBuffer* vertices = api.CreateBuffer(desc);
         GfxBuffer* indices = api.CreateBuffer(desc);
         const VertexStream streams[2] = {{vertices, 16, 0}, {nullptr, 0, 0}};
         DrawBuffersRange ranges[3];
         for (int i = 0; i < 3; ++i)
             ranges[i] = DrawBuffersRange{0, UInt32(i * 12), 6, 0, 0, 4, UInt32(i), 0};
         api.DrawBuffers(indices, 2, streams, 2, ranges, 3, nullptr);
         api.DrawBuffers(nullptr, 0, streams, 1, ranges, 1, nullptr);
         api.DeleteBuffer(vertices);
         api.DeleteBuffer(indices);
     }},
    {"immediate mode",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>&)
     {
         api.ImmediateBegin(kPrimitiveTriangles, 0);
         api.ImmediateColor(1, 0, 0, 1);
         api.ImmediateNormal(0, 0, 1);
         api.ImmediateTexCoordAll(0.5f, 0.5f, 0);
         api.ImmediateTexCoord(1, 0.25f, 0.75f, 0);
         for (int i = 0; i < 6; ++i)
             api.ImmediateVertex(float(i), float(i * 2), 0);
         api.ImmediateEnd();
     }},
    {"procedural draws",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         const GraphicsCaps saved = GetGraphicsCaps();
         GraphicsCaps& caps = GetGraphicsCaps();
         caps.hasInstancing = true;
         caps.hasNativeQuads = false;
         caps.has32BitIndexBuffer = true;
         caps.hasComputeBuffers = caps.hasIndirectArguments = true;
         DrawProceduralNow(api, kPrimitiveTriangles, 300, 2);
         DrawProceduralNow(api, kPrimitiveQuads, 40, 3); // the shared quad buffer is made through the client
         DrawProceduralNow(api, kPrimitiveQuads, 4 * 20000, 1);
         DrawProceduralIndirectNow(api, kPrimitiveLines, 12, 64);
         GfxBufferDesc desc;
         desc.size = 96;
         desc.target = kGfxBufferTargetIndex;
         GfxBuffer* indices = api.CreateBuffer(desc);
         api.DrawProceduralIndexed(kPrimitiveLineStrip, indices, 17, 4, 9);
         api.DrawProceduralIndexedIndirect(kPrimitivePoints, indices, 77, 128);
         api.DrawProceduralIndexedIndirect(kPrimitivePoints, nullptr, 0, 0);
         api.DeleteBuffer(indices);
         const GfxDeviceDrawCounters& stats = api.GetFrameStats().draw;
         answers.push_back(std::to_string(stats.drawCalls) + " " + std::to_string(stats.vertices));
         GetGraphicsCaps() = saved;
     }},
    {"frames and statistics",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         api.BeginFrame();
         api.ResetFrameStats();
         api.StartStatsTimer();
         api.StopStatsTimer();
         api.SaveFrameStats();
         api.RestoreFrameStats();
         api.StatsHook();
         api.EndFrame();
         api.SubmitFrame();
         api.PresentFrameEx(2);
         api.BeginFrame();
         api.EndFrame();
         api.PresentFrameEx(-1);
         api.FinishRendering();
         answers.push_back(std::to_string(api.PresentsAfterDraw()));
         const UInt32 fence = api.InsertCPUFence();
         api.WaitOnCPUFence(fence);
         answers.push_back(std::to_string(api.HasCPUFencePassed(fence)));
     }},
    {"operations without a command of their own",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         api.SetViewport(RectInt{0, 0, 10, 10});
         answers.push_back(std::to_string(api.GetRenderSurfaceRecordSize(true)));
         RenderSurfaceBase* colour = api.AllocRenderSurface(true);
         RenderSurfaceBase* depth = api.AllocRenderSurface(false);
         // A fresh record's defaults are the allocating device's own: describe the surface fully.
         colour->dimension = kTexDim2D;
         colour->width = colour->scaledWidth = 24;
         answers.push_back(std::to_string(api.CreateColorSurfacePlatform(colour, 4)));
         api.ResolveColorSurface(colour, depth);
         api.CopyRenderSurfaceDesc(depth, colour);
         api.DestroyRenderSurfacePlatform(colour);
         api.DeallocRenderSurface(colour);
         api.DeallocRenderSurface(depth);
         api.SetViewport(RectInt{1, 1, 10, 10});
     }},
    {"asynchronous read-back",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         GfxAsyncReadbackData* data = api.CreateAsyncReadbackData();
         UInt8 request[56];
         for (int i = 0; i < 56; ++i)
             request[i] = UInt8(i * 3);
         api.RequestAsyncReadback(data, reinterpret_cast<const GfxAsyncReadbackRequest*>(request));
         api.UpdateAsyncReadbackData(data, true);
         answers.push_back(std::to_string(data->status));
         api.RequestAsyncReadback(data, reinterpret_cast<const GfxAsyncReadbackRequest*>(request));
         api.UpdateAsyncReadbackData(data, true);
         answers.push_back(std::to_string(data->status));
         api.DeleteAsyncReadbackData(data);
     }},
    {"constant buffers, geometry and program objects",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>&)
     {
         const UInt64 keys[3] = {(16ull << 32) | 1, (32ull << 32) | 2, (64ull << 32) | 3};
         const int points[3] = {0, 4, -1};
         api.SetConstantBuffers(keys, points, 3, kShaderVertex);
         api.SetConstantBuffers(nullptr, nullptr, 0, kShaderFragment);
         api.ReserveSharedGeometry(kGeometryChunkVertex, 100, 32);
         api.ReserveSharedGeometry(kGeometryChunkIndex, 300, 2);
         api.CompleteAllGeometryJobs();
         api.DestroyGpuProgramObject(new GfxDeletable());
         api.DestroyGpuProgramObject(nullptr);
     }},
    {"render passes",
     [](GfxDevice& api, ClientOracleDevice&, std::vector<std::string>& answers)
     {
         RenderSurfaceBase* colour = api.AllocRenderSurface(true);
         RenderSurfaceBase* depth = api.AllocRenderSurface(false);
         colour->width = depth->width = 32;
         colour->height = depth->height = 16;
         RenderPassSetup setup;
         setup.attachments.resize(3);
         setup.attachments[0].surface = colour;
         setup.attachments[0].loadAction = kGfxLoadActionClear;
         setup.attachments[0].clearValue[0] = 0.5f;
         setup.attachments[1].surface = depth;
         setup.attachments[2].surface = colour;
         setup.depthAttachmentIndex = 1;
         setup.subPasses.resize(2);
         setup.subPasses[0].colorOutputs = {0, 2};
         setup.subPasses[1].inputs = {0};
         setup.subPasses[1].colorOutputs = {2};
         setup.subPasses[1].readOnlyDepth = true;
         BeginRenderPass(api, setup);
         NextSubPass(api);
         EndRenderPass(api);
         answers.push_back(std::to_string(api.GetRenderPassState().currentSubPass));
         api.DeallocRenderSurface(colour);
         api.DeallocRenderSurface(depth);
     }},
};

TEST(GfxDeviceClient, EachCommandFamilyGivesTheSameDeviceLogInAllThreeModes)
{
    for (const ClientTestFamily& family : kClientTestFamilies)
        ClientTests_ExpectSameEverywhere(family.script, family.name);
}

// Seeded random sequences drawn over the operations the client streams, with sizes around the
// ring's in-place limit.
void ClientTests_RandomScript(UInt32 seed, GfxDevice& api, ClientOracleDevice& device, std::vector<std::string>& answers)
{
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return int(random() % UInt32(n)); };
    GfxBufferDesc desc;
    desc.size = 4000;
    GfxBuffer* buffer = api.CreateBuffer(desc);
    const DeviceRasterState* rasters[3];
    for (int i = 0; i < 3; ++i)
    {
        GfxRasterState state;
        state.depthBias = i;
        rasters[i] = api.CreateRasterState(state);
    }
    UInt32 fence = 0;
    int ownership = 0;
    bool flip = false;
    for (int step = 0; step < 400; ++step)
    {
        switch (pick(16))
        {
        case 0: api.SetViewport(RectInt{pick(50), pick(50), pick(500), pick(500)}); break;
        case 1: pick(2) ? api.SetScissorRect(RectInt{pick(9), pick(9), pick(99), pick(99)}) : api.DisableScissor(); break;
        case 2: api.SetWorldMatrix(ClientTests_Matrix(float(pick(100)))); break;
        case 3: api.SetProjectionMatrix(ClientTests_Matrix(float(pick(100)))); break;
        case 4: api.SetRasterState(rasters[pick(3)]); break;
        case 5:
        {
            const float colour[4] = {float(pick(4)), 0.5f, 0, 1};
            api.Clear(UInt32(pick(8)), colour, 1.0f, pick(3));
            break;
        }
        case 6:
        {
            GfxTextureBinding textures[6];
            const int count = pick(7);
            for (int i = 0; i < count; ++i)
                textures[i] = GfxTextureBinding{TextureID(pick(1000)), i, 0, 0};
            // An empty list arrives as null through the stream, whatever the caller passed.
            api.SetTextures(kShaderFragment, count, count != 0 ? textures : nullptr);
            break;
        }
        case 7:
        {
            const size_t size = size_t(pick(3000));
            const std::vector<UInt8> bytes = ClientTests_Bytes(size, UInt32(step));
            api.UpdateConstantBuffer(UInt64(step), size != 0 ? bytes.data() : nullptr, size);
            break;
        }
        case 8:
        {
            const size_t offset = size_t(pick(1000));
            const size_t size = size_t(pick(2990));
            UInt8* window = static_cast<UInt8*>(api.BeginBufferWrite(buffer, offset, size));
            if (window != nullptr && size != 0)
                std::memset(window, step & 0xFF, size);
            api.EndBufferWrite(buffer, size);
            break;
        }
        case 9:
        {
            DrawBuffersRange range{0, 0, UInt32(pick(30)), 0, 0, UInt32(pick(30)), 1, 0};
            const VertexStream stream{buffer, 16, 0};
            api.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, nullptr);
            break;
        }
        case 10: api.SetWireframe(pick(2) != 0); break;
        case 11:
            flip = !flip; // the client drops a call that changes nothing, a device does not
            api.SetFlipProjectionY(flip);
            break;
        case 12: api.ImmediateVertex(float(pick(9)), 1, 2); break;
        case 13: fence = api.InsertCPUFence(); break;
        case 14: api.WaitOnCPUFence(fence); break;
        case 15:
            if (ownership > 0 && pick(2))
            {
                api.ReleaseThreadOwnership();
                --ownership;
            }
            else if (ownership < 2)
            {
                api.AcquireThreadOwnership();
                ++ownership;
            }
            break;
        }
    }
    while (ownership-- > 0)
        api.ReleaseThreadOwnership();
    answers.push_back(ClientTests_Text(api.GetViewport()) + ClientTests_Text(api.GetProjectionMatrix()) +
                      std::to_string(api.IsScissorEnabled()) + std::to_string(api.GetWireframe()));
    api.SyncWithGPU();
    const std::vector<UInt8> contents = device.BufferContents(buffer);
    answers.push_back(std::string(contents.begin(), contents.end()));
    api.DeleteBuffer(buffer);
}

TEST(GfxDeviceClient, SeededRandomSequencesGiveTheSameDeviceLogInAllThreeModes)
{
    for (UInt32 seed : {1u, 2u, 3u, 17u, 99u})
    {
        ClientTests_ExpectSameEverywhere(
            [seed](GfxDevice& api, ClientOracleDevice& device, std::vector<std::string>& answers)
            { ClientTests_RandomScript(seed, api, device, answers); },
            ("seed " + std::to_string(seed)).c_str());
    }
}

// ---------------------------------------------------------------- client-state answers

TEST(GfxDeviceClient, ThreadedGettersAnswerFromClientStateWithoutTheDevice)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDevice& api = rig.Api();
    EXPECT_FALSE(api.IsScissorEnabled()); // no scissor call yet
    api.SetViewport(RectInt{3, 4, 5, 6});
    api.SetWireframe(true);
    const size_t before = rig.device->FullLog().size();
    EXPECT_EQ(ClientTests_Text(api.GetViewport()), "3 4 5 6");
    EXPECT_TRUE(api.GetWireframe());
    EXPECT_TRUE(api.PresentsAfterDraw());
    api.SyncWithGPU();
    // Two records: the two setters; the getters never asked the device.
    EXPECT_EQ(rig.device->FullLog().size(), before + 3); // + SyncWithGPU
    EXPECT_EQ(rig.device->CountNamed("GetViewport"), 0u);
}

TEST(GfxDeviceClient, CallsThatChangeNothingNeverReachTheDevice)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDevice& api = rig.Api();
    api.SetFlipProjectionY(true);
    api.SetFlipProjectionY(true);
    api.SetStereoActiveEyeMask(1);
    api.SetStereoActiveEyeMask(1);
    api.SetSinglePassStereo(2);
    api.SetSinglePassStereo(2);
    api.EndFrame(); // outside a frame
    api.BeginFrame();
    api.EndFrame();
    GfxBufferDesc desc;
    desc.size = 32;
    GfxBuffer* buffer = api.CreateBuffer(desc);
    api.BeginBufferWrite(buffer, 4, 0);
    api.EndBufferWrite(buffer, 0); // nothing written: nothing sent
    api.SyncWithGPU();
    EXPECT_EQ(rig.device->CountNamed("SetFlipProjectionY"), 1u);
    EXPECT_EQ(rig.device->CountNamed("SetStereoActiveEyeMask"), 1u);
    EXPECT_EQ(rig.device->CountNamed("SetSinglePassStereo"), 1u);
    EXPECT_EQ(rig.device->CountNamed("EndFrame"), 1u);
    EXPECT_EQ(rig.device->CountNamed("BeginBufferWrite"), 0u);
    EXPECT_EQ(rig.device->CountNamed("EndBufferWrite"), 0u);
    api.DeleteBuffer(buffer);
}

// ---------------------------------------------------------------- fences

TEST(GfxDeviceClient, CpuFencesSkipZeroAndCompareAcrossTheWrap)
{
    EXPECT_EQ(NextCPUFence(0xFFFFFFFFu), 1u);
    EXPECT_EQ(NextCPUFence(0u), 1u);
    EXPECT_EQ(NextCPUFence(41u), 42u);
    struct Case
    {
        UInt32 fence, completed;
        bool passed;
    };
    const Case cases[] = {
        {1, 0, false}, {1, 1, true}, {5, 9, true}, {0xFFFFFFFFu, 1, true}, // 1 follows 0xFFFFFFFF
        {1, 0xFFFFFFFFu, false}, {0x80000000u, 1, false}, {10, 0x8000000Bu, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasCPUFencePassedCounter(c.fence, c.completed), c.passed) << c.fence << " " << c.completed;
}

TEST(GfxDeviceClient, FencesPassInOrderAndANeverIssuedFenceIsRefused)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDevice& api = rig.Api();
    const UInt32 first = api.InsertCPUFence();
    const UInt32 second = api.InsertCPUFence();
    EXPECT_EQ(second, first + 1);
    api.WaitOnCPUFence(second);
    EXPECT_TRUE(api.HasCPUFencePassed(first));
    EXPECT_TRUE(api.HasCPUFencePassed(second));

    ScopedLogCapture capture;
    api.WaitOnCPUFence(second + 5); // never issued: returns at once
    EXPECT_TRUE(capture.Contains("CPU fence is invalid or very old!"));
    EXPECT_FALSE(api.HasCPUFencePassed(second + 5));

    ClientTestRig passThrough(kClientTestPassThrough);
    EXPECT_EQ(passThrough.Api().InsertCPUFence(), 0u);
    EXPECT_TRUE(passThrough.Api().HasCPUFencePassed(123));
}

// ---------------------------------------------------------------- presents

std::vector<int> ClientTests_PresentFlags(const ThreadedStreamBuffer& stream)
{
    // The ring went round less than once: every present command is still in it, in order. Only
    // the written part is read: the rest may hold whatever an earlier user of the memory left.
    std::vector<int> flags;
    const UInt8* bytes = static_cast<const UInt8*>(stream.GetBuffer());
    for (UInt32 offset = 0; offset + 16 <= stream.GetRecordedSize(); offset += 4)
    {
        UInt32 word;
        std::memcpy(&word, bytes + offset, 4);
        if (word == kGfxCmdPresentFrameEx)
            flags.push_back(bytes[offset + 4]);
    }
    return flags;
}

TEST(GfxDeviceClient, TwoPresentsGiveOneWaitAtTheNextFrame)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    client.PresentFrameEx(-1);
    client.PresentFrameEx(-1); // a present is already pending: no second signal
    client.BeginFrame();       // waits once; would hang if it waited twice
    client.EndFrame();
    client.PresentFrameEx(-1);
    client.BeginFrame();
    client.SyncWithGPU();
    EXPECT_EQ(ClientTests_PresentFlags(*client.GetCurrentStream()), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(rig.device->CountNamed("PresentFrame"), 3u);
}

// ---------------------------------------------------------------- ownership and stopping

TEST(GfxDeviceClient, NestedOwnershipHandsTheDeviceOverOnlyAtTheOutermostPair)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    const size_t releasesBefore = rig.device->CountNamed("ReleaseThreadOwnership");
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsSerializing()); // still held once
    EXPECT_TRUE(IsRealGfxDeviceThread());
    client.SetViewport(RectInt{1, 2, 3, 4}); // straight to the device on this thread
    EXPECT_EQ(rig.device->CountNamed("SetViewport"), 1u);
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
    EXPECT_FALSE(IsRealGfxDeviceThread());
    // One hand-over each way: the worker released once, this thread released once.
    EXPECT_EQ(rig.device->CountNamed("ReleaseThreadOwnership"), releasesBefore + 2);

    ScopedLogCapture capture;
    client.ReleaseThreadOwnership(); // unbalanced: refused, the worker keeps the device
    EXPECT_TRUE(capture.Contains("ReleaseThreadOwnership without a matching AcquireThreadOwnership"));
    EXPECT_TRUE(client.IsSerializing());
    client.SyncWithGPU();
}

TEST(GfxDeviceClient, AfterStopRenderThreadCallsGoStraightToTheDevice)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    client.SetViewport(RectInt{1, 1, 1, 1});
    client.StopRenderThread();
    EXPECT_FALSE(client.IsThreaded());
    EXPECT_FALSE(client.IsSerializing());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ(rig.device->CountNamed("SetViewport"), 1u); // executed before the worker stopped
    client.SetViewport(RectInt{2, 2, 2, 2});
    EXPECT_EQ(rig.device->CountNamed("SetViewport"), 2u); // at once, no stream any more
    EXPECT_EQ(client.InsertCPUFence(), 0u);
    client.StopRenderThread(); // a second stop does nothing
    client.AcquireThreadOwnership();
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
}

TEST(GfxDeviceClient, ReadbackStatusIsPendingAtOnceAndPollingNeverWaits)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    GfxAsyncReadbackData* data = client.CreateAsyncReadbackData();
    UInt8 request[56] = {};
    client.RequestAsyncReadback(data, reinterpret_cast<const GfxAsyncReadbackRequest*>(request));
    EXPECT_EQ(data->status, 1); // pending, answered without asking the render thread
    int polls = 0;
    while (data->status == 1 && polls < 1000000)
    {
        client.UpdateAsyncReadbackData(data, false); // returns whatever the worker reported so far
        ++polls;
        std::this_thread::yield();
    }
    EXPECT_EQ(data->status, 0);
    // The device needed three polls; the client asked at least that often and never waited.
    EXPECT_GE(rig.device->CountNamed("UpdateAsyncReadbackData"), 3u);
    EXPECT_GE(polls, 3);
    client.DeleteAsyncReadbackData(data);
    client.SyncWithGPU();
}

// The main thread reads the counters of a frame the render thread has finished: each StatsHook
// hands back what the previous one had the worker copy.
TEST(GfxDeviceClient, StatsHookReportsTheRenderThreadsCountersOneHookLater)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    client.AcquireThreadOwnership(); // the device's counters are touched only by its holder
    rig.device->GetFrameStats().draw.drawCalls = 7;
    rig.device->GetFrameStats().draw.triangles = 900;
    client.ReleaseThreadOwnership();
    client.StatsHook();
    EXPECT_EQ(client.GetFrameStats().draw.drawCalls, 0u); // nothing copied by the worker yet
    client.SyncWithGPU();
    client.StatsHook();
    EXPECT_EQ(client.GetFrameStats().draw.drawCalls, 7u);
    EXPECT_EQ(client.GetFrameStats().draw.triangles, 900u);

    ClientTestRig direct(kClientTestPassThrough);
    direct.device->GetFrameStats().draw.batches = 4;
    direct.client->StatsHook();
    EXPECT_EQ(direct.client->GetFrameStats().draw.batches, 4u);
}

struct ClientTestsBothThreadsCall
{
    const GfxDevice* device;
    int onDeviceThread;
    std::thread::id thread;
};
std::vector<ClientTestsBothThreadsCall> s_ClientTestsBothThreadsCalls;
std::mutex s_ClientTestsBothThreadsLock;

void ClientTests_BothThreadsCallback(GfxDevice& device, int onDeviceThread)
{
    std::lock_guard<std::mutex> lock(s_ClientTestsBothThreadsLock);
    s_ClientTestsBothThreadsCalls.push_back({&device, onDeviceThread, std::this_thread::get_id()});
}

TEST(GfxDeviceClient, InvokeOnBothThreadsRunsHereWithTheClientAndThereWithTheDevice)
{
    {
        ClientTestRig rig(kClientTestThreaded);
        s_ClientTestsBothThreadsCalls.clear();
        rig.client->InvokeOnBothThreads(&ClientTests_BothThreadsCallback);
        rig.client->SyncWithGPU();
        std::lock_guard<std::mutex> lock(s_ClientTestsBothThreadsLock);
        ASSERT_EQ(s_ClientTestsBothThreadsCalls.size(), 2u);
        EXPECT_EQ(s_ClientTestsBothThreadsCalls[0].device, rig.client.get());
        EXPECT_EQ(s_ClientTestsBothThreadsCalls[0].onDeviceThread, 0);
        EXPECT_EQ(s_ClientTestsBothThreadsCalls[0].thread, std::this_thread::get_id());
        EXPECT_EQ(s_ClientTestsBothThreadsCalls[1].device, rig.device);
        EXPECT_EQ(s_ClientTestsBothThreadsCalls[1].onDeviceThread, 1);
        EXPECT_NE(s_ClientTestsBothThreadsCalls[1].thread, std::this_thread::get_id());
    }
    ClientTestRig rig(kClientTestPassThrough);
    s_ClientTestsBothThreadsCalls.clear();
    rig.client->InvokeOnBothThreads(&ClientTests_BothThreadsCallback);
    ASSERT_EQ(s_ClientTestsBothThreadsCalls.size(), 1u);
    EXPECT_EQ(s_ClientTestsBothThreadsCalls[0].device, rig.client.get());
    EXPECT_EQ(s_ClientTestsBothThreadsCalls[0].onDeviceThread, 1);
}

// ---------------------------------------------------------------- programs from any thread

// Only the client's own thread writes the stream; a second writer would interleave its bytes with
// the main thread's. Other threads queue their request and the render thread serves it.
TEST(GfxDeviceClient, ProgramsAreMadeOnTheRenderThreadWhoeverAsks)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    ScopedLogCapture capture;
    GpuProgram* fromMain = client.CreateGpuProgram(3, "main", nullptr);
    ASSERT_NE(fromMain, nullptr);
    EXPECT_NE(rig.device->ProgramThread(fromMain), std::this_thread::get_id());

    std::vector<GpuProgram*> made(4 * 25, nullptr);
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
        askers.emplace_back(
            [&client, &made, t]
            {
                for (int i = 0; i < 25; ++i)
                    made[size_t(t * 25 + i)] = client.CreateGpuProgram(t, "other", nullptr);
            });
    // Meanwhile the main thread keeps writing, so requests meet a busy and an idle render thread.
    std::thread::id mainThread = std::this_thread::get_id();
    int written = 0;
    for (; written < 3000; ++written)
        client.SetWorldMatrix(ClientTests_Matrix(float(written)));
    for (std::thread& asker : askers)
        asker.join();
    client.SyncWithGPU();
    for (GpuProgram* program : made)
    {
        ASSERT_NE(program, nullptr);
        const std::thread::id maker = rig.device->ProgramThread(program);
        EXPECT_NE(maker, mainThread);
        EXPECT_EQ(maker, rig.device->ProgramThread(fromMain)); // the render thread
    }
    EXPECT_EQ(rig.device->CountNamed("SetWorldMatrix"), size_t(written));
    EXPECT_EQ(rig.device->CountNamed("CreateGpuProgram"), 101u);
    EXPECT_EQ(capture.Count(), 0u); // nothing reported: the stream stayed in step

    // While this thread holds the device it makes programs itself.
    client.AcquireThreadOwnership();
    GpuProgram* owned = client.CreateGpuProgram(1, "owned", nullptr);
    EXPECT_EQ(rig.device->ProgramThread(owned), mainThread);
    client.ReleaseThreadOwnership();
}

// ---------------------------------------------------------------- bad input

// After an unknown id nothing tells where the next command starts: the bytes that follow (here
// an address whose low word is a valid command id) are never executed, and the client neither
// waits forever nor blocks on the full ring.
TEST(GfxDeviceClient, UnknownCommandIdIsReportedAndNothingAfterItIsExecuted)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    ScopedLogCapture capture;
    client.SetViewport(RectInt{1, 2, 3, 4}); // the last command before the bad id: 10027
    GfxStream::Write<UInt32>(*client.GetCurrentStream(), 10050u);
    GfxStream::Write<UInt32>(*client.GetCurrentStream(), UInt32(kGfxCmdSetBlendState));
    GfxStream::Write<UInt64>(*client.GetCurrentStream(), 0xDEADBEEFull);
    client.SyncWithGPU(); // returns although the worker no longer executes
    for (int i = 0; i < 200; ++i) // several laps of the 4 KiB ring
        client.SetWorldMatrix(ClientTests_Matrix(float(i)));
    const UInt32 fence = client.InsertCPUFence();
    client.WaitOnCPUFence(fence);
    client.SyncWithGPU();
    EXPECT_TRUE(capture.Contains("Gfx command not handled: 10050 (Last command: 10027)"));
    EXPECT_TRUE(capture.Contains("the command stream lost its place"));
    EXPECT_EQ(rig.device->CountNamed("SetViewport"), 1u);
    EXPECT_EQ(rig.device->CountNamed("SetBlendState"), 0u);
    EXPECT_EQ(rig.device->CountNamed("SetWorldMatrix"), 0u);
    EXPECT_EQ(rig.device->CountNamed("SyncWithGPU"), 0u);
}

TEST(GfxDeviceClient, AReplayedRecordingEndsAtAnUnknownCommandId)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceWorker worker(nullptr);
    worker.SetRealDevice(device);
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxStream::WriteCommand(recording, kGfxCmdBlendBarrier);
    GfxStream::Write<UInt32>(recording, 9999u);
    GfxStream::WriteCommand(recording, kGfxCmdBlendBarrier);
    recording.WriteSubmitData();
    ScopedLogCapture capture;
    EXPECT_FALSE(worker.RunCommand(recording));
    EXPECT_TRUE(worker.RunCommand(recording)); // the unknown id ends the replay
    EXPECT_TRUE(capture.Contains("Gfx command not handled: 9999 (Last command: 10007)"));
    EXPECT_EQ(device->CountNamed("BlendBarrier"), 1u);
    EXPECT_FALSE(worker.HasLostStream());
}

TEST(GfxDeviceClient, ListsTooLargeForTheRingAreRefusedWhole)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    std::vector<GfxTextureBinding> bindings(200); // 3200 bytes > half of the 4 KiB ring
    ScopedLogCapture capture;
    client.SetTextures(kShaderFragment, int(bindings.size()), bindings.data());
    client.SetViewport(RectInt{0, 0, 1, 1});
    client.SyncWithGPU();
    EXPECT_TRUE(capture.Contains("does not fit the command stream"));
    EXPECT_EQ(rig.device->CountNamed("SetTextures"), 0u);
    EXPECT_EQ(rig.device->CountNamed("SetViewport"), 1u); // the stream stays in step
}

TEST(GfxDeviceClient, EndBufferWriteNeverSendsMoreThanTheWindow)
{
    ClientTestRig rig(kClientTestThreaded);
    GfxDeviceClient& client = *rig.client;
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = client.CreateBuffer(desc);
    UInt8* window = static_cast<UInt8*>(client.BeginBufferWrite(buffer, 8, 16));
    ASSERT_NE(window, nullptr);
    std::memset(window, 0xAB, 16);
    ScopedLogCapture capture;
    client.EndBufferWrite(buffer, 1000);
    client.SyncWithGPU();
    EXPECT_TRUE(capture.Contains("only the window is sent"));
    const std::vector<UInt8> contents = rig.device->BufferContents(buffer);
    ASSERT_EQ(contents.size(), 64u);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(contents[i], i >= 8 && i < 24 ? 0xAB : 0) << i;
    client.DeleteBuffer(buffer);
}
} // namespace

// ---------------------------------------------------------------- end of frame and lost device

namespace
{
struct ClientFrameCall
{
    char callback;
    int phase;
    bool onClient;
    bool onMainThread;
    bool operator==(const ClientFrameCall&) const = default;
};
std::mutex s_ClientFrameLock;
std::vector<ClientFrameCall> s_ClientFrameCalls;
std::thread::id s_ClientFrameMainThread;
GfxDevice* s_ClientFrameApi = nullptr;

// Each call leaves a viewport in the device log, naming the callback and the phase.
void ClientFrameRecord(char callback, GfxDevice& device, int phase)
{
    {
        std::lock_guard<std::mutex> lock(s_ClientFrameLock);
        s_ClientFrameCalls.push_back(
            {callback, phase, &device == s_ClientFrameApi, std::this_thread::get_id() == s_ClientFrameMainThread});
    }
    device.SetViewport(RectInt{int(callback), phase, 1, 1});
}
void ClientFrameCallbackA(GfxDevice& device, int phase)
{
    ClientFrameRecord('A', device, phase);
}
void ClientFrameCallbackB(GfxDevice& device, int phase)
{
    ClientFrameRecord('B', device, phase);
}
void ClientFrameCallbackLate(GfxDevice& device, int phase)
{
    ClientFrameRecord('L', device, phase);
}
// Registers the late callback while the callbacks run.
void ClientFrameCallbackRegistering(GfxDevice& device, int phase)
{
    if (phase == 0)
        device.RegisterEndOfFrameCallback(&ClientFrameCallbackLate);
}

std::vector<std::string> ClientFrameViewports(const ClientOracleDevice& device)
{
    std::vector<std::string> out;
    for (const std::string& record : device.WorkLog())
        if (record.rfind("SetViewport(", 0) == 0)
            out.push_back(record);
    return out;
}
} // namespace

TEST(GfxDeviceClient, EndOfFrameCallbacksRunInBothPhasesInEveryMode)
{
    s_ClientFrameMainThread = std::this_thread::get_id();
    std::vector<std::string> directViewports;
    for (ClientTestMode mode : {kClientTestDirect, kClientTestPassThrough, kClientTestThreaded})
    {
        SCOPED_TRACE(int(mode));
        ClientTestRig rig(mode);
        s_ClientFrameApi = &rig.Api();
        s_ClientFrameCalls.clear();
        rig.Api().RegisterEndOfFrameCallback(&ClientFrameCallbackA);
        rig.Api().RegisterEndOfFrameCallback(&ClientFrameCallbackB);
        rig.Api().RunEndOfFrameCallbacks();
        rig.Api().SyncWithGPU();
        const std::vector<std::string> viewports = ClientFrameViewports(*rig.device);
        ASSERT_EQ(viewports.size(), 4u);
        if (mode == kClientTestDirect)
            directViewports = viewports;
        else
            EXPECT_EQ(viewports, directViewports) << "A(0), B(0), A(1), B(1) as on the device itself";

        // Phase 0 runs with the device the caller talks to; through the client phase 1 runs with
        // the real device, on the render thread when there is one.
        const bool client = mode != kClientTestDirect;
        const bool phase1Here = mode != kClientTestThreaded;
        std::lock_guard<std::mutex> lock(s_ClientFrameLock);
        const std::vector<ClientFrameCall> expected = {
            {'A', 0, true, true}, {'B', 0, true, true}, {'A', 1, !client, phase1Here}, {'B', 1, !client, phase1Here}};
        EXPECT_EQ(s_ClientFrameCalls, expected);
    }
    s_ClientFrameApi = nullptr;
}

TEST(GfxDeviceClient, EndOfFrameCallbacksWriteNothingWhenNoneAreRegistered)
{
    ClientTestRig rig(kClientTestThreaded);
    ThreadedStreamBuffer* stream = rig.client->GetCurrentStream();
    const UInt32 before = stream->GetRecordedSize();
    rig.client->RunEndOfFrameCallbacks();
    EXPECT_EQ(stream->GetRecordedSize(), before);
    rig.client->RegisterEndOfFrameCallback(&ClientFrameCallbackRegistering);
    rig.client->RunEndOfFrameCallbacks();
    EXPECT_NE(stream->GetRecordedSize(), before);
}

TEST(GfxDeviceClient, ACallbackRegisteredWhileCallbacksRunWaitsForTheNextFrame)
{
    s_ClientFrameMainThread = std::this_thread::get_id();
    for (ClientTestMode mode : {kClientTestPassThrough, kClientTestThreaded})
    {
        SCOPED_TRACE(int(mode));
        ClientTestRig rig(mode);
        s_ClientFrameApi = &rig.Api();
        s_ClientFrameCalls.clear();
        rig.Api().RegisterEndOfFrameCallback(&ClientFrameCallbackRegistering);
        rig.Api().RunEndOfFrameCallbacks();
        rig.Api().SyncWithGPU();
        EXPECT_TRUE(ClientFrameViewports(*rig.device).empty());
        rig.Api().RunEndOfFrameCallbacks();
        rig.Api().SyncWithGPU();
        EXPECT_EQ(ClientFrameViewports(*rig.device).size(), 2u) << "the late callback in both phases";
    }
    s_ClientFrameApi = nullptr;
}

TEST(GfxDeviceClient, ALostDeviceIsRecoveredOnTheCallingThreadAndItsFrameBegunAgain)
{
    struct Case
    {
        bool valid, frameOpen, recovers;
        bool expected;
        size_t handled, endFrames, beginFrames; // device records after the set-up
    };
    const Case cases[] = {
        {true, true, true, true, 0, 0, 0},   // valid: nothing happens
        {false, true, true, true, 1, 1, 1},  // recovered: the frame is begun again
        {false, true, false, false, 1, 1, 0}, // not recovered: the frame stays ended
        {false, false, true, true, 1, 0, 0},  // no frame was open
    };
    for (ClientTestMode mode : {kClientTestPassThrough, kClientTestThreaded})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << int(mode) << " " << c.valid << c.frameOpen << c.recovers);
            ClientTestRig rig(mode);
            GfxDevice& api = rig.Api();
            if (c.frameOpen)
                api.BeginFrame();
            api.SyncWithGPU();
            const size_t begins = rig.device->CountNamed("BeginFrame");
            rig.device->valid = c.valid;
            rig.device->recovers = c.recovers;
            EXPECT_EQ(api.HandleInvalidState(), c.expected);
            api.SyncWithGPU();
            EXPECT_EQ(rig.device->CountNamed("HandleInvalidState"), c.handled);
            EXPECT_EQ(rig.device->CountNamed("EndFrame"), c.endFrames);
            EXPECT_EQ(rig.device->CountNamed("BeginFrame") - begins, c.beginFrames);
            EXPECT_EQ(api.GetStateValues().insideFrame, c.frameOpen && c.recovers);
        }
    }
}

namespace
{
struct ClientLocalCommandArg : GfxDeviceAsyncCommandArg
{
    ClientLocalCommandArg() : GfxDeviceAsyncCommandArg(kMemGfxDevice) {}
};

struct ClientLocalCommandSeen
{
    std::vector<GfxDevice*> devices;
    std::vector<std::thread::id> threads;
};

void ClientLocalCommand(GfxDeviceAsyncCommandArg* arg, void* userData)
{
    ClientLocalCommandSeen& seen = *static_cast<ClientLocalCommandSeen*>(userData);
    seen.devices.push_back(arg->device);
    seen.threads.push_back(std::this_thread::get_id());
}

Matrix4x4f ClientLocalTranslation(float x)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, 0.0f, 0.0f));
    return matrix;
}

bool ClientLocalSameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}
} // namespace

// The saved-state operations, asynchronous commands and the threadable shader binding keep the
// base behaviour on the client: they work on the client's own state and never reach the real
// device (whose state runs behind, on another thread).
TEST(GfxDeviceClient, SavedStateAndAsyncCommandsStayOnTheClient)
{
    for (ClientTestMode mode : {kClientTestPassThrough, kClientTestThreaded})
    {
        SCOPED_TRACE(int(mode));
        ClientOracleDevice* device = new ClientOracleDevice();
        // The real device's state differs from the client's from the start.
        device->SetWorldMatrix(ClientLocalTranslation(9.0f));
        GfxDeviceClient client(device, mode == kClientTestThreaded, kClientTestRing);
        GfxDevice& api = client;

        GfxDeviceState saved;
        api.SaveState(saved);
        EXPECT_TRUE(ClientLocalSameMatrix(saved.worldMatrix, Matrix4x4f())) << "the client's state, not the real one";

        GfxDeviceState restored = saved;
        restored.worldMatrix = ClientLocalTranslation(3.0f);
        restored.values.globalDepthBias = 2.5f;
        api.RestoreState(restored);
        EXPECT_TRUE(ClientLocalSameMatrix(api.GetWorldMatrix(), ClientLocalTranslation(3.0f)));
        EXPECT_EQ(api.GetStateValues().globalDepthBias, 2.5f);

        GfxDeviceClient source(new ClientOracleDevice(), false);
        source.SetSRGBWrite(true);
        source.SetWorldMatrix(ClientLocalTranslation(5.0f));
        api.CopyStateFrom(source);
        EXPECT_TRUE(api.GetSRGBWrite()) << "the other client's sRGB-write value comes along";
        EXPECT_TRUE(ClientLocalSameMatrix(api.GetWorldMatrix(), ClientLocalTranslation(5.0f)));
        api.SetSRGBWrite(false);
        api.CopyStateFrom(api);
        EXPECT_FALSE(api.GetSRGBWrite()) << "copying from itself changes nothing";

        ClientLocalCommandSeen seen;
        GfxDeviceAsyncCommandArg* args[2];
        for (GfxDeviceAsyncCommandArg*& arg : args)
            arg = new (AllocateMemory(sizeof(ClientLocalCommandArg), 16, kMemGfxDevice)) ClientLocalCommandArg();
        JobFence noFence;
        api.ExecuteAsyncCommands(2, &ClientLocalCommand, args, &seen, noFence);
        EXPECT_EQ(seen.devices, (std::vector<GfxDevice*>{&api, &api}));
        EXPECT_EQ(seen.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));

        {
            ScopedLogCapture capture;
            api.SetShadersThreadable(nullptr, nullptr, nullptr);
            EXPECT_TRUE(capture.Contains("SetShadersThreadable is not supported by this GfxDevice"));
        }

        api.SyncWithGPU();
        for (const char* name : {"SaveState", "RestoreState", "CopyStateFrom", "ExecuteAsyncCommands",
                                 "SetShadersThreadable"})
            EXPECT_EQ(device->CountNamed(name), 0u) << name;
        EXPECT_EQ(device->CountNamed("SetSRGBWrite"), 1u) << "only the script's own call, not the copy";
        EXPECT_TRUE(ClientLocalSameMatrix(device->GfxDevice::GetWorldMatrix(), ClientLocalTranslation(9.0f)));
    }
}
