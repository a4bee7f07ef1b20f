#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

TEST(GfxDeviceUtilities, ShaderLevelFromCapabilityBits)
{
    const struct
    {
        UInt32 bits;
        int level;
    } cases[] = {{0, 30},        {0x1, 20},      {0x21, 25},     {0xE3, 30},          {0xFEB, 35},
                 {0x1FEB, 40},   {0x10CFEB, 45}, {0x131FEB, 46}, {0x13DFEB, 50},      {0x1 | 0x40000, 50},
                 {0x24000, 50},  {0x1 | 0x8, 30}, {0x1 | 0x400, 35}, {0x1 | 0x100000, 45}, {0x1 | 0x20000, 46}};
    for (const auto& c : cases)
        EXPECT_EQ(ShaderLevelFromCaps(c.bits), c.level) << std::hex << c.bits;
}

TEST(GfxDeviceUtilities, FitRectKeepsTheAspectCentred)
{
    const struct
    {
        int sw, sh, tw, th;
        RectInt expected;
    } cases[] = {{16, 9, 100, 100, {0, 22, 100, 56}},
                 {9, 16, 100, 100, {22, 0, 56, 100}},
                 {0, 9, 100, 100, {0, 0, 0, 0}},
                 {4, 3, 400, 300, {0, 0, 400, 300}}};
    for (const auto& c : cases)
        EXPECT_EQ(FitRectKeepingAspect(c.sw, c.sh, c.tw, c.th), c.expected) << c.sw << "x" << c.sh;
}

TEST(GfxDeviceUtilities, MipSkipRespectsTheSmallestSizeAndTheMaximumTextureSize)
{
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = 8192;
    const struct
    {
        int requested, mips, width, height;
        bool keepOneMore;
        int expected;
    } cases[] = {
        {2, 10, 1024, 1024, false, 2},
        {2, 10, 1024, 1024, true, 1},
        {2, 5, 16, 16, false, 1},          // 16 >> 2 = 4 is below 8
        {0, 15, 16384, 16384, false, 1},   // too large for the device
        {3, 2, 1024, 1024, false, 1},      // never past the last level
        {40, 12, 2048, 2048, false, 8},    // an absurd request is brought back to 8 pixels
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeMipSkip(c.requested, c.mips, c.width, c.height, c.keepOneMore), c.expected)
            << c.requested << " " << c.mips << " " << c.width;
    GetGraphicsCaps() = saved;
}

TEST(GfxDeviceUtilities, DecompressedFormatAndStereoEyes)
{
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().supportsDecompressedFormat48 = false;
    EXPECT_EQ(GetDecompressedFormat(24), 4);
    GetGraphicsCaps().supportsDecompressedFormat48 = true;
    EXPECT_EQ(GetDecompressedFormat(24), 17);
    EXPECT_EQ(GetDecompressedFormat(25), 4);
    GetGraphicsCaps() = saved;

    RecordingGfxDevice device; // stereo mode 0: every eye renders
    EXPECT_TRUE(IsStereoEyeEnabled(device, true, 0, false));
}

TEST(GfxDeviceUtilities, BaseReadbackRefusesAndFrameTimingAnswersZeros)
{
    RecordingGfxDevice device;
    GfxAsyncReadbackData* data = device.CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->status, kGfxAsyncReadbackError);
    data->status = 1;
    ScopedLogCapture capture;
    device.RequestAsyncReadback(nullptr, nullptr);
    EXPECT_EQ(capture.Count(), 0u);
    device.RequestAsyncReadback(data, nullptr);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("This GfxDevice does not support asynchronous readback"));
    EXPECT_EQ(data->status, kGfxAsyncReadbackError);
    device.DeleteAsyncReadbackData(data);
    device.DeleteAsyncReadbackData(nullptr);

    FrameTimingManager timing;
    EXPECT_EQ(timing.GetLatestTimingCount(), 0u);
    EXPECT_EQ(timing.GetDisplayRefreshRate(), 0.0f);
    EXPECT_EQ(timing.QueryTimingA() + timing.QueryTimingB(), 0u);
}

TEST(GfxDeviceSharedGeometry, DefaultStreamsGrowByPowersOfTwoAndHoldTheirElement)
{
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasZeroStrideVertexAttributes = false;
    RecordingGfxDevice device;
    UInt32 stride = 0;
    GfxBuffer* five = device.GetDefaultVertexBuffer(1, 5, stride);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(stride, 28u);
    EXPECT_EQ(five->desc.size, 224u);
    EXPECT_EQ(five->desc.internalUse, 1u);
    float element[7];
    std::memcpy(element, device.BufferMemory(five).data() + 7 * 28, sizeof(element)); // the last element
    EXPECT_EQ(std::vector<float>(element, element + 7), (std::vector<float>{0, 0, -1, 1, 0, 0, -1}));
    EXPECT_EQ(device.GetDefaultVertexBuffer(1, 8, stride), five);
    GfxBuffer* nine = device.GetDefaultVertexBuffer(1, 9, stride);
    EXPECT_EQ(nine->desc.size, 16u * 28u);
    EXPECT_EQ(device.RecordsNamed("DeleteBuffer").size(), 1u);

    GfxBuffer* colours = device.GetDefaultVertexBuffer(0, 0, stride);
    EXPECT_EQ(stride, 16u);
    EXPECT_EQ(colours->desc.size, 16u);
    EXPECT_EQ(device.BufferMemory(colours)[2], 0xFF);
    EXPECT_EQ(device.BufferMemory(colours)[3], 0x00);

    GetGraphicsCaps().hasZeroStrideVertexAttributes = true;
    EXPECT_EQ(device.GetDefaultVertexBuffer(0, 100, stride), colours); // one element serves all
    EXPECT_EQ(stride, 0u);
    GetGraphicsCaps() = saved;
}

TEST(GfxDeviceSharedGeometry, QuadIndexBuffersCapSixteenBitAndGrowThirtyTwoBit)
{
    GraphicsCaps saved = GetGraphicsCaps();
    RecordingGfxDevice device;
    GfxBuffer* small = device.GetQuadIndexBuffer(10);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->desc.size, 196608u);
    EXPECT_EQ(device.GetQuadIndexBuffer(GfxDevice::kQuadIndexBuffer16Quads), small);
    const UInt16* indices = reinterpret_cast<const UInt16*>(device.BufferMemory(small).data());
    const UInt16 lastQuad = static_cast<UInt16>(4 * (GfxDevice::kQuadIndexBuffer16Quads - 1));
    const UInt16* last = indices + 6 * (GfxDevice::kQuadIndexBuffer16Quads - 1);
    EXPECT_EQ(std::vector<UInt16>(last, last + 6),
              (std::vector<UInt16>{lastQuad, UInt16(lastQuad + 1), UInt16(lastQuad + 2), lastQuad,
                                   UInt16(lastQuad + 2), UInt16(lastQuad + 3)}));

    GetGraphicsCaps().has32BitIndexBuffer = false;
    EXPECT_EQ(device.GetQuadIndexBuffer(100000), nullptr);
    GetGraphicsCaps().has32BitIndexBuffer = true;
    GfxBuffer* large = device.GetQuadIndexBuffer(100000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->desc.size, 2400000u);
    EXPECT_EQ(large->desc.stride, 4u);
    const UInt32* wide = reinterpret_cast<const UInt32*>(device.BufferMemory(large).data());
    EXPECT_EQ(wide[6 * 99999 + 5], 4u * 99999u + 3u); // past the 16-bit range
    EXPECT_EQ(device.GetQuadIndexBuffer(20000), large);
    GetGraphicsCaps() = saved;

    device.ReleaseDeviceResources();
    EXPECT_EQ(device.GetFirstBuffer(), nullptr); // every shared buffer was deleted
}
