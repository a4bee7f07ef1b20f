#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
GfxBuffer* MakeResourceSlotsBuffer(RecordingGfxDevice& device, UInt64 size)
{
    GfxBufferDesc desc;
    desc.size = size;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    device.InitializeBuffer(buffer, nullptr, 0);
    return buffer;
}

class ResourceSlotsScratch : public DynamicVBOScratch
{
public:
    void* BeginWrite(size_t offset, size_t size) override
    {
        return offset + size <= sizeof(bytes) ? bytes + offset : nullptr;
    }
    UInt8 bytes[64] = {};
};

// A device with pose buffers, and whose active colour target the test chooses.
class ResourceSlotsDevice : public RecordingGfxDevice
{
public:
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        RecordingGfxDevice::CreateGPUSkinPoseBuffer();
        return poseBuffer;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return activeColour; }

    GPUSkinPoseBuffer* poseBuffer = nullptr;
    RenderSurfaceHandle activeColour = nullptr;
};
} // namespace

TEST(GfxDeviceResourceSlots, UpdateBufferRangesWritesEachRangeRelativeToTheWindow)
{
    RecordingGfxDevice device;
    GfxBuffer* buffer = MakeResourceSlotsBuffer(device, 32);
    const GfxBufferRange ranges[] = {{0, 4, "abcd"}, {12, 4, "wxyz"}, {14, 4, "late"}, {2, 0, nullptr}};
    ScopedLogCapture capture;
    device.ClearRecords();
    device.UpdateBufferRanges(buffer, ranges, 4, 8, 24, 1);

    // The third range reaches past the 16-byte window: refused, not written past the mapping.
    EXPECT_TRUE(capture.Contains("lies outside the 16-byte window"));
    std::vector<UInt8> expected(32, 0);
    std::memcpy(expected.data() + 8, "abcd", 4);
    std::memcpy(expected.data() + 20, "wxyz", 4);
    EXPECT_EQ(device.BufferMemory(buffer), expected);
    const std::vector<std::string> begins = device.RecordsNamed("BeginBufferWrite");
    const std::vector<std::string> ends = device.RecordsNamed("EndBufferWrite");
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(begins[0].find(", 8, 16)"), std::string::npos) << begins[0];
    EXPECT_NE(ends[0].find(", 16)"), std::string::npos) << ends[0];
    device.DeleteBuffer(buffer);
}

TEST(GfxDeviceResourceSlots, UpdateBufferRangesRefusesEmptyOrUnmappableWindows)
{
    struct Case
    {
        UInt64 start, end;
        bool logs;
    };
    const Case cases[] = {{8, 8, false}, {16, 8, false}, {24, 40, true}};
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        GfxBuffer* buffer = MakeResourceSlotsBuffer(device, 32);
        const GfxBufferRange range{0, 4, "abcd"};
        ScopedLogCapture capture;
        device.ClearRecords();
        device.UpdateBufferRanges(buffer, &range, 1, c.start, c.end, 0);
        EXPECT_EQ(device.BufferMemory(buffer), std::vector<UInt8>(32, 0)) << c.start << ".." << c.end;
        EXPECT_TRUE(device.RecordsNamed("EndBufferWrite").empty());
        EXPECT_EQ(capture.Contains("could not be mapped"), c.logs);
        device.DeleteBuffer(buffer);
    }
}

TEST(GfxDeviceResourceSlots, DynamicChunkBuffersAreInternalAndWindowsForwardToTheirOwner)
{
    RecordingGfxDevice device;
    ResourceSlotsScratch stale;
    DynamicVBOScratch* scratch = &stale;
    GfxBuffer* buffer = device.CreateDynamicVBOChunkBuffer(&scratch, 48, 2, 3);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(scratch, nullptr);
    EXPECT_EQ(buffer->desc.size, 48u);
    EXPECT_EQ(buffer->desc.target, 2u);
    EXPECT_EQ(buffer->desc.usage, 3u);
    EXPECT_EQ(buffer->desc.internalUse, 1u);
    EXPECT_EQ(buffer->desc.stride, 0u);
    EXPECT_EQ(buffer->desc.computeID, 0u);

    device.InitializeBuffer(buffer, nullptr, 0);
    EXPECT_EQ(device.BeginDynamicVBOWrite(buffer), device.BufferMemory(buffer).data());
    EXPECT_NE(device.RecordsNamed("BeginBufferWrite").back().find(", 0, 0)"), std::string::npos);
    device.DeleteBuffer(buffer);

    ResourceSlotsScratch own;
    EXPECT_EQ(device.BeginDynamicVBOScratchWrite(&own, 16, 8), own.bytes + 16);
    EXPECT_EQ(device.BeginDynamicVBOScratchWrite(&own, 60, 8), nullptr);
    EXPECT_EQ(device.BeginDynamicVBOScratchWrite(nullptr, 0, 8), nullptr);
}

TEST(GfxDeviceResourceSlots, PoseBuffersAreInitialisedOnlyWhenCreated)
{
    ResourceSlotsDevice device;
    EXPECT_EQ(device.CreateAndInitializeGPUSkinPoseBuffer(), nullptr);
    EXPECT_TRUE(device.RecordsNamed("InitializeGPUSkinPoseBuffer").empty());

    alignas(16) UInt8 storage[16];
    device.poseBuffer = reinterpret_cast<GPUSkinPoseBuffer*>(storage);
    EXPECT_EQ(device.CreateAndInitializeGPUSkinPoseBuffer(), device.poseBuffer);
    const std::vector<std::string> initialised = device.RecordsNamed("InitializeGPUSkinPoseBuffer");
    ASSERT_EQ(initialised.size(), 1u);
    EXPECT_EQ(initialised[0], "InitializeGPUSkinPoseBuffer(#" + std::to_string(device.Ordinal(storage)) + ")");
}

TEST(GfxDeviceResourceSlots, SetPassCallsAreCounted)
{
    RecordingGfxDevice device;
    const UInt32 before = device.GetFrameStats().draw.setPassCalls;
    device.CountSetPassCall(nullptr);
    device.CountSetPassCall(&device);
    EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, before + 2);
}

TEST(GfxDeviceResourceSlots, BackBufferSurfacesAreCopiedAndMarked)
{
    ResourceSlotsDevice device;
    ScopedLogCapture capture;
    // The sources are whole device records, as the copy reads the device's record size of each.
    RenderSurfaceBase& colour = *device.AllocRenderSurface(true);
    colour.width = 640;
    colour.height = 480;
    RenderSurfaceBase& depth = *device.AllocRenderSurface(false);
    depth.width = 320;
    device.SetBackBufferSurfaces(colour, depth); // no records yet: refused, not dereferenced
    EXPECT_TRUE(capture.Contains("no back-buffer colour record"));

    RenderSurfaceBase* colourRecord = device.AllocRenderSurface(true);
    RenderSurfaceBase* depthRecord = device.AllocRenderSurface(false);
    device.SetBackBufferRecords(colourRecord, depthRecord);
    device.SetBackBufferSurfaces(colour, depth);
    EXPECT_EQ(colourRecord->width, 640);
    EXPECT_EQ(colourRecord->height, 480);
    EXPECT_TRUE(colourRecord->isBackBuffer);
    EXPECT_EQ(depthRecord->width, 320);
    EXPECT_FALSE(depthRecord->isColor);
    EXPECT_TRUE(depthRecord->isBackBuffer);

    RenderSurfaceBase offscreen;
    const struct
    {
        RenderSurfaceHandle active;
        bool backBuffer;
    } cases[] = {{nullptr, false}, {&offscreen, false}, {colourRecord, true}};
    for (const auto& c : cases)
    {
        device.activeColour = c.active;
        EXPECT_EQ(device.IsActiveRenderTargetBackBuffer(), c.backBuffer);
    }
    device.SetBackBufferRecords(nullptr, nullptr);
    device.DeallocRenderSurface(colourRecord);
    device.DeallocRenderSurface(depthRecord);
    device.DeallocRenderSurface(&colour);
    device.DeallocRenderSurface(&depth);
}

TEST(GfxDeviceResourceSlots, RenderTargetSizesAreBoundedByTheCapabilities)
{
    RecordingGfxDevice device;
    GraphicsCaps& caps = GetGraphicsCaps();
    const int saved = caps.maxRenderTextureSize;
    caps.maxRenderTextureSize = 2048;
    const struct
    {
        int width, height;
        bool supported;
    } cases[] = {{2048, 2048, true}, {1, 2048, true}, {2049, 16, false}, {16, 2049, false}};
    for (const auto& c : cases)
        EXPECT_EQ(device.IsRenderTargetSizeSupported(c.width, c.height), c.supported) << c.width << "x" << c.height;
    caps.maxRenderTextureSize = saved;
}

TEST(GfxDeviceResourceSlots, SurfacesStandForThemselvesWithoutProxies)
{
    RecordingGfxDevice device;
    EXPECT_EQ(device.AllocSurfaceProxy(), nullptr);
    RenderSurfaceBase surface;
    void* proxy = nullptr;
    device.InitSurfaceProxy(&proxy, &surface, 7);
    EXPECT_EQ(proxy, &surface);
    device.FreeSurfaceProxy(&proxy);
    EXPECT_EQ(proxy, nullptr);
    device.InitSurfaceProxy(nullptr, &surface, 7); // tolerated: nothing to fill
    device.FreeSurfaceProxy(nullptr);
}

TEST(GfxDeviceResourceSlots, DevicesWithoutAFeatureAnswerNeutrally)
{
    RecordingGfxDevice device;
    ScopedLogCapture capture;
    device.CopyBuffer(nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("CopyBuffer is not supported by this GfxDevice"));

    const SparseTextureTileSize tile = device.CreateSparseTexture(1, 256, 256, 4, 1);
    EXPECT_EQ(tile.tileWidth, 1);
    EXPECT_EQ(tile.tileHeight, 1);
    // The frame loop keeps rendering, fences pass, and nothing native is handed out.
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_TRUE(device.IsSupportedFrameFeature());
    EXPECT_TRUE(device.HasGPUFencePassed(&device));
    EXPECT_FALSE(device.HasRandomWriteTargets());
    EXPECT_EQ(device.CreateComputeProgram(nullptr, 0), nullptr);
    EXPECT_EQ(device.GetNativeTexturePointer(1), nullptr);
    EXPECT_EQ(device.GetNativeBufferPointer(nullptr), nullptr);
    EXPECT_EQ(device.CreateGPUSkinPoseBuffer(), nullptr);
    EXPECT_EQ(device.GetCacheGeneration(), 0u);
    EXPECT_EQ(device.SetDisplayTarget(1), 0);
}
